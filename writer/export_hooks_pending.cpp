// Operations of the writer whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

void CFExport::CollectShapes() {}

void CFExport::PrepareLists() {}
void CFExport::AddStyleList(uint32_t) {}
void CFExport::WriteFixedObjects(uint32_t, uint32_t) {}
void CFExport::WriteBackground() {}

// Lists: no paragraph carries a list reference yet.
void CFExport::WriteListText() {}
void CFExport::WriteListRef() {}

// Fields: the runs of a field are written as plain text; the field ends at once.
void CFExport::WriteFieldStart() {}
void CFExport::WriteFieldEnd() {
  openFieldId_ = 0;
  openFieldKind_ = 0;
  openFieldFlags_ = 0;
}

// Pictures and shapes: nothing is written for them yet.
void CFExport::WritePicture(uint32_t, const uint8_t*, const uint8_t*, uint32_t) {}
void CFExport::WriteShape() {}
void CFExport::BeginShapeTextCapture() {}
void CFExport::EndShapeTextCapture() {}
