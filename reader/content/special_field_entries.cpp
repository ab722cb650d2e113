// Index entries ("xe") and contents entries ("tc"): groups that become Word fields that stay
// fields, with the entry text, its type and its switches as the field's items.
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "reader/content/field_instruction.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

// Turns a group of entry text into the record of a Word field. The word handlers open the field
// when the entry's word arrives, steer the text that follows into numbered text slots and note
// plain switches in fields_. The matching end method joins slots and switches into one list of
// items in fields_.data, adds it as a record under openFieldId_ and ends the field; an entry
// without text has its field removed instead. Slots, fields_ and savedState_ are shared, so one
// entry must end before the next opens.
constexpr int32_t kFieldXe = 4;
constexpr int32_t kFieldTc = 9;
constexpr uint32_t kSlotYomi = 13;      // "pxe"
constexpr uint32_t kSlotBookmark = 14;  // "rxe"
constexpr uint32_t kSlotTcType = 18;    // "tcf"

// Appends one item: a switch, a blank and the quoted text (when the trimmed text is not empty).
void AppendSwitchArgument(FWString& data, const char16_t* name, FWString& text) {
  // Trims the caller's slot itself, not a copy. A slot left with nothing adds no item, so the
  // switch is missing from the field rather than present with an empty argument.
  TrimSpaces(text);
  if (text.empty()) return;
  data.append(name);
  data.push_back(u' ');
  AppendFieldArgument(data, text, true);
}

// The 0 ends the item and is what separates it from the next one.
void AppendFlagItem(FWString& data, const char16_t* name) {
  data.append(name);
  data.push_back(0);
}

}  // namespace

// Opening an entry: the group state is saved, a level and a Word field are opened.
void CFImport::SaveEntryGroupState() { savedState_ = curState_; }

namespace {

// True tells the caller to skip the whole group. An entry needs the option and its field kind
// enabled, a free field id, body text around it and no other open field or destination. The last
// test leaves room for the level that OpenEntry adds.
bool EntryMaySkip(CFImport& im, int32_t code) {
  GroupStateRec& s = im.curState_;
  if (!(im.optionBits_ & fieldrd::kOptionKeepWordFields) || !im.IsFieldKept(code) || im.openFieldId_ != 0 ||
      s.textSlot != kSlotBody || s.destinationToFinish != 0 || !im.FieldIdLeft())
    return true;
  if (s.fieldLevel > 0 && (im.CurrentFieldEntry().flags & fieldrd::kEntryWordFamily)) return true;
  return s.fieldLevel >= fieldrd::kMaxFieldLevel;
}

void OpenEntry(CFImport& im, int32_t code, uint32_t word, uint32_t slot) {
  // Has to come before the changes below: the end methods take the character format from before
  // the entry out of this copy.
  im.SaveEntryGroupState();
  im.BeginFieldLevel();
  FieldStackEntryRec& entry = im.CurrentFieldEntry();
  entry.code = static_cast<uint32_t>(code);
  entry.flags = fieldrd::kEntryHostField | fieldrd::kEntryWordField;
  GroupStateRec& s = im.curState_;
  s.destination = word;
  // Marks this group as the entry's own. HideEntrySlotText looks for this value to know how far up
  // the saved states it must go.
  s.destinationToFinish = word;
  s.textSlot = slot;
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
  im.NewOpenField(HostFieldType::WordField);
  im.fields_.openCode = static_cast<uint32_t>(code);
}

}  // namespace

// The rest of the group collects hidden text into the slot; when the word stands in a group
// inside the entry's group, the saved states up to the entry's are changed the same way.
void CFImport::HideEntrySlotText(uint32_t slot, uint32_t entryWord) {
  auto change = [slot](GroupStateRec& s) {
    s.stateFlags = (s.stateFlags | kStateHidden | kStateCollectText) & ~kStateDropText;
    s.textSlot = slot;
  };
  // If the current group is the entry's own, changing it is enough. Otherwise closing the inner
  // group would bring back a saved state that still points to the old slot, so the saved states
  // are changed too, innermost first, up to and including the entry's own.
  change(curState_);
  if (curState_.destinationToFinish == entryWord) return;
  for (size_t k = stateStack_.size(); k > 0; --k) {
    GroupStateRec& saved = stateStack_[k - 1];
    change(saved);
    if (saved.destinationToFinish == entryWord) break;
  }
}

void CFImport::HandleIndexEntryWord() {
  GroupStateRec& s = curState_;
  if (tokenId_ == kCwXe) {
    if (EntryMaySkip(*this, kFieldXe)) {
      SkipGroup();
      return;
    }
    OpenEntry(*this, kFieldXe, kCwXe, kSlotIndexEntry);
    fields_.indexBold = 0;
    fields_.indexItalic = 0;
    // Marks the word as used up; the paths that return without this leave tokenId_ as it was.
    tokenId_ = kTokenNothing;
    return;
  }
  // The remaining words count only while the entry's text is being read. Inside a "pxe", "rxe" or
  // "txe" text the destination is that word, so a "bxe" there is not taken.
  if (s.destination != kCwXe) return;
  switch (tokenId_) {
    case kCwBxe:
      fields_.indexBold = 1;
      break;
    case kCwIxe:
      fields_.indexItalic = 1;
      break;
    case kCwPxe:
    case kCwRxe:
    case kCwTxe: {
      const uint32_t slot = tokenId_ == kCwPxe ? kSlotYomi : tokenId_ == kCwRxe ? kSlotBookmark : kSlotTxe;
      // The slot starts empty, so a repeated word replaces the earlier text instead of adding to
      // it.
      textSlots_[slot].clear();
      s.destination = static_cast<uint32_t>(tokenId_);
      s.destinationToFinish = 0;
      s.textSlot = slot;
      s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
      break;
    }
    case kCwXef:
      // The parameter is a character code: "xef66" adds "B". A value outside 33 to 255 adds
      // nothing, but the text that follows still goes to the type slot.
      if (parameter_ >= 33 && parameter_ <= 255) textSlots_[kSlotXef].push_back(static_cast<char16_t>(parameter_));
      HideEntrySlotText(kSlotXef, kCwXe);
      break;
    default:
      return;
  }
  tokenId_ = kTokenNothing;
}

