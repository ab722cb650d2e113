#include "hostdoc/doc_stream.h"

#include <cstring>

#include "common/code_pages.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "platform/codepage.h"

namespace {

[[noreturn]] void Malformed() { ThrowFilterError(FilterErrorCode::BadInput); }

// The parts after D, in the order in which they follow one another in a block.
enum Part {
  kPartE,
  kPartF,
  kPartG,
  kPartH,
  kPart1,
  kPart2,
  kPart4,
  kPart8,
  kPart10,
  kPart20,
  kPart40,
  kPart80,
  kPart100,
  kPart200,
  kPart400,
  kPart800,
  kPartCount
};

struct PartSpan {
  bool present = false;
  bool flaggedEmpty = false;  // a counted part whose flag is set but whose count is 0
  uint64_t offset = 0;        // from the block's first byte; a counted part's first element
  uint64_t length = 0;        // without a counted part's u16 count
};

// Offsets relative to the block's first byte, 64-bit, never beyond the limit they are checked against.
class BlockCursor {
 public:
  BlockCursor(const uint8_t* block, uint64_t limit) : block_(block), limit_(limit) {}

  void Limit(uint64_t limit) { limit_ = limit; }
  uint64_t Pos() const { return pos_; }
  void Seek(uint64_t pos) {
    if (pos > limit_) Malformed();
    pos_ = pos;
  }
  void Skip(uint64_t bytes) {
    if (bytes > limit_ - pos_) Malformed();
    pos_ += bytes;
  }
  // Skips count elements of a fixed size; the product cannot wrap (count < 2^16, size < 2^8).
  void SkipElements(uint64_t count, uint64_t size) { Skip(count * size); }
  uint16_t U16At(uint64_t pos) const {
    if (pos > limit_ || limit_ - pos < 2) Malformed();
    return LoadU16(block_ + pos);
  }
  uint32_t U32At(uint64_t pos) const {
    if (pos > limit_ || limit_ - pos < 4) Malformed();
    return LoadU32(block_ + pos);
  }
  uint16_t ReadU16() {
    uint16_t v = U16At(pos_);
    pos_ += 2;
    return v;
  }
  // Walks count records of headSize bytes plus the u32 byte count at lengthOffset of each.
  void SkipSizedRecords(uint64_t count, uint32_t headSize, uint32_t lengthOffset) {
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t extra = U32At(pos_ + lengthOffset);
      Skip(headSize + extra);
    }
  }
  // Walks count tables: a head with u16 rows and u16 columns, then rows x columns cells.
  void SkipTables(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t rows = U16At(pos_ + kTableRowsOffset);
      uint64_t columns = U16At(pos_ + kTableColumnsOffset);
      Skip(kTableHeadSize + kTableCellSize * rows * columns);
    }
  }

 private:
  const uint8_t* block_;
  uint64_t limit_;
  uint64_t pos_ = 0;
};

// A counted part: its u16 count, then what walk() steps over.
template <class Walk>
uint32_t WalkCountedPart(BlockCursor& cursor, PartSpan& span, Walk walk) {
  uint32_t count = cursor.ReadU16();
  span.offset = cursor.Pos();
  if (count == 0) {
    span.flaggedEmpty = true;
    return 0;
  }
  span.present = true;
  walk(count);
  span.length = cursor.Pos() - span.offset;
  return count;
}

uint32_t Length32(const PartSpan& span) { return static_cast<uint32_t>(span.length); }

}  // namespace

CFDocStream::CFDocStream() { dir_ = BlockDirectoryRec{}; }

CFDocStream::~CFDocStream() {
  names_.clear();
  text_.Release();
}

void CFDocStream::Reset() {
  dir_ = BlockDirectoryRec{};
  end_ = nullptr;
}

char16_t CFDocStream::TextUnit(uint32_t index) const {
  if (dir_.text == nullptr || index > dir_.charCount) return 0;
  return static_cast<char16_t>(LoadU16(dir_.text + 2 * uint64_t(index)));
}

