// Text frames: a text box's blocks are packed into a TextFrameDocument, the frame is fitted to
// its text (and to the minimum size the host window asks for), and the document becomes the data
// of a floating frame record or of an inline object of the paragraph's packed block.
#include "reader/content/text_frame.h"

#include <cstring>

#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "platform/host_window.h"
#include "platform/system_info.h"
#include "reader/content/block_insert.h"
#include "reader/content/shape_convert.h"
#include "reader/doc_info.h"
#include "reader/import.h"
#include "reader/text_block.h"

using namespace text_frame;

namespace {

// Turns a text box and its nested text blocks into host data. ConvertTextBoxShape packs the
// blocks, joins them with the document information in one buffer and lets FitTextFrame enlarge the
// shape. Only then does it write the frame head or the inline head, because the inline size is
// read from shape.rel and the frame head is filled from the same shape. FitTextFrame asks the
// owner window through the request that BuildFitRequest fills, which points at the finished
// buffer. Box sizes are in twips, 1440 to the inch, while the window's answer is taken as pixels.
constexpr uint32_t kInlineHeadSize = 20;
constexpr uint32_t kInlineScaleXOffset = 6;
constexpr uint32_t kInlineScaleYOffset = 8;
constexpr uint32_t kInlineWidthOffset = 10;
constexpr uint32_t kInlineHeightOffset = 12;
constexpr uint32_t kInlineDataLengthOffset = 16;
constexpr uint32_t kOpaque = 0x10000;

// Values outside 0 to 65535 stick at the nearer end instead of wrapping: 70000 gives 65535, where
// a plain cast would give 4464.
uint16_t ClampU16(int64_t v) { return v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(v); }
int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

}  // namespace

// The request holds only the document's address, so the buffer must stay alive and unmoved until
// the message has been answered.
void text_frame::BuildFitRequest(uint8_t (&request)[kRequestSize], uint16_t version, const void* document) {
  std::memset(request, 0, kRequestSize);
  StoreU16(request + 0, version);
  std::memset(request + 2, 0xFF, 8);
  // Widened to 64 bits so that the field has the same size in a 32-bit process.
  StoreU64(request + kRequestDocumentOffset, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(document)));
  StoreU16(request + kRequestTenOffset, 10);
}

// While a text box's text is read, tab stops are measured against the box.
bool CFImport::TextFrameWidth(int32_t& width) const {
  // On false the width is left as the caller set it.
  if (parentKind_ != kCwShptxt || !readingShape_ || currentShape_ == nullptr) return false;
  width = currentShape_->innerWidth;
  return true;
}

