// Operations of the import whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own: their keyword handlers read the word and
// ignore it, their end actions leave the destination's group as it is.
#include "reader/import.h"

// Host document writer.
// Until blocks are packed none reaches the output, and the document's header says so.
void CFImport::EmitTextBlocks() { bodyBlocksWritten_ = 0; }
void CFImport::PackTextBlock(CFTextBlock&, bool) {}
bool CFTextBlock::ComputePackedSize() { return false; }
bool CFShape::IgnoresEmptyText(uint32_t) const { return false; }
uint32_t CFImport::AppendFixedObjects() { return 0; }
uint32_t CFImport::FinishSections() { return 0; }
uint8_t* CFImport::WriteSectionRecords(uint8_t* out) { return out; }

// Sections, headers and footers.
void CFImport::HandleHeaderFooterWord() {}
void CFImport::HandleDocFormatWord() {}
void CFImport::HandleSectd() {}
void CFImport::HandleSectionWord() {}
void CFImport::BreakSection() {}
void CFImport::CommitSection(bool) {}
void CFImport::AddSectionBreakMark(bool) {}
void CFImport::SetSectionBreakPosition(int32_t) {}
bool CFImport::SectionHasStories() { return false; }
// Until sections hold story slots, a header or footer story keeps its blocks itself.
FVector<CFTextBlock>& CFImport::StorySlotBlocks() { return bodyBlocks_; }

// Style sheet.
void CFImport::HandleStyleWord() {}
void CFImport::BeginStyleEntry() {}
void CFImport::EndStyleEntry() {}
void CFImport::BuildHostStyles() {}

// Document information, generator and options.
void CFImport::HandleCompatibilityWord() {}
void CFImport::HandleQvLinkWord() {}
void CFImport::HandleGenerator() {}
void CFImport::HandleInfoWord() {}
void CFImport::CheckGenerator() {}
void CFImport::SetLinkBasePath() {}

// Table builder.
void CFImport::OpenTableBuilder() {}
void CFImport::ResetTableBuilder(int) {}
void CFImport::HandleRowWord() {}
void CFImport::HandleCellPaddingWord() {}
void CFImport::HandleCellShadingWord() {}
void CFImport::HandleCellVertAlignWord() {}
void CFImport::HandleTableWord() {}
bool CFImport::TablePrepareCellEnd(uint32_t, uint32_t) { return true; }
void CFImport::TableEndCell(uint32_t, uint32_t) {}
void CFImport::TableFlushPending() {}
bool CFImport::TableHasPendingVerticalMerge() { return false; }
uint32_t CFImport::TableDepth() { return 1; }
bool CFImport::TableRowUnderWay() { return false; }
uint32_t CFImport::TableLastCellEnd() { return 0; }
uint32_t CFImport::TableFinishedCount() { return 0; }
uint32_t CFImport::TableCellFormatCount() { return 0; }
void CFImport::TableMoveToBlock(CFTextBlock&) {}
void CFImport::TableClearOutput() {}
void CFImport::TableOnTextRemoved(uint32_t, uint32_t) {}

// Fields, bookmarks, index and contents entries, form fields.
void CFImport::InitKeptFields() {}
uint32_t CFImport::FieldCount() const { return 0; }
void CFImport::RenumberFieldIds(uint32_t, uint32_t) {}
void CFImport::HandleQvFieldWord() {}
void CFImport::HandleBkmkStart() {}
void CFImport::HandleFieldWord() {}
void CFImport::HandleIndexEntryWord() {}
void CFImport::HandleTocEntryWord() {}
void CFImport::HandleFormFieldWord() {}
FWString* CFImport::FieldInstructionText(uint32_t) { return nullptr; }
uint32_t CFImport::FieldEntryFlags(uint32_t) { return 0; }
void CFImport::SaveFieldRecords() {}
void CFImport::RestoreFieldRecords() { heldFieldId_ = 0; }
void CFImport::RemoveFieldRecords(uint32_t) {}
void CFImport::AddBackColorField() {}
void CFImport::EndField() {}
bool CFImport::EvalFieldInstruction() { return false; }
void CFImport::EndBookmarkName() {}
void CFImport::EndFormFieldText(uint32_t) {}
void CFImport::EndTocEntry() {}
void CFImport::EndIndexEntry() {}
void CFImport::EndQvFieldGroup(uint32_t) {}
void CFImport::EndQvLinkGroup() {}

// Lists and paragraph numbering.
void CFImport::ResetNumbering(int) {}
void CFImport::HandleListTableWord() {}
void CFImport::HandleListOverrideWord() {}
void CFImport::ApplyListNumbering() { listNumberingState_ = 0; }
void CFImport::ClearPendingListText() {}
void CFImport::AddListUnderConstruction() {}
void CFImport::AddOverrideUnderConstruction() {}
void CFImport::EndListLevel() {}
void CFImport::EndLfoLevel() {}
void CFImport::LinkListTables(uint32_t) {}

// Pictures, objects, shapes and drawing objects. The data readers skip their group until they
// read it, so that the loop always moves on.
void CFImport::HandlePictWord() {}
void CFImport::HandleQvObjectWord() {}
void CFImport::HandleObjectWord() {}
void CFImport::HandleShapeWord() {}
void CFImport::HandleDrawObjectWord() {}
void CFImport::ReadPicture() { SkipGroup(); }
void CFImport::InsertPictureAnchor() {}
void CFImport::RestorePicturePointers() {}
void CFImport::ReadObjectData(uint32_t) { SkipGroup(); }
void CFImport::ReadFixedObject() { SkipGroup(); }
void CFImport::CheckObjectClass() {}
void CFImport::FinishObject() {}
void CFImport::ParseObjectClsid() {}
void CFImport::TakeBackgroundShape(int) {}
void CFImport::EndShape() {}
void CFImport::EndShapeInstance() {}
void CFImport::LookupShapePropName() {}
bool CFImport::ShapePropNameFound() { return false; }
void CFImport::SetShapeProp() {}
void CFImport::FinishDrawObject() {}
