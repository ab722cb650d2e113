// The positioned objects of the host document gathered before anything is written: the floating
// pictures, OLE objects, control objects and text frames of every block, the inline text frames and
// the document's fixed-position objects, each with its rectangle, alignment, shape id and a name that
// is unique in the RTF.
#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "platform/system_info.h"
#include "writer/export.h"
#include "writer/picture_records.h"

namespace {

// These bits, up to kBehindText, are combined in an object's flags.
constexpr uint32_t kInHeaderFooter = 0x1;
constexpr uint32_t kInline = 0x2;
constexpr uint32_t kNoWrap = 0x4;
constexpr uint32_t kPageAnchored = 0x8;
constexpr uint32_t kOwnObject = 0x10;
constexpr uint32_t kBehindText = 0x40;
constexpr uint32_t kHeaderFooterStory = 2;
// The fields of a text frame read here end at byte 14, so 15 bytes is the least that leaves
// something behind them.
constexpr uint32_t kMinFrameData = 15;
constexpr uint32_t kFrameBlockCount = 2;   // u16 in a TextFrameDocument
constexpr uint32_t kFrameFirstBlock = 4;   // u32
constexpr uint32_t kFrameFixedCount = 8;   // u16
constexpr uint32_t kFrameFixedOffset = 10;  // u32
constexpr uint32_t kFrameInfoLine = 34;
// Taken off a fixed object's vertical position unless its flag 0x1000 is set, and used as the top
// of a page text frame that would start below the page.
constexpr int32_t kDefaultTop = 567;
// Ids of body objects count up from here; those of headers and footers start at
// kFirstHeaderShapeId or higher.
constexpr uint32_t kFirstShapeId = 1025;
constexpr uint32_t kFirstHeaderShapeId = 2049;
constexpr uint32_t kNoBackground = 0x80000000u;
constexpr uint32_t kLastInOrder = 0x7FFFFFFF;
// The alignment values are compared with the position record's flags masked by 0xE, so any other
// combination means no alignment.
constexpr uint32_t kAlignLeft = 0x2;
constexpr uint32_t kAlignRight = 0x4;
constexpr uint32_t kAlignCentre = 0x8;
// Frames nested deeper than this in a host document keep their text but not their own objects.
constexpr uint32_t kMaxFrameDepth = 64;

[[noreturn]] void Malformed() { ThrowFilterError(FilterErrorCode::BadInput); }

// The bytes at p that the host document still holds up to end; a record that claims more is malformed.
void NeedBytes(const uint8_t* p, const uint8_t* end, uint64_t n) {
  // The order matters: the difference is converted to unsigned only once p is known not to lie
  // behind end.
  if (p == nullptr || p > end || uint64_t(end - p) < n) Malformed();
}

}  // namespace

// Turns a fixed-object record into the common position record. The caller must have checked the
// record's head and data; end bounds only the reading of the extension. The name number and wrap
// distances stay 0.
void FillFramePosFromTextFrame(uint8_t* p, const uint8_t* r, const uint8_t* end) {
  std::memset(p, 0, kFramePosSize);
  const uint16_t kind = LoadU16(r + 4);
  StoreU16(p + kPosKind, kind == 0 ? kObjectKindPicture : kind);
  StoreU16(p + kPosWrapKind, LoadU16(r + 6));
  StoreI32(p + kPosX, LoadI16(r + 8));
  StoreI32(p + kPosWidth, LoadI16(r + 14));
  StoreI32(p + kPosHeight, LoadI16(r + 16));
  StoreU16(p + kPosScaleX, LoadU16(r + 18));
  StoreU16(p + kPosScaleY, LoadU16(r + 26));
  const uint16_t flags = LoadU16(r + 20);
  StoreU16(p + kPosFlags, flags);
  const uint32_t dataSize = LoadU32(r + kFixedObjectLengthOffset);
  // The extension's size is counted in the data size, so it is taken off to give the length of the
  // object's own data.
  const uint32_t extension = LoadU32(r);
  StoreU32(p + kPosDataLength, dataSize - extension);
  if (flags & 0x1000) {
    StoreI32(p + kPosY, LoadU16(r + 10));
  } else {
    // A stored 1567 becomes 1000. A stored 100 wraps in unsigned arithmetic and the cast turns it
    // into -467.
    StoreI32(p + kPosY, static_cast<int32_t>(LoadU32(r + 10) - kDefaultTop));
  }
  // The z value and transparency of the extension, which the host places behind the object's data.
  if (extension >= 44 && extension <= dataSize) {
    // The extension is the tail of the data: with 1000 bytes of data and an extension of 44 it
    // starts 956 bytes behind the head. If it does not fit in the input, z and transparency stay
    // 0.
    const uint8_t* ext = r + kFixedObjectHeadSize + (dataSize - extension);
    if (ext + 18 <= end) {
      StoreU32(p + kPosZ, LoadU32(ext + 12));
      StoreU16(p + kPosTransparency, LoadU16(ext + 16));
    }
  }
}

