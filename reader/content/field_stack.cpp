// The nesting stack of RTF "field" groups: opening a level, the words of the field group, and
// closing the host field of a level when its result (or the field group) ends.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/field_names.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

void EnsureStack(ImportFieldState& f) {
  if (!f.stack.empty()) return;
  f.stack.resize(fieldrd::kInitialStackEntries);
  f.stack[0].flags = fieldrd::kEntryOutside;
  f.current = 0;
}

}  // namespace

FieldStackEntryRec& CFImport::CurrentFieldEntry() {
  EnsureStack(fields_);
  uint32_t level = curState_.fieldLevel;
  // Levels only grow through BeginFieldLevel, which sizes the stack; a level beyond it is a fault.
  if (level >= fields_.stack.size()) ThrowFilterError(FilterErrorCode::Internal);
  fields_.current = level;
  return fields_.stack[level];
}

FWString* CFImport::FieldInstructionText(uint32_t level) {
  EnsureStack(fields_);
  if (level == 0 || level >= fields_.stack.size()) return nullptr;
  fields_.current = level;
  return &fields_.stack[level].instruction;
}

uint32_t CFImport::FieldEntryFlags(uint32_t level) {
  EnsureStack(fields_);
  if (level >= fields_.stack.size()) return 0;
  fields_.current = level;
  return fields_.stack[level].flags;
}

void CFImport::BeginFieldLevel() {
  EnsureStack(fields_);
  const uint32_t level = ++curState_.fieldLevel;
  if (fields_.stack.size() < size_t(level) + 1) fields_.stack.resize(size_t(level) + 1);
  fields_.current = level;
  FieldStackEntryRec& entry = fields_.stack[level];
  entry.instruction.clear();
  entry.code = 0;
  entry.flags = 0;
}

void CFImport::HandleFieldWord() {
  GroupStateRec& s = curState_;
  if (tokenId_ == kCwField) {
    const bool outerReplaced = s.fieldLevel > 0 && (CurrentFieldEntry().flags & fieldrd::kEntryResultReplaced);
    if (s.destination == kCwQvfielddef || (s.stateFlags & kStateHiddenOrDeleted) || outerReplaced ||
        s.fieldLevel >= fieldrd::kMaxFieldLevel) {
      SkipGroup();
      return;
    }
    const bool inInstruction = s.destination == kCwFldinst;
    BeginFieldLevel();
    const uint32_t level = s.fieldLevel;
    FieldStackEntryRec& entry = fields_.stack[level];
    if (inInstruction) entry.flags |= fieldrd::kEntryInInstruction;
    if (level > 1 && (fields_.stack[level - 1].flags & fieldrd::kEntryWordFamily)) {
      entry.flags |= fieldrd::kEntryInsideWord;
    } else if ((optionBits_ & fieldrd::kOptionKeepWordFields) && openFieldId_ == 0) {
      entry.flags |= fieldrd::kEntryMayStayWord;
    }
    s.destination = kCwField;
    s.destinationToFinish = kCwField;
    return;
  }
  if (s.fieldLevel == 0) return;
  FieldStackEntryRec& entry = CurrentFieldEntry();
  switch (tokenId_) {
    case kCwFlddirty:
    case kCwFldedit:
    case kCwFldlock:
    case kCwFldpriv:
      if (s.destination != kCwField) return;
      entry.flags |= tokenId_ == kCwFlddirty  ? fieldrd::kEntryDirty
                     : tokenId_ == kCwFldedit ? fieldrd::kEntryEdit
                     : tokenId_ == kCwFldlock ? fieldrd::kEntryLock
                                              : fieldrd::kEntryPrivate;
      return;
    case kCwFldinst:
      if (s.destination != kCwField) ThrowFilterError(FilterErrorCode::BadStructure);
      // The word must open a group of its own inside the field group.
      if (s.destinationToFinish != 0) ThrowFilterError(FilterErrorCode::Internal);
      s.destination = kCwFldinst;
      s.destinationToFinish = kCwFldinst;
      return;
    case kCwFldrslt:
      if (s.destination != kCwField) ThrowFilterError(FilterErrorCode::BadStructure);
      s.destination = kCwFldrslt;
      if (((entry.flags & fieldrd::kEntryResultReplaced) && !(entry.flags & fieldrd::kEntryHostField)) ||
          (entry.flags & fieldrd::kEntryInInstruction)) {
        s.destinationToFinish = 0;
        SkipGroup();
        return;
      }
      s.destinationToFinish = kCwFldrslt;
      return;
    default:
      return;
  }
}

void CFImport::EndField() {
  ResetQvObject();
  FieldStackEntryRec& entry = CurrentFieldEntry();
  if (!(entry.flags & fieldrd::kEntryHostField)) return;
  entry.flags &= ~fieldrd::kEntryHostField;
  if (openFieldId_ == 0) return;
  const uint32_t id = openFieldId_;
  CFTextBlock& block = CurrentBlock();
  if (!block.runs_.empty()) {
    const TextRunRec& last = block.runs_.back();
    if (last.End() < block.TextLength()) {
      CloseRun();
    } else if (last.FieldId() != static_cast<uint16_t>(id)) {
      if (last.Length() != 0) {
        // The field's place: an empty run that carries it.
        CloseRun();
      } else if (last.FieldId() == 0) {
        // An empty run that marks nothing (what is left where the field's own bookmark was taken
        // out) is the field's place, as it would be for a field opened on it.
        TextRunRec& place = block.runs_.back();
        place.SetFieldId(static_cast<uint16_t>(id));
        place.SetFieldFlags(static_cast<uint8_t>(openFieldFlags_));
        place.SetFieldType(static_cast<uint8_t>(openFieldType_));
      } else {
        const int32_t code = static_cast<int32_t>(fields_.openCode);
        const bool formField = code == kFieldFormText || code == kFieldFormCheckBox || code == kFieldFormDropDown;
        if (openFieldType_ == static_cast<uint32_t>(HostFieldType::WordField) && formField) {
          AppendBlockChar(u' ');
          CloseRun();
        } else {
          RemoveFieldRecords(id);
        }
      }
    }
  } else if (!(id == heldFieldId_ && block.TextLength() == 0)) {
    CloseRun();
  }
  heldFieldId_ = 0;
  ClearOpenField();
}
