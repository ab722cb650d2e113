// The body writer: every text stream written as RTF, paragraph by paragraph and run by run, with the
// sections started where the body reaches them and the tables, lists, fields, pictures and shapes
// handed to their writers at their places. Frame text and header and footer text are written into
// captures; only the body goes straight to the output.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "writer/export.h"

namespace {

constexpr char16_t kParagraphMark = 10;
constexpr char16_t kObjectAnchor = 1;
constexpr char16_t kLineBreak = 11;
constexpr char16_t kFirstHighChar = 0x80;
constexpr uint32_t kRunFieldId = 12;  // in a run's 20-byte record
constexpr uint16_t kBorderSides = 0xF;
constexpr uint16_t kBorderBox = 0x80;

// The group word of header and footer slot 1 to 6.
uint16_t SlotWord(uint32_t slot, bool facingPages) {
  switch (slot) {
    case 1:
      return kCwHeaderl;
    case 2:
      return facingPages ? kCwHeaderr : kCwHeader;
    case 3:
      return kCwFooterl;
    case 4:
      return facingPages ? kCwFooterr : kCwFooter;
    case 5:
      return kCwHeaderf;
    default:
      return kCwFooterf;
  }
}

}  // namespace

void CFExport::WriteBody() {
  const uint32_t bodyBlocks = BodyBlockCount();
  uint32_t counter = 0, slot = 1;
  walkSection_ = 1;
  bodyPosition_ = 0;
  nextSectionBoundary_ = 1;
  BeginStreamWalk();
  bool capturing = framesToWalk_ == 0;
  if (capturing) BeginCapture();

  uint32_t lastSeenSection = 1;
  bool firstSection = true;
  // A body block that does not end with a paragraph mark is joined to the next one; a next block
  // that holds only a paragraph mark is then nothing but the end of the paragraph already written.
  bool joinArmed = false;
  for (;;) {
    NextStream(&counter, &slot, &walkSection_, 0x2);
    const bool frame = currentFrame_ != 0;
    const bool body = !frame && counter != 0;
    const bool header = !frame && counter == 0;
    const bool lastBody = body && counter >= bodyBlocks;
    const BlockDirectoryRec& dir = stream_.Directory();
    if (!frame && !capturing) {
      // Fewer text frames were found than counted: the frames are over all the same.
      BeginCapture();
      capturing = true;
    }

    paraIndex_ = 0;
    runIndex_ = 0;
    curPos_ = 1;
    runEnd_ = 1;
    nextObjectPos_ = 0;
    suppressedLineBreak_ = 0;
    pictureCounter_ = 0;

    if (out_.HasFlag(ExportFlags::kHeaderFooterCapture)) {
      if (walkSection_ == 0) {
        EndCapture(static_cast<uint16_t>(lastSeenSection));
      } else if (walkSection_ > lastSeenSection) {
        StoreCapture(static_cast<uint16_t>(lastSeenSection));
      }
      lastSeenSection = walkSection_;
    }

    // A frame's block has objects too: the frames inside it, whose text was captured before.
    nextObjectPos_ = FirstAnchoredObject();
    if (frame) {
      if (frameBlock_ == 0) {
        BeginShapeTextCapture();
        ResetParaState();
        out_.PutLiteral("\r\n");
        out_.PutGroupKeyword(kCwShptxt);
      }
    } else if (header) {
      ResetParaState();
      out_.PutLiteral("\r\n");
      out_.PutGroupKeyword(SlotWord(slot - 1, out_.HasFlag(ExportFlags::kFacingPages)));
    }
    para_.marks |= ExportParaState::kMarkNewStream;

    if (body) {
      const uint32_t n = dir.charCount;
      const bool joined = joinArmed && n == 1 && stream_.TextUnit(0) == kParagraphMark && nextObjectPos_ == 0;
      joinArmed = !lastBody && n > 0 && stream_.TextUnit(n - 1) != kParagraphMark;
      if (joined) {
        if (lastBody) break;
        continue;
      }
    }

    PrepareTables();
    para_.ClearNumbering();
    para_.listOverride = 0;
    para_.listLevel = 0;
    if (openFieldId_ != 0 && LoadU16(dir.runs + kRunFieldId) != openFieldId_) WriteFieldEnd();

    WriteStream(header, frame, lastBody, body && counter == 1, firstSection);

    if (header) {
      if (walkSection_ == 0 || walkSection_ > sectionTable_.size()) ThrowFilterError(FilterErrorCode::Internal);
      const ExportSlotRec& entry = sectionTable_[walkSection_ - 1].slots[slot - 2];
      // A field never reaches past its story: its groups close inside the story's group.
      if (openFieldId_ != 0) WriteFieldEnd();
      if (entry.objectCount != 0) WriteFixedObjects(entry.firstObjectIndex, entry.objectCount);
      out_.PutLiteral("}");
    } else if (frame && frameLastBlock_) {
      if (openFieldId_ != 0) WriteFieldEnd();
      out_.PutLiteral("}");
      EndShapeTextCapture();
      BeginCapture();
      capturing = true;
    } else if (body) {
      ++bodyPosition_;
    }
    out_.CheckThreshold();
    if (lastBody) break;
  }
  if (openFieldId_ != 0) WriteFieldEnd();
  out_.KeepSpace();
}

