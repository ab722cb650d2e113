// Form fields on the export road: the host's form-field property text read back into a form-field
// record, and the record's form-field data block (FFDATA) in the 8-bit layout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/form_field.h"
#include "common/heap.h"

namespace formfield {

// Limits of the FFDATA the writer builds.
constexpr size_t kMaxStringChars = 255;
constexpr size_t kMaxStatusChars = 138;
constexpr size_t kMaxListEntries = 25;
constexpr size_t kMaxEntryChars = 50;
constexpr size_t kMaxStringBytes = 255;

// Fills the record from the items of a Word field's data (the field name first, then the property
// entries, each ended by a 0 unit; an empty item or end ends them) for the field code.
void ParseProperties(CFFormField& field, int32_t code, const char16_t* begin, const char16_t* end);

// The 8-bit layout of the record; false (and out empty) for a record of no type.
bool BuildFFData(const CFFormField& field, FVector<uint8_t>& out);

// Decimal text: blanks and tabs skipped, one optional sign, digits; saturates at 0xFFFFFFFF before
// the sign is applied (in 32 bits).
uint32_t ParseDecimalW(const char16_t* text, size_t length);
// The character of an entity name ("amp", "#65"); 0 for a name it does not know.
char16_t DecodeXmlEntity(const char16_t* name, size_t length);

}  // namespace formfield
