// The start of a form field in RTF: the bookmark of its name, the field instruction with the
// "datafield" block and the "formfield" words, and the opening of the result. The field writer
// writes the result and closes the field and the bookmark.
#include "common/control_word_ids.h"
#include "platform/codepage.h"
#include "writer/export.h"
#include "writer/form_field_writer.h"

namespace {

// The same limit as kMaxListEntries, so the list words and the FFDATA block hold the same entries.
constexpr size_t kMaxListGroups = 25;

}  // namespace

// Needs openFieldCode_ to be set. On return three groups are open: the field, its result and an
// inner one, which take three closing braces such as those of end mode 3 in WriteFieldEnd.
void CFExport::WriteFormField(const char16_t* begin, const char16_t* end) {
  CFFormField& ff = formField_;
  const int32_t code = static_cast<int32_t>(openFieldCode_);
  formfield::ParseProperties(ff, code, begin, end);
  // Must be set before BuildFFData, which converts the texts to this code page.
  ff.codePage = plat::AnsiCodePage();
  uint32_t& flags = out_.Flags();

  // Kept beyond this call because WriteFieldEnd repeats the name in the bookmark's end; the flag
  // below tells it to do so, and it clears both.
  formFieldBookmark_ = ff.name;
  if (!formFieldBookmark_.empty()) {
    flags |= ExportFlags::kFormFieldBookmarkOpen;
    out_.PutIgnorableGroup(kCwBkmkstart);
    out_.PutWString(formFieldBookmark_.c_str());
    out_.PutLiteral("}");
  }

  out_.PutGroupKeyword(kCwField);
  PutFieldInstName(static_cast<uint32_t>(code));

  FVector<uint8_t> data;
  if (formfield::BuildFFData(ff, data)) {
    out_.PutIgnorableGroup(kCwDatafield);
    const uint32_t saved = flags;
    flags &= ~CFOutput::kFlagBinaryData;  // always as hexadecimal digits
    out_.PutBinary(data.data(), static_cast<uint32_t>(data.size()));
    // Puts back just this one bit, so changes that the output layer made to other flags meanwhile
    // are kept.
    flags = (flags & ~CFOutput::kFlagBinaryData) | (saved & CFOutput::kFlagBinaryData);
    out_.PutLiteral("}");
  }

  const int32_t t = ff.type;
  out_.PutIgnorableGroup(kCwFormfield);
  out_.PutLiteral("{");
  out_.PutKeywordInt(kCwFftype, t);
  if (t == CFFormField::kTypeCheckBox || t == CFFormField::kTypeDropDown)
    out_.PutKeywordUInt(kCwFfres, ff.result < CFFormField::kNoResult ? ff.result : CFFormField::kNoResult);
  // The word needs both the text and the flag; an AutoText name has its flag cleared in Apply, so
  // it is written below without this word.
  if (!ff.helpText.empty() && (ff.flags & CFFormField::kOwnHelp)) out_.PutKeyword(kCwFfownhelp);
  if (!ff.statusText.empty() && (ff.flags & CFFormField::kOwnStatus)) out_.PutKeyword(kCwFfownstat);
  if (!(ff.flags & CFFormField::kEnabled)) out_.PutKeyword(kCwFfprot);
  if (!(ff.flags & CFFormField::kAutoSize)) out_.PutKeywordUInt(kCwFfsize, 1);
  out_.PutKeywordUInt(kCwFftypetxt, ff.textType);
  if (ff.flags & CFFormField::kCalcOnExit) out_.PutKeyword(kCwFfrecalc);
  if (ff.flags & CFFormField::kListBox) out_.PutKeyword(kCwFfhaslistbox);
  if (ff.maxLength != 0) out_.PutKeywordUInt(kCwFfmaxlen, ff.maxLength);
  // The size word makes the size fixed for a reader; an automatic size keeps its value in FFDATA.
  if (ff.size != 0 && !(ff.flags & CFFormField::kAutoSize)) out_.PutKeywordUInt(kCwFfhps, ff.size);

  // Turns on plain-text output for one text and then restores that bit alone. The flags are held
  // by reference, so the change reaches the output layer at once.
  auto textGroup = [&](int32_t word, const FWString& text) {
    out_.PutIgnorableGroup(word);
    const uint32_t saved = flags;
    flags |= CFOutput::kFlagPlainText;
    out_.PutWString(text.c_str());
    flags = (flags & ~CFOutput::kFlagPlainText) | (saved & CFOutput::kFlagPlainText);
    out_.PutLiteral("}");
  };
  if (!ff.name.empty()) textGroup(kCwFfname, ff.name);
  // A text field has a default text and a format; the other types have a number as their default.
  if (t != CFFormField::kTypeText) {
    out_.PutKeywordUInt(kCwFfdefres, ff.defaultValue);
  } else {
    if (!ff.defaultText.empty()) textGroup(kCwFfdeftext, ff.defaultText);
    if (!ff.format.empty()) textGroup(kCwFfformat, ff.format);
  }
  if (!ff.helpText.empty()) textGroup(kCwFfhelptext, ff.helpText);
  if (!ff.statusText.empty()) textGroup(kCwFfstattext, ff.statusText);
  if (!ff.entryMacro.empty()) textGroup(kCwFfentrymcr, ff.entryMacro);
  if (!ff.exitMacro.empty()) textGroup(kCwFfexitmcr, ff.exitMacro);
  if (t == CFFormField::kTypeDropDown)
    for (size_t i = 0; i < ff.entries.size() && i < kMaxListGroups; ++i) textGroup(kCwFfl, ff.entries[i]);

  // Closes the inner group and the "formfield" group; the next pair ends the instruction, so that
  // the result stands beside it in the field group.
  out_.PutLiteral("}}");
  out_.PutLiteral("}}");
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  out_.CheckThreshold();
}