// The same for the head of an inline object. It has no place of its own, so x, y and the wrap
// distances stay 0. The extension record e may be null, which leaves the name number and
// transparency 0.
void FillFramePosFromObject(uint8_t* p, const uint8_t* o, const uint8_t* e) {
  std::memset(p, 0, kFramePosSize);
  StoreU16(p + kPosKind, LoadU32(o) == 0 ? kObjectKindPicture : LoadU16(o));
  StoreI32(p + kPosWidth, LoadI16(o + 10));
  StoreI32(p + kPosHeight, LoadI16(o + 12));
  // A scale here that is not 0 replaces both separate ones: 50 gives 50 by 50 whatever the x and y
  // fields hold.
  const uint16_t uniform = LoadU16(o + 14);
  StoreU16(p + kPosScaleX, uniform != 0 ? uniform : LoadU16(o + 6));
  StoreU16(p + kPosScaleY, uniform != 0 ? uniform : LoadU16(o + 8));
  StoreU16(p + kPosFlags, LoadU16(o + 4));
  StoreU32(p + kPosDataLength, LoadU32(o + kObjectLengthOffset));
  if (e != nullptr) {
    StoreU16(p + kPosName, LoadU16(e + 8));
    StoreU16(p + kPosTransparency, LoadU16(e + 10));
  }
}

