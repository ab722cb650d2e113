// Text of the current block: appending characters, closing character runs, ending paragraphs.
#include "common/error.h"
#include "reader/block_access.h"
#include "reader/import.h"

namespace {

// No block grows beyond this many characters (its final 0 aside), so that every 16-bit position
// and count of the packed block stays valid.
constexpr size_t kMaxBlockChars = 65000;
constexpr char16_t kParagraphMark = 10;

}  // namespace

CFTextBlock& CFImport::CurrentBlock() { return block_access::CurrentBlock(*this); }

void CFImport::AppendBlockText(const char16_t* text, size_t length) {
  FWString& blockText = CurrentBlock().text_;
  if (length > kMaxBlockChars || blockText.size() > kMaxBlockChars - length) ThrowFilterError(FilterErrorCode::Internal);
  blockText.append(text, length);
}

// Appending in place: the caller converts its text straight into the block instead of into a copy
// that is appended after.
char16_t* CFImport::GrowBlockText(size_t length) {
  FWString& blockText = CurrentBlock().text_;
  if (length > kMaxBlockChars || blockText.size() > kMaxBlockChars - length) ThrowFilterError(FilterErrorCode::Internal);
  const size_t at = blockText.size();
  blockText.resize(at + length);
  return blockText.data() + at;
}

void CFImport::AppendBlockChar(char16_t ch) { AppendBlockText(&ch, 1); }

uint32_t CFImport::GetBlockTextPos() { return CurrentBlock().TextLength(); }

void CFImport::CloseRun() {
  CFTextBlock& block = CurrentBlock();
  const int32_t length = static_cast<int32_t>(static_cast<uint16_t>(block.text_.size()));

  ResolveBackColor(true);
  if (heldFieldId_ != 0) RestoreFieldRecords();

  TextRunRec run;
  run.Clear();
  run.SetBaselineOffset(RunBaselineOffset());
  run.SetTextColor(curState_.textColor);
  run.SetFieldId(static_cast<uint16_t>(openFieldId_));
  run.SetFieldFlags(openFieldFlags_);
  run.SetFieldType(static_cast<uint8_t>(openFieldType_));
  run.SetBackColor(curState_.runBackColor);
  run.SetStyleId(static_cast<uint16_t>(curState_.charStyleId));

  // A run like the last one extends it to the end of the text. Most runs go on with the format of
  // the last one, so that is looked at first, and only once.
  const CharFormatRec& format = curState_.charFormat;
  uint16_t formatIndex = 0;
  if (!block.runs_.empty()) {
    TextRunRec& last = block.runs_.back();
    if (block.HoldsCharFormat(last.FormatIndex(), format)) {
      if (last.SameAttributesApartFromFormat(run)) {
        int32_t extended = length - last.Start() + 1;
        last.SetLength(static_cast<uint16_t>(extended < 0 ? 0 : extended));
        return;
      }
      formatIndex = last.FormatIndex();
    }
  }
  if (formatIndex == 0) formatIndex = block.InternCharFormat(format, block.runs_.empty() ? 0 : 1);
  run.SetFormatIndex(formatIndex);

  int32_t start = 1;
  if (!block.runs_.empty()) {
    start = block.runs_.back().Start() + block.runs_.back().Length();
    if (optionBits_ & kOptionBackColorFields) AddBackColorField();
  }
  int32_t covered = length - start + 1;
  run.SetStart(static_cast<uint16_t>(start));
  run.SetLength(static_cast<uint16_t>(covered < 0 ? 0 : covered));
  block.runs_.push_back(run);
}

void CFImport::EndParagraph(bool last) {
  if (last) {
    // The block's final 0 belongs to its text: it may stand one beyond the limit.
    CurrentBlock().text_.push_back(0);
    AddParaRun(true);
    TableFlushPending();
    return;
  }
  AppendBlockChar(kParagraphMark);
  CloseRun();
  if (listNumberingState_ != 0) {
    ApplyListNumbering();
  } else {
    ClearPendingListText();
  }
  if (curState_.InTable()) {
    curState_.stateFlags |= kStateInTable;
    TableEndCell(paraStart_ + 1, GetBlockTextPos());
    AddParaRun(false);
    return;
  }
  AddParaRun(false);
  TableFlushPending();
}

void CFImport::AddParaRun(bool last) {
  uint32_t start = paraStart_ + 1;
  paraStart_ = GetBlockTextPos();
  uint32_t end = paraStart_;
  int32_t format = FindOrAddParaFormat(last && start == end);

  ParaRunRec run;
  run.Clear();
  run.SetFormatIndex(static_cast<uint16_t>(format));
  run.SetStart(static_cast<uint16_t>(start));
  run.SetEnd(static_cast<uint16_t>(end));
  run.SetStyleId(static_cast<uint16_t>(curState_.paraStyleId));
  CurrentBlock().paraRuns_.push_back(run);
}