bool CFImport::ConvertTextBoxShape(CFShape& shape, CFTextBlock& block) {
  FVector<CFTextBlock>& nested = block.nestedBlocks_;
  // firstTextBlock counts from 1, with 0 for none: 3 with a textBlockCount of 2 takes nested[2]
  // and nested[3], so nested needs at least 4 entries.
  if (shape.firstTextBlock == 0 || uint64_t(shape.firstTextBlock) - 1 + shape.textBlockCount > nested.size() ||
      shape.textBlockCount == 0)
    return false;
  const size_t first = shape.firstTextBlock - 1;
  CFBuffer document;
  // Runs on every way out from here on, exceptions included, and clears the story's first block
  // unless the box is flagged as empty.
  struct Done {
    CFShape& shape;
    FVector<CFTextBlock>& nested;
    size_t first;
    ~Done() {
      if (!(shape.flags & CFShape::kFlagEmptyTextBox)) nested[first].Clear(false);
    }
  } done{shape, nested, first};
  if (nested[first].recordSize_ == 0) return false;

  // 2. The story's blocks, packed (their own shapes converted on the way).
  uint64_t blockBytes = 0;
  // Packing comes before the size is worked out, because the length of record_ is read from its
  // result.
  for (uint32_t i = 0; i < shape.textBlockCount; ++i) {
    CFTextBlock& text = nested[first + i];
    PackTextBlock(text, true);
    blockBytes += text.record_.Length();
  }
  const uint64_t docInfoBytes = shape.docInfo != nullptr ? shape.docInfo->TextBoxRecordSize() : kDocInfoHeaderSize;
  // kFixedSize covers the 14-byte head, the reserved u32, the u32 length and the u16 section
  // count: 14 + 4 + 4 + 2 = 24.
  const uint64_t size = blockBytes + docInfoBytes + kFixedSize;
  // The margin lets the 20-byte inline head be added to n in 32 bits without wrapping, and the
  // block count has to fit the u16 at offset 2.
  if (size > UINT32_MAX - kHeadSize - 64 || shape.textBlockCount > 0xFFFF) return false;

  // 3. The document.
  uint8_t* d = document.Resize(static_cast<uint32_t>(size));
  // These zeros remain as the reserved u32, the closing section count and, without a docInfo, the
  // header fields that are not set below.
  std::memset(d, 0, static_cast<size_t>(size));
  StoreU16(d + 0, static_cast<uint16_t>(version_));
  StoreU16(d + 2, static_cast<uint16_t>(shape.textBlockCount));
  StoreU32(d + 4, kHeadSize);
  uint8_t* at = d + kHeadSize;
  for (uint32_t i = 0; i < shape.textBlockCount; ++i) {
    const CFBuffer& record = nested[first + i].record_;
    if (record.Length() != 0) std::memcpy(at, record.Data(), record.Length());
    at += record.Length();
  }
  at += 4;  // reserved
  if (shape.docInfo != nullptr) {
    shape.docInfo->WriteTextBoxRecord(at);
  } else {
    StoreU32(at, kDocInfoHeaderSize);
  }
  // Skips the u32 length. The box's own insets, fill and line go over whatever WriteTextBoxRecord
  // put in these fields, so the stores have to follow that call.
  uint8_t* header = at + 4;
  StoreU16(header + 0, kDocInfoHeaderSize);
  std::memset(header + 4, 0, 8);  // no page size
  StoreI16(header + kInsetsOffset + 0, static_cast<int16_t>(shape.textInset.left));
  StoreI16(header + kInsetsOffset + 2, static_cast<int16_t>(shape.textInset.top));
  StoreI16(header + kInsetsOffset + 4, static_cast<int16_t>(shape.textInset.right));
  StoreI16(header + kInsetsOffset + 6, static_cast<int16_t>(shape.textInset.bottom));
  StoreU32(header + kFillOffset, shape.resolvedFill);
  StoreU16(header + kLineWidthOffset, (shape.flags & CFShape::kFlagLine) ? ClampU16(shape.lineWidth) : 0);

  // 4. and 5.
  FitTextFrame(shape, d);
  // A box without a fill counts as opacity 0 on both the floating and the inline path.
  if (!(shape.flags & CFShape::kFlagFilled)) shape.fillOpacity = 0;
  const uint32_t opacity = shape.fillOpacity;
  const uint32_t n = static_cast<uint32_t>(size);

  // A pseudo-inline box nested deeper than level 1 is still written as a floating frame.
  if (!(shape.flags & CFShape::kFlagPseudoInline) || shape.level > 1) {
    // 6. A floating frame.
    uint8_t* head = ReserveHostParagraphSpace(block.record_, n + host_frame::kHeadSize);
    if (head == nullptr) return false;
    FillFrameHead(head, shape, shape.nameRef);
    StoreU16(head + host_frame::kKindOffset, host_frame::kKindTextFrame);
    // Opacity 0 to 0x10000 is turned round into 255 to 0: 0x4000 gives 0xC000 * 255 / 0x10000,
    // about 191. Values from kOpaque up give 0, which also keeps the subtraction from wrapping.
    const uint32_t transparency = opacity < kOpaque ? static_cast<uint32_t>(plat::MulDiv(static_cast<int32_t>(kOpaque - opacity), 255, kOpaque)) : 0;
    StoreU16(head + host_frame::kTransparencyOffset, static_cast<uint16_t>(transparency));
    StoreU32(head + host_frame::kDataLengthOffset, n);
    std::memcpy(head + host_frame::kHeadSize, d, n);
    return true;
  }

  // 7. An inline object at the box's own character.
  shape.flags |= CFShape::kFlagInline;
  uint8_t* item = InsertObjectIntoHostParagraph(block.record_, n + kInlineHeadSize, shape.layoutAnchor, block,
                                                shape.nameRef, opacity);
  if (item == nullptr) return false;
  StoreU16(item + 0, host_frame::kKindTextFrame);
  StoreU16(item + kInlineScaleXOffset, 100);
  StoreU16(item + kInlineScaleYOffset, 100);
  StoreU16(item + kInlineWidthOffset, ClampU16(int64_t(shape.rel.right) - shape.rel.left));
  StoreU16(item + kInlineHeightOffset, ClampU16(int64_t(shape.rel.bottom) - shape.rel.top));
  StoreU32(item + kInlineDataLengthOffset, n);
  std::memcpy(item + kInlineHeadSize, d, n);
  return true;
}

