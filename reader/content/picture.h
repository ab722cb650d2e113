// CFPicture: one picture or object of a text block, as the "pict" group describes it and as its
// data stand once converted into the form the host keeps; and the two small Windows metafiles
// that stand in for pictures that draw nothing.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "reader/content/picture_layout.h"

// Picture types: the control-word id of the RTF word, and two of the system's own.
constexpr uint32_t kPictureWbitmap = 593;
constexpr uint32_t kPictureDibitmap = 125;
constexpr uint32_t kPictureWmetafile = 599;
constexpr uint32_t kPictureEmf = 165;
constexpr uint32_t kPictureJpeg = 239;
constexpr uint32_t kPictureMacPict = 279;
constexpr uint32_t kPicturePmMetafile = 375;
constexpr uint32_t kPicturePng = 401;
constexpr uint32_t kPicturePlaceholderWmf = 618;  // a metafile whose mapping mode fixed its units per inch
constexpr uint32_t kPictureObject = 299;          // an OLE or control object

// CFPicture::flags.
constexpr uint32_t kPictureAnchored = 0x200;        // the anchor character is in the text
constexpr uint32_t kPicturePlaceableHeader = 0x400;  // the data begin with a placeable metafile header

// The members a group state carries for the picture being read (members 1 to 13 of CFPicture).
struct PictureFieldsRec {
  uint32_t type = host_item::kPictureDefaultType;
  int32_t typeParam = 0;
  uint32_t bitsPerPixel = host_item::kPictureDefaultBitsPerPixel;
  uint32_t planes = host_item::kPictureDefaultPlanes;
  uint32_t widthBytes = 0;
  uint32_t colorsUsed = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t goalWidth = host_item::kPictureDefaultGoal;
  int32_t goalHeight = host_item::kPictureDefaultGoal;
  uint32_t scaleX = host_item::kPictureDefaultScale;
  uint32_t scaleY = host_item::kPictureDefaultScale;
  uint32_t unitsPerInch = 0;
  uint32_t binLength = 0;
  uint32_t objectKind = 0;
  uint32_t objectFlags = 0;
};

struct CFPicture : PictureFieldsRec {
  char extension[3] = {};  // "bmp", "wmf", "emf", "png", "jpg", "pct"; zero when none
  uint16_t nameRef = 0;    // 1-based number of its name ("wzName") in the document strings
  FWString name;           // file name of a linked picture
  CFBuffer data;           // as read, then in host form; shared on copy
  uint32_t hostSize = 0;   // bytes of the host form (after the info record and its two spare bytes)
  uint32_t textPosition = 0;  // 1-based position of its anchor character in the block text
  uint32_t flags = 0;         // kPictureAnchored, kPicturePlaceableHeader
  // The form sizing chose (whether the linked file exists is asked once, so that writing agrees).
  mutable uint8_t packedForm = 0;

  CFPicture() { Init(); }
  // The defaults of every member but name and data.
  void Init();
  // Empties name and data, then Init.
  void Reset();
  void TakeFields(const PictureFieldsRec& fields) { static_cast<PictureFieldsRec&>(*this) = fields; }
  void SetExtension(const char* three);
  bool HasExtension(const char* three) const;
  // A Windows metafile that draws nothing becomes a rectangle of the goal size.
  void EnsureMetafile();
};

// The 58-byte metafile of a rectangle and the 76-byte metafile of a filled area, both with the
// window extent width x height.
void MakeRectangleMetafile(CFBuffer& buffer, uint16_t width, uint16_t height);
void MakeFilledMetafile(CFBuffer& buffer, uint16_t width, uint16_t height, uint32_t color);

// The conversions of the data that a picture's type calls for. defaultWidth and defaultHeight are
// the goal sizes of a picture that gives none (twips per 100 screen pixels). False when the data
// cannot be converted: the caller then empties the data.
struct PictureDefaults {
  int32_t width;
  int32_t height;
};
bool ConvertPictureData(CFPicture& picture, const PictureDefaults& defaults);
// Inserts the window origin and extent of the only StretchDIB record of a metafile in mapping
// mode 6; true when it changed the data.
bool FixStretchDibMetafile(CFPicture& picture);
