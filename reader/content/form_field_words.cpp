// Form fields on the import road: the "datafield" and "formfield" groups inside a field
// instruction and the words of the "formfield" group fill the context's form-field record; the
// record becomes the property text of the Word field when the instruction is evaluated.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "common/strings.h"
#include "hostdoc/form_field_tables.h"
#include "reader/content/form_field_reader.h"
#include "reader/import.h"

using namespace formfield;

namespace {

// The packed head has the field id at byte 0, the type at byte 2 and the data length at byte 10;
// the data start at byte 14.
constexpr uint32_t kRecordHead = 14;
constexpr size_t kClassIdOffset = 1;

bool IsHyperlinkData(const CFBuffer& data) {
  // The class id starts after one byte, so at least 17 bytes are needed before the comparison may
  // read them.
  if (data.Length() < kClassIdOffset + 16) return false;
  for (const auto& id : kHyperlinkClassIds)
    if (std::memcmp(data.Data() + kClassIdOffset, id, 16) == 0) return true;
  return false;
}

// Folding covers ASCII only; other letters must match exactly in RemoveBookmarkField.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The text slot a text word collects into; 0 for the value words.
uint32_t TextSlotOf(int32_t word) {
  switch (word) {
    case kCwFfname: return kSlotName;
    case kCwFfdeftext: return kSlotDefaultText;
    case kCwFfformat: return kSlotFormat;
    case kCwFfhelptext: return kSlotHelpText;
    case kCwFfstattext: return kSlotStatusText;
    case kCwFfentrymcr: return kSlotEntryMacro;
    case kCwFfexitmcr: return kSlotExitMacro;
    case kCwFfl: return kSlotListEntry;
    default: return 0;
  }
}

}  // namespace

void CFImport::HandleFormFieldWord() {
  GroupStateRec& s = curState_;
  // Without this option both groups are skipped, so the destination never becomes kCwFormfield
  // here and the words below have no effect on the record.
  const bool reading = (optionBits_ & fieldrd::kOptionKeepWordFields) != 0;
  CFFormField& ff = formField_;

  if (tokenId_ == kCwDatafield) {
    FieldStackEntryRec* entry = reading && s.destination == kCwFldinst ? &CurrentFieldEntry() : nullptr;
    // One data block is taken per field, and none once the record holds this field's data. A
    // "formfield" group may follow a block and overlay it, but a block cannot overwrite the words.
    if (entry == nullptr || (entry->flags & (kEntryDataFieldRead | kEntryRecordHolds))) {
      SkipGroup();
      return;
    }
    // Set before the data are read, so a second "datafield" group is skipped even if this one
    // turns out empty or unreadable.
    entry->flags |= kEntryDataFieldRead;
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    CFBuffer data;
    if (ReadHexData(data, 0) == 0 || IsHyperlinkData(data)) return;
    ff.codePage = documentCodePage_;
    // Only a readable block claims the record. Otherwise a later "formfield" group, or
    // BuildFormFieldProperties, resets it first.
    if (ParseFFData(ff, data.Data(), data.Length())) entry->flags |= kEntryRecordHolds;
    return;
  }

  if (tokenId_ == kCwFormfield) {
    FieldStackEntryRec* entry =
        reading && s.destination == kCwFldinst && s.destinationToFinish == 0 ? &CurrentFieldEntry() : nullptr;
    if (entry == nullptr || (entry->flags & kEntryFormFieldRead)) {
      SkipGroup();
      return;
    }
    // Without readable data of its own field the record may still hold an earlier field's values.
    if (!(entry->flags & kEntryRecordHolds)) {
      ff.Reset();
      ff.codePage = documentCodePage_;
    }
    // The words alone are enough to claim the record; without kEntryRecordHolds,
    // BuildFormFieldProperties would throw their values away.
    entry->flags |= kEntryFormFieldRead | kEntryRecordHolds;
    s.destination = kCwFormfield;
    s.destinationToFinish = kCwFormfield;
    s.textSlot = kSlotDropped;
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    tokenId_ = kTokenNothing;
    return;
  }

  if (const uint32_t slot = TextSlotOf(tokenId_)) {
    // A text word must stand in a group of its own inside "formfield". Directly in that group
    // destinationToFinish is still kCwFormfield, and the rest of the group is skipped.
    if (s.destination != kCwFormfield || s.destinationToFinish != 0) {
      SkipGroup();
      return;
    }
    s.destination = static_cast<uint32_t>(tokenId_);
    s.destinationToFinish = static_cast<uint32_t>(tokenId_);
    s.textSlot = slot;
    s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
    // The slot is shared by all fields, so leftover text would otherwise be put in front of the
    // new one.
    textSlots_[slot].clear();
    tokenId_ = kTokenNothing;
    return;
  }

  if (s.destination != kCwFormfield) return;
  const uint32_t n = parameterNonNeg_;
  const uint8_t* text = tokenBuffer_.Data();
  // A flag word is off only when its token text starts with 0; with no text, or any other, it
  // switches the flag on.
  const bool zeroText = text != nullptr && tokenBuffer_.Length() > 0 && text[0] == '0';
  auto setFlag = [&ff](uint32_t flag, bool on) { ff.flags = on ? (ff.flags | flag) : (ff.flags & ~flag); };
  switch (tokenId_) {
    case kCwFftype:
      ff.type = (parameter_ >= 0 && parameter_ <= 2) ? parameter_ : CFFormField::kTypeNone;
      break;
    case kCwFfres:
      ff.result = n;
      break;
    case kCwFfdefres:
      ff.defaultValue = n;
      break;
    case kCwFfmaxlen:
      ff.maxLength = n;
      break;
    case kCwFftypetxt:
      ff.textType = n < CFFormField::kTextTypeCount ? n : 0;
      break;
    case kCwFfhps:
      ff.size = n;
      // An explicit size ends automatic sizing, but a later kCwFfsize with parameter 0 turns it on
      // again: the last word wins.
      setFlag(CFFormField::kAutoSize, false);
      break;
    case kCwFfsize:
      setFlag(CFFormField::kAutoSize, parameter_ == 0);
      break;
    case kCwFfprot:
      setFlag(CFFormField::kEnabled, false);
      break;
    case kCwFfownhelp:
      setFlag(CFFormField::kOwnHelp, !zeroText);
      break;
    case kCwFfownstat:
      setFlag(CFFormField::kOwnStatus, !zeroText);
      break;
    case kCwFfrecalc:
      setFlag(CFFormField::kCalcOnExit, !zeroText);
      break;
    case kCwFfhaslistbox:
      setFlag(CFFormField::kListBox, !zeroText);
      break;
    default:
      break;
  }
}

