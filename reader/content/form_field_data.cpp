// The form-field data block (FFDATA) as the reader takes it from a "datafield" group: the 8-bit
// layout here, the Unicode layout by the record itself.
#include "common/code_pages.h"
#include "common/little_endian.h"
#include "reader/content/form_field_reader.h"

namespace {

constexpr uint32_t kUnicodeMarker = 0xFFFFFFFF;
constexpr size_t kHeadSize = 8;       // bit word, maximum length, check-box size, 0
constexpr size_t kMinimumSize = 10;   // anything shorter (or as short) holds no form field
constexpr size_t kListHeadSize = 10;

// A cursor over the bytes of the block that never moves past their end.
class EightBitReader {
 public:
  EightBitReader(const uint8_t* bytes, size_t length, size_t at, uint32_t codePage)
      : bytes_(bytes), length_(length), pos_(at), codePage_(codePage) {}

  size_t Remaining() const { return length_ - pos_; }
  const uint8_t* Here() const { return bytes_ + pos_; }
  void Skip(size_t n) { pos_ += n; }

  // u8 n, n bytes and a 0 byte. False, with nothing consumed, when it does not fit.
  bool ReadString(FWString& out) {
    if (Remaining() < 1) return false;
    const size_t n = *Here();
    if (Remaining() < n + 2) return false;
    Convert(out, Here() + 1, n);
    Skip(n + 2);
    return true;
  }

  void Convert(FWString& out, const uint8_t* text, size_t n) const {
    out.clear();
    if (n != 0) MultiByteToWString(out, reinterpret_cast<const char*>(text), static_cast<int32_t>(n), codePage_);
  }

 private:
  const uint8_t* bytes_;
  size_t length_;
  size_t pos_;
  uint32_t codePage_;
};

// The list of a drop-down: a 10-byte header whose second u16 counts the entries, an offset table
// (one u16 per entry, from the table's start) and the u8-counted entries.
void ReadList(CFFormField& field, EightBitReader& in) {
  if (in.Remaining() < kListHeadSize) {
    field.flags &= ~CFFormField::kListBox;
    return;
  }
  const uint8_t* head = in.Here();
  const uint32_t needed = LoadU16(head);
  const uint32_t count = LoadU16(head + 2);
  // A third header word of 0 marks a list that travels in the list words of the RTF instead.
  if (count == 0 || LoadU16(head + 4) == 0) return;
  in.Skip(kListHeadSize);
  if (in.Remaining() < needed) return;
  const uint8_t* table = in.Here();
  const size_t tableBytes = in.Remaining();
  const uint64_t offsetsSize = 2 * uint64_t(count);
  if (offsetsSize > tableBytes) return;
  FWString entry;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = LoadU16(table + 2 * i);
    if (offset < offsetsSize || offset >= tableBytes) continue;
    const size_t n = table[offset];
    if (offset + 1 + n > tableBytes) continue;
    in.Convert(entry, table + offset + 1, n);
    field.entries.push_back(entry);
  }
}

}  // namespace

namespace formfield {

bool ParseFFData(CFFormField& field, const uint8_t* bytes, size_t length) {
  if (bytes != nullptr && length >= kMinimumSize && LoadU32(bytes) == kUnicodeMarker)
    return field.ParseUnicodeFFData(bytes, length);
  field.Reset();
  if (bytes == nullptr || length <= kMinimumSize) return false;
  if (field.DecodeFFDataBits(LoadU16(bytes)) == CFFormField::kTypeNone) {
    field.Reset();
    return false;
  }
  const int16_t maximum = LoadI16(bytes + 2);
  field.maxLength = (field.type == CFFormField::kTypeText && maximum > 0) ? static_cast<uint32_t>(maximum) : 0;
  field.size = LoadU16(bytes + 4);

  EightBitReader in(bytes, length, kHeadSize, field.codePage);
  FWString format;
  auto readPieces = [&]() -> bool {
    if (!in.ReadString(field.name)) return false;
    if (field.type == CFFormField::kTypeText) {
      if (!in.ReadString(field.defaultText)) return false;
    } else {
      if (in.Remaining() < 2) return false;
      const uint8_t value = *in.Here();
      if (field.type == CFFormField::kTypeCheckBox)
        field.defaultValue = value != 0 ? 1 : 0;
      else
        field.defaultValue = value < CFFormField::kNoResult ? value : 0;
      in.Skip(2);
    }
    if (!in.ReadString(format)) return false;
    if (field.type == CFFormField::kTypeText) {
      field.format = format;
      if (field.textType == 0) field.NormalizeTextFormat();
    }
    return in.ReadString(field.helpText) && in.ReadString(field.statusText) && in.ReadString(field.entryMacro) &&
           in.ReadString(field.exitMacro);
  };
  const bool complete = readPieces();
  if (field.type == CFFormField::kTypeDropDown && (field.flags & CFFormField::kListBox)) {
    if (complete)
      ReadList(field, in);
    else
      field.flags &= ~CFFormField::kListBox;
  }
  return true;
}

void SetListEntry(CFFormField& field, const FWString& text) {
  if (field.entryCount >= field.entries.size())
    field.entries.push_back(text);
  else
    field.entries[field.entryCount] = text;
  ++field.entryCount;
}

}  // namespace formfield