namespace {

// Positions and sizes come from the host document: sums are taken in 64 bits and held to 32.
int32_t Sat(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// A frame's line is drawn half inside and half outside its rectangle.
void InsetByLine(int32_t rect[4], int32_t lw) {
  // With a line of 5 the left and top edges move in by 2 and the right and bottom by 3, so the
  // size shrinks by exactly 5 even for an odd width.
  rect[0] = Sat(int64_t(rect[0]) + lw / 2);
  rect[1] = Sat(int64_t(rect[1]) + lw / 2);
  rect[2] = Sat(int64_t(rect[2]) - (lw + 1) / 2);
  rect[3] = Sat(int64_t(rect[3]) - (lw + 1) / 2);
}

}  // namespace

// On entry rect[0] and rect[1] hold the object's position; on return all four edges are set. The
// wrap distances are added to what is there, so a second call on the same rectangle would shift it
// again.
void GetObjectRect(const uint8_t* framePos, int32_t rect[4]) {
  rect[0] = Sat(int64_t(rect[0]) + LoadI16(framePos + kPosWrapLeft));
  rect[1] = Sat(int64_t(rect[1]) + LoadI16(framePos + kPosWrapLeft + 2));
  int32_t width = LoadI32(framePos + kPosWidth);
  int32_t height = LoadI32(framePos + kPosHeight);
  // A text frame keeps its stored size. For other kinds the scales are per cent: 2000 at 150
  // becomes 3000.
  if (LoadU16(framePos + kPosKind) != kObjectKindTextFrame) {
    width = plat::MulDiv(width, LoadU16(framePos + kPosScaleX), 100);
    height = plat::MulDiv(height, LoadU16(framePos + kPosScaleY), 100);
  }
  rect[2] = Sat(int64_t(rect[0]) + width);
  rect[3] = Sat(int64_t(rect[1]) + height);
}

// The object being written takes precedence over the numbered one. currentObject_ counts from 1
// and 0 means none. The result points into an object held elsewhere, so it must not be kept while
// the list changes.
CFExpObject* CFExport::CurrentObject() {
  if (writingObject_ != nullptr) return writingObject_;
  if (currentObject_ == 0 || currentObject_ > anchoredObjects_.size()) return nullptr;
  return &anchoredObjects_[currentObject_ - 1];
}

// Numbers count from 1 in both lists; 0 or a number past the end gives an empty string.
FWString CFExport::ObjectNameString(uint32_t number) const {
  // The import keeps the strings a block refers to in the block itself and numbers its references
  // after them; a block without names refers to the document's string list.
  if (stream_.Directory().flags & kBlockFlagNames) {
    const FVector<FWString>& names = stream_.Names();
    return number >= 1 && number <= names.size() ? names[number - 1] : FWString();
  }
  return number >= 1 && number <= docStrings_.size() ? docStrings_[number - 1] : FWString();
}

// Gives the object a name no other shape has and returns its number. A usable name is taken as it
// is the first time; a repeated, empty, ignored or already prefixed one gets a counter prefix. The
// counter rises with each try, so the loop ends at the first unused result.
void CFExport::RegisterShapeName(uint32_t& number, const FWString& name) {
  if (!name.empty() && !IsIgnoredShapeName(name) && !HasShapeIdPrefix(name)) {
    const uint32_t before = shapeNames_.Count();
    const uint32_t found = shapeNames_.FindOrAdd(name);
    // A number above the old count shows that the name was added: with 3 names known, a new one
    // gets 4, while a repeated one returns 3 or less.
    if (found > before) {
      number = found;
      return;
    }
  }
  for (;;) {
    ++shapeNameCounter_;
    FWString unique = name;
    AddShapeIdPrefix(unique, shapeNameCounter_);
    const uint32_t before = shapeNames_.Count();
    const uint32_t found = shapeNames_.FindOrAdd(unique);
    if (found > before) {
      number = found;
      return;
    }
  }
}

// Finds the frame's info block, which follows its fixed objects or, when it has none, its last
// text block. False means the frame has no usable info and frameInfo stays null; a record running
// past the input is malformed instead.
bool CFExport::LocateFrameData(CFExpObject& object) {
  object.frameInfo = nullptr;
  object.frameInfoSize = 0;
  if (object.kind != kObjectKindTextFrame || object.data == nullptr) return false;
  const uint8_t* end = InputEnd();
  const uint8_t* doc = object.data;
  NeedBytes(doc, end, 14);
  const uint8_t* place = nullptr;
  const uint32_t fixedCount = LoadU16(doc + kFrameFixedCount);
  if (fixedCount != 0) {
    const uint32_t fixedOffset = LoadU32(doc + kFrameFixedOffset);
    // Fixed objects cannot start at or before the first text block, so such an offset is taken as
    // no frame info.
    if (fixedOffset <= LoadU32(doc + kFrameFirstBlock)) return false;
    place = doc + fixedOffset;
    for (uint32_t i = 0; i < fixedCount; ++i) {
      // The head must be checked before its length field is read, and the whole record before
      // stepping over it.
      NeedBytes(place, end, kFixedObjectHeadSize);
      const uint64_t size = kFixedObjectHeadSize + uint64_t(LoadU32(place + kFixedObjectLengthOffset));
      NeedBytes(place, end, size);
      place += size;
    }
  } else {
    if (object.blockCount == 0 || object.firstBlock == nullptr) return false;
    // A view of its own: the collection keeps the block it is reading open in the stream view.
    CFDocStream frame;
    frame.Open(object.firstBlock, end);
    // For three blocks this runs twice, once for each block after the first.
    for (uint32_t b = 1; b < object.blockCount; ++b) frame.Open(nullptr, nullptr);
    place = frame.Directory().nextBlock;
  }
  NeedBytes(place, end, 8);
  const uint32_t total = LoadU32(place + 4);
  // A block that is too short or runs past the input only means no info here; the frame itself is
  // kept.
  if (total < kInfoHeaderSize || uint64_t(end - place) - 8 < total) return false;
  if (!IsValidDocInfoBlock(place + 8, total)) return false;
  object.frameInfo = place + 8;
  object.frameInfoSize = total;
  return true;
}

// Takes layout.position and fills in the paragraph's indents and the content edges around it, for
// AlignObject. Edges are measured from the page's left margin. False means the position is 0 or
// not covered by the open block's paragraphs, and the object then keeps its stored x.
bool CFExport::GetFrameLayoutAt(FrameLayoutRec& layout) {
  const BlockDirectoryRec& dir = stream_.Directory();
  const uint32_t position = layout.position;
  if (position == 0 || dir.paraRunCount == 0) return false;
  if (LoadU16(dir.paraRuns + 2) != 1) return false;
  if (LoadU16(dir.paraRuns + uint64_t(dir.paraRunCount - 1) * kParaRunPartSize + 4) < position) return false;
  layout.contentLeft = 0;
  // A page 12240 wide with margins of 1440 on both sides gives 9360.
  layout.contentRight = int32_t(pageLayout_.width) - int32_t(pageLayout_.right) - int32_t(pageLayout_.left);
  const uint8_t* paragraph = nullptr;
  for (uint32_t i = 0; i < dir.paraRunCount; ++i) {
    const uint8_t* run = dir.paraRuns + uint64_t(i) * kParaRunPartSize;
    // The first run whose end reaches the position holds it: with runs ending at 10 and 25,
    // position 12 falls in the second.
    if (LoadU16(run + 4) >= position) {
      paragraph = ParaFormatAt(LoadU16(run));
      break;
    }
  }
  if (paragraph == nullptr) return false;
  layout.leftIndent = LoadI16(paragraph + 2);
  layout.rightIndent = LoadI16(paragraph + 4);

  // Inside a table the cell's content edges take the place of the page's.
  int32_t values[8] = {};
  int32_t cellOffset = 0;
  const uint8_t* lists[2] = {dir.tables, dir.tables2};
  const uint32_t counts[2] = {dir.tableCount, dir.table2Count};
  const uint64_t lengths[2] = {dir.tablesLength, dir.table2Length};
  // The second list is searched only when a table of the first holds the position. Offset and
  // padding carry over from one list to the next, so an inner cell is placed relative to the outer
  // one and keeps its padding wherever its own value is not positive.
  for (int list = 0; list < 2; ++list) {
    if (lists[list] == nullptr) continue;
    const uint8_t* table = lists[list];
    const uint8_t* listEnd = table + lengths[list];
    bool found = false;
    for (uint32_t t = 0; t < counts[list] && !found; ++t) {
      NeedBytes(table, listEnd, kTableHeadSize);
      const uint64_t cells = uint64_t(LoadU16(table + kTableRowsOffset)) * LoadU16(table + kTableColumnsOffset);
      NeedBytes(table, listEnd, kTableHeadSize + cells * kTableCellSize);
      const uint8_t* cell0 = table + kTableHeadSize;
      // The first cell's start and the last cell's end show whether the table holds the position,
      // without a walk over the cells.
      if (cells != 0 && LoadU16(cell0) <= position &&
          LoadU16(cell0 + (cells - 1) * kTableCellSize + 2) >= position) {
        for (uint64_t c = 0; c < cells; ++c) {
          const uint8_t* cell = cell0 + c * kTableCellSize;
          // Skips the cells that end before the position; the first one left is the cell that
          // holds it.
          if (LoadU16(cell + 2) < position) continue;
          cellOffset += LoadI32(cell + 4);
          const uint32_t format = LoadU16(cell + 12);
          if (format == 0 || format > dir.cellFormatCount) Malformed();
          const uint8_t* cf = dir.cellFormats + uint64_t(format - 1) * kCellFormatPartSize;
          for (int k = 0; k < 8; ++k)
            if (LoadI16(cf + 2 * k) > 0) values[k] = LoadI16(cf + 2 * k);
          // A cell at 2000, 3000 wide, with 100 and 15 on each side, gives edges of 2115 and 4885.
          layout.contentLeft = cellOffset + values[0] + values[4];
          const int32_t right = cellOffset + LoadI32(cell + 8) - values[6] - values[2];
          // Padding wider than the cell gives a content width of 0, not a negative one.
          layout.contentRight = right > layout.contentLeft ? right : layout.contentLeft;
          break;
        }
        found = true;
      }
      table += kTableHeadSize + cells * kTableCellSize;
    }
    if (!found) break;
  }
  return true;
}

// Replaces the stored x by one worked out from the alignment, then lets GetObjectRect complete the
// rectangle. The caller must have set textPos and the position in rect and, for a text frame, have
// called LocateFrameData, since the line width is taken off the frame's width.
void CFExport::AlignObject(CFExpObject& object, const uint8_t* framePos) {
  int32_t w = 0;
  if (object.kind == kObjectKindTextFrame) {
    w = Sat(int64_t(LoadI32(framePos + kPosWidth)) -
            (object.frameInfo != nullptr ? LoadU16(object.frameInfo + kFrameInfoLine) : 0));
  } else {
    w = plat::MulDiv(LoadI32(framePos + kPosWidth), LoadU16(framePos + kPosScaleX), 100);
  }
  FrameLayoutRec layout;
  layout.position = object.textPos;
  if (GetFrameLayoutAt(layout)) {
    const int32_t wrapLeft = LoadI16(framePos + kPosWrapLeft);
    switch (LoadU16(framePos + kPosFlags) & 0xE) {
      case kAlignLeft:
        object.rect[0] = layout.leftIndent;
        break;
      case kAlignRight:
        // The wrap distance comes off because GetObjectRect adds it again. With 9360 of content,
        // no indents, a wrap of 100 and a width of 2000, this gives 7260; the final left edge is
        // 7360 and the right edge 9360.
        object.rect[0] =
            Sat(int64_t(layout.contentRight) - wrapLeft - layout.rightIndent - layout.contentLeft - w);
        break;
      case kAlignCentre: {
        // With 9360 of content, no indents and a width of 2000 the left edge is 3680. An object
        // wider than its space starts at 0 instead of left of it.
        const int32_t left =
            Sat((int64_t(layout.contentRight) - layout.rightIndent - layout.leftIndent - layout.contentLeft - w) / 2);
        object.rect[0] = left < 0 ? 0 : left;
        break;
      }
      default:
        break;
    }
  }
  GetObjectRect(framePos, object.rect);
}

// Builds both object lists in one walk over the document, then numbers the shapes and sorts them.
// The ids come before the sort because AssignShapeIds tells header objects from body objects by
// their place in the list.
void CFExport::CollectShapes() {
  anchoredObjects_.clear();
  fixedObjects_.clear();
  headerObjectCount_ = 0;
  bodyObjectCount_ = 0;
  textFrameCount_ = 0;
  frameDepth_ = 0;
  mainFixedObjectCount_ = 0;

  // The fixed-object list begins with the objects of the headers and footers.
  for (const SectionObjectRec& s : sectionObjects_) {
    CFExpObject object;
    object.hostRecord = s.record;
    object.data = s.data;
    object.block = s.block;
    object.flags = s.flags;
    object.section = s.section;
    object.storyKind = kHeaderFooterStory;
    object.story = s.slot;
    FillFramePosFromTextFrame(object.framePos, s.record, InputEnd());
    object.kind = LoadU16(object.framePos + kPosKind);
    fixedObjects_.push_back(object);
  }
  // Marks where the main document's own fixed objects start, behind those of the headers and
  // footers.
  mainFixedObjectFirst_ = static_cast<uint32_t>(fixedObjects_.size());

  const uint32_t bodyBlocks = BodyBlockCount();
  uint32_t counter = 0, slot = 1, section = 1;
  BeginStreamWalk();
  for (;;) {
    NextStream(&counter, &slot, &section, 0x2);
    // A counter of 0 marks a header or footer stream and other values number the body blocks.
    // Header streams must come first, because AssignShapeIds takes the first headerObjectCount_
    // entries as theirs.
    const bool header = counter == 0;
    CollectStreamObjects(header, slot - 1, section, counter == 1);
    if (!header && counter >= bodyBlocks) break;
  }
  AssignShapeIds();
  OrderObjectsByZ();
}

// Called once, for the first body block. The first usable page text frame joins the anchored
// objects, other page text frames are dropped, and all other kinds go to the fixed list.
void CFExport::CollectDocumentFixedObjects(uint32_t storyFlags) {
  const uint8_t* end = InputEnd();
  const uint32_t count = LoadU16(docHeader_ + kDocFixedObjectCountOffset);
  if (count == 0) return;
  const uint64_t offset = LoadU32(docHeader_ + kDocFixedObjectOffset);
  // Only the start is checked here; each record is checked against the end of the input as the
  // loop reaches it.
  if (offset > inputSize_) Malformed();
  const uint8_t* record = inputData_ + offset;
  bool frameTaken = false;
  for (uint32_t i = 0; i < count; ++i) {
    NeedBytes(record, end, kFixedObjectHeadSize);
    const uint32_t dataSize = LoadU32(record + kFixedObjectLengthOffset);
    NeedBytes(record, end, kFixedObjectHeadSize + uint64_t(dataSize));
    const uint8_t* data = record + kFixedObjectHeadSize;
    CFExpObject object;
    object.hostRecord = record;
    object.data = data;
    object.block = stream_.Directory().block;
    object.section = UINT32_MAX;
    object.flags = storyFlags;
    FillFramePosFromTextFrame(object.framePos, record, end);
    const int32_t z = LoadI32(object.framePos + kPosZ);
    // One object with a z value is enough to set the flag for the whole output. A negative z also
    // puts the object behind the text.
    if (z != 0) out_.Flags() |= ExportFlags::kZOrder;
    if (z < 0) object.flags |= kBehindText;
    const uint32_t kind = LoadU16(object.framePos + kPosKind);
    if (kind != kObjectKindPageTextFrame) {
      object.kind = kind;
      object.flags |= kPageAnchored;
      fixedObjects_.push_back(object);
      ++mainFixedObjectCount_;
    } else if (!frameTaken && dataSize >= kMinFrameData && LoadU16(data + kFrameBlockCount) != 0) {
      // The first page text frame becomes a shape of the filter's own.
      frameTaken = true;
      // A frame without a z value gets the largest one, so that it sorts after the others.
      if (z == 0) StoreU32(object.framePos + kPosZ, kLastInOrder);
      StoreU16(object.framePos + kPosWrapKind, 1);
      StoreU16(object.framePos + kPosKind, kObjectKindTextFrame);
      object.kind = kObjectKindTextFrame;
      object.blockCount = LoadU16(data + kFrameBlockCount);
      const uint32_t firstOffset = LoadU32(data + kFrameFirstBlock);
      if (firstOffset >= dataSize) Malformed();
      object.firstBlock = data + firstOffset;
      // The frame has no anchor in the text, so it is tied to the first character of the first
      // body block.
      object.textPos = 1;
      object.flags |= kNoWrap | kPageAnchored | kOwnObject;
      const int32_t x = LoadI32(object.framePos + kPosX);
      const int32_t y = LoadI32(object.framePos + kPosY);
      // A start beyond the page is replaced: on a page 15840 high a y of 20000 becomes 567, and an
      // x past the right edge becomes the left margin.
      object.rect[1] = y < int32_t(pageLayout_.height) ? y : kDefaultTop;
      object.rect[0] = x < int32_t(pageLayout_.width) ? x : int32_t(pageLayout_.left);
      object.rect[0] = Sat(int64_t(object.rect[0]) + LoadI16(object.framePos + kPosWrapLeft));
      object.rect[1] = Sat(int64_t(object.rect[1]) + LoadI16(object.framePos + kPosWrapLeft + 2));
      object.rect[2] = Sat(int64_t(object.rect[0]) + LoadI32(object.framePos + kPosWidth));
      object.rect[3] = Sat(int64_t(object.rect[1]) + LoadI32(object.framePos + kPosHeight));
      if (LocateFrameData(object)) {
        MapFrameStyles(object.frameInfo, object.frameInfoSize, object.styleCount, object.styleMap);
        const int32_t lw = LoadU16(object.frameInfo + kFrameInfoLine);
        InsetByLine(object.rect, lw);
      }
      anchoredObjects_.push_back(object);
      ++bodyObjectCount_;
      ++textFrameCount_;
    }
    // Runs for dropped frames too, since the next record is found only from this one's length.
    record += kFixedObjectHeadSize + uint64_t(dataSize);
  }
}

// Gathers the objects of the block open in the stream view: first the floating ones, then the
// inline text frames put among them by anchor, and last, by calling itself, the objects inside its
// text frames.
void CFExport::CollectStreamObjects(bool header, uint32_t slot, uint32_t section, bool firstBodyBlock) {
  const BlockDirectoryRec& dir = stream_.Directory();
  const uint8_t* end = InputEnd();
  // Entries from here on belong to this stream; the inline placement and the final rotation must
  // not touch earlier ones.
  const size_t streamFirst = anchoredObjects_.size();
  if (firstBodyBlock) CollectDocumentFixedObjects(0);

  auto place = [&](CFExpObject& object) {
    if (header) {
      object.flags |= kInHeaderFooter;
      object.storyKind = kHeaderFooterStory;
      object.story = slot - 1;
      object.section = section - 1;
    } else {
      // Only objects of headers and footers carry a section number.
      object.section = UINT32_MAX;
    }
    object.block = dir.block;
    object.inFrame = frameDepth_ != 0;
  };
  auto nameFor = [&](uint32_t value) -> FWString { return ObjectNameString(value); };
  auto frameTextBlocks = [&](CFExpObject& object, uint32_t n) -> bool {
    // False means the frame has no text and the caller drops it, while a first block outside the
    // data is malformed.
    if (n < kMinFrameData || LoadU16(object.data + kFrameBlockCount) == 0) return false;
    object.blockCount = LoadU16(object.data + kFrameBlockCount);
    const uint32_t firstOffset = LoadU32(object.data + kFrameFirstBlock);
    if (firstOffset >= n) Malformed();
    object.firstBlock = object.data + firstOffset;
    return true;
  };

  // The floating objects of the block.
  if (dir.frames != nullptr) {
    const uint8_t* record = dir.frames;
    const uint8_t* framesEnd = dir.frames + dir.framesLength;
    for (uint32_t i = 0; i < dir.frameCount; ++i) {
      // Records are held to the block's own frame list, not just to the input, so a bad length
      // cannot lead into the data behind it.
      NeedBytes(record, framesEnd, kFrameHeadSize);
      const uint32_t n = LoadU32(record + kFrameLengthOffset);
      NeedBytes(record, framesEnd, kFrameHeadSize + uint64_t(n));
      const uint8_t* next = record + kFrameHeadSize + n;
      CFExpObject object;
      object.hostRecord = record;
      // A copy, so that the changed kind is stored without writing to the host document.
      std::memcpy(object.framePos, record, kFramePosSize);
      uint32_t kind = LoadU16(record + kPosKind);
      if (kind == 0) kind = kObjectKindPicture;
      StoreU16(object.framePos + kPosKind, static_cast<uint16_t>(kind));
      object.kind = kind;
      object.textPos = LoadU16(record + kPosAnchor);
      // Position 0 would read as "no object" to the body walk and hide the block's later objects.
      if (object.textPos == 0) object.textPos = 1;
      // The stored position is the starting value that AlignObject may replace and GetObjectRect
      // adds to.
      object.rect[0] = LoadI32(record + kPosX);
      object.rect[1] = LoadI32(record + kPosY);
      object.data = record + kFrameHeadSize;
      place(object);
      bool keep = true;
      switch (kind) {
        case kObjectKindPicture:
          object.picture = object.data;
          AlignObject(object, object.framePos);
          break;
        case kObjectKindOle:
          AlignObject(object, object.framePos);
          break;
        case kObjectKindTextFrame: {
          if (!frameTextBlocks(object, n)) {
            keep = false;
            break;
          }
          int32_t lw = 0;
          if (LocateFrameData(object)) {
            MapFrameStyles(object.frameInfo, object.frameInfoSize, object.styleCount, object.styleMap);
            lw = LoadU16(object.frameInfo + kFrameInfoLine);
          }
          // The order counts: AlignObject needs the frame info found above, and the inset must
          // follow it because AlignObject sets all the edges anew from the full width.
          AlignObject(object, object.framePos);
          InsetByLine(object.rect, lw);
          ++textFrameCount_;
          break;
        }
        case kObjectKindChart:
        case kObjectKindNetControl: {
          if (n < kControlMinSize) {
            keep = false;
            break;
          }
          const uint64_t a = LoadU32(object.data + kControlHeaderSize);
          const uint64_t preview = a + LoadU32(object.data + kControlXmlSize);
          // The same limits as for inline controls in WritePicture, but a control that fails them
          // is left out of the list.
          if (a < kControlMinSize || preview > n) {
            keep = false;
            break;
          }
          if (preview + kControlPreviewTail > n) {
            MakePlaceholderPicture(object.placeholder, kWhite, LoadI32(record + kPosWidth), LoadI32(record + kPosHeight),
                                   LoadU16(record + kPosScaleX), LoadU16(record + kPosScaleY));
            object.picture = object.placeholder.Data() + kPlaceholderPictureOffset;
          } else {
            object.picture = object.data + preview;
          }
          AlignObject(object, object.framePos);
          break;
        }
        default:
          keep = false;
      }
      // Only kept objects register a name and count, so the counters match the list entries.
      if (keep) {
        const int32_t z = LoadI32(object.framePos + kPosZ);
        if (z != 0) out_.Flags() |= ExportFlags::kZOrder;
        if (z < 0) object.flags |= kBehindText;
        RegisterShapeName(object.nameNumber, nameFor(LoadU16(record + kPosName)));
        anchoredObjects_.push_back(object);
        ++(header ? headerObjectCount_ : bodyObjectCount_);
      }
      record = next;
    }
  }

  // The inline text frames, among the stream's floating objects by their anchors.
  if (dir.objects != nullptr) {
    const uint8_t* record = dir.objects;
    const uint8_t* objectsEnd = dir.objects + dir.objectsLength;
    uint32_t anchorSearch = 0;  // 0-based index after the last character 1 found
    uint32_t anchorsFound = 0;
    for (uint32_t i = 0; i < dir.objectCount; ++i) {
      NeedBytes(record, objectsEnd, kObjectHeadSize);
      const uint32_t n = LoadU32(record + kObjectLengthOffset);
      NeedBytes(record, objectsEnd, kObjectHeadSize + uint64_t(n));
      const uint8_t* next = record + kObjectHeadSize + n;
      // Other inline kinds are skipped but still use up an index, since each one has an anchor
      // character of its own.
      if (LoadU16(record) != kObjectKindTextFrame || n < kMinFrameData) {
        record = next;
        continue;
      }
      CFExpObject object;
      object.hostRecord = record;
      object.data = record + kObjectHeadSize;
      object.kind = kObjectKindTextFrame;
      if (!frameTextBlocks(object, n)) {
        record = next;
        continue;
      }
      object.extRecord = dir.objectExts != nullptr ? dir.objectExts + uint64_t(i) * kObjectExtRecSize : nullptr;
      FillFramePosFromObject(object.framePos, record, object.extRecord);
      StoreU16(object.framePos + kPosKind, kObjectKindTextFrame);
      place(object);
      object.flags |= kInline | kNoWrap;
      // The anchor: the (i + 1)-th character 1 of the text.
      while (anchorsFound <= i && anchorSearch < dir.charCount) {
        // Both counters carry over to the next object, so the text is scanned only once. For i = 2
        // the search stops behind the third character 1; if that is at index 14, anchorSearch is
        // 15, its position counted from 1.
        if (stream_.TextUnit(anchorSearch) == 1) ++anchorsFound;
        ++anchorSearch;
      }
      if (anchorsFound != i + 1) {
        // No character anchors it: there is no place to write it.
        record = next;
        continue;
      }
      object.textPos = anchorSearch;
      RegisterShapeName(object.nameNumber, nameFor(object.extRecord != nullptr ? LoadU16(object.extRecord + 8) : 0));
      object.rect[0] = LoadI16(object.framePos + kPosWrapLeft);
      object.rect[1] = LoadI16(object.framePos + kPosWrapLeft + 2);
      object.rect[2] = Sat(int64_t(object.rect[0]) + LoadI32(object.framePos + kPosWidth));
      object.rect[3] = Sat(int64_t(object.rect[1]) + LoadI32(object.framePos + kPosHeight));
      if (LocateFrameData(object)) {
        MapFrameStyles(object.frameInfo, object.frameInfoSize, object.styleCount, object.styleMap);
        const int32_t lw = LoadU16(object.frameInfo + kFrameInfoLine);
        // An inline frame keeps its left and top edges and loses the whole line width at the right
        // and bottom: 2000 with a line of 15 becomes 1985.
        object.rect[2] = Sat(int64_t(object.rect[2]) - lw);
        object.rect[3] = Sat(int64_t(object.rect[3]) - lw);
      }
      ++textFrameCount_;
      ++(header ? headerObjectCount_ : bodyObjectCount_);
      // Goes behind all objects anchored at or before the same position: with anchors 3, 8 and 12,
      // a new 8 lands between 8 and 12.
      size_t at = streamFirst;
      while (at < anchoredObjects_.size() && anchoredObjects_[at].textPos <= object.textPos) ++at;
      anchoredObjects_.insert(anchoredObjects_.begin() + static_cast<std::ptrdiff_t>(at), object);
      record = next;
    }
  }

  // A text frame's blocks hold objects of their own, frames among them. The write pass captures the
  // text of the frames in list order, and a frame's text writes the frames inside it with their
  // captured text: the objects inside this stream's frames go before the stream's own objects.
  if (frameDepth_ >= kMaxFrameDepth) return;
  // Taken before the frames are entered: the nested calls append behind this point, and the loop
  // must visit only this stream's own frames.
  const size_t streamEnd = anchoredObjects_.size();
  ++frameDepth_;
  for (size_t i = streamFirst; i < streamEnd; ++i) {
    if (anchoredObjects_[i].kind != kObjectKindTextFrame || anchoredObjects_[i].firstBlock == nullptr) continue;
    // Copied out of the entry because the nested calls add to the list, which may move its
    // entries.
    const uint8_t* block = anchoredObjects_[i].firstBlock;
    const uint32_t count = anchoredObjects_[i].blockCount;
    for (uint32_t b = 0; b < count && block != nullptr; ++b) {
      stream_.Open(block, end, kDocStreamCopyNames);
      // Must be read before the nested call, which may open other blocks in the same stream view.
      block = stream_.Directory().nextBlock;
      CollectStreamObjects(header, slot, section, false);
    }
  }
  --frameDepth_;
  // Own objects A, B followed by nested a, b become a, b, A, B. Each nested call has already done
  // the same for its part, so the innermost objects come first.
  std::rotate(anchoredObjects_.begin() + static_cast<std::ptrdiff_t>(streamFirst),
              anchoredObjects_.begin() + static_cast<std::ptrdiff_t>(streamEnd), anchoredObjects_.end());
}

// Numbers the body objects first and the header and footer objects after them in a range of their
// own. It relies on the header objects being the first headerObjectCount_ entries.
void CFExport::AssignShapeIds() {
  if (anchoredObjects_.empty()) return;
  // With a background colour set, the first id is left free.
  uint32_t next = backgroundColor_ != kNoBackground ? kFirstShapeId + 1 : kFirstShapeId;
  for (size_t i = headerObjectCount_; i < anchoredObjects_.size(); ++i) {
    anchoredObjects_[i].shapeId = next++;
    // An inline object uses two numbers; the second is the id plus one that WritePictureData
    // writes in mode 2.
    if (anchoredObjects_[i].flags & kInline) ++next;
  }
  if (headerObjectCount_ == 0) return;
  // Starts one above the next multiple of 256, but not below 2049: a next id of 1030 gives 1281
  // and so 2049, while 2100 gives 2305.
  uint32_t first = ((next + 255) & ~255u) + 1;
  if (first < kFirstHeaderShapeId) first = kFirstHeaderShapeId;
  for (size_t i = 0; i < headerObjectCount_ && i < anchoredObjects_.size(); ++i) {
    anchoredObjects_[i].shapeId = first++;
    if (anchoredObjects_[i].flags & kInline) ++first;
  }
}
