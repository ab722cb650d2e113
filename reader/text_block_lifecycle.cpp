// Where text blocks begin and how they are finished: the block's last run and paragraph, its
// section marks, names and header, and the state of the next block.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/import.h"

namespace {

constexpr char16_t kParagraphMark = 10;
constexpr uint16_t kNumberingNone = 1;

// The paragraph is not numbered.
void ClearNumbering(GroupStateRec& state) {
  std::memset(state.paraFormat.Numbering(), 0, ParaFormatRec::kNumberingSize);
  state.paraFormat.SetNumberingKind(kNumberingNone);
}

uint16_t Count16(size_t count) {
  if (count > 0xFFFF) ThrowFilterError(FilterErrorCode::Internal);
  return static_cast<uint16_t>(count);
}

}  // namespace

void CFImport::StartTextBlock() {
  FVector<CFTextBlock>* list = nullptr;
  if (parent_ == nullptr) {
    list = &bodyBlocks_;
  } else if (parentKind_ == kCwHeader) {
    list = &StorySlotBlocks();
  } else if (parentKind_ == kCwShptxt) {
    list = &parent_->CurrentBlock().nestedBlocks_;
  }
  if (list != nullptr) {
    list->emplace_back();
    // In the body, the block before the one just finished is out of reach now (a section break may
    // still change the one just finished): it goes into the output, and its room for a full block's
    // text passes to the new block.
    if (parent_ == nullptr && list->size() >= 3) EmitFinishedBodyBlocks(list->size() - 2);
    const bool streaming = parent_ == nullptr && !bodyStreamStopped_;
    if (list->size() >= 2 && !streaming && list->back().text_.capacity() < CFTextBlock::kReservedChars) {
      // Elsewhere the block just finished keeps an exact copy of its text and hands its room for a
      // full block on: finished blocks wait for packing at their real size, and the room is not
      // taken again for every block.
      CFTextBlock& finished = (*list)[list->size() - 2];
      if (finished.text_.capacity() >= CFTextBlock::kReservedChars) {
        FWString exact(finished.text_);
        list->back().text_.swap(finished.text_);
        finished.text_.swap(exact);
        list->back().text_.clear();
      }
    }
    list->back().Reset(true);
    blockList_ = list;
    blockIndex_ = list->size() - 1;
  }
  CurrentBlock().EnsureNestedBlock();
  blockFlags_ &= kBlockNewMask;
}

void CFImport::ResetBlockState() {
  // A paragraph cut by a line break at the size limit goes on in the next block unnumbered.
  if ((contextFlags_ & kContextLineBreakEnd) && curState_.paraFormat.NumberingKind() != kNumberingNone) {
    ClearNumbering(curState_);
    listNumberingState_ = 0;
    if (curState_.paraFormat.FirstIndent() < 0) curState_.paraFormat.SetFirstIndent(0);
  }
  TableClearOutput();
  contextFlags_ &= ~kContextLineBreakEnd;
  blockFlags_ &= ~kBlockNumbering;
  paraStart_ = 0;
  lastMarkPosition_ = 0;
  shapeAnchorEnd_ = 0;
  SetSectionBreakPosition(-1);
}

