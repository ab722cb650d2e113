// Operations of the import whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own.
#include "reader/import.h"

void CFImport::ParseBody() {}
void CFImport::StartTextBlock() {}
void CFImport::EmitTextBlocks() {}
uint32_t CFImport::AppendFixedObjects() { return 0; }
uint32_t CFImport::FinishSections() { return 0; }
uint8_t* CFImport::WriteSectionRecords(uint8_t* out) { return out; }
void CFImport::OpenTableBuilder() {}
void CFImport::ResetTableBuilder(int) {}
void CFImport::ResetNumbering(int) {}
void CFImport::InitKeptFields() {}
uint32_t CFImport::FieldCount() const { return 0; }
void CFImport::RenumberFieldIds(uint32_t, uint32_t) {}
