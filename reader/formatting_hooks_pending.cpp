// Operations of concerns built later that the formatting words call: the table builder's depth
// and border records, the page-number field and the width of a text frame. Each does nothing (or
// finds nothing) until its concern moves it into a file of its own.
#include "reader/import.h"

void CFImport::SetRequestedTableDepth(uint32_t) {}
uint32_t CFImport::TableLevelsInUse() const { return 1; }
bool CFImport::TableLevelHasParagraph() const { return false; }
void CFImport::SetCellBorderWidth(uint32_t, int32_t) {}
void CFImport::SetCellBorderColor(uint32_t, uint32_t) {}
void CFImport::SetRowBorderWidth(uint32_t, int32_t) {}
void CFImport::InsertPageNumberField(uint32_t) {}
bool CFImport::TextFrameWidth(int32_t&) const { return false; }