void CFImport::FinishTextBlock() {
  TableFlushPending();
  const uint32_t n = GetBlockTextPos();
  SaveFieldRecords();
  AddSectionBreakMark(true);
  const bool atEnd = splitPending_ == 1;

  if (atEnd) {
    ReleaseReader();
    // An empty block at the end of the document, after others, is dropped.
    if (n == 0 && shapeAnchorEnd_ == 0 && bodyBlocksWritten_ > 0 && currentHeaderSlot_ < 0 &&
        blockList_ == &bodyBlocks_) {
      bodyBlocks_.erase(bodyBlocks_.begin() + static_cast<ptrdiff_t>(blockIndex_));
      blockList_ = nullptr;
      ResetBlockState();
      heldFieldId_ = openFieldId_;
      fieldCounterAtBlockStart_ = fieldIdCounter_;
      return;
    }
  }

  {
    CFTextBlock& block = CurrentBlock();
    if (n == 0 || block.runs_.empty() || block.runs_.back().End() < n) CloseRun();
  }
  RemoveEmptyRuns();

  // The final paragraph: a last paragraph mark that would leave an empty paragraph behind becomes
  // the final 0 where the story ends with it; everywhere else the block gets its final paragraph.
  bool markBecameEnd = false;
  if (atEnd && n > 0 && shapeAnchorEnd_ <= n && n != TableLastCellEnd()) {
    CFTextBlock& block = CurrentBlock();
    FWString& text = block.text_;
    // A section that a break left with nothing but that mark keeps it: the section after it (the
    // last one, empty) gets the final paragraph instead.
    const FVector<SectionBreakRec>& marks = block.sectionBreaks_;
    const bool markIsASection = marks.size() >= 2 && marks[marks.size() - 2].Start() >= n;
    if (text[n - 1] == kParagraphMark && !markIsASection &&
        (storyKind_ != kStoryMain || n == 1 || text[n - 2] == kParagraphMark)) {
      text[n - 1] = 0;
      markBecameEnd = true;
      TextRunRec& last = block.runs_.back();
      if (last.Length() == 0) {
        if (block.runs_.size() >= 2) {
          TextRunRec& before = block.runs_[block.runs_.size() - 2];
          if (before.Length() > 0) before.SetLength(static_cast<uint16_t>(before.Length() - 1));
        }
        if (last.Start() > 1) last.SetStart(static_cast<uint16_t>(last.Start() - 1));
      } else {
        last.SetLength(static_cast<uint16_t>(last.Length() - 1));
      }
      if (last.Length() == 0 && last.FieldId() == 0 && block.runs_.size() > 1) {
        uint16_t format = last.FormatIndex();
        block.runs_.pop_back();
        RemoveUnusedCharFormat(format);
      }
    }
  }
  if (!markBecameEnd) {
    const FWString& text = CurrentBlock().text_;
    if (n > 0 && text[n - 1] == kParagraphMark) {
      // The empty final paragraph is plain: not numbered and not in a table.
      uint8_t numbering[ParaFormatRec::kNumberingSize];
      std::memcpy(numbering, curState_.paraFormat.Numbering(), sizeof numbering);
      uint32_t listState = listNumberingState_;
      uint32_t contextFlags = contextFlags_;
      ClearNumbering(curState_);
      listNumberingState_ = 0;
      curState_.stateFlags &= ~kStateInTable;
      EndParagraph(true);
      std::memcpy(curState_.paraFormat.Numbering(), numbering, sizeof numbering);
      listNumberingState_ = listState;
      contextFlags_ = contextFlags;
    } else {
      EndParagraph(true);
    }
  }

  if (optionBits_ & kOptionBackColorFields) AddBackColorField();

  CFTextBlock& block = CurrentBlock();
  const uint32_t length = block.TextLength();
  if (!block.sectionBreaks_.empty()) {
    FVector<SectionBreakRec>& marks = block.sectionBreaks_;
    SectionBreakRec& last = marks.back();
    last.SetEnd(static_cast<uint16_t>(length));
    if (last.Start() > length) {
      // The mark was opened after the last character.
      last.SetStart(static_cast<uint16_t>(length));
      if (marks.size() >= 2) {
        SectionBreakRec& before = marks[marks.size() - 2];
        before.SetEnd(static_cast<uint16_t>(length - 1));
        if (before.Start() > before.End()) ThrowFilterError(FilterErrorCode::Internal);
      }
    }
  }

  block.LocalizeNames(documentStrings_);
  if (!block.names_.empty()) blockFlags_ |= kBlockNames;

  if (block.runs_.empty() || block.charFormats_.empty() || block.paraRuns_.empty() || block.paraFormats_.empty())
    ThrowFilterError(FilterErrorCode::Internal);
  block.SetHeaderCount(CFTextBlock::kRuns, Count16(block.runs_.size()));
  block.SetHeaderCount(CFTextBlock::kCharFormats, Count16(block.charFormats_.size()));
  block.SetHeaderCount(CFTextBlock::kParaRuns, Count16(block.paraRuns_.size()));
  block.SetHeaderCount(CFTextBlock::kParaFormats, Count16(block.paraFormats_.size()));
  block.SetHeaderCount(CFTextBlock::kPictures, Count16(block.pictures_.size()));
  block.SetHeaderCount(CFTextBlock::kFields,
                       Count16(uint64_t(block.fieldRecordCounts_[0]) + block.fieldRecordCounts_[1]));
  if (parent_ != nullptr) blockFlags_ &= ~kBlockSectionBreaks;
  if (TableFinishedCount() != 0) {
    block.SetHeaderCount(CFTextBlock::kTables, Count16(TableFinishedCount()));
    block.SetHeaderCount(CFTextBlock::kCellFormats, Count16(TableCellFormatCount()));
    blockFlags_ |= kBlockTables;
    TableMoveToBlock(block);
  }
  block.SetHeaderFlags(static_cast<uint16_t>(blockFlags_));
  for (int i = 0; i < 2; ++i) {
    if (block.fieldRecordCounts_[i] == 0) block.fieldRecords_[i].Release();
  }
  std::memset(block.codePageRec_, 0, sizeof block.codePageRec_);
  if (blockFlags_ & kBlockCodePage) block.SetCodePage(ansiCodePage_);
  if (!(blockFlags_ & kBlockSectionBreaks)) block.sectionBreaks_.clear();

  if (parent_ == nullptr) {
    block.ComputePackedSize();
    if (storyKind_ == kStoryMain) {
      bodyCharCount_ += n;
      ++bodyBlocksWritten_;
    }
  } else if (parentKind_ == kCwHeader) {
    block.SetHeaderFlags(static_cast<uint16_t>(block.HeaderFlags() & ~kBlockSectionBreaks));
    block.ComputePackedSize();
  } else if (parentKind_ == kCwShptxt) {
    if (!readingShape_ || currentShape_ == nullptr) ThrowFilterError(FilterErrorCode::Internal);
    CFShape& shape = *currentShape_;
    if (shape.kind == 0 && !shape.IgnoresEmptyText(block.TextLength())) {
      block.SetHeaderFlags(static_cast<uint16_t>(block.HeaderFlags() & ~kBlockSectionBreaks));
      block.ComputePackedSize();
      if (shape.textBlockCount++ == 0) shape.firstTextBlock = static_cast<uint32_t>(blockList_->size());
    }
  }

  ResetBlockState();
  heldFieldId_ = openFieldId_;
  fieldCounterAtBlockStart_ = fieldIdCounter_;
}
