/*
 * Keeps the document information of an import and writes it out as one length-prefixed record. The
 * page size, margins and background colour live directly in the header bytes, while the two texts
 * and two blocks are held apart and leave only a size or count in the header. Changing a text or
 * block ends in Recount, which refreshes the total that Write emits first. WriteTextBoxRecord
 * builds the variant without texts from the same data and leaves the object unchanged.
 */
#include "reader/doc_info.h"

#include <cstring>

#include "common/global_mem.h"
#include "common/little_endian.h"
#include "platform/global_memory.h"

namespace {
// Text byte counts travel in 16 bits: a text is cut so that 2 x length + 2 fits.
constexpr size_t kMaxTextUnits = (0xFFFF - 2) / 2;

// An empty text takes no bytes, not even a terminator, so Write has to skip it too. "abc" gives 2
// x 3 + 2 = 8; the longest text, 32766 units, gives 65534.
uint16_t TextBytes(const FWString& s) { return s.empty() ? 0 : static_cast<uint16_t>(2 * s.size() + 2); }
}  // namespace

CFDocInfo::CFDocInfo() : total_(kDocInfoHeaderSize) { InitDocInfoHeader(header_); }

void CFDocInfo::Recount() {
  StoreU16(header_ + 28, TextBytes(title_));
  StoreU16(header_ + 30, TextBytes(basePath_));
  total_ = kDocInfoHeaderSize + TextBytes(title_) + TextBytes(basePath_) + styleBlock_.Length() + stringBlock_.Length();
}

void CFDocInfo::SetTitle(const char16_t* text, size_t length) {
  title_.assign(text, length < kMaxTextUnits ? length : kMaxTextUnits);
  Recount();
}

void CFDocInfo::SetBasePath(const char16_t* text, size_t length) {
  basePath_.assign(text, length < kMaxTextUnits ? length : kMaxTextUnits);
  Recount();
}

void CFDocInfo::SetStyleBlock(const uint8_t* records, uint32_t bytes, uint16_t count) {
  styleBlock_.Release();
  if (bytes != 0) std::memcpy(styleBlock_.Resize(bytes), records, bytes);
  StoreU16(header_ + 32, count);
  Recount();
}

// The count stays 0 unless room is made, so a null result goes with a header that claims no
// records. The total already includes the new bytes: the caller must fill them before Write.
uint8_t* CFDocInfo::SetStyleBlock(uint16_t count, uint32_t bytes) {
  styleBlock_.Release();
  StoreU16(header_ + 32, 0);
  uint8_t* block = nullptr;
  if (count != 0 && bytes != 0) {
    block = styleBlock_.Resize(bytes);
    StoreU16(header_ + 32, count);
  }
  Recount();
  return block;
}

void CFDocInfo::SetStringList(const char16_t* strings, uint16_t count, uint32_t bytes) {
  stringBlock_.Release();
  if (bytes == 0) {
    // Relies on strings holding count terminators. "ab" and "c" are 3 + 2 units, so bytes becomes
    // 10.
    const char16_t* p = strings;
    for (uint16_t i = 0; i < count; ++i) {
      while (*p != 0) ++p;
      ++p;
    }
    bytes = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(strings));
  }
  if (count == 0) bytes = 0;
  if (bytes != 0) std::memcpy(stringBlock_.Resize(bytes), strings, bytes);
  StoreU16(header_ + 36, count == 0 ? 0 : count);
  StoreU32(header_ + 38, bytes);
  Recount();
}

uint8_t* CFDocInfo::Write(uint8_t* out) const {
  StoreU32(out, total_);
  out += 4;
  if (total_ == 0) return out;
  std::memcpy(out, header_, kDocInfoHeaderSize);
  out += kDocInfoHeaderSize;
  for (const FWString* s : {&title_, &basePath_}) {
    if (s->empty()) continue;
    for (char16_t c : *s) {
      StoreU16(out, c);
      out += 2;
    }
    StoreU16(out, 0);
    out += 2;
  }
  if (styleBlock_.Length() != 0) std::memcpy(out, styleBlock_.Data(), styleBlock_.Length());
  out += styleBlock_.Length();
  if (stringBlock_.Length() != 0) std::memcpy(out, stringBlock_.Data(), stringBlock_.Length());
  out += stringBlock_.Length();
  return out;
}

uint32_t CFDocInfo::TextBoxRecordSize() const {
  return kDocInfoHeaderSize + styleBlock_.Length() + stringBlock_.Length();
}

uint8_t* CFDocInfo::WriteTextBoxRecord(uint8_t* out) const {
  StoreU32(out, TextBoxRecordSize());
  out += 4;
  std::memcpy(out, header_, kDocInfoHeaderSize);
  // Patches the copy in out, not header_, so a later Write still carries the text sizes.
  StoreU16(out + 0, kDocInfoHeaderSize);
  StoreU16(out + 28, 0);
  StoreU16(out + 30, 0);
  out += kDocInfoHeaderSize;
  if (styleBlock_.Length() != 0) std::memcpy(out, styleBlock_.Data(), styleBlock_.Length());
  out += styleBlock_.Length();
  if (stringBlock_.Length() != 0) std::memcpy(out, stringBlock_.Data(), stringBlock_.Length());
  out += stringBlock_.Length();
  return out;
}

bool CFDocInfo::CopyTitleToGlobal(plat::GlobalHandle& out) const {
  if (title_.empty()) {
    out = nullptr;
    return true;
  }
  try {
    CFGlobalMem block;
    // The zeroed block supplies the terminator: "AB" asks for 6 bytes and the loop fills 4. The
    // handle reaches out after the copy, so an exception leaves out untouched.
    block.Alloc(2 * title_.size() + 2, plat::kGmemMoveable | plat::kGmemZeroInit);
    uint8_t* p = block.Lock();
    for (size_t i = 0; i < title_.size(); ++i) StoreU16(p + 2 * i, title_[i]);
    out = block.Detach();
    return true;
  } catch (...) {
    return false;
  }
}

uint32_t CFDocInfo::PageWidth() const { return LoadU32(header_ + 4); }
uint32_t CFDocInfo::PageHeight() const { return LoadU32(header_ + 8); }
// which must be 0 to 3: the margins fill offsets 12 to 19, and 4 would read the background colour
// at 20.
int16_t CFDocInfo::Margin(int which) const { return LoadI16(header_ + 12 + 2 * which); }
uint32_t CFDocInfo::BackgroundColor() const { return LoadU32(header_ + 20); }
void CFDocInfo::SetPageWidth(uint32_t v) { StoreU32(header_ + 4, v); }
void CFDocInfo::SetPageHeight(uint32_t v) { StoreU32(header_ + 8, v); }
void CFDocInfo::SetMargin(int which, int16_t v) { StoreI16(header_ + 12 + 2 * which, v); }
void CFDocInfo::SetBackgroundColor(uint32_t v) { StoreU32(header_ + 20, v); }
