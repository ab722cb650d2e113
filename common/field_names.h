// The vocabulary of Word fields: field names by field code with their sorted index, the names of the "\*"
// format switch with their aliases, the case names of text form fields and the character-entity names of the
// form-field property text. All tables are constants, sorted where a sorted search reads them.
#pragma once
#include <cstdint>

#include "common/heap.h"

// Field codes 0..101; codes 0, 1, 2 and 76 have no name (a null entry).
constexpr int32_t kFieldNameCount = 102;
constexpr int32_t kNamedFieldCount = 98;
extern const char16_t* const FieldNameTable[kFieldNameCount];
// The codes that have a name, ordered by their names in UTF-16 code-unit order.
extern const uint32_t FieldNameIndex[kNamedFieldCount];

// The field codes of the form fields.
constexpr int32_t kFieldFormText = 70;
constexpr int32_t kFieldFormCheckBox = 71;
constexpr int32_t kFieldFormDropDown = 83;

// The field code of an exact, case-sensitive name; 0 when the name is not a field name (or null).
int32_t GetFieldCode(const char16_t* name);
// A name with a zero unit inside is no field name (its text before the zero unit must not match).
inline int32_t GetFieldCode(const FWString& name) {
  return name.find(u'\0') == FWString::npos ? GetFieldCode(name.c_str()) : 0;
}

// A field nested in an instruction is held in the instruction's text in braces. For each unit of the
// text: the position of the brace that pairs with it, npos for a brace without a partner and for
// every other unit.
FVector<size_t> FieldInstructionBraces(const FWString& instruction);

// The format id of a "\*" switch name that is not a number format (case and character formats).
constexpr uint32_t kNotNumberFormat = 255;

struct NumberFormatNameRec {
  const char16_t* name;
  uint32_t formatId;  // Word's number-format code, or kNotNumberFormat
};
constexpr int32_t kNumberFormatNameCount = 54;
extern const NumberFormatNameRec NumberFormatNameTable[kNumberFormatNameCount];

// An alias of a format-switch name; target is a position in NumberFormatNameTable.
struct FormatSwitchAliasRec {
  const char16_t* name;
  uint32_t target;
};
constexpr int32_t kFormatSwitchCaseAliasCount = 11;
extern const FormatSwitchAliasRec FormatSwitchCaseAliasTable[kFormatSwitchCaseAliasCount];
// Upper-case names only.
constexpr int32_t kFormatSwitchAliasCount = 31;
extern const FormatSwitchAliasRec FormatSwitchAliasTable[kFormatSwitchAliasCount];

// The canonical case names of a text form field's format, indexed by case value.
constexpr int32_t kTextCaseNameCount = 4;
extern const char16_t* const TextCaseNames[kTextCaseNameCount];

struct TextCaseNameRec {
  const char16_t* name;
  uint32_t caseValue;  // an index of TextCaseNames
};
// Sorted both exactly and with A..Z folded, so both searches can read it.
constexpr int32_t kTextCaseNameTableCount = 8;
extern const TextCaseNameRec TextCaseNameTable[kTextCaseNameTableCount];

struct XmlEntityRec {
  const char16_t* name;
  char16_t character;
};
constexpr int32_t kXmlEntityCount = 6;
extern const XmlEntityRec XmlEntityTable[kXmlEntityCount];
