// Operations of the import whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own: their keyword handlers read the word and
// ignore it, their end actions leave the destination's group as it is. A word that opens a group of
// data or instructions (a picture's bytes, a field's instruction, a list table) skips that group, so
// that its content never shows as body text.
#include "common/control_word_ids.h"
#include "reader/import.h"

// Pictures, objects, shapes and drawing objects. The data readers skip their group until they
// read it, so that the loop always moves on.
