// CFShape: one shape, shape group or older drawing object as the RTF describes it, held by value
// in the shape list of its text block until the block is packed; ShapeAnchorRec: where a
// top-level shape stands in the block's text; and the names of the shape properties the reader
// knows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/heap.h"
#include "reader/content/shape_prop_ids.h"

class CFDocInfo;
class CFTextBlock;

// The shape property names, sorted by byte value; a property's id is its index.
extern const char* const ShapePropNameTable[kShapePropCount];
// The id of the property whose name equals the text exactly (case-sensitive), -1 when none does.
int32_t FindShapePropName(const char16_t* text, size_t length);

// A rectangle as the RTF writes it: left, top, right, bottom.
struct ShapeRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const ShapeRect&) const = default;
};

// One per top-level shape, in the block's anchor list in order of appearance. The members that
// block editing moves come first.
struct ShapeAnchorRec {
  uint32_t position = 0;     // 1-based text position of the character after which the shape began
  uint32_t flags = 0;        // 0x1: done (its text was deleted, or it is passed over by the conversion)
  uint32_t shapeId = 0;      // the shape's id, following "shplid"
  uint32_t section = 0;      // 0-based index of the shape's section (sections committed before it)
  uint32_t shapeNumber = 0;  // 1-based position of the shape in the block's shape list
};

class CFShape {
 public:
  // flags.
  static constexpr uint32_t kFlagGroup = 0x1;               // has children, or began as "shpgrp"
  static constexpr uint32_t kFlagTopLevel = 0x4;            // always with kFlagTopLevelHigh
  static constexpr uint32_t kFlagKept = 0x8;                // skipped: not converted
  static constexpr uint32_t kFlagInTable = 0x10;            // the anchor paragraph is in a table
  static constexpr uint32_t kFlagPseudoInline = 0x20;       // "fPseudoInline"
  static constexpr uint32_t kFlagBehindDocument = 0x40;     // "fBehindDocument", "shpfblwtxt"
  static constexpr uint32_t kFlagLine = 0x80;               // "fLine"
  static constexpr uint32_t kFlagLayoutInCell = 0x100;      // "fLayoutInCell"
  static constexpr uint32_t kFlagFilled = 0x200;            // "fFilled"
  static constexpr uint32_t kFlagBackground = 0x400;        // "fBackground"
  static constexpr uint32_t kFlagEmptyTextBox = 0x800;      // a text box without text of its own
  static constexpr uint32_t kFlagInline = 0x1000;           // converted as an inline object
  static constexpr uint32_t kFlagTopLevelHigh = 0x10000;
  static constexpr uint32_t kFlagIgnoreX = 0x40000;         // "shpbxignore"
  static constexpr uint32_t kFlagIgnoreY = 0x80000;         // "shpbyignore"
  static constexpr uint32_t kFlagInstanceRead = 0x100000;   // its "shpinst" was read
  static constexpr uint32_t kFlagTextRead = 0x200000;       // its "shptxt" was read
  static constexpr uint32_t kFlagScaled = 0x400000;         // the group scaling was applied
  static constexpr uint32_t kFlagDrawing = 0x800000;        // an older drawing object (pattern fill)
  static constexpr uint32_t kFlagDrawGroupEnded = 0x1000000;  // its "dpendgroup" was read
  static constexpr uint32_t kFlagDrawText = 0x2000000;      // a remembered "dptxbxtext" waits for it

  // anchorBits.
  static constexpr uint16_t kAnchorHeader = 0x1;       // "shpfhdr" 1
  static constexpr uint16_t kAnchorPageX = 0x2;        // "shpbxpage"
  static constexpr uint16_t kAnchorColumnX = 0x4;      // "shpbxcolumn" (neither: the margin)
  static constexpr uint16_t kAnchorPageY = 0x8;        // "shpbypage"
  static constexpr uint16_t kAnchorParagraphY = 0x10;  // "shpbypara" (neither: the margin)
  static constexpr uint16_t kAnchorWrapShift = 5;      // bits 5..8: "shpwr"
  static constexpr uint16_t kAnchorWrapSideShift = 9;  // bits 9..12: "shpwrk"
  static constexpr uint16_t kAnchorBehind = 0x4000;    // "shpfblwtxt" not 0
  static constexpr uint16_t kAnchorLocked = 0x8000;    // "shplockanchor"

