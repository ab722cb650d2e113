// Form fields on the import road: the text slots the form-field words collect into, the reader of
// the form-field data block (FFDATA) in both of its layouts, and the builder of the host's
// form-field property text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/form_field.h"
#include "common/heap.h"

namespace formfield {

// Text slots of the form-field text words ("ffname" ... "ffl").
constexpr uint32_t kSlotName = 21;
constexpr uint32_t kSlotDefaultText = 22;
constexpr uint32_t kSlotFormat = 23;
constexpr uint32_t kSlotHelpText = 24;
constexpr uint32_t kSlotStatusText = 25;
constexpr uint32_t kSlotEntryMacro = 26;
constexpr uint32_t kSlotExitMacro = 27;
constexpr uint32_t kSlotListEntry = 28;

// Field-stack entry flags of form fields.
constexpr uint32_t kEntryFormFieldRead = 0x1000;  // a "formfield" group was read for the field
constexpr uint32_t kEntryDataFieldRead = 0x2000;  // a "datafield" group was read
constexpr uint32_t kEntryRecordHolds = 0x4000;    // the record holds this field's data

// Reads FFDATA (the Unicode layout when it starts with its marker, else the 8-bit layout, whose
// texts are in the record's code page). False with a reset record when the block is unreadable; a
// truncated block gives true with what was read. Never reads past length bytes.
bool ParseFFData(CFFormField& field, const uint8_t* bytes, size_t length);

// A list entry from an "ffl" group: replaces the entry at the entry count, or is appended once the
// count has reached the entries; the count grows by one.
void SetListEntry(CFFormField& field, const FWString& text);

// Appends the property text of the record for a FORMTEXT, FORMCHECKBOX or FORMDROPDOWN code to
// data: one 0-terminated entry per property.
void AppendFormFieldProperties(const CFFormField& field, int32_t code, FWString& data);

// Appends one attribute: a blank, "w:", the name, ="value" with quote and ampersand escaped, and
// a 0 unit when terminate is set.
void AppendXmlAttribute(FWString& data, const char16_t* name, const FWString& value, bool terminate);

}  // namespace formfield
