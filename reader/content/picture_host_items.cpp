// Pictures and objects as host object items of a packed block: their sizes, their records
// (head, picture information record and data) and their extension records.
#include <cstring>

#include "common/file_exists.h"
#include "common/little_endian.h"
#include "platform/codepage.h"
#include "platform/system_info.h"
#include "reader/content/picture.h"
#include "reader/record_writer.h"
#include "reader/text_block.h"

using namespace host_item;

namespace {

// Turns pictures and objects into the bytes of host object items in two passes: GetPictureListSize
// adds up the lengths so that room can be reserved, and WritePictureList fills that room through a
// CFRecordWriter. Both take the data length from DataBytes, so what the Put functions write must
// match that sum to the byte. FormOf picks the layout at the first look at a picture and stores it
// in packedForm, which holds both passes to the same choice.
constexpr uint32_t kFrameHeadSize = 60;
constexpr uint32_t kFrameKindOffset = 4;
constexpr uint32_t kFrameFlagsOffset = 30;
constexpr uint32_t kFrameDataLengthOffset = 56;
constexpr uint16_t kInfoRecordType = 220;
constexpr uint32_t kSpareBytes = 2;
constexpr uint32_t kLinkEntryHeadSize = 12;  // u32 type, u32 length, u32 0
constexpr uint32_t kLinkEntryName = 1;
constexpr uint16_t kLinkedUniformScale = 100;
constexpr uint32_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kMacPictHeaderSize = 512;

enum Form : uint8_t { kUnknown = 0, kObject, kLinked, kEmbedded };

uint32_t HeadSize(bool frameForm) { return frameForm ? kFrameHeadSize : kItemHeadSize; }

// The name's bytes in the ANSI code page; 0 when it does not convert.
uint32_t AnsiNameLength(const FWString& name) {
  if (name.empty() || name.size() > INT32_MAX) return 0;
  const int32_t n = plat::WideCharToMultiByte(0, 0, name.data(), static_cast<int32_t>(name.size()), nullptr, 0, nullptr, nullptr);
  // The record gives the length 16 bits; a longer name travels in its UTF-16 entry only.
  return n > 0 && n <= 0xFFFF ? static_cast<uint32_t>(n) : 0;
}

// The choice is made once, because a file that appears or vanishes between measuring and writing
// would change the length. A named picture without data is linked without looking for its file;
// one with data is linked only when the file exists.
Form FormOf(const CFPicture& p) {
  if (p.packedForm == kUnknown) {
    if (p.type == kPictureObject) {
      p.packedForm = kObject;
    } else if (!p.name.empty() && (p.data.Length() == 0 || FileExists(p.name))) {
      p.packedForm = kLinked;
    } else {
      p.packedForm = kEmbedded;
    }
  }
  return static_cast<Form>(p.packedForm);
}

// Bytes after the head.
uint64_t DataBytes(const CFPicture& p) {
  switch (FormOf(p)) {
    case kObject:
      return p.hostSize;
    case kLinked:
      // A name of 5 characters that takes 5 ANSI bytes gives 5 + 10 + 2 + 24 + 2 = 43 bytes
      // besides the information record. The last 2 are the terminator of the UTF-16 name.
      return AnsiNameLength(p.name) + 2 * uint64_t(p.name.size()) + kPictureInfoSize + kSpareBytes +
             2 * kLinkEntryHeadSize + 2;
    default:
      return uint64_t(p.hostSize) + kPictureInfoSize + kSpareBytes;
  }
}

// Zero is kept out of the record: 0 and 65536, whose low 16 bits are zero, both become 1, while
// 100 stays 100.
uint16_t Scale16(uint32_t scale) {
  const uint16_t s = static_cast<uint16_t>(scale);
  return s == 0 ? 1 : s;
}

// Copies the picture's data into exactly count bytes (zeros where the data are shorter).
void PutData(CFRecordWriter& out, const CFBuffer& data, uint64_t count) {
  uint8_t* at = out.Take(count);
  const uint64_t have = data.Length() < count ? data.Length() : count;
  if (have != 0) std::memcpy(at, data.Data(), static_cast<size_t>(have));
  if (count > have) std::memset(at + have, 0, static_cast<size_t>(count - have));
}

void PutBitmapFileHeader(CFRecordWriter& out, const CFPicture& p) {
  uint8_t* h = out.Take(kBitmapFileHeaderSize);
  std::memset(h, 0, kBitmapFileHeaderSize);
  h[0] = 'B';
  h[1] = 'M';
  StoreU32(h + 2, p.hostSize);
  uint64_t offset = kBitmapFileHeaderSize + 40;
  // Up to 8 bits per pixel, a colour table of 4-byte entries lies between the 40-byte information
  // header and the pixels. At 8 bits with colorsUsed 0 it has 256 entries, so the offset is 14 +
  // 40 + 1024 = 1078. The sum is 64 bits wide and is capped when stored.
  if (p.bitsPerPixel <= 8) offset += 4 * (p.colorsUsed != 0 ? uint64_t(p.colorsUsed) : (1ull << p.bitsPerPixel));
  StoreU32(h + 10, offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset));
}