FWString CFDocStream::Text() const {
  FWString text;
  text.reserve(dir_.charCount);
  for (uint32_t i = 0; i < dir_.charCount; ++i) text.push_back(TextUnit(i));
  return text;
}

void CFDocStream::Open(const uint8_t* block, const uint8_t* end, uint32_t options) {
  if (block == nullptr) block = dir_.nextBlock;
  if (end != nullptr) end_ = end;
  text_.Resize(0);
  names_.clear();
  dir_ = BlockDirectoryRec{};
  try {
    OpenChecked(block, options);
  } catch (...) {
    dir_ = BlockDirectoryRec{};
    names_.clear();
    throw;
  }
}

void CFDocStream::OpenChecked(const uint8_t* block, uint32_t options) {
  if (block == nullptr || end_ == nullptr) Malformed();
  auto blockAddress = reinterpret_cast<uintptr_t>(block);
  auto endAddress = reinterpret_cast<uintptr_t>(end_);
  if (endAddress < blockAddress) Malformed();
  BlockCursor cursor(block, endAddress - blockAddress);
  dir_.block = block;

  // The count word and the text: N characters and a final 0, of 1 or 2 bytes each.
  uint32_t countWord = cursor.U32At(0);
  dir_.charCount = countWord & 0xFFFF;
  dir_.charWidth = (countWord >> 16) == kUtf16TextMarker ? 2 : 1;
  const uint64_t headerOffset = kBlockCountWordSize + uint64_t(dir_.charCount + 1) * dir_.charWidth;
  cursor.Seek(headerOffset);
  cursor.Skip(kHostBlockHeaderSize);
  dir_.text = block + kBlockCountWordSize;
  dir_.header = block + headerOffset;

  dir_.restLength = cursor.U32At(headerOffset + kBlockRestLengthOffset);
  dir_.runCount = cursor.U16At(headerOffset + kBlockRunCountOffset);
  dir_.charFormatCount = cursor.U16At(headerOffset + kBlockCharFormatCountOffset);
  dir_.paraRunCount = cursor.U16At(headerOffset + kBlockParaRunCountOffset);
  dir_.paraFormatCount = cursor.U16At(headerOffset + kBlockParaFormatCountOffset);
  dir_.objectCount = cursor.U16At(headerOffset + kBlockObjectCountOffset);
  dir_.tableCount = cursor.U16At(headerOffset + kBlockTableCountOffset);
  dir_.cellFormatCount = cursor.U16At(headerOffset + kBlockCellFormatCountOffset);
  dir_.fieldCount = cursor.U16At(headerOffset + kBlockFieldCountOffset);
  dir_.flags = cursor.U16At(headerOffset + kBlockFlagsOffset);
  if (dir_.runCount == 0 || dir_.charFormatCount == 0 || dir_.paraRunCount == 0 || dir_.paraFormatCount == 0) Malformed();

  // The block's own length must lie inside the caller's bytes, and every part inside the block.
  const uint64_t blockEnd = headerOffset + 4 + uint64_t(dir_.restLength);
  if (blockEnd < cursor.Pos() || blockEnd > UINT32_MAX) Malformed();
  cursor.Seek(blockEnd);
  cursor.Limit(blockEnd);
  cursor.Seek(headerOffset + kHostBlockHeaderSize);

  // Main parts A to D, fixed-size elements.
  dir_.runs = block + cursor.Pos();
  cursor.SkipElements(dir_.runCount, kRunPartSize);
  dir_.charFormats = block + cursor.Pos();
  cursor.SkipElements(dir_.charFormatCount, kCharFormatPartSize);
  dir_.paraRuns = block + cursor.Pos();
  cursor.SkipElements(dir_.paraRunCount, kParaRunPartSize);
  dir_.paraFormats = block + cursor.Pos();
  cursor.SkipElements(dir_.paraFormatCount, kParaFormatPartSize);
  const uint64_t endOfD = cursor.Pos();

  PartSpan parts[kPartCount];
  auto fixedPart = [&](Part part, uint64_t bytes) {
    parts[part].present = true;
    parts[part].offset = cursor.Pos();
    cursor.Skip(bytes);
    parts[part].length = bytes;
  };
  auto sizedPart = [&](Part part, auto walk) {
    parts[part].present = true;
    parts[part].offset = cursor.Pos();
    walk();
    parts[part].length = cursor.Pos() - parts[part].offset;
  };

  // Main parts E to H, present when their count is not 0.
  if (dir_.objectCount != 0)
    sizedPart(kPartE, [&] { cursor.SkipSizedRecords(dir_.objectCount, kObjectHeadSize, kObjectLengthOffset); });
  if (dir_.tableCount != 0) sizedPart(kPartF, [&] { cursor.SkipTables(dir_.tableCount); });
  if (dir_.cellFormatCount != 0) fixedPart(kPartG, uint64_t(kCellFormatPartSize) * dir_.cellFormatCount);
  if (dir_.fieldCount != 0)
    sizedPart(kPartH, [&] { cursor.SkipSizedRecords(dir_.fieldCount, kFieldHeadSize, kFieldLengthOffset); });

  // Optional parts, in the order of their flags.
  const uint16_t flags = dir_.flags;
  if (flags & kBlockFlagCharFormatFaces) fixedPart(kPart1, uint64_t(kCharFormatFacePartSize) * dir_.charFormatCount);
  if (flags & kBlockFlagCodePage) {
    fixedPart(kPart2, kBlockCodePageRecSize);
    if (dir_.charWidth == 1) {
      uint32_t codePage = LoadU32(block + parts[kPart2].offset + kBlockCodePageOffset);
      if (codePage != 1252 && (codePage == 0 || !plat::IsValidCodePage(codePage))) codePage = plat::AnsiCodePage();
      dir_.codePage = codePage;
    }
  }
  if (flags & kBlockFlagNumbering) fixedPart(kPart4, uint64_t(kParaNumberingPartSize) * dir_.paraFormatCount);
  if (flags & kBlockFlagRunStyles) fixedPart(kPart8, uint64_t(kRunStylePartSize) * dir_.runCount);
  if (flags & kBlockFlagParaRunStyles) fixedPart(kPart10, uint64_t(kParaRunStylePartSize) * dir_.paraRunCount);
  if (flags & kBlockFlagTableList2)
    dir_.table2Count = WalkCountedPart(cursor, parts[kPart20], [&](uint32_t n) { cursor.SkipTables(n); });
  if (flags & kBlockFlagFrames)
    dir_.frameCount = WalkCountedPart(cursor, parts[kPart40], [&](uint32_t n) {
      cursor.SkipSizedRecords(n, kFrameHeadSize, kFrameLengthOffset);
    });
  if (flags & kBlockFlagSectionMarks)
    dir_.sectionMarkCount =
        WalkCountedPart(cursor, parts[kPart80], [&](uint32_t n) { cursor.SkipElements(n, kSectionBreakRecSize); });
  if (flags & kBlockFlagNames)
    dir_.nameCount = WalkCountedPart(cursor, parts[kPart100], [&](uint32_t n) {
      const bool copy = (options & kDocStreamCopyNames) != 0;
      for (uint32_t i = 0; i < n; ++i) {
        FWString name;
        for (;;) {
          uint16_t unit = cursor.ReadU16();
          if (unit == 0) break;
          if (copy) name.push_back(static_cast<char16_t>(unit));
        }
        if (copy) names_.push_back(std::move(name));
      }
    });
  if ((flags & kBlockFlagObjectExt) && dir_.objectCount != 0)
    fixedPart(kPart200, uint64_t(kObjectExtRecSize) * dir_.objectCount);
  if ((flags & kBlockFlagCellFormatExt) && dir_.cellFormatCount != 0)
    fixedPart(kPart400, uint64_t(kCellFormatExtPartSize) * dir_.cellFormatCount);
  if (flags & kBlockFlagTableList3)
    dir_.table3Count = WalkCountedPart(cursor, parts[kPart800], [&](uint32_t n) { cursor.SkipTables(n); });

  dir_.totalLength = static_cast<uint32_t>(cursor.Pos());
  dir_.nextBlock = block + blockEnd;

  if (options & kDocStreamPlaceAbsentParts) {
    // An absent part is placed where the format expects it: after the parts that precede it. A
    // counted part whose flag is set with a count of 0 sits after its count, where its first
    // element would go, so that the parts after it are placed behind the count too.
    uint64_t position = endOfD;
    for (int part = kPartE; part < kPartCount; ++part) {
      PartSpan& span = parts[part];
      if (span.present || span.flaggedEmpty) {
        span.present = true;
        position = span.offset + span.length;
      } else {
        span.present = true;
        span.offset = position;
      }
    }
  }

  auto at = [&](Part part) -> const uint8_t* { return parts[part].present ? block + parts[part].offset : nullptr; };
  dir_.objects = at(kPartE);
  dir_.tables = at(kPartF);
  dir_.cellFormats = at(kPartG);
  dir_.fields = at(kPartH);
  dir_.charFormatFaces = at(kPart1);
  dir_.codePageRec = at(kPart2);
  dir_.numbering = at(kPart4);
  dir_.runStyles = at(kPart8);
  dir_.paraRunStyles = at(kPart10);
  dir_.tables2 = at(kPart20);
  dir_.frames = at(kPart40);
  dir_.sectionMarks = at(kPart80);
  dir_.names = at(kPart100);
  dir_.objectExts = at(kPart200);
  dir_.cellFormatExts = at(kPart400);
  dir_.tables3 = at(kPart800);
  dir_.objectsLength = Length32(parts[kPartE]);
  dir_.fieldsLength = Length32(parts[kPartH]);
  dir_.tablesLength = Length32(parts[kPartF]);
  dir_.table2Length = Length32(parts[kPart20]);
  dir_.framesLength = Length32(parts[kPart40]);
  dir_.namesLength = Length32(parts[kPart100]);
  dir_.table3Length = Length32(parts[kPart800]);

  if (dir_.charWidth == 1) ConvertText8();
}

