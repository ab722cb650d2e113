// What the shape and drawing-object readers share beyond the context's interface.
#pragma once

#include "reader/import.h"

// The shape being read in this context: null when none is, or when the block that holds it is no
// longer the current one (a block was finished in the middle of a shape).
CFShape* OwnShape(CFImport& im);
