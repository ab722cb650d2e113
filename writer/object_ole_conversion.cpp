// The storage conversion of OLE objects. The platform layer offers no structured-storage back end
// yet, so no storage can be opened: the object is left out and the rest of the document is written.
#include "writer/object_ole_conversion.h"

bool ConvertOleStorage(const uint8_t*, uint32_t, int32_t, int32_t, OleConversionRec&) { return false; }
