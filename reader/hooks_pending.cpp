// Operations of the import whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own: their keyword handlers read the word and
// ignore it, their end actions leave the destination's group as it is. A word that opens a group of
// data or instructions (a picture's bytes, a field's instruction, a list table) skips that group, so
// that its content never shows as body text.
#include "common/control_word_ids.h"
#include "reader/import.h"

// Form fields.
void CFImport::HandleFormFieldWord() {
  if (tokenId_ == kCwDatafield) SkipGroup();
}
void CFImport::EndFormFieldText(uint32_t) {}
// Fields reader: the property text of a form field that stays a Word field (none until form
// fields are read).
void CFImport::BuildFormFieldProperties(int32_t) {}

// Pictures, objects, shapes and drawing objects. The data readers skip their group until they
// read it, so that the loop always moves on.
