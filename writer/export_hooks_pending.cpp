// Operations of the writer whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

// Form fields (fields and links call this): nothing is opened, so the field's text stays plain and
// nothing is left to close.
void CFExport::WriteFormField(const char16_t*, const char16_t*) { fieldEndMode_ = 0; }