void CFExport::WriteStream(bool header, bool frame, bool lastBody, bool firstBodyBlock, bool& firstSection) {
  const BlockDirectoryRec& dir = stream_.Directory();
  const bool body = !header && !frame;
  // An empty stream still gets the character format of its first run.
  const bool formatsEmptyStart = header || frame || firstBodyBlock;
  uint32_t previousDepth = 0;
  paraEndedCell_ = false;
  while (paraIndex_ < dir.paraRunCount) {
    const bool lastOfBody = body && lastBody && paraIndex_ + 1 == dir.paraRunCount;
    if (paraIndex_ + 1 == dir.paraRunCount && !header && !(frame && frameLastBlock_) && curPos_ > dir.charCount) {
      // Only the empty paragraph after the block's last mark is left. Between blocks it is no
      // paragraph of its own; at the end of the body it is the document's last one.
      if (!lastOfBody) break;
      if (openFieldId_ != 0) WriteFieldEnd();
    }
    WriteParagraph(body, formatsEmptyStart, lastOfBody, firstSection, previousDepth);
  }
}

void CFExport::WriteParagraph(bool body, bool formatsEmptyStart, bool lastOfBody, bool& firstSection,
                              uint32_t& previousDepth) {
  LoadParaFormat(paraIndex_);
  ++paraIndex_;
  out_.Flags() &= ~ExportFlags::kNestedTableCut;

  if (body && !sectionTable_.empty() && nextSectionBoundary_ != 0 && bodyPosition_ + 1 >= nextSectionBoundary_) {
    StartSectionAtParagraph(firstSection, previousDepth);
    firstSection = false;
  }

  if (nextTableStart_ != 0 && paraStart_ <= nextTableStart_ && nextTableStart_ <= paraEnd_) EnterNextTable();
  if (ParagraphNumbered()) WriteListText();

  // Every bordered paragraph writes its format, so that RTF does not join the borders of equal
  // paragraphs into one box; a box that asks for no borders between paragraphs is joined.
  const uint16_t borders = para_.format.BorderBits();
  if ((borders & kBorderSides) != 0 && !((borders & kBorderSides) == kBorderSides && (borders & kBorderBox) != 0))
    para_.marks |= ExportParaState::kMarkBorder;

  // A right-edge stop stands at the edge of the cell, frame or section the paragraph is in: where
  // that edge moved, equal formats are not the same stops.
  if (RightEdgeStopPosition() != rightEdgeWritten_) para_.marks |= ExportParaState::kMarkRightEdge;

  if (!(para_ == prevPara_)) {
    if (openFieldId_ != 0 && runEnd_ == curPos_ + 1 && NextRunLeavesField()) WriteFieldEnd();
    WriteParaFormat();
    para_.marks = 0;
  }
  if (ParagraphNumbered()) WriteListRef();
  previousDepth = tableDepth_;

  const bool holdsObjects = nextObjectPos_ != 0 && nextObjectPos_ <= paraEnd_;
  const bool afterCell = paraEndedCell_;
  const bool empty = paraStart_ > stream_.Directory().charCount;
  WriteParagraphText(body, formatsEmptyStart);
  WriteAnchoredObjectsUpTo(paraEnd_);

  const bool cut = out_.HasFlag(ExportFlags::kNestedTableCut);
  paraEndedCell_ = tableDepth_ != 0 && !cut && paraEnd_ >= cellEnd_;
  if (paraEndedCell_) {
    EndCell();
  } else if (!lastOfBody || cut || (empty && LastEmptyParagraphNeedsMark(holdsObjects, afterCell))) {
    // The body's last paragraph ends with the document: a reader closes it there, so a mark of its
    // own would make one paragraph more.
    out_.PutKeyword(kCwPar);
  }
  if (cut) {
    // The rest of the paragraph is loaded again, from the character where the table starts; that
    // character was taken as this part's end and is taken again, so it is counted once.
    --paraIndex_;
    --curPos_;
    if (body && bodyPosition_ != 0) --bodyPosition_;
  }
  if (openFieldId_ != 0 && curPos_ == runEnd_ && NextRunLeavesField()) WriteFieldEnd();
}

