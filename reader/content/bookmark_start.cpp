// Bookmarks: a "bkmkstart" group names a point of the text, which becomes a link-target field on
// the run at that point.
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "reader/content/field_instruction.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

// Gathers a bookmark's name into a text slot of its own while the group is read, then makes the
// trimmed name into a link-target field record and clears the slot for the next bookmark. The
// group is skipped whole when host links are off, a field is already open or the text is not going
// to the body.
void CFImport::HandleBkmkStart() {
  GroupStateRec& s = curState_;
  if (!(optionBits_ & fieldrd::kOptionHostLinks) || openFieldId_ != 0 || s.destination == kCwQvfielddef ||
      s.textSlot != kSlotBody || s.destinationToFinish != 0) {
    SkipGroup();
    return;
  }
  s.destination = kCwBkmkstart;
  s.destinationToFinish = kCwBkmkstart;
  s.textSlot = kSlotBookmarkName;
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
  tokenId_ = kTokenNothing;
}

void CFImport::EndBookmarkName() {
  FWString& name = textSlots_[kSlotBookmarkName];
  TrimSpaces(name);
  if (!name.empty() && !IsHiddenBookmarkName(name)) {
    const uint32_t id = StartHostField(HostFieldType::LinkTarget);
    // Id 0 means that no field was started, so nothing is filed or closed.
    if (id != 0) {
      const FVector<uint8_t> data = FieldTextBytes(name.data(), name.size(), 1);
      HostFieldRec record;
      record.id = id;
      record.type = static_cast<uint8_t>(HostFieldType::LinkTarget);
      record.length = static_cast<uint32_t>(data.size());
      record.data = data.data();
      AddFieldRecord(record);
      ClearOpenField();
    }
  }
  name.clear();
}
