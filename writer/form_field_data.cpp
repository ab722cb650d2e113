// The form-field data block (FFDATA) that the writer puts into a "datafield" group: the 8-bit
// layout, its texts in the record's code page and cut to the limits of the layout.

#include "platform/codepage.h"
#include "writer/form_field_writer.h"

namespace {

using namespace formfield;

constexpr size_t kListHeadSize = 10;
constexpr uint32_t kUtf8 = 65001;
constexpr uint32_t kMaxSignedLength = 0x7FFF;  // the reader takes the maximum length as signed

// At most maxChars units of text in the code page, at most kMaxStringBytes bytes.
FString Convert(const FWString& text, size_t maxChars, uint32_t codePage) {
  const size_t n = text.size() < maxChars ? text.size() : maxChars;
  if (n == 0) return {};
  // Four bytes a unit hold every code page the system converts.
  FString bytes(4 * n, '\0');
  const bool utf8 = codePage == kUtf8;
  const uint32_t flags = utf8 ? 0 : (plat::kWcCompositeCheck | plat::kWcDefaultChar | plat::kWcDiscardNs);
  const int32_t written = plat::WideCharToMultiByte(codePage, flags, text.data(), static_cast<int32_t>(n), bytes.data(),
                                                    static_cast<int32_t>(bytes.size()), utf8 ? nullptr : "?", nullptr);
  bytes.resize(written > 0 ? static_cast<size_t>(written) : 0);
  if (bytes.size() > kMaxStringBytes) bytes.resize(kMaxStringBytes);
  return bytes;
}

void PutCounted(FVector<uint8_t>& out, const FString& bytes, bool terminate) {
  out.push_back(static_cast<uint8_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  if (terminate) out.push_back(0);
}

void PutU16(FVector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

namespace formfield {

bool BuildFFData(const CFFormField& field, FVector<uint8_t>& out) {
  out.clear();
  if (field.type == CFFormField::kTypeNone) return false;
  const uint32_t cp = field.codePage;
  PutU16(out, field.EncodeFFDataBits());
  PutU16(out, field.maxLength < kMaxSignedLength ? field.maxLength : kMaxSignedLength);
  PutU16(out, field.size < 0xFFFF ? field.size : 0xFFFF);
  PutU16(out, 0);

  PutCounted(out, Convert(field.name, kMaxStringChars, cp), true);
  if (field.type == CFFormField::kTypeText) {
    PutCounted(out, Convert(field.defaultText, kMaxStringChars, cp), true);
  } else {
    out.push_back(static_cast<uint8_t>(field.defaultValue < 0xFF ? field.defaultValue : 0xFF));
    out.push_back(0);
  }
  PutCounted(out, Convert(field.format, kMaxStringChars, cp), true);
  PutCounted(out, Convert(field.helpText, kMaxStringChars, cp), true);
  PutCounted(out, Convert(field.statusText, kMaxStatusChars, cp), true);
  PutCounted(out, Convert(field.entryMacro, kMaxStringChars, cp), true);
  PutCounted(out, Convert(field.exitMacro, kMaxStringChars, cp), true);

  if (field.type == CFFormField::kTypeDropDown && (field.flags & CFFormField::kListBox)) {
    const size_t count = field.entries.size() < kMaxListEntries ? field.entries.size() : kMaxListEntries;
    FVector<FString> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back(Convert(field.entries[i], kMaxEntryChars, cp));
    // The header as the writer fills it: count, count, 0, 0 and its own size. Its third word of 0
    // tells the reader to take the list from the list words of the RTF.
    PutU16(out, static_cast<uint32_t>(count));
    PutU16(out, static_cast<uint32_t>(count));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, kListHeadSize);
    uint32_t offset = static_cast<uint32_t>(2 * count);
    for (const FString& e : entries) {
      PutU16(out, offset);
      offset += static_cast<uint32_t>(1 + e.size());
    }
    for (const FString& e : entries) PutCounted(out, e, false);
  }
  return !out.empty();
}

}  // namespace formfield