void CFDocStream::ConvertText8() {
  const uint32_t n = dir_.charCount;
  dir_.text8 = dir_.text;
  uint8_t* out = text_.Resize(2 * n + 2, CFBuffer::kZeroFill);
  std::memset(out, 0, 2 * size_t(n) + 2);
  dir_.text = out;
  if (n == 0) return;
  if (dir_.codePage == 1252) {
    const char16_t* table = GetCodePageTable(1252);
    for (uint32_t i = 0; i < n; ++i) StoreU16(out + 2 * i, static_cast<uint16_t>(table[dir_.text8[i]]));
    return;
  }
  // Any other code page (0: the system's) goes through the system conversion, whose result must
  // hold as many characters as the paragraphs cover: the last paragraph run ends at the final 0. A
  // block whose bytes do not convert so is malformed.
  FVector<char16_t> converted(n);
  int32_t produced = plat::MultiByteToWideChar(dir_.codePage, reinterpret_cast<const char*>(dir_.text8),
                                               static_cast<int32_t>(n), converted.data(), static_cast<int32_t>(n));
  if (produced < 0 || uint32_t(produced) > n) produced = 0;
  const uint8_t* lastParaRun = dir_.paraRuns + uint64_t(dir_.paraRunCount - 1) * kParaRunPartSize;
  const int64_t expected = int64_t(LoadU16(lastParaRun + 4)) - 1;
  if (produced != expected) ThrowFilterError(FilterErrorCode::BadInput);
  for (int32_t i = 0; i < produced; ++i) StoreU16(out + 2 * i, static_cast<uint16_t>(converted[i]));
}
