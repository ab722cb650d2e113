// Operations of the writer whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

void CFExport::CollectShapes() {}

void CFExport::PrepareLists() {}
void CFExport::AddStyleList(uint32_t) {}
void CFExport::WriteFixedObjects(uint32_t, uint32_t) {}
void CFExport::WriteBackground() {}

// Tables: no block has a table model yet, so no table is ever entered and no cell ends. A table
// start that is set all the same still cuts its paragraph, as the table writer will, and is then
// taken as entered.
void CFExport::PrepareTables() {}
void CFExport::EnterNextTable() {
  if (nextTableStart_ > curPos_) {
    CutParagraphAt(nextTableStart_);
  } else {
    nextTableStart_ = 0;
  }
}
void CFExport::EndCell() {}
int32_t CFExport::CurrentCellTextWidth() const { return 0; }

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
