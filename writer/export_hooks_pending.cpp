// Operations of the writer whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