void CFImport::EndIndexEntry() {
  FWString& text = textSlots_[kSlotIndexEntry];
  TrimSpaces(text);
  if (text.empty()) {
    // Withdraws the field that OpenEntry opened; no record is added for it.
    RemoveField(openFieldId_);
  } else {
    // When the group ends hidden, the format from before the entry is put back so that it does not
    // carry over.
    if (curState_.stateFlags & kStateHidden) curState_.charFormat = savedState_.charFormat;
    FWString& data = fields_.data;
    data.clear();
    AppendFlagItem(data, u"XE");
    AppendFieldArgument(data, text, true);
    AppendSwitchArgument(data, u"\\f", textSlots_[kSlotXef]);
    if (fields_.indexBold) AppendFlagItem(data, u"\\b");
    if (fields_.indexItalic) AppendFlagItem(data, u"\\i");
    AppendSwitchArgument(data, u"\\t", textSlots_[kSlotTxe]);
    AppendSwitchArgument(data, u"\\r", textSlots_[kSlotBookmark]);
    AppendSwitchArgument(data, u"\\y", textSlots_[kSlotYomi]);
    // A second 0 closes the list: with bold as the last switch the data ends in \b, 0, 0.
    data.push_back(0);
    // No extra zeros are asked for, since the list carries its own. The record only points into
    // these bytes, so they must live until AddFieldRecord returns.
    const FVector<uint8_t> bytes = FieldTextBytes(data.data(), data.size(), 0);
    HostFieldRec record;
    record.id = openFieldId_;
    record.type = static_cast<uint8_t>(HostFieldType::WordField);
    record.length = static_cast<uint32_t>(bytes.size());
    record.data = bytes.data();
    AddFieldRecord(record);
    EndField();
  }
  // Runs for empty entries too. "xef" only appends to its slot, so a type left here would run into
  // the next entry's. The loop goes by slot number: a slot moved out of this range would no longer
  // be cleared.
  for (uint32_t slot = kSlotIndexEntry; slot <= kSlotXef; ++slot) textSlots_[slot].clear();
}

void CFImport::HandleTocEntryWord() {
  GroupStateRec& s = curState_;
  if (tokenId_ == kCwTc || tokenId_ == kCwTcn) {
    if (EntryMaySkip(*this, kFieldTc)) {
      SkipGroup();
      return;
    }
    // Both words open the entry under kCwTc, so the tests further down need to know just one
    // destination. tokenId_ still holds the original word, which the page number flag is taken
    // from before it is reset.
    OpenEntry(*this, kFieldTc, kCwTc, kSlotTocEntry);
    fields_.tocLevel = 1;
    fields_.tocNoPageNumber = tokenId_ == kCwTcn ? 1 : 0;
    tokenId_ = kTokenNothing;
    return;
  }
  if (s.destination != kCwTc) return;
  switch (tokenId_) {
    case kCwTcl:
      // A missing, zero or negative level becomes 0, which makes EndTocEntry leave out the level
      // switch; without any "tcl" the level stays 1.
      fields_.tocLevel = parameter_ > 0 ? static_cast<uint32_t>(parameter_) : 0;
      break;
    case kCwTcf:
      // Works like "xef": "tcf67" adds "C", which becomes the argument of the \f switch.
      if (parameter_ >= 33 && parameter_ <= 255) textSlots_[kSlotTcType].push_back(static_cast<char16_t>(parameter_));
      HideEntrySlotText(kSlotTcType, kCwTc);
      break;
    default:
      return;
  }
  tokenId_ = kTokenNothing;
}

void CFImport::EndTocEntry() {
  FWString& text = textSlots_[kSlotTocEntry];
  TrimSpaces(text);
  if (text.empty()) {
    RemoveField(openFieldId_);
  } else {
    if (curState_.stateFlags & kStateHidden) curState_.charFormat = savedState_.charFormat;
    FWString& data = fields_.data;
    data.clear();
    AppendFlagItem(data, u"TC");
    AppendFieldArgument(data, text, true);
    AppendSwitchArgument(data, u"\\f", textSlots_[kSlotTcType]);
    // The number is written without quotes, so the item is put together here and needs its own 0.
    // Level 2 gives "\l 2" and a 0.
    if (fields_.tocLevel != 0) {
      data.append(u"\\l ");
      AppendFieldNumber(data, fields_.tocLevel);
      data.push_back(0);
    }
    if (fields_.tocNoPageNumber) AppendFlagItem(data, u"\\n");
    data.push_back(0);
    const FVector<uint8_t> bytes = FieldTextBytes(data.data(), data.size(), 0);
    HostFieldRec record;
    record.id = openFieldId_;
    record.type = static_cast<uint8_t>(HostFieldType::WordField);
    record.length = static_cast<uint32_t>(bytes.size());
    record.data = bytes.data();
    AddFieldRecord(record);
    EndField();
  }
  // Cleared on both paths, as the type slot is only ever appended to while the entry is read.
  textSlots_[kSlotTocEntry].clear();
  textSlots_[kSlotTcType].clear();
}
