// Header and footer stories: the words that start them, the child context that reads a story from
// the same bytes into the current section's slot, and what the parent does before and after.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/import.h"

namespace {

// Nested stories (headers, shape text, shape text in headers) are read by contexts within
// contexts: a story deeper than this is skipped like an unknown group.
constexpr uint32_t kMaxStoryDepth = 16;
constexpr uint32_t kTokenBufferSize = 20000;

int SlotOf(int32_t word) {
  for (int slot = 0; slot < CFSection::kSlotCount; ++slot) {
    for (uint16_t w : kStorySlots[slot].words) {
      if (w == word) return slot;
    }
  }
  return -1;
}

// Deletes the child context however the story ends.
struct ChildContext {
  CFImport* context;
  ~ChildContext() { FilterDelete(context); }
};

}  // namespace

bool CFImport::InHeaderFooterStory() const {
  return currentHeaderSlot_ >= 0 || storyKind_ == kStoryHeaderFooter || storyKind_ == kStoryShapeTextInHeader;
}

void CFImport::CopySectionLinksFrom(const CFImport& parent) {
  if (parentKind_ != kCwHeader && parentKind_ != kCwShptxt) return;
  sectionPtr_ = parent.sectionPtr_;
  sectionCounter_ = parent.sectionCounter_;
  firstPageNumber_ = parent.firstPageNumber_;
  pageNumberStartGiven_ = parent.pageNumberStartGiven_;
  currentHeaderSlot_ = parent.currentHeaderSlot_;
  facingPages_ = parent.facingPages_;
  landscape_ = parent.landscape_;
  storyDepth_ = parent.storyDepth_ + 1;
}

FVector<CFTextBlock>& CFImport::StorySlotBlocks() {
  if (sectionPtr_ != nullptr && currentHeaderSlot_ >= 0 && currentHeaderSlot_ < CFSection::kSlotCount)
    return sectionPtr_->stories[currentHeaderSlot_];
  // A story read outside any slot keeps its blocks itself.
  return bodyBlocks_;
}

void CFImport::InheritPageNumberStart() {
  CFSection& s = CurrentSection();
  if ((s.flags & CFSection::kRestartNumbering) != 0) return;
  const CFImport* main = this;
  while (main->parent_ != nullptr) main = main->parent_;
  s.pageNumberStart = main->sections_.empty() ? 1 : main->sections_.back().pageNumberStart;
}

void CFImport::HandleHeaderFooterWord() {
  // Stories in stories are dropped, and so is anything nested deeper than a story may be.
  if (InHeaderFooterStory() || storyDepth_ + 1 > kMaxStoryDepth) {
    SkipGroup();
    return;
  }
  CFSection& s = CurrentSection();
  if (s.storiesGiven == 0) InheritPageNumberStart();
  const int slot = SlotOf(tokenId_);
  if (slot < 0 || (kStorySlots[slot].facingPagesOnly && !facingPages_)) {
    SkipGroup();
    return;
  }
  // A later story of the same kind replaces an earlier one.
  s.storiesGiven |= kStorySlots[slot].storyFlag;
  s.stories[slot].clear();
  if (s.objectBytes[slot] != 0) {
    s.objectBytes[slot] = 0;
    s.objects[slot].clear();
  }
  currentHeaderSlot_ = slot;
  curState_.destination = kCwHeader;
  curState_.destinationToFinish = kCwHeader;
  ImportHeaderFooter();
  // The child read the story from its own copy of the input position: the parent steps over it.
  SkipGroup();
}

void CFImport::ImportHeaderFooter() {
  try {
    ChildContext child{FilterNew<CFImport>(this, static_cast<int>(kCwHeader))};
    RunSubDocument(*child.context);
  } catch (const std::bad_alloc&) {
    // The story is dropped where it failed; what it completed stays in its slot. Should that not
    // be enough to write it, the import says why.
    CFImport* main = this;
    while (main->parent_ != nullptr) main = main->parent_;
    main->storyOutOfMemory_ = true;
  } catch (...) {
    // The story is dropped where it failed; what it completed stays in its slot.
  }
  EndHeaderFooter();
}

void CFImport::RunSubDocument(CFImport& child) {
  const int kind = child.parentKind_;
  if (child.parent_ != this || (kind != kCwHeader && kind != kCwShptxt)) return;
  if (child.storyDepth_ > kMaxStoryDepth) return;

  child.documentLocation_ = documentLocation_;
  child.linkBase_ = linkBase_;
  child.furtherLinkBase_ = furtherLinkBase_;
  child.hlinkBaseText_ = hlinkBaseText_;

  child.OpenTableBuilder();
  // Each story lexes into the buffer of the story before it: what a token leaves behind past its
  // end is never read, as in any buffer that has held a token, so the buffer needs no clearing.
  child.tokenBuffer_ = spareTokenBuffer_;
  spareTokenBuffer_.Release();
  child.tokenBuffer_.Resize(kTokenBufferSize, CFBuffer::kZeroFill);

  child.fontTable_ = fontTable_;
  child.colorTable_ = colorTable_;
  child.documentStrings_ = documentStrings_;
  child.lists_.CopyTablesFrom(lists_);  // the level texts are numbers into the strings just copied
  child.stateStack_.reserve(8);
  child.stateStack_.push_back(child.curState_);

  // The story's own group: its closing brace ends the child's parse.
  GroupStateRec& state = child.curState_;
  state.destination = static_cast<uint32_t>(kind);
  state.destinationToFinish = static_cast<uint32_t>(kind);
  state.stateFlags &= ~(kStateDropText | kStateCollectText);
  state.textSlot = kSlotBody;
  child.StartTextBlock();
  child.ParseBody();
  child.ResetTableBuilder(0);

  fieldIdCounter_ = child.fieldIdCounter_;
}

void CFImport::EndHeaderFooter() {
  const int slot = currentHeaderSlot_;
  if (slot >= 0 && slot < CFSection::kSlotCount) {
    CFSection& s = CurrentSection();
    if (!s.objects[slot].empty()) {
      uint64_t bytes = 0;
      for (const CFBuffer& object : s.objects[slot]) bytes += object.Length();
      if (bytes > UINT32_MAX) ThrowFilterError(FilterErrorCode::Internal);
      s.objectBytes[slot] = static_cast<uint32_t>(bytes);
      s.storiesGiven |= kStorySlots[slot].objectFlag;
    }
  }
  currentHeaderSlot_ = -1;
}
