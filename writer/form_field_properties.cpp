// Reading the host's form-field property text back into a form-field record: entries in attribute
// form (w:name w:val="...") or plain form (name value), with character entities in the values.
#include "common/field_names.h"
#include "common/sorted_search.h"
#include "common/strings.h"
#include "hostdoc/form_field_tables.h"
#include "writer/form_field_writer.h"

namespace {

using namespace formfield;

// The property names an entry may have; the last two of the table name attributes.
constexpr int32_t kEntryNameCount = 16;
constexpr int32_t kAttributeNameCount = 2;

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The index of a run of letters among count names from first, folded; -1 when absent or empty.
int32_t LookupName(const char16_t* from, const char16_t* to, const char16_t* const* names, int32_t count) {
  if (from == to) return -1;
  // The letters lie inside a longer text with no 0 after them, so they are copied to give the
  // search a terminated string.
  FWString name(from, static_cast<size_t>(to - from));
  return FindWStringNoCase(name.c_str(), names, count);
}

// One entry as read: its property, its type word and value.
struct PropertyEntry {
  // Stays -1 for a name that is not in the table; ReadEntry drops such an entry before Apply sees
  // it.
  int32_t property = -1;
  // Stays -1 in the plain form, which has no type word; Apply then treats a help or status text as
  // the field's own.
  int32_t typeWord = -1;
  // Tells a property without a value from one with an empty value: BooleanOf reads the first as
  // on.
  bool hasValue = false;
  FWString value;
};

// The value of an attribute from p to the delimiter or stop, with character entities decoded.
const char16_t* ReadValue(const char16_t* p, const char16_t* stop, char16_t delimiter, FWString& value) {
  value.clear();
  // The end is sought in the raw text before decoding, so an entity that stands for the delimiter
  // does not end the value early.
  const char16_t* close = p;
  while (close < stop && *close != delimiter) ++close;
  while (p < close) {
    if (*p == u'&') {
      const char16_t* semicolon = p + 1;
      while (semicolon < close && *semicolon != u';') ++semicolon;
      // An ampersand without a semicolon inside the value, or with a name that DecodeXmlEntity
      // does not know, is kept as an ordinary character. "&#65;b" becomes "Ab", while "a&b" stays
      // as it is.
      if (semicolon < close) {
        const char16_t c = DecodeXmlEntity(p + 1, static_cast<size_t>(semicolon - p - 1));
        if (c != 0) {
          value.push_back(c);
          p = semicolon + 1;
          continue;
        }
      }
    }
    value.push_back(*p++);
  }
  // Without a closing delimiter the value runs to the end of the entry, and the caller's loop
  // stops there.
  return close < stop ? close + 1 : stop;
}

// Takes one attribute per pass and returns at the first text that does not have the expected form;
// what was read up to then stays in the entry. If an attribute is repeated, the later one wins.
void ReadAttributes(const char16_t* p, const char16_t* stop, PropertyEntry& entry) {
  while (true) {
    while (p < stop && IsBlank(*p)) ++p;
    if (stop - p < 2 || (p[0] != u'w' && p[0] != u'W') || p[1] != u':') return;
    p += 2;
    const char16_t* nameEnd = p;
    while (nameEnd < stop && IsAsciiLetter(*nameEnd)) ++nameEnd;
    // The search starts at the attribute names of the table, so the result is 0 for the type word
    // and 1 for the value. With -1 the attribute is still read to its end, so that the next one is
    // found, but its value is dropped.
    const int32_t attribute = LookupName(p, nameEnd, kPropNames + kPropAutoTextAttribute, kAttributeNameCount);
    p = nameEnd;
    while (p < stop && IsBlank(*p)) ++p;
    if (p >= stop || *p != u'=') return;
    ++p;
    while (p < stop && IsBlank(*p)) ++p;
    if (p >= stop || *p == u'\'') return;
    const char16_t delimiter = *p++;
    FWString value;
    p = ReadValue(p, stop, delimiter, value);
    if (attribute == 0) {
      const int32_t word = FindWStringNoCase(value.c_str(), kValueWords, kValueWordCount);
      // A type word that is not in the table counts as plain text and not as AutoText.
      entry.typeWord = word >= 0 ? word : kWordText;
    } else if (attribute == 1) {
      entry.value = value;
      entry.hasValue = true;
    }
  }
}

// A quoted value runs to the next quote and may hold spaces; an unquoted one ends at the first
// space. From "a b" in quotes comes a b, without quotes just a. Entities are not decoded in this
// form. If blanks are all that follows the name, hasValue stays false.
void ReadPlainValue(const char16_t* p, const char16_t* stop, PropertyEntry& entry) {
  while (p < stop && IsBlank(*p)) ++p;
  if (p >= stop) return;
  const char16_t* from = p;
  const char16_t* to;
  if (*p == u'"') {
    from = p + 1;
    to = from;
    while (to < stop && *to != u'"') ++to;
  } else {
    to = p;
    while (to < stop && *to != u' ') ++to;
  }
  entry.value.assign(from, static_cast<size_t>(to - from));
  entry.hasValue = true;
}

// -1 for a word that is no boolean.
int32_t BooleanOf(const PropertyEntry& entry) {
  // A property named without a value is switched on by its mere presence.
  if (!entry.hasValue) return 1;
  switch (FindWStringNoCase(entry.value.c_str(), kValueWords, kValueWordCount)) {
    case kWordZero:
    case kWordFalse:
    case kWordOff:
      return 0;
    case kWordOne:
    case kWordOn:
    case kWordTrue:
      return 1;
    default:
      return -1;
  }
}

// False for a value that is no number of 0 or more.
bool NumberOf(const PropertyEntry& entry, uint32_t& number) {
  const FWString& v = entry.value;
  // Checked first because a number of 0 must be told from text that is no number; on false,
  // callers leave the field as it was.
  if (v.empty() || !(v[0] == u'-' || v[0] == u'+' || (v[0] >= u'0' && v[0] <= u'9'))) return false;
  const int32_t n = WStrToInt(v.c_str());
  if (n < 0) return false;
  number = static_cast<uint32_t>(n);
  return true;
}

// A value of -1, from a word that is no boolean, leaves the flag unchanged.
void SetFlag(CFFormField& field, uint32_t flag, int32_t on) {
  if (on == 1) field.flags |= flag;
  if (on == 0) field.flags &= ~flag;
}

// Entries act in the order of the text on a record that already holds the defaults of its field
// code. A later entry overrides an earlier one, except that list entries add up. Properties that
// do not fit the kind of field are ignored.
void Apply(CFFormField& field, int32_t code, const PropertyEntry& entry) {
  const bool text = code == kFieldFormText;
  const bool checkBox = code == kFieldFormCheckBox;
  const bool dropDown = code == kFieldFormDropDown;
  uint32_t n = 0;
  switch (entry.property) {
    case kPropName: field.name = entry.value; break;
    case kPropEnabled: SetFlag(field, CFFormField::kEnabled, BooleanOf(entry)); break;
    case kPropCalcOnExit: SetFlag(field, CFFormField::kCalcOnExit, BooleanOf(entry)); break;
    case kPropEntryMacro: field.entryMacro = entry.value; break;
    case kPropExitMacro: field.exitMacro = entry.value; break;
    case kPropFormat: field.format = entry.value; break;
    case kPropHelpText:
    case kPropStatusText: {
      const bool help = entry.property == kPropHelpText;
      (help ? field.helpText : field.statusText) = entry.value;
      // The text is stored in either case; the flag is set just for a text that is not empty and
      // not the name of an AutoText entry.
      const bool own = entry.typeWord != kWordAutotext && !entry.value.empty();
      SetFlag(field, help ? CFFormField::kOwnHelp : CFFormField::kOwnStatus, own ? 1 : 0);
      break;
    }
    case kPropDefault:
      if (text) {
        field.defaultText = entry.value;
      } else if (checkBox) {
        const int32_t on = BooleanOf(entry);
        if (on >= 0) field.defaultValue = static_cast<uint32_t>(on);
      } else if (dropDown && NumberOf(entry, n)) {
        // An index out of range falls back to the first entry here, whereas the result below is
        // held at kNoResult.
        field.defaultValue = n < CFFormField::kNoResult ? n : 0;
      }
      break;
    case kPropChecked:
      if (checkBox) {
        const int32_t on = BooleanOf(entry);
        if (on >= 0) field.result = static_cast<uint32_t>(on);
      }
      break;
    case kPropSizeAuto:
      if (checkBox) SetFlag(field, CFFormField::kAutoSize, BooleanOf(entry));
      break;
    case kPropSize:
      if (NumberOf(entry, n)) {
        field.size = n;
        // A size given as a number replaces the automatic size, so the order matters: an
        // automatic-size entry that follows sets the flag again.
        field.flags &= ~CFFormField::kAutoSize;
      }
      break;
    case kPropMaxLength:
      if (text && NumberOf(entry, n)) field.maxLength = n;
      break;
    case kPropType:
      if (text) {
        const int32_t t = FindWStringIndexed(entry.value.c_str(), kTextTypes, kTextTypeIndex, kTextTypeCount);
        if (t >= 0) field.textType = static_cast<uint32_t>(t);
      }
      break;
    case kPropListEntry:
      // The list is not cut here; BuildFFData and WriteFormField each stop at 25 entries.
      if (dropDown) field.entries.push_back(entry.value);
      break;
    case kPropResult:
      if (dropDown && NumberOf(entry, n)) field.result = n < CFFormField::kNoResult ? n : CFFormField::kNoResult;
      break;
    default:
      break;
  }
}

void ReadEntry(CFFormField& field, int32_t code, const char16_t* p, const char16_t* stop) {
  while (p < stop && *p < 33) ++p;
  // The prefix alone decides the form, and in either case the name ends at the first character
  // that is no ASCII letter.
  const bool attributeForm = stop - p >= 2 && (p[0] == u'w' || p[0] == u'W') && p[1] == u':';
  if (attributeForm)
    p += 2;
  else if (p < stop && *p == u'\\')
    ++p;
  const char16_t* nameEnd = p;
  while (nameEnd < stop && IsAsciiLetter(*nameEnd)) ++nameEnd;
  PropertyEntry entry;
  // The count leaves out the attribute names at the end of the table, so they are not accepted as
  // properties.
  entry.property = LookupName(p, nameEnd, kPropNames, kEntryNameCount);
  if (entry.property < 0) return;
  if (attributeForm)
    ReadAttributes(nameEnd, stop, entry);
  else
    ReadPlainValue(nameEnd, stop, entry);
  Apply(field, code, entry);
}

}  // namespace