void CFImport::EndFormFieldText(uint32_t destination) {
  CFFormField& ff = formField_;
  if (destination == kCwFormfield) {
    // Normalizing waits for the end of the whole group, when the type, the values and the list
    // have all been read.
    ff.Normalize();
    return;
  }
  const uint32_t slot = TextSlotOf(static_cast<int32_t>(destination));
  if (slot == 0) return;
  FWString& text = textSlots_[slot];
  TrimSpaces(text);
  switch (destination) {
    case kCwFfname: ff.name = text; break;
    case kCwFfdeftext: ff.defaultText = text; break;
    case kCwFfformat: ff.format = text; break;
    case kCwFfhelptext: ff.helpText = text; break;
    case kCwFfstattext: ff.statusText = text; break;
    case kCwFfentrymcr: ff.entryMacro = text; break;
    case kCwFfexitmcr: ff.exitMacro = text; break;
    // With entryCount at 0 and two entries from a data block, the first two list groups replace
    // those entries and a third is appended.
    case kCwFfl: SetListEntry(ff, text); break;
    default: break;
  }
  text.clear();
}

void CFImport::BuildFormFieldProperties(int32_t code) {
  // A field without readable data or words of its own must not take those of an earlier field.
  if (!(CurrentFieldEntry().flags & kEntryRecordHolds)) formField_.Reset();
  // A link target of the same name in the current block is removed before the form field takes
  // over that name. This has to happen before the record is reset below.
  if (!formField_.name.empty()) RemoveBookmarkField(formField_.name);
  AppendFormFieldProperties(formField_, code, fields_.data);
  // The record has served its field; the next one starts from nothing.
  formField_.Reset();
}

// Walks the packed records of kind 1 in the current block and removes the first link target whose
// name matches, ignoring ASCII case.
void CFImport::RemoveBookmarkField(const FWString& name) {
  if (name.empty()) return;
  const CFBuffer& records = CurrentBlock().fieldRecords_[1];
  const uint8_t* p = records.Data();
  const uint64_t length = records.Length();
  for (uint64_t at = 0; p != nullptr && at + kRecordHead <= length;) {
    // The sum is made in 64 bits, so a huge length cannot wrap round. A record with 10 data bytes
    // takes 24 in all.
    const uint64_t size = kRecordHead + uint64_t(LoadU32(p + at + 10));
    // A record that claims more than is left ends the walk, as no later record could be found
    // reliably.
    if (size > length - at) return;
    if (p[at + 2] == static_cast<uint8_t>(fieldrd::HostFieldType::LinkTarget)) {
      const uint8_t* units = p + at + kRecordHead;
      const uint64_t count = (size - kRecordHead) / 2;
      uint64_t i = 0;
      bool same = true;
      for (; i < name.size() && same; ++i)
        same = i < count && FoldAscii(static_cast<char16_t>(LoadU16(units + 2 * i))) == FoldAscii(name[i]);
      // The stored name ends with its 0 (or with the record).
      if (same && (i >= count || LoadU16(units + 2 * i) == 0)) {
        // The walk ends with this removal, so p and length are not used again after the records
        // may have changed.
        RemoveField(LoadU16(p + at));
        return;
      }
    }
    at += size;
  }
}