void CFImport::FitTextFrame(CFShape& shape, const uint8_t* document) {
  // A resolution of 0 falls back to 96, so the division below never has a zero divisor.
  const int64_t dpiX = dpi_.horizontal != 0 ? dpi_.horizontal : 96;
  const int64_t dpiY = dpi_.vertical != 0 ? dpi_.vertical : 96;
  // Two pixels, or the frame's line on both sides when that is wider.
  int64_t m = 2880 / dpiX;
  if ((shape.flags & CFShape::kFlagLine) && 2 * int64_t(shape.lineWidth) > m) m = 2 * int64_t(shape.lineWidth);

  int64_t growW = 0, growH = 0;
  int64_t roomW = int64_t(shape.rel.right) - shape.rel.left - shape.textInset.right - shape.textInset.left - m;
  // A box too small for its insets and margin first grows by what is missing. Its room then counts
  // as 0, so the host's need is added in full on top.
  if (roomW < 0) {
    growW = -roomW;
    roomW = 0;
  }
  int64_t roomH = int64_t(shape.rel.bottom) - shape.rel.top - shape.textInset.bottom - shape.textInset.top - m;
  if (roomH < 0) {
    growH = -roomH;
    roomH = 0;
  }

  if (ownerWindow_ != nullptr && document != nullptr) {
    // The host may know better how much room the text needs; its answer never fails the import.
    try {
      uint8_t request[kRequestSize];
      BuildFitRequest(request, static_cast<uint16_t>(version_), document);
      if (plat::SendHostMessage(ownerWindow_, kFitMessage, 0, reinterpret_cast<intptr_t>(request)) != 0) {
        // Zeroed first, so a window that leaves the reply alone yields 0 and causes no growth.
        alignas(8) uint8_t info[kMinMaxInfoSize] = {};
        plat::SendHostMessage(ownerWindow_, kGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(info));
        const int32_t x = LoadI32(info + kMinTrackSizeOffset), y = LoadI32(info + kMinTrackSizeOffset + 4);
        // The upper bound keeps x + 1 from overflowing.
        if (x >= 1 && x < INT32_MAX) {
          const int64_t needW = plat::MulDiv(x + 1, 1440, static_cast<int32_t>(dpiX));
          // With a room of 682 and x = 50 at 96 dpi, needW is 51 * 1440 / 96 = 765 and growW rises
          // by 765 - 682 + 1 = 84, which leaves the room one twip larger than the need.
          if (needW >= roomW) growW += needW - roomW + 1;
        }
        if (y > 0 && y < INT32_MAX) {
          const int64_t needH = plat::MulDiv(y + 1, 1440, static_cast<int32_t>(dpiY));
          if (needH >= roomH) growH += needH - roomH + 1;
        }
      }
    } catch (...) {
    }
  }

  // The left edge stays and the right edge moves. The wrap distance gives up the same amount, down
  // to 0: a growth of 84 turns a distance of 100 into 16, so the outer edge stays put.
  if (growW > 0) {
    shape.rel.right = Clamp32(shape.rel.right + growW);
    shape.wrapDist.right = Clamp32(shape.wrapDist.right - growW > 0 ? shape.wrapDist.right - growW : 0);
  }
  if (growH > 0) {
    shape.rel.bottom = Clamp32(shape.rel.bottom + growH);
    shape.wrapDist.bottom = Clamp32(shape.wrapDist.bottom - growH > 0 ? shape.wrapDist.bottom - growH : 0);
  }
}