namespace formfield {

void ParseProperties(CFFormField& field, int32_t code, const char16_t* begin, const char16_t* end) {
  // Done before the check of the range, so that a field without data still gets the defaults of
  // its code.
  field.InitFromFieldCode(code);
  if (begin == nullptr || end <= begin) return;
  const char16_t* p = begin;
  while (p < end && *p != 0) ++p;  // the field name
  if (p < end) ++p;
  // An empty item ends the list even when more text follows it.
  while (p < end && *p != 0) {
    const char16_t* stop = p;
    while (stop < end && *stop != 0) ++stop;
    ReadEntry(field, code, p, stop);
    // The last entry may end at the end of the range without a 0 of its own.
    p = stop < end ? stop + 1 : end;
  }
}

uint32_t ParseDecimalW(const char16_t* text, size_t length) {
  size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint64_t value = 0;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Held at the limit after each digit, so the 64-bit value cannot overflow however many digits
    // follow. For 5000000000 the last digit takes 500000000 past the limit, and the result is
    // 0xFFFFFFFF.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  const uint32_t result = static_cast<uint32_t>(value);
  // The sign wraps in 32 bits: "-5" gives 0xFFFFFFFB.
  return negative ? 0u - result : result;
}

char16_t DecodeXmlEntity(const char16_t* name, size_t length) {
  if (length == 0) return 0;
  if (name[0] == u'#') {
    if (length == 1) return 0;
    uint64_t value = 0;
    for (size_t i = 1; i < length; ++i) {
      // Decimal digits are accepted, hexadecimal ones are not: "#x41" gives 0, and ReadValue keeps
      // its text unchanged.
      if (name[i] < u'0' || name[i] > u'9') return 0;
      value = value * 10 + static_cast<uint64_t>(name[i] - u'0');
      // One past the largest UTF-16 unit is enough to mark the number as too large, and further
      // digits cannot bring it back into range.
      if (value > 0x10000) value = 0x10000;
    }
    // A number that is well formed but below 32 or above 0xFFFF gives "X" and not 0, so ReadValue
    // still consumes the entity.
    return (value >= 32 && value <= 0xFFFF) ? static_cast<char16_t>(value) : u'X';
  }
  for (int32_t i = 0; i < kXmlEntityCount; ++i) {
    const char16_t* entity = XmlEntityTable[i].name;
    size_t k = 0;
    while (k < length && entity[k] != 0 && entity[k] == name[k]) ++k;
    // Both names must end together, and letter case counts: "am" does not match "amp".
    if (k == length && entity[k] == 0) return XmlEntityTable[i].character;
  }
  return 0;
}

}  // namespace formfield