  // kind.
  static constexpr uint32_t kKindNone = 0;        // nothing to show yet
  static constexpr uint32_t kKindPicture = 1;     // shows a picture of its own
  static constexpr uint32_t kKindDrawn = 2;       // a picture made for it (drawing object, converted object)

  // shapeType values the reader acts on.
  static constexpr uint32_t kTypeRectangle = 1;
  static constexpr uint32_t kTypePictureFrame = 75;
  static constexpr uint32_t kTypeTextBox = 202;

  // The defaults.
  void Init() { *this = CFShape(); }
  // True when a finished shape-text story is not used as the shape's text; textLength is the
  // finished block's text length, its final 0 included.
  bool IgnoresEmptyText(uint32_t textLength) const;
  // The bytes that converting this text box adds to its paragraph's packed block; its story is
  // among nested. Says whether they need a 0x40 part (a floating frame) or an object value.
  uint64_t GetTextBoxRecordSize(const FVector<CFTextBlock>& nested, bool& needsFrameCount, bool& needsObjectExt) const;
  // The size of the text box's document-information record.
  uint64_t GetDocInfoSize() const;

  bool IsGroup() const { return (flags & kFlagGroup) != 0; }

  uint32_t flags = kFlagLine | kFlagFilled;
  uint32_t kind = kKindNone;
  uint32_t shapeType = 0;
  uint32_t level = 0;           // 1 at the top level, 2 for a child of a top-level group, ...
  uint32_t parentIndex = 0;     // 0-based position of the parent group in the shape list (children)
  uint32_t firstTextBlock = 0;  // 1-based position of its first text block among the nested blocks
  uint32_t textBlockCount = 0;
  uint32_t pictureIndex = 0;    // 1-based position of its picture among the block's shape pictures
  ShapeRect rel;                // a child's "rel..." (group units), or a top-level shape's "shp" rectangle
  ShapeRect group;              // "group...": the coordinate space of a group's children
  ShapeRect textInset{144, 72, 144, 72};  // twips
  ShapeRect wrapDist{180, 0, 180, 0};     // twips
  int32_t innerWidth = 0;       // width left to the text inside the line and the insets
  uint32_t resolvedFill = 0x80000000u;  // 0x00BBGGRR; 0x80000000 no fill, 0x40000000 not set
  uint32_t fillColor = 0xFFFFFF;
  uint32_t fillBackColor = 0xFFFFFF;    // older drawing objects
  uint32_t fillType = 0;                // only 0 (solid) fills
  int32_t lineWidth = 15;               // twips
  uint32_t posh = 0;
  uint32_t posrelh = 2;
  uint32_t posv = 0;
  uint32_t posrelv = 2;
  uint32_t wrapMode = 3;                // "shpwr"
  int32_t z = 0;                        // "shpz"
  uint32_t fillOpacity = 0x10000;       // 16.16 fixed point, 0x10000 opaque
  uint16_t nameRef = 0;                 // number of its name in the document strings; 0 none
  uint32_t shapeId = 0;
  ShapeRect shp;                        // "shpleft", "shptop", "shpright", "shpbottom"
  uint16_t anchorBits = kAnchorColumnX | kAnchorParagraphY;
  // Older drawing objects: the primitives counted as children of a group, and the 1-based position
  // of the callout whose rel origin offsets this shape (in a group: the group's current callout).
  uint32_t drawChildCount = 0;
  uint32_t drawOriginLink = 0;
  uint32_t fillPattern = 1;             // the pattern of a two-colour fill (older drawing objects)
  const CFDocInfo* docInfo = nullptr;   // the document information its text refers to
  FWString pibName;                     // a linked picture's file, as resolved
  // Results of positioning: anchor position, alignment flags, x and y.
  uint32_t layoutAnchor = 0;
  uint32_t layoutAlign = 0;
  int32_t layoutX = 0;
  int32_t layoutY = 0;
};
