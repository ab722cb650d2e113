// Operations of concerns built later that the formatting words call: the page-number field and
// the width of a text frame. Each does nothing (or finds nothing) until its concern moves it into a
// file of its own.
#include "reader/import.h"

