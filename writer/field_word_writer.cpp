// Fields written in Word's form: a Word field that stays a field (its instruction rebuilt from the
// record's items), a merge field, and the page-number and page-count fields that follow the host's
// own field group.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/field_names.h"
#include "platform/codepage.h"
#include "writer/export.h"
#include "writer/field_writer_tables.h"

namespace {

constexpr int32_t kFieldNoData = 1;  // the code of a Word field record without a usable name

// Codes of the field names this writer treats apart, from the field-name table.
struct FieldCodes {
  int32_t indexEntry = GetFieldCode(u"XE");
  int32_t tocEntry = GetFieldCode(u"TC");
  int32_t numPages = GetFieldCode(u"NUMPAGES");
  int32_t page = GetFieldCode(u"PAGE");
  int32_t embed = GetFieldCode(u"EMBED");
  // The structured-document tags, the last codes of the table.
  int32_t firstStructured = GetFieldCode(u"SDTCELL");
  int32_t lastStructured = GetFieldCode(u"SDTROW");
};
const FieldCodes& Codes() {
  static const FieldCodes codes;
  return codes;
}

// Word's number format of a host number format; 0 (decimal) when it has none of its own.
uint32_t HostNumberFormatToNfc(uint32_t format) {
  for (const fieldwr::HostNumberFormatNfcRec& r : fieldwr::kHostNumberFormatNfc)
    if (r.hostFormat == format) return r.nfc;
  return 0;
}

}  // namespace

void CFExport::WriteWordFieldStart(const ExportFieldRec& record) {
  int32_t code = kFieldNoData;
  fieldEndMode_ = 0;
  fieldData_ = record.Units();
  const char16_t* begin = fieldData_.data();
  const char16_t* end = begin + fieldData_.size();
  if (fieldData_.size() > 2 && fieldData_[0] != 0) code = GetFieldCode(fieldData_.c_str());
  openFieldCode_ = static_cast<uint32_t>(code);

  const FieldCodes& codes = Codes();
  if (code == kFieldNoData || code == codes.embed || (code >= codes.firstStructured && code <= codes.lastStructured))
    return;
  if (code == codes.indexEntry) {
    WriteIndexEntryField(begin, end);
    return;
  }
  if (code == codes.tocEntry) {
    WriteTocEntryField(begin, end);
    return;
  }
  fieldEndMode_ = 3;
  if (code == kFieldFormText || code == kFieldFormCheckBox || code == kFieldFormDropDown) {
    WriteFormField(begin, end);
    return;
  }

  // The items up to the empty one that ends the list, each after one blank.
  FWString instruction;
  for (const char16_t* item = begin; item < end && *item != 0;) {
    const char16_t* stop = item;
    while (stop < end && *stop != 0) ++stop;
    instruction += u' ';
    instruction.append(item, static_cast<size_t>(stop - item));
    item = stop + 1;
  }
  out_.PutGroupKeyword(kCwField);
  out_.PutIgnorableGroup(kCwFldinst);
  out_.PutLiteral("{");
  PutFieldInstruction(instruction);
  // The braces that close the instruction keep a blank its last control word left.
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>(" }}"), 3);
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  out_.CheckThreshold();
}

void CFExport::PutFieldInstruction(const FWString& instruction) {
  // The fields open and close in order without recursion; a brace without its partner stays text.
  const size_t n = instruction.size();
  const FVector<size_t> partner = FieldInstructionBraces(instruction);
  FWString text;
  auto flush = [&] {
    if (text.empty()) return;
    out_.PutWString(text.c_str());
    text.clear();
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = instruction[i];
    if (partner[i] == FWString::npos) {
      text.push_back(c);
      continue;
    }
    flush();
    if (c == u'{') {
      out_.PutGroupKeyword(kCwField);
      out_.PutIgnorableGroup(kCwFldinst);
      out_.PutLiteral("{");
    } else {
      out_.PutLiteral("}}");
      out_.PutGroupKeyword(kCwFldrslt);
      out_.PutLiteral("}}");
    }
  }
  flush();
}

void CFExport::BeginField(const ExportFieldRec& record) {
  out_.PutGroupKeyword(kCwField);
  out_.PutKeyword(kCwFldlock);
  out_.PutIgnorableGroup(kCwFldinst);
  out_.KeepSpace();
  out_.PutLiteral("{");
  const uint32_t n = record.length;
  FWString text;
  if (n >= 3 && n % 2 == 0 && record.data[n - 1] == 0 && record.data[n - 2] == 0) {
    text = record.Units();
  } else if (n > 0) {
    // 8-bit text in the system's code page.
    text.assign(size_t(n) + 1, u'\0');
    plat::MultiByteToWideChar(0, reinterpret_cast<const char*>(record.data), static_cast<int32_t>(n), text.data(),
                              static_cast<int32_t>(n));
  }
  out_.PutWString(text.c_str());
  out_.KeepSpace();
  out_.PutLiteral("}}");
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  out_.CheckThreshold();
}

void CFExport::PutFieldInstName(uint32_t code) {
  out_.PutIgnorableGroup(kCwFldinst);
  out_.PutLiteral("{");
  char name[40] = " ";
  size_t n = 1;
  const char16_t* wide = code < uint32_t(kFieldNameCount) ? FieldNameTable[code] : nullptr;
  for (; wide != nullptr && *wide != 0 && n < sizeof name - 2; ++wide) name[n++] = static_cast<char>(*wide);
  name[n++] = ' ';
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>(name), static_cast<uint32_t>(n));
}

void CFExport::WritePageNumberField(const ExportFieldRec* record) {
  WritePageField(static_cast<uint32_t>(Codes().page), record);
}

void CFExport::WritePageCountField(const ExportFieldRec* record) {
  WritePageField(static_cast<uint32_t>(Codes().numPages), record);
}

void CFExport::WritePageField(uint32_t code, const ExportFieldRec* record) {
  const uint32_t format = record != nullptr ? record->value >> 16 : 0;
  const uint32_t nfc = HostNumberFormatToNfc(format);
  const char16_t* switchName = fieldwr::kNumberSwitchNames[nfc];
  const char result = nfc != 0 ? fieldwr::kResultChars[format - fieldwr::kResultCharOffset] : fieldwr::kResultChars[0];

  out_.PutGroupKeyword(kCwField);
  PutFieldInstName(code);
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>("\\\\* "), 4);
  uint32_t& flags = out_.Flags();
  const uint32_t plain = flags & ExportFlags::kPlainText;
  flags |= ExportFlags::kPlainText;
  out_.PutWString(switchName);
  flags = (flags & ~ExportFlags::kPlainText) | plain;
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>(" }}"), 3);
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  out_.PutRawBytes(reinterpret_cast<const uint8_t*>(&result), 1);
  out_.PutLiteral("}}}");
  out_.CheckThreshold();
}
