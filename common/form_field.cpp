// The form-field record: reset and type rules, the FFDATA bit word and the reader of the Unicode layout.
#include "common/form_field.h"

#include "common/field_names.h"
#include "common/little_endian.h"
#include "common/sorted_search.h"

namespace {

// Bits of the FFDATA bit word.
constexpr uint16_t kBitsType = 0x3;
constexpr int kShiftResult = 2;
constexpr uint16_t kMaskResult = 0x1F;
constexpr uint16_t kBitOwnHelp = 0x80;
constexpr uint16_t kBitOwnStatus = 0x100;
constexpr uint16_t kBitProtected = 0x200;
constexpr uint16_t kBitFixedSize = 0x400;
constexpr int kShiftTextType = 11;
constexpr uint16_t kMaskTextType = 0x7;
constexpr uint16_t kBitCalcOnExit = 0x4000;
constexpr uint16_t kBitListBox = 0x8000;

constexpr uint32_t kUnicodeMarker = 0xFFFFFFFF;
constexpr size_t kUnicodeHeadSize = 10;  // marker, bit word, maximum length, check-box size
constexpr uint16_t kUnicodeListMarker = 0xFFFF;

// A cursor over the bytes of a block that never moves past their end.
class ByteReader {
 public:
  // position must not exceed length: Remaining subtracts unsigned values, so a larger position
  // would wrap to a huge count.
  ByteReader(const uint8_t* bytes, size_t length, size_t position) : bytes_(bytes), length_(length), pos_(position) {}

  size_t Remaining() const { return length_ - pos_; }
  const uint8_t* Here() const { return bytes_ + pos_; }
  void Skip(size_t n) { pos_ += n; }

  // A counted string of the Unicode layout: u16 n, n units and a terminating unit (2n + 4 bytes). False, with
  // nothing consumed, when it does not fit.
  bool ReadTerminatedString(FWString& out) {
    // Even an empty string takes four bytes, the count and the terminator. With n = 3 the string
    // needs 10 bytes: 2 for the count, 6 for the units and 2 for the terminator, whose value is
    // not looked at.
    if (Remaining() < 4) return false;
    const uint64_t n = LoadU16(Here());
    if (Remaining() < 2 * n + 4) return false;
    Assign(out, Here() + 2, static_cast<size_t>(n));
    Skip(static_cast<size_t>(2 * n + 4));
    return true;
  }

  // A list entry: u16 n and n units, no terminator.
  bool ReadEntry(FWString& out) {
    if (Remaining() < 2) return false;
    const uint64_t n = LoadU16(Here());
    if (Remaining() < 2 * n + 2) return false;
    Assign(out, Here() + 2, static_cast<size_t>(n));
    Skip(static_cast<size_t>(2 * n + 2));
    return true;
  }

 private:
  static void Assign(FWString& out, const uint8_t* units, size_t n) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(LoadU16(units + 2 * i));
  }

  const uint8_t* bytes_;
  size_t length_;
  size_t pos_;
};

}  // namespace

CFFormField::CFFormField(uint32_t codePageOfText) : codePage(codePageOfText) { Reset(); }

void CFFormField::Reset() {
  type = kTypeNone;
  result = kNoResult;
  flags = kEnabled | kAutoSize;
  textType = 0;
  maxLength = 0;
  size = 0;
  defaultValue = 0;
  entryCount = 0;
  name.clear();
  defaultText.clear();
  format.clear();
  helpText.clear();
  statusText.clear();
  entryMacro.clear();
  exitMacro.clear();
  entries.clear();
}

// A text field gets result 0, while a check box and a drop-down keep kNoResult from Reset until a
// result is set. A code that is none of the three leaves the type at kTypeNone.
void CFFormField::InitFromFieldCode(int32_t code) {
  Reset();
  switch (code) {
    case kFieldFormText:
      type = kTypeText;
      result = 0;
      break;
    case kFieldFormCheckBox:
      type = kTypeCheckBox;
      break;
    case kFieldFormDropDown:
      type = kTypeDropDown;
      flags |= kListBox;
      break;
    default:
      break;
  }
}

