// The field-name lookup over the constant field tables.
#include "common/field_names.h"

#include "common/sorted_search.h"

int32_t GetFieldCode(const char16_t* name) {
  const int32_t code = FindWStringIndexed(name, FieldNameTable, FieldNameIndex, kNamedFieldCount);
  return code < 0 ? 0 : code;
}