// The empty paragraph after the body's last mark is the one a reader makes by itself at the end of
// the text, so its mark is left out. The import makes it too, except where the text before it ends
// with two marks (or is one mark) and neither a table's last cell nor an anchored object ends it:
// there the import takes the last mark for the end of the text, so the mark is written. And the
// paragraph the import makes is plain (no alignment, keep options or number): one that has them
// writes its mark as well.
bool CFExport::LastEmptyParagraphNeedsMark(bool holdsObjects, bool afterCell) const {
  if (para_.format.Flags() != 0 || para_.format.NumberingKind() != 1 || para_.listOverride != 0) return true;
  const uint32_t n = stream_.Directory().charCount;
  if (n == 0 || holdsObjects || afterCell || stream_.TextUnit(n - 1) != kParagraphMark) return false;
  return n == 1 || stream_.TextUnit(n - 2) == kParagraphMark;
}

void CFExport::StartSectionAtParagraph(bool firstSection, uint32_t previousDepth) {
  if (previousDepth != 0) {
    // After a table the paragraph format comes before the section's words, and the character
    // format of the text that follows with it; it is written again after the section's words.
    WriteParaFormat();
    const BlockDirectoryRec& dir = stream_.Directory();
    if (curPos_ == runEnd_ && runIndex_ < dir.runCount) {
      const CharFormatInEffect inEffect = formatInEffect_;
      for (uint32_t k = runIndex_; k < dir.runCount; ++k) {
        LoadCharFormat(k);
        if (run_.Length() != 0) break;
      }
      WriteCharFormat();
      if (runIndex_ != 0) LoadCharFormat(runIndex_ - 1);
      formatInEffect_ = inEffect;
    }
  }
  StartSection(bodyPosition_, firstSection);
}

bool CFExport::NextRunLeavesField() const {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (runIndex_ >= dir.runCount) return false;
  return LoadU16(dir.runs + uint64_t(runIndex_) * kRunPartSize + kRunFieldId) != openFieldId_;
}

void CFExport::WriteAnchoredObjectsUpTo(uint32_t position) {
  while (nextObjectPos_ != 0 && nextObjectPos_ <= position) {
    WriteShape();
    nextObjectPos_ = NextAnchoredObject();
  }
}

void CFExport::CutParagraphAt(uint32_t position) {
  out_.Flags() |= ExportFlags::kNestedTableCut;
  paraEnd_ = position;
  if (position >= 2 && stream_.TextUnit(position - 2) == kLineBreak) suppressedLineBreak_ = position;
}