// The placeable header of a metafile that has none: its bounding box in the metafile's units.
void PutPlaceableHeader(CFRecordWriter& out, const CFPicture& p) {
  int32_t right = p.width, bottom = p.height;
  uint32_t unitsPerInch = 2540;
  // Without a known resolution the box is width by height at 2540 units per inch. Otherwise it is
  // rescaled: a width of 5080 at 1440 units per inch becomes 2880, and for the placeholder type a
  // goal width of 2880 twips at 1000 units per inch becomes 2000.
  if (p.unitsPerInch > 0) {
    unitsPerInch = p.unitsPerInch;
    if (p.type == kPicturePlaceholderWmf) {
      // The mapping mode fixed the units: the goal size (twips) in those units.
      right = plat::MulDiv(p.goalWidth, static_cast<int32_t>(unitsPerInch), 1440);
      bottom = plat::MulDiv(p.goalHeight, static_cast<int32_t>(unitsPerInch), 1440);
    } else {
      right = plat::MulDiv(static_cast<int32_t>(unitsPerInch), p.width, 2540);
      bottom = plat::MulDiv(static_cast<int32_t>(unitsPerInch), p.height, 2540);
    }
  }
  uint8_t* h = out.Take(kPlaceableHeaderSize);
  std::memset(h, 0, kPlaceableHeaderSize);
  StoreU32(h + 0, kPlaceableKey);
  StoreU16(h + 10, static_cast<uint16_t>(right));
  StoreU16(h + 12, static_cast<uint16_t>(bottom));
  StoreU16(h + 14, static_cast<uint16_t>(unitsPerInch));
}

// The file header counts as part of hostSize, so its length is taken off before the data are
// written: a bitmap with hostSize 1014 gets 14 header bytes and 1000 data bytes. When hostSize is
// smaller than the header, the header is left out and the total still holds.
void PutEmbedded(CFRecordWriter& out, const CFPicture& p) {
  uint64_t left = p.hostSize;
  if (p.HasExtension("bmp") && left >= kBitmapFileHeaderSize) {
    PutBitmapFileHeader(out, p);
    left -= kBitmapFileHeaderSize;
  } else if (p.HasExtension("wmf") && !(p.flags & kPicturePlaceableHeader) && left >= kPlaceableHeaderSize) {
    PutPlaceableHeader(out, p);
    left -= kPlaceableHeaderSize;
  } else if (p.HasExtension("pct") && left >= kMacPictHeaderSize) {
    out.Zeros(kMacPictHeaderSize);
    left -= kMacPictHeaderSize;
  }
  PutData(out, p.data, left);
}

// ansiLength must be AnsiNameLength of the same name, as DataBytes counted it. The order is ANSI
// name, spare bytes, UTF-16 name entry, then a second entry head of zeros.
void PutLinked(CFRecordWriter& out, const CFPicture& p, uint32_t ansiLength) {
  if (ansiLength != 0) {
    char* at = reinterpret_cast<char*>(out.Take(ansiLength));
    plat::WideCharToMultiByte(0, 0, p.name.data(), static_cast<int32_t>(p.name.size()), at,
                              static_cast<int32_t>(ansiLength), nullptr, nullptr);
  }
  out.Zeros(kSpareBytes);
  const uint64_t nameBytes = 2 * uint64_t(p.name.size()) + 2;
  out.U32(kLinkEntryName);
  out.U32(static_cast<uint32_t>(nameBytes));
  out.U32(0);
  uint8_t* at = out.Take(nameBytes);
  for (size_t i = 0; i < p.name.size(); ++i) StoreU16(at + 2 * i, p.name[i]);
  StoreU16(at + 2 * p.name.size(), 0);
  out.Zeros(kLinkEntryHeadSize);
}

}  // namespace

