// Operations of the writer whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "common/control_word_ids.h"
#include "writer/export.h"

void CFExport::BuildSectionTable() {}
void CFExport::BuildSectionMap() {}
void CFExport::CollectShapes() {}
void CFExport::PrepareStyles() {}

// Until the font table is written, the header is its opening words alone: they open the group that
// the driver closes, which is what makes the output RTF at all.
void CFExport::WriteHeader() {
  out_.PutGroupKeywordUInt(kCwRtf, 1);
  out_.PutKeyword(kCwAnsi);
  out_.PutKeywordInt(kCwAnsicpg, static_cast<int32_t>(documentCodePage_));
  out_.PutKeywordUInt(kCwUc, 1);
}

void CFExport::WriteColorTable() {}
void CFExport::WriteStylesheet() {}
void CFExport::PrepareLists() {}
void CFExport::WriteBody() {}
void CFExport::WriteFixedObjects(uint32_t, uint32_t) {}
void CFExport::WriteBackground() {}
