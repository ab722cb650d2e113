// The "info" group (title, comment, link base), the host's own words "qvlink" and "qvoptions",
// the compatibility words, and the document-information state of a context: what it starts with
// and what a nested story takes from its parent.
#include "common/control_word_ids.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kOptionTitle = 0x80;       // the host asked for the title
constexpr uint32_t kOptionHostLinks = 0x400;  // "qvlink" groups are read as host links
constexpr uint32_t kOptionsTabAtHanging = 0x1;
constexpr size_t kReservedTextChars = 260;

void StartDestination(GroupStateRec& s, uint32_t word, uint32_t slot) {
  s.destination = word;
  s.destinationToFinish = word;
  s.textSlot = slot;
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
}

}  // namespace

void CFImport::ResetDocInfoState() {
  documentLocation_.clear();
  linkBase_.clear();
  furtherLinkBase_.clear();
  documentLocationRec_ = LocationRec{};
  linkBaseRec_ = LocationRec{};
  linkPathsSettled_ = false;
  for (uint32_t& number : generatorVersion_) number = 0;
  olderWriterTables_ = false;
  generatorFlags_ = 0;
  ownWriter_ = false;
}

void CFImport::CopyDocInfoStateFrom(const CFImport& parent) {
  if (parentKind_ != kCwHeader && parentKind_ != kCwShptxt) return;
  documentLocationRec_ = parent.documentLocationRec_;
  linkBaseRec_ = parent.linkBaseRec_;
  linkPathsSettled_ = parent.linkPathsSettled_;
  for (int i = 0; i < 4; ++i) generatorVersion_[i] = parent.generatorVersion_[i];
  olderWriterTables_ = parent.olderWriterTables_;
  generatorFlags_ = parent.generatorFlags_;
  ownWriter_ = parent.ownWriter_;
}

void CFImport::HandleInfoWord() {
  GroupStateRec& s = curState_;
  const int32_t word = tokenId_;
  if (word == kCwInfo) {
    if (onceOnlyFlags_ & kOnceInfo) {
      SkipGroup();
      return;
    }
    onceOnlyFlags_ |= kOnceInfo;
    s.secondFlags |= kSecondInfoOpen;
    s.destination = kCwInfo;
    s.destinationToFinish = kCwInfo;
    s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
    s.textSlot = kSlotDropped;
    return;
  }
  // The words inside "info" each open a group of their own.
  const bool open = (s.secondFlags & kSecondInfoOpen) != 0 && s.destinationToFinish == 0;
  switch (word) {
    case kCwTitle:
      if (open && (optionBits_ & kOptionTitle) != 0 && docInfoInUse_->Title().empty()) {
        StartDestination(s, kCwTitle, kSlotTitle);
        textSlots_[kSlotTitle].reserve(kReservedTextChars);
        return;
      }
      break;
    case kCwComment:
      if (open && generatorVersion_[0] == 0) {
        StartDestination(s, kCwComment, kSlotGenerator);
        return;
      }
      break;
    case kCwHlinkbase:
      if (open && hlinkBaseText_.empty()) {
        StartDestination(s, kCwHlinkbase, kSlotLinkBase);
        textSlots_[kSlotLinkBase].reserve(kReservedTextChars);
        return;
      }
      break;
    default:
      return;
  }
  SkipGroup();
}

void CFImport::HandleQvLinkWord() {
  GroupStateRec& s = curState_;
  if (tokenId_ == kCwQvoptions) {
    if (s.destination == kCwInfo) docQvOptions_ = static_cast<uint32_t>(parameter_);
    return;
  }
  if ((optionBits_ & kOptionHostLinks) == 0) {
    SkipGroup();
    return;
  }
  // The word takes no parameter: the blanks after it go, the first other character is text.
  uint32_t c;
  do c = GetChar();
  while (c == ' ');
  PushBackChar();
  StartDestination(s, kCwQvlink, kSlotLink);
  tokenId_ = kTokenNothing;
}

void CFImport::HandleCompatibilityWord() {
  LeaveInfoGroup();
  if (tokenId_ == kCwNotabind) docQvOptions_ &= ~kOptionsTabAtHanging;
}
