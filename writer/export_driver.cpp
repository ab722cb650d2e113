// CFExport::Export: the steps of one export, in their fixed order, and the hand-over of the result.
#include "common/little_endian.h"
#include "common/pointer_checks.h"
#include "writer/export.h"

void CFExport::Export() {
  BeginExport();
  LoadDocumentInfo();
  BuildSectionTable();
  BuildSectionMap();
  CollectShapes();
  PrepareStyles();
  WriteHeader();
  WriteColorTable();
  WriteStylesheet();
  PrepareLists();
  WriteInfo();
  WriteDocFormat();
  WriteBody();
  if (mainFixedObjectCount_ != 0) WriteFixedObjects(mainFixedObjectFirst_, mainFixedObjectCount_);

  // The brace that closes the group the header opened.
  out_.PutLiteral("}");
  out_.FlushAndTell();

  // Nothing can fail after this point: the block becomes the caller's the moment it is stored.
  if (!out_.HasFlag(ExportFlags::kFileOutput)) StorePointer(result_, out_.TakeOutputBlock());
  if (byteCount_ != nullptr && !IsBadWriteRange(byteCount_, 4)) StoreU32(byteCount_, out_.BytesDelivered());
}