void CFExport::WriteParagraphText(bool body, bool formatsEmptyStart) {
  const BlockDirectoryRec& dir = stream_.Directory();
  while (curPos_ <= paraEnd_) {
    const bool cutEnd = out_.HasFlag(ExportFlags::kNestedTableCut) && curPos_ == paraEnd_;
    if (curPos_ == runEnd_ && !cutEnd) {
      if (runIndex_ < dir.runCount) {
        LoadCharFormat(runIndex_);
        ++runIndex_;
        runEnd_ = uint32_t(run_.Start()) + run_.Length();
      } else {
        // The runs are used up: an empty run here, outside any field, in the last run's format.
        run_.SetStart(static_cast<uint16_t>(curPos_));
        run_.SetLength(0);
        run_.SetFieldId(0);
        run_.SetFieldFlags(0);
        run_.SetFieldType(0);
        runEnd_ = 0;
      }
      if (run_.FieldId() != openFieldId_) {
        if (openFieldId_ != 0) WriteFieldEnd();
        openFieldId_ = run_.FieldId();
        openFieldKind_ = run_.FieldType();
        openFieldFlags_ = run_.FieldFlags();
        if (openFieldId_ != 0) {
          if (!RunFormatInEffect()) WriteCharFormat();
          WriteFieldStart();
          if (run_.Length() == 0) continue;
        }
      }
      if (run_.Length() == 0) {
        if (runEnd_ != 0) continue;
        if (curPos_ == 1 && formatsEmptyStart) WriteCharFormat();
        break;
      }
      if (!RunFormatInEffect()) WriteCharFormat();
    }

    // Plain text inside the run, before the paragraph's mark and the next anchored object, goes
    // out as a stretch; the unit that needs more than itself comes on the way below.
    if (dir.text != nullptr && curPos_ < paraEnd_ && (runEnd_ == 0 || curPos_ < runEnd_)) {
      uint32_t limit = paraEnd_;
      if (runEnd_ != 0 && runEnd_ < limit) limit = runEnd_;
      if (nextObjectPos_ >= curPos_ && nextObjectPos_ < limit) limit = nextObjectPos_;
      if (limit > dir.charCount + 1) limit = dir.charCount + 1;
      if (limit > curPos_) {
        const uint32_t written = out_.PutPlainText(dir.text + 2 * uint64_t(curPos_ - 1), limit - curPos_);
        curPos_ += written;
        if (body) bodyPosition_ += written;
        if (written != 0) continue;
      }
    }

    WriteAnchoredObjectsAt(curPos_);
    const char16_t c = stream_.TextUnit(curPos_ - 1);
    if (body) ++bodyPosition_;
    ++curPos_;
    if (curPos_ > paraEnd_) break;  // the paragraph's mark is the "par" that ends it

    if (c == kObjectAnchor) {
      if (pictureCounter_ < dir.objectCount) {
        WritePicture(0, nullptr, nullptr, pictureCounter_);
        ++pictureCounter_;
      }
      continue;
    }
    if (c == kLineBreak && suppressedLineBreak_ != 0 && curPos_ == suppressedLineBreak_) {
      suppressedLineBreak_ = 0;
      continue;
    }
    if (c >= kFirstHighChar && !fontPairWritten_ && fontIndex_ >= 0) {
      // Readers that take the low and high halves of the character range from different fonts get
      // the run's font for both.
      out_.PutKeyword(kCwLoch);
      out_.PutKeywordInt(kCwF, fontIndex_);
      out_.PutKeyword(kCwHich);
      out_.PutKeywordInt(kCwF, fontIndex_);
      fontPairWritten_ = true;
    }
    out_.PutWChar(c);
    out_.CheckThreshold();
  }
}

void CFExport::WriteAnchoredObjectsAt(uint32_t position) {
  while (nextObjectPos_ != 0 && nextObjectPos_ == position) {
    WriteShape();
    nextObjectPos_ = NextAnchoredObject();
  }
}
