// The host's form-field property text: one 0-terminated entry per property, "w:" and the property
// name, optionally the autotext attribute, then the value attribute.
#include "common/field_names.h"
#include "hostdoc/form_field_tables.h"
#include "reader/content/form_field_reader.h"

namespace {

using namespace formfield;

// The entity name that escapes a character in a value; null when the character stays as it is.
const char16_t* EntityNameOf(char16_t c) {
  // Only the quote, which would end the value, and the ampersand, which starts an entity, are
  // looked up; other characters go out unchanged.
  if (c != u'"' && c != u'&') return nullptr;
  for (int32_t i = 0; i < kXmlEntityCount; ++i)
    if (XmlEntityTable[i].character == c) return XmlEntityTable[i].name;
  return nullptr;
}

FWString Decimal(uint32_t value) {
  // Digits are put in front, lowest first: 305 grows as 5, 05, 305. The loop tests at its end, so
  // 0 gives "0" and not an empty text.
  FWString text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

// Each property is built as Head, then its attributes. Only the value attribute writes the 0 unit,
// so it has to come last or the entry would be split.
class PropertyTextWriter {
 public:
  explicit PropertyTextWriter(FWString& data) : data_(data) {}

  void ValAttribute(const FWString& value) { AppendXmlAttribute(data_, kPropNames[kPropValueAttribute], value, true); }

  void Text(int32_t property, const FWString& text) {
    Head(property);
    ValAttribute(text);
  }
  void Word(int32_t property, int32_t word) { Text(property, FWString(kValueWords[word])); }
  void TextType(int32_t property, uint32_t textType) {
    // A text type outside the table falls back to entry 0, which keeps the index within
    // kTextTypes.
    Text(property, FWString(kTextTypes[textType < uint32_t(kTextTypeCount) ? textType : 0]));
  }
  void Number(int32_t property, uint32_t value) { Text(property, Decimal(value)); }
  void Bool(int32_t property, bool on) { Word(property, on ? kWordTrue : kWordFalse); }

  // A text that may name an AutoText entry instead of being the text itself.
  void OwnText(int32_t property, const FWString& text, bool own) {
    // An empty text writes nothing at all, not even the property name.
    if (text.empty()) return;
    Head(property);
    // This attribute is not terminated, so the value attribute that follows still belongs to the
    // same entry.
    if (!own) AppendXmlAttribute(data_, kPropNames[kPropAutoTextAttribute], FWString(kValueWords[kWordAutotext]), false);
    ValAttribute(text);
  }

 private:
  void Head(int32_t property) {
    data_.append(u"w:");
    data_.append(kPropNames[property]);
  }

  FWString& data_;
};

}  // namespace

namespace formfield {

// The leading blank separates the attribute from the property name or from the attribute before
// it. The name is copied as it is; only the value is escaped.
void AppendXmlAttribute(FWString& data, const char16_t* name, const FWString& value, bool terminate) {
  data.append(u" w:");
  data.append(name);
  data.append(u"=\"");
  for (const char16_t c : value) {
    // The loop runs over the source value, so an ampersand written here for an entity is not
    // escaped a second time.
    if (const char16_t* entity = EntityNameOf(c)) {
      data.push_back(u'&');
      data.append(entity);
      data.push_back(u';');
    } else {
      data.push_back(c);
    }
  }
  data.push_back(u'"');
  if (terminate) data.push_back(0);
}

// Empty texts are left out, while the enabled and calculate-on-exit flags are written in both
// states. The caller's data is appended to, not cleared, because it already holds the field name.
void AppendFormFieldProperties(const CFFormField& field, int32_t code, FWString& data) {
  PropertyTextWriter out(data);
  if (!field.name.empty()) out.Text(kPropName, field.name);
  out.Bool(kPropEnabled, (field.flags & CFFormField::kEnabled) != 0);
  out.Bool(kPropCalcOnExit, (field.flags & CFFormField::kCalcOnExit) != 0);
  if (!field.entryMacro.empty()) out.Text(kPropEntryMacro, field.entryMacro);
  if (!field.exitMacro.empty()) out.Text(kPropExitMacro, field.exitMacro);
  out.OwnText(kPropHelpText, field.helpText, (field.flags & CFFormField::kOwnHelp) != 0);
  out.OwnText(kPropStatusText, field.statusText, (field.flags & CFFormField::kOwnStatus) != 0);
  switch (code) {
    case kFieldFormText:
      if (!field.defaultText.empty()) out.Text(kPropDefault, field.defaultText);
      if (!field.format.empty()) out.Text(kPropFormat, field.format);
      if (field.maxLength != 0) out.Number(kPropMaxLength, field.maxLength);
      out.TextType(kPropType, field.textType);
      break;
    case kFieldFormCheckBox:
      if (field.defaultValue != 0) out.Word(kPropDefault, kWordTrue);
      // A result of 0 is a real value and is written as false; kNoResult alone means that there is
      // none. The default value has no such mark, so a 0 there is simply omitted.
      if (field.result != CFFormField::kNoResult) out.Bool(kPropChecked, field.result != 0);
      if (field.size != 0) out.Number(kPropSize, field.size);
      out.Bool(kPropSizeAuto, (field.flags & CFFormField::kAutoSize) != 0);
      break;
    case kFieldFormDropDown:
      // Entries keep their order, since the default and the result below are written as numbers.
      // An empty entry is still written, so that later ones do not move up.
      for (const FWString& entry : field.entries) out.Text(kPropListEntry, entry);
      if (field.defaultValue != 0) out.Number(kPropDefault, field.defaultValue);
      if (field.result != CFFormField::kNoResult) out.Number(kPropResult, field.result);
      break;
    default:
      break;
  }
}

}  // namespace formfield