// Bits 0-1 hold the type, 2-6 the result and 11-13 the text type. For example 0x8006 gives type 2,
// a drop-down, with result (0x8006 >> 2) & 0x1F = 1 and kListBox set; as 0x200 is clear, kEnabled
// is set too.
int32_t CFFormField::DecodeFFDataBits(uint16_t bits) {
  const uint16_t typeBits = bits & kBitsType;
  if (typeBits == kBitsType) {
    type = kTypeNone;
    return kTypeNone;
  }
  type = typeBits;

  const uint32_t resultBits = (bits >> kShiftResult) & kMaskResult;
  if (type == kTypeCheckBox)
    result = resultBits <= 1 ? resultBits : kNoResult;
  else if (type == kTypeDropDown)
    result = resultBits < kNoResult ? resultBits : kNoResult;
  else
    result = 0;

  auto setFlag = [this](uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); };
  setFlag(kOwnHelp, (bits & kBitOwnHelp) != 0);
  setFlag(kOwnStatus, (bits & kBitOwnStatus) != 0);
  // This bit and the fixed-size bit have the opposite sense of their flags: a set bit clears the
  // flag.
  setFlag(kEnabled, (bits & kBitProtected) == 0);
  setFlag(kAutoSize, type != kTypeCheckBox || (bits & kBitFixedSize) == 0);

  const uint32_t textTypeBits = (bits >> kShiftTextType) & kMaskTextType;
  // Values 6 and 7 fit the three bits but are not valid text types, so they become 0.
  textType = (type == kTypeText && textTypeBits < kTextTypeCount) ? textTypeBits : 0;

  setFlag(kCalcOnExit, (bits & kBitCalcOnExit) != 0);
  setFlag(kListBox, type == kTypeDropDown && (bits & kBitListBox) != 0);
  return type;
}

// The inverse of DecodeFFDataBits. kTypeNone is -1 and becomes 3 under the mask, the invalid type
// that decoding refuses. The result is capped at 25, which fits the five bits: 25 << 2 is 0x64,
// below the own-help bit 0x80.
uint16_t CFFormField::EncodeFFDataBits() const {
  uint32_t bits = static_cast<uint32_t>(type) & kBitsType;
  bits |= (result < kNoResult ? result : kNoResult) << kShiftResult;
  if (flags & kOwnHelp) bits |= kBitOwnHelp;
  if (flags & kOwnStatus) bits |= kBitOwnStatus;
  if (!(flags & kEnabled)) bits |= kBitProtected;
  if (!(flags & kAutoSize)) bits |= kBitFixedSize;
  // Only the three bits of the field: a larger value must not spill into the flags above it.
  bits |= (textType & kMaskTextType) << kShiftTextType;
  if (flags & kCalcOnExit) bits |= kBitCalcOnExit;
  if (flags & kListBox) bits |= kBitListBox;
  return static_cast<uint16_t>(bits);
}

void CFFormField::Normalize() {
  switch (type) {
    case kTypeText:
      flags |= kAutoSize;
      result = 0;
      if (textType == 0) NormalizeTextFormat();
      flags &= ~kListBox;
      defaultValue = 0;
      entries.clear();
      break;
    case kTypeCheckBox:
      if (result >= 2) result = kNoResult;
      flags &= ~kListBox;
      textType = 0;
      if (defaultValue > 1) defaultValue = 1;
      defaultText.clear();
      format.clear();
      entries.clear();
      break;
    case kTypeDropDown:
      // kNoResult itself is valid here, as no chosen entry, but not as a default: a default of 25
      // or more becomes entry 0.
      if (result > kNoResult) result = kNoResult;
      textType = 0;
      if (defaultValue >= kNoResult) defaultValue = 0;
      defaultText.clear();
      format.clear();
      break;
    default:
      break;
  }
}

