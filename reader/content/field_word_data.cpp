// The data of a Word field that stays a field: its name, then its arguments and switches as items
// of UTF-16 text, each ended by a 0 unit, the list closed by an empty item.
#include "common/field_names.h"
#include "reader/content/field_instruction.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

// Only ASCII letters can name a switch; a letter outside a-z and A-Z after a backslash is read as
// plain text.
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSymbolSwitch(char16_t c) { return c == u'!' || c == u'#' || c == u'*' || c == u'@'; }
// These three switches are taken out again by EndPending when no argument follows them. The fourth
// symbol, "!", is not among them, so it stays even alone.
bool CutsWithoutArgument(char16_t c) { return c == u'#' || c == u'*' || c == u'@'; }
bool IsDroppedControl(char16_t c) { return c < 32 && c != u'\t'; }

// Reads the arguments and switches of an instruction into the items of the field data.
class WordFieldArgumentReader {
 public:
  WordFieldArgumentReader(const FWString& text, FWString& data)
      : a_(text), data_(data), braces_(FieldInstructionBraces(text)) {}

  // Example: "a b" \o x gives two items, "a b" with its quotes and \o x, each ended by a 0 unit. A
  // switch item stays open until the next switch or the end of the text.
  void Read() {
    const size_t n = a_.size();
    size_t i = 0;
    while (i < n) {
      const char16_t c = a_[i];
      if (c < 33) {
        ++i;
      } else if (c == u'"') {
        // A missing closing quote makes the rest of the text the argument. An empty pair of quotes
        // still yields an item, unlike an empty plain argument.
        const size_t close = a_.find(u'"', i + 1);
        const size_t end = close == FWString::npos ? n : close;
        FWString text;
        for (size_t k = i + 1; k < end; ++k)
          if (!IsDroppedControl(a_[k])) text.push_back(a_[k]);
        Argument(text, true);
        i = close == FWString::npos ? n : close + 1;
      } else if (c == u'{' && braces_[i] != FWString::npos) {
        // A nested field, in braces, is one argument.
        const size_t end = braces_[i];
        FWString text;
        for (size_t k = i; k <= end; ++k)
          if (!IsDroppedControl(a_[k])) text.push_back(a_[k]);
        Argument(text, false);
        i = end + 1;
      } else if (c == u'\\') {
        if (i + 1 >= n) break;
        const char16_t d = a_[i + 1];
        if (IsSymbolSwitch(d)) {
          Switch(FWString(1, d));
          i += 2;
        } else if (IsLetter(d)) {
          FWString name(1, d);
          // A switch name has at most two letters; a third one starts its argument, so \abc
          // becomes the switch \ab with the argument c.
          if (i + 2 < n && IsLetter(a_[i + 2])) name.push_back(a_[i + 2]);
          Switch(name);
          i += 1 + name.size();
        } else if (d == u'"' || d == u'\\') {
          i = Plain(i);
        } else {
          // The backslash names no switch here. It is kept as text when no switch is open and left
          // out when the text becomes the argument of an open one.
          i = Plain(pending_.empty() ? i : i + 1);
        }
      } else {
        i = Plain(i);
      }
    }
    EndPending();
  }

 private:
  // A plain argument from at to the next blank; returns where reading goes on.
  size_t Plain(size_t at) {
    FWString text;
    size_t k = at;
    while (k < a_.size() && a_[k] != u' ') {
      const char16_t ch = a_[k];
      if (ch == u'\\') {
        if (k + 1 < a_.size() && (a_[k + 1] == u'\\' || a_[k + 1] == u'"')) {
          text.push_back(ch);
          text.push_back(a_[k + 1]);
          k += 2;
          continue;
        }
        // Without a blank in between, abc\o ends the argument at abc and returns the position of
        // the backslash, so Read sees the switch.
        if (k != at) break;  // a switch begins here
        text.push_back(ch);
        ++k;
        continue;
      }
      if (!IsDroppedControl(ch)) text.push_back(ch);
      ++k;
    }
    if (!text.empty()) Argument(text, false);
    // The result lies past the start even when nothing was taken, as when a blank follows a
    // skipped backslash; otherwise Read would loop forever.
    return k > at ? k : at + 1;
  }

  void Argument(FWString text, bool quoted) {
    // With no switch open, the argument is an item of its own. Otherwise it joins the switch after
    // a blank, and pending_ stays set, so further arguments join the same item.
    if (pending_.empty()) {
      if (quoted) data_.push_back(u'"');
      data_.append(text);
      if (quoted) data_.push_back(u'"');
      data_.push_back(0);
      return;
    }
    if (pending_[0] == u'*') NormalizeFormatSwitchName(text);
    data_.push_back(u' ');
    if (quoted) data_.push_back(u'"');
    data_.append(text);
    if (quoted) data_.push_back(u'"');
    cut_ = FWString::npos;
  }

  void Switch(const FWString& name) {
    EndPending();
    // This must follow EndPending, so that the cut lies behind the finished item. For \* \o the
    // second switch cuts the data back to where \* began.
    cut_ = CutsWithoutArgument(name[0]) ? data_.size() : FWString::npos;
    data_.push_back(u'\\');
    data_.append(name);
    pending_ = name;
  }

  void EndPending() {
    if (pending_.empty()) return;
    if (CutsWithoutArgument(pending_[0]) && cut_ != FWString::npos) {
      data_.resize(cut_);
    } else {
      data_.push_back(0);
    }
    pending_.clear();
    cut_ = FWString::npos;
  }

  const FWString& a_;
  FWString& data_;
  const FVector<size_t> braces_;  // the partner of each brace
  FWString pending_;
  size_t cut_ = FWString::npos;
};

}  // namespace

void CFImport::BuildWordFieldData(int32_t code, const FWString& arguments) {
  FWString& data = fields_.data;
  data.clear();
  // An unknown code leaves the name empty, but its 0 unit is still written, so the first item
  // remains the place of the name.
  if (code >= 0 && code < kFieldNameCount && FieldNameTable[code] != nullptr) data.append(FieldNameTable[code]);
  data.push_back(0);
  if (code == kFieldFormText || code == kFieldFormCheckBox || code == kFieldFormDropDown) {
    BuildFormFieldProperties(code);
  } else {
    WordFieldArgumentReader(arguments, data).Read();
  }
  data.push_back(0);
  // No extra zeros are asked for, because the terminators are already part of data. The record
  // only borrows these bytes, so they must live until AddFieldRecord has copied them.
  const FVector<uint8_t> bytes = FieldTextBytes(data.data(), data.size(), 0);
  HostFieldRec record;
  record.id = openFieldId_;
  record.type = static_cast<uint8_t>(HostFieldType::WordField);
  record.length = static_cast<uint32_t>(bytes.size());
  record.data = bytes.data();
  AddFieldRecord(record);
}
