// What a text box adds to the packed block of its paragraph once its story becomes a text frame,
// and which shape-text stories are dropped instead of becoming one.
#include "common/error.h"
#include "reader/doc_info.h"
#include "reader/text_block.h"

namespace {

constexpr uint64_t kFrameHeadSize = 60;           // a HostFrameRec head in the 0x40 part
constexpr uint64_t kInlineObjectSize = 22;        // the anchor character and a 20-byte HostObjectRec head
constexpr uint64_t kInlineObjectExtSize = 42;     // its HostObjectExtRec, for an object value
constexpr uint64_t kTextFrameDocumentFixed = 24;  // 14-byte head, reserved u32, u32 length, u16 sections

// Shape types whose story is kept even when it is empty (202 is the text box, 1 the rectangle).
constexpr uint32_t kKeptEmptyTypes[] = {202, 24, 1};

}  // namespace

bool CFShape::IgnoresEmptyText(uint32_t textLength) const {
  if (textLength > 1 || textBlockCount != 0) return false;
  for (uint32_t type : kKeptEmptyTypes)
    if (shapeType == type) return false;
  return true;
}

uint64_t CFShape::GetDocInfoSize() const {
  if (docInfo == nullptr) return kDocInfoHeaderSize;
  // The text box's record carries the style block and the string block, without the title and
  // the base path of the document record.
  return kDocInfoHeaderSize + uint64_t(docInfo->StyleBlockBytes()) + docInfo->StringBlockBytes();
}

uint64_t CFShape::GetTextBoxRecordSize(const FVector<CFTextBlock>& nested, bool& needsFrameCount,
                                       bool& needsObjectExt) const {
  if (textBlockCount == 0) return 0;
  uint64_t size;
  if (!(flags & kFlagPseudoInline) || level > 1) {
    size = kFrameHeadSize;
    needsFrameCount = true;
  } else if (nameRef != 0) {
    size = kInlineObjectSize + kInlineObjectExtSize;
    needsObjectExt = true;
  } else {
    size = kInlineObjectSize;
  }
  size += GetDocInfoSize() + kTextFrameDocumentFixed;
  // The story is a run of the parent block's nested blocks, the first 1-based.
  if (firstTextBlock == 0 || uint64_t(firstTextBlock) - 1 + textBlockCount > nested.size())
    ThrowFilterError(FilterErrorCode::Internal);
  for (uint32_t i = 0; i < textBlockCount; ++i) size += nested[firstTextBlock - 1 + i].recordSize_;
  return size;
}