void CFFormField::NormalizeTextFormat() {
  if (format.empty()) return;
  // A name that is already canonical ends here. Otherwise the table is searched with exact case
  // first, and without regard to case only when that fails; caseValue of the row found is the
  // index of the canonical name.
  if (FindWString(format.c_str(), TextCaseNames, kTextCaseNameCount) >= 0) return;
  int32_t i = FindWStringInRecords(format.c_str(), TextCaseNameTable, kTextCaseNameTableCount);
  if (i < 0) i = FindWStringInRecordsNoCase(format.c_str(), TextCaseNameTable, kTextCaseNameTableCount);
  if (i >= 0) format = TextCaseNames[TextCaseNameTable[i].caseValue];
}

bool CFFormField::ParseUnicodeFFData(const CFBuffer& data) { return ParseUnicodeFFData(data.Data(), data.Length()); }

bool CFFormField::ParseUnicodeFFData(const uint8_t* bytes, size_t length) {
  Reset();
  // The length test stands before LoadU32, so the four marker bytes are there to read, and so are
  // the fields of the head below. A block of exactly 10 bytes, a head with nothing after it, is
  // refused.
  if (bytes == nullptr || length <= kUnicodeHeadSize || LoadU32(bytes) != kUnicodeMarker) return false;
  if (DecodeFFDataBits(LoadU16(bytes + 4)) == kTypeNone) {
    Reset();
    return false;
  }
  const int16_t maximum = LoadI16(bytes + 6);
  // The maximum is read as signed: 0xFFFF is -1 and so becomes 0, no limit.
  maxLength = (type == kTypeText && maximum > 0) ? static_cast<uint32_t>(maximum) : 0;
  size = LoadU16(bytes + 8);

  ByteReader in(bytes, length, kUnicodeHeadSize);
  // The pieces in the order of the layout; the first one that does not fit ends the reading.
  auto readPieces = [&]() -> bool {
    if (!in.ReadTerminatedString(name)) return false;
    if (type == kTypeText) {
      if (!in.ReadTerminatedString(defaultText)) return false;
      if (!in.ReadTerminatedString(format)) return false;
    } else {
      if (in.Remaining() < 6) return false;
      const uint8_t* p = in.Here();
      // Only the first of the six bytes carries the value. A nonzero byte among the other five
      // ends the reading, with the name already kept.
      for (int i = 1; i < 6; ++i)
        if (p[i] != 0) return false;
      defaultValue = type == kTypeCheckBox ? (p[0] != 0 ? 1u : 0u) : p[0];
      in.Skip(6);
    }
    return in.ReadTerminatedString(helpText) && in.ReadTerminatedString(statusText) &&
           in.ReadTerminatedString(entryMacro) && in.ReadTerminatedString(exitMacro);
  };
  // An incomplete block skips the list below but still returns true, with the pieces read before
  // the break in place.
  const bool complete = readPieces();
  if (type == kTypeText && textType == 0) NormalizeTextFormat();

  if (complete && in.Remaining() > 0 && type == kTypeDropDown && (flags & kListBox)) {
    // The list starts with a 2-byte marker and a 4-byte count. Without them the record is no list
    // box, so the flag goes and entries stays empty.
    if (in.Remaining() < 6 || LoadU16(in.Here()) != kUnicodeListMarker) {
      flags &= ~kListBox;
    } else {
      const uint32_t count = LoadU32(in.Here() + 2);
      in.Skip(6);
      // Every entry takes at least two bytes, so the bytes present bound the loop whatever the count says.
      FWString entry;
      for (uint32_t i = 0; i < count; ++i) {
        if (!in.ReadEntry(entry)) break;
        entries.push_back(entry);
      }
    }
  }
  return true;
}
