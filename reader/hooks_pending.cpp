// Operations of the import whose concerns are not built yet. Each does nothing (or finds nothing)
// until its concern moves it into a file of its own: their keyword handlers read the word and
// ignore it, their end actions leave the destination's group as it is. A word that opens a group of
// data or instructions (a picture's bytes, a field's instruction, a list table) skips that group, so
// that its content never shows as body text.
#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {
bool IsOneOf(int32_t id, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words)
    if (id == w) return true;
  return false;
}
}  // namespace

// Fixed-position objects.
uint32_t CFImport::AppendFixedObjects() { return 0; }

// Fields, bookmarks, index and contents entries, form fields.
void CFImport::InitKeptFields() {}
uint32_t CFImport::FieldCount() const { return 0; }
void CFImport::RenumberFieldIds(uint32_t, uint32_t) {}
void CFImport::HandleQvFieldWord() {}
void CFImport::HandleBkmkStart() { SkipGroup(); }
void CFImport::HandleFieldWord() {
  if (tokenId_ == kCwFldinst) SkipGroup();  // the result that follows is the field's text
}
void CFImport::HandleIndexEntryWord() {}
void CFImport::HandleTocEntryWord() {}
void CFImport::HandleFormFieldWord() {
  if (tokenId_ == kCwDatafield) SkipGroup();
}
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
void CFImport::HandleListTableWord() {
  if (tokenId_ == kCwListtable) SkipGroup();
}
void CFImport::HandleListOverrideWord() {
  if (tokenId_ == kCwListoverridetable) SkipGroup();
}
void CFImport::ApplyListNumbering() { listNumberingState_ = 0; }
void CFImport::ClearPendingListText() {}
void CFImport::AddListUnderConstruction() {}
void CFImport::AddOverrideUnderConstruction() {}
void CFImport::EndListLevel() {}
void CFImport::EndLfoLevel() {}
void CFImport::LinkListTables(uint32_t) {}
bool CFImport::HasListOverrides() const { return false; }
void CFImport::ForgetLastAppliedList() {}

// Pictures, objects, shapes and drawing objects. The data readers skip their group until they
// read it, so that the loop always moves on.
void CFImport::HandlePictWord() {
  if (IsOneOf(tokenId_, {kCwPict, kCwNonshppict})) SkipGroup();
}
void CFImport::HandleQvObjectWord() {}
void CFImport::HandleObjectWord() {
  if (IsOneOf(tokenId_, {kCwObjdata, kCwObjclass, kCwOleclsid})) SkipGroup();  // the result stays
}
void CFImport::HandleShapeWord() {
  if (tokenId_ == kCwSp) SkipGroup();  // a shape property: name and value
}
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
// Until pictures are read no block holds any, so their host items take no bytes; until shapes are
// read there is nothing to put into a z-order or to convert in a packed block.
uint64_t GetPictureListSize(const CFPicture*, const CFPicture*, bool&, bool) { return 0; }
void WritePictureList(CFRecordWriter&, const CFPicture*, const CFPicture*, bool) {}
void WritePictureIds(CFRecordWriter&, const CFPicture*, const CFPicture*) {}
void CFImport::PrepareZOrder(CFTextBlock*, CFTextBlock*) {}
void CFImport::ConvertParagraphShapes(CFTextBlock&) {}
