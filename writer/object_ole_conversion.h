// What the writer needs of an OLE object's structured storage: its OLE 1.0 form for "objdata", its
// class, and its presentation as a Windows metafile.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"

struct OleConversionRec {
  CFBuffer ole1;         // the OLE 1.0 bytes; empty when the conversion failed
  FWString className;    // the program id of the storage's class; empty when unknown
  FString classIdText;   // the class id as text, for a class that is not registered
  CFBuffer metafile;     // the presentation; empty when there is none
};

// Opens the storage of size bytes and fills the record (width and height, in twips, size the
// rectangle that stands in for a presentation without a metafile). False when the storage cannot be
// opened: the object is then left out (the document is not failed for it).
bool ConvertOleStorage(const uint8_t* storage, uint32_t size, int32_t width, int32_t height, OleConversionRec& out);