// anyNameNumber is raised but not cleared here, so the caller sets it to false beforehand. An
// empty range gives 0.
uint64_t GetPictureListSize(const CFPicture* first, const CFPicture* end, bool& anyNameNumber, bool frameForm) {
  uint64_t total = 0;
  for (const CFPicture* p = first; p != end; ++p) {
    total += HeadSize(frameForm) + DataBytes(*p);
    if (p->nameRef != 0) anyNameNumber = true;
  }
  return total;
}

void WritePictureList(CFRecordWriter& out, const CFPicture* first, const CFPicture* end, bool frameForm) {
  for (const CFPicture* p = first; p != end; ++p) {
    const Form form = FormOf(*p);
    const uint64_t dataBytes = DataBytes(*p);
    if (dataBytes > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
    const uint16_t kind = form == kObject ? static_cast<uint16_t>(p->objectKind) : kHostObjectPicture;
    const uint16_t objectFlags = form == kObject ? static_cast<uint16_t>(p->objectFlags) : 0;

    uint8_t* head = out.Take(HeadSize(frameForm));
    if (frameForm) {
      // The shape conversion fills the rest of the frame head.
      StoreU16(head + kFrameKindOffset, kind);
      // The flags are ORed in because ConvertPictureShape fills the frame head before this call,
      // and a plain store would wipe bits already set in the word.
      StoreU16(head + kFrameFlagsOffset, static_cast<uint16_t>(LoadU16(head + kFrameFlagsOffset) | objectFlags));
      StoreU32(head + kFrameDataLengthOffset, static_cast<uint32_t>(dataBytes));
    } else {
      StoreU16(head + kItemKindOffset, kind);
      StoreU16(head + kItemKindHighOffset, form == kObject ? static_cast<uint16_t>(p->objectKind >> 16) : 0);
      StoreU16(head + kItemFlagsOffset, objectFlags);
      StoreU16(head + kItemScaleXOffset, Scale16(p->scaleX));
      StoreU16(head + kItemScaleYOffset, Scale16(p->scaleY));
      StoreU16(head + kItemWidthOffset, static_cast<uint16_t>(p->goalWidth));
      StoreU16(head + kItemHeightOffset, static_cast<uint16_t>(p->goalHeight));
      StoreU16(head + kItemUniformScaleOffset, form == kLinked ? kLinkedUniformScale : 0);
      StoreU32(head + kItemDataLengthOffset, static_cast<uint32_t>(dataBytes));
    }
    if (form == kObject) {
      // An object has no information record: its data follow the head at once.
      PutData(out, p->data, p->hostSize);
      continue;
    }

    const uint32_t ansiLength = form == kLinked ? AnsiNameLength(p->name) : 0;
    uint8_t* info = out.Take(kPictureInfoSize);
    std::memset(info, 0, kPictureInfoSize);
    StoreU16(info + kInfoRecordTypeOffset, kInfoRecordType);
    StoreU32(info + kInfoDataLengthOffset, static_cast<uint32_t>(dataBytes));
    StoreU16(info + kInfoScaleXOffset, Scale16(p->scaleX));
    StoreU16(info + kInfoScaleYOffset, Scale16(p->scaleY));
    StoreU16(info + kInfoNameLengthOffset, static_cast<uint16_t>(ansiLength));
    if (form == kLinked) {
      PutLinked(out, *p, ansiLength);
      continue;
    }
    // A picture whose conversion failed arrives with no data and hostSize 0; its extension stays
    // zero and the record ends after the spare bytes.
    if (p->data.Length() != 0) std::memcpy(info + kInfoExtensionOffset, p->extension, 3);
    out.Zeros(kSpareBytes);
    PutEmbedded(out, *p);
  }
}

void WritePictureIds(CFRecordWriter& out, const CFPicture* first, const CFPicture* end) {
  // A zero nameRef gets its record too, so that the records stay in step with the pictures by
  // index.
  for (const CFPicture* p = first; p != end; ++p) StoreU16(out.Take(kObjectExtSize) + kExtNameNumberOffset, p->nameRef);
}
