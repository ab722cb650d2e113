// Tables written around the paragraphs of a block: entering a table where its first cell starts,
// ending cells and rows ("cell"/"row", "nestcell"/"nestrow" for nested tables) and the row
// definitions ("trowd" up to the last "cellx").
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export.h"

using fltexp::FE_CELL;
using fltexp::FE_TABLE;
using fltexp::VMergeSpanRec;

namespace {

constexpr uint16_t kBorderSides = 0xF;
constexpr uint16_t kBorderBox = 0x80;
constexpr uint32_t kColorNotSet = 0x40000000u;

// The values of a cell format a row definition uses; negative widths and paddings count as 0.
struct CellValues {
  int32_t border[4];   // left, top, right, bottom
  int32_t padding[4];  // left, top, right, bottom
  uint32_t color[4];
  uint32_t background;
  uint8_t verticalAlign;
  uint8_t rowFlags;
  int16_t height;
  int32_t leftSpace, rightSpace;
};

// Widened to 32 bits so that a padding and a border can be added: 32767 + 32767 gives 65534.
int32_t NotNegative(int16_t v) { return v < 0 ? 0 : v; }

// Format indexes were checked against the block's count when the model was built.
CellValues LoadCellValues(const BlockDirectoryRec& dir, uint32_t index) {
  CellValues v{};
  if (index == 0 || index > dir.cellFormatCount || dir.cellFormats == nullptr)
    ThrowFilterError(FilterErrorCode::BadInput);
  const uint8_t* f = dir.cellFormats + uint64_t(index - 1) * kCellFormatPartSize;
  for (int s = 0; s < 4; ++s) {
    v.border[s] = NotNegative(LoadI16(f + 2 * s));
    v.padding[s] = NotNegative(LoadI16(f + 8 + 2 * s));
  }
  v.background = LoadU32(f + 16);
  v.verticalAlign = f[20];
  v.rowFlags = f[21];
  v.height = LoadI16(f + 22);
  const uint8_t* ext =
      dir.cellFormatExts == nullptr ? nullptr : dir.cellFormatExts + uint64_t(index - 1) * kCellFormatExtPartSize;
  // Without extension records all four sides get kColorNotSet; this is not an error.
  for (int s = 0; s < 4; ++s) v.color[s] = ext == nullptr ? kColorNotSet : LoadU32(ext + 4 + 4 * s);
  v.leftSpace = v.padding[0] + v.border[0];
  v.rightSpace = v.padding[2] + v.border[2];
  return v;
}

// The border values a cell of a merge hands on: its left border with its left space, its right
// border with its right space, its bottom border with its bottom padding.
void FillMergeRecord(VMergeSpanRec& r, const CellValues& v) {
  // Only the border fields are overwritten; a span keeps its rows, columns and edges.
  r.leftWidth = v.border[0];
  r.leftColor = v.color[0];
  r.leftSpace = v.leftSpace;
  r.rightWidth = v.border[2];
  r.rightColor = v.color[2];
  r.rightSpace = v.rightSpace;
  r.bottomWidth = v.border[3];
  r.bottomColor = v.color[3];
  r.bottomPadding = v.padding[3];
}

}  // namespace

// Gives 0 outside a table. Borders come off as well as paddings: a width of 5000 with paddings of
// 100 and borders of 10 on both sides leaves 4780. A narrow cell can give a negative result.
int32_t CFExport::CurrentCellTextWidth() const {
  if (currentTable_ == nullptr || currentTable_->curCell >= currentTable_->cells.size()) return 0;
  const FE_CELL& c = currentTable_->cells[currentTable_->curCell];
  const CellValues v = LoadCellValues(stream_.Directory(), c.format);
  return static_cast<int32_t>(int64_t(c.width) - v.padding[0] - v.padding[2] - v.border[0] - v.border[2]);
}

// Goes down one level per round, so a nested table that starts at the same position as its
// enclosing table is entered in the same call.
void CFExport::EnterNextTable() {
  FE_TABLE* n = nullptr;
  for (;;) {
    const uint32_t d = tableDepth_ + 1;
    if (d >= tableChain_.size() || tableChain_[d] == nullptr) return;
    n = tableChain_[d];
    if (n->firstPos > paraEnd_ || n->firstPos < paraStart_) break;
    nextTableStart_ = n->firstPos;
    cellEnd_ = n->cells[n->curCell].end;
    // With curPos_ at 10 and the table at 18, the paragraph is cut at 18 and tableDepth_ stays as
    // it is, so a later call with curPos_ at 18 finds the same table and enters it.
    if (n->firstPos != curPos_) {
      // The part of the paragraph before the table is written as a paragraph of its own.
      CutParagraphAt(n->firstPos);
      return;
    }
    ++tableDepth_;
    currentTable_ = n;
    nextTableStart_ = 0;
    para_.marks |= ExportParaState::kMarkTable;
    // A nested table gets no definition here; EndCell writes it after the row's cells, in the
    // "nesttableprops" group.
    if (tableDepth_ == 1) WriteRowDef();
  }
  if (n->firstPos <= cellEnd_) nextTableStart_ = n->firstPos;
}

// Ends the current cell and then, round by round, whatever ends with it: empty continuation cells,
// the row, the table, the enclosing cell. It stops at a cell that still has to receive its text,
// or when the outermost table is done.
void CFExport::EndCell() {
  bool defaultWritten = false;
  for (;;) {
    FE_TABLE* t = currentTable_;
    if (t == nullptr) return;
    if (tableDepth_ == 1) {
      out_.PutKeyword(kCwCell);
    } else {
      // Readers that do not know nested tables use the "nonesttables" group and get a plain
      // paragraph end instead of the cell.
      out_.PutKeyword(kCwNestcell);
      out_.PutGroupKeyword(kCwNonesttables);
      out_.PutKeyword(kCwPar);
      out_.PutLiteral("}");
    }
    const uint32_t c = t->curColumn + 1;
    if (c < t->columns) {
      t->curColumn = c;
      ++t->curCell;
      const FE_CELL& next = t->cells[t->curCell];
      cellEnd_ = next.end;
      // defaultWritten holds for the whole call, so this branch writes the default format once for
      // a series of empty cells.
      if (next.flags & (fltexp::kCellMergedLeft | fltexp::kCellMergedAbove | fltexp::kCellFirstRowVertical)) {
        // An empty continuation cell ends at once.
        if (!defaultWritten) WriteDefaultParaFormat();
        defaultWritten = true;
        continue;
      }
      break;
    }

    // The row ends.
    if (tableDepth_ == 1) {
      // WriteRowDef reads curRow, so it has to run before the increment below. An outermost row
      // thus gets its definition twice, before its cells and again before "row".
      WriteRowDef();
      out_.PutKeyword(kCwRow);
    } else {
      WriteDefaultParaFormat();
      out_.PutIgnorableGroup(kCwNesttableprops);
      WriteRowDef();
      out_.PutKeyword(kCwNestrow);
      out_.PutLiteral("}");
      out_.PutGroupKeyword(kCwNonesttables);
      out_.PutKeyword(kCwPar);
      out_.PutLiteral("}");
    }
    if (openFieldId_ != 0 && curPos_ == runEnd_ && NextRunLeavesField()) WriteFieldEnd();
    t->curColumn = c;
    ++t->curRow;

    if (t->curRow < t->rows) {
      t->curColumn = 0;
      t->rowCell += t->columns;
      t->curCell = t->rowCell;
      const FE_CELL& first = t->cells[t->curCell];
      cellEnd_ = first.end;
      if (tableDepth_ == 1) WriteRowDef();
      para_.marks |= ExportParaState::kMarkTable;
      // kCellFirstRowVertical needs no test here: it is set in row 0 only, and this is a later
      // row.
      if (first.flags & (fltexp::kCellMergedLeft | fltexp::kCellMergedAbove)) {
        WriteDefaultParaFormat();
        continue;
      }
      break;
    }

    // The table is finished: the chain takes the next table at this depth and its first children.
    para_.marks |= ExportParaState::kMarkTable;
    // Replaces the chain from this depth down; the entries above it still name the enclosing
    // tables. If the next sibling has one child without children, the new entries are sibling,
    // child and null, and the null hides older entries behind it.
    uint32_t d = tableDepth_;
    for (FE_TABLE* next = t->nextSibling; d < tableChain_.size(); next = next->firstChild) {
      tableChain_[d++] = next;
      if (next == nullptr) break;
    }
    --tableDepth_;
    if (tableDepth_ == 0) {
      currentTable_ = nullptr;
      nextTableStart_ = 0;
      cellEnd_ = 0;
      if (t->nextSibling != nullptr) nextTableStart_ = t->nextSibling->firstPos;
      return;
    }
    currentTable_ = tableChain_[tableDepth_];
    cellEnd_ = currentTable_->cells[currentTable_->curCell].end;
    if (cellEnd_ > paraEnd_) break;
    // The enclosing cell ends with this paragraph too.
    const uint16_t borders = para_.format.BorderBits();
    if ((borders & kBorderSides) != 0 && !((borders & kBorderSides) == kBorderSides && (borders & kBorderBox) != 0))
      para_.marks |= ExportParaState::kMarkBorder;
    // The next round ends the enclosing cell, so the format is written again at the depth just
    // returned to. kMarkBorder is raised for this one call only.
    WriteParaFormat();
    para_.marks &= ~ExportParaState::kMarkBorder;
    para_.marks |= ExportParaState::kMarkTable;
  }
  const uint32_t d = tableDepth_ + 1;
  // cellEnd_ now belongs to the cell where writing goes on; a child table is announced only if it
  // starts inside that cell.
  if (cellEnd_ != 0 && d < tableChain_.size() && tableChain_[d] != nullptr && tableChain_[d]->firstPos <= cellEnd_)
    nextTableStart_ = tableChain_[d]->firstPos;
}

// The first pass over the columns collects what holds for the whole row, the second writes the
// cells. Rows must be written from top to bottom: the definition of a merge's first row stores
// border values in t.spans, and those of the lower rows read them. Writing a row twice stores the
// same values again.
void CFExport::WriteRowDef() {
  using namespace fltexp;
  FE_TABLE& t = *currentTable_;
  const BlockDirectoryRec& dir = stream_.Directory();
  const uint32_t row = t.curRow;
  if (row + 1 == t.rows) {
    t.flags |= kTableLastRow;
  } else {
    t.flags &= ~kTableLastRow;
  }

  FVector<CellValues> values(t.columns);
  int32_t height = 0;
  uint32_t rowFlags = 0;
  int32_t gap = 32000;
  const CellValues* reference = nullptr;
  for (uint32_t i = 0; i < t.columns; ++i) {
    const FE_CELL& c = t.Cell(row, i);
    values[i] = (i > 0 && c.format == t.Cell(row, i - 1).format) ? values[i - 1] : LoadCellValues(dir, c.format);
    const CellValues& v = values[i];
    // height starts at 0, so negative heights never count, and "trrh" is left out unless some cell
    // has a positive one.
    if (v.height > height) height = v.height;
    rowFlags |= v.rowFlags;
    // A first cell without left space does not pull the gap to 0, while a zero in a later column
    // does. Spaces of 0 and 108 in the first cell and 100 and 108 in the second give 108, then
    // 100.
    if (i == 0) {
      if (v.rightSpace < gap) gap = v.rightSpace;
      if (v.leftSpace != 0 && v.leftSpace < gap) gap = v.leftSpace;
    } else {
      const int32_t least = v.leftSpace < v.rightSpace ? v.leftSpace : v.rightSpace;
      if (least < gap) gap = least;
    }
    // The first suitable cell supplies the row's default paddings; with several columns, cells
    // that have right space only are skipped. If all are skipped the defaults are 0. The pointer
    // stays valid because values already has its full size.
    if (reference == nullptr && !(t.columns > 1 && v.leftSpace == 0 && v.rightSpace != 0)) reference = &values[i];
  }
  const int32_t refTop = reference ? reference->padding[1] : 0;
  const int32_t refLeft = reference ? reference->leftSpace : 0;
  const int32_t refBottom = reference ? reference->padding[3] : 0;
  const int32_t refRight = reference ? reference->rightSpace : 0;

  out_.PutKeyword(kCwTrowd);
  out_.PutKeywordUInt(kCwIrow, row);
  out_.PutKeywordUInt(kCwIrowband, row);
  if (t.flags & kTableLastRow) out_.PutKeyword(kCwLastrow);
  out_.PutKeywordUInt(kCwTrgaph, static_cast<uint32_t>(gap));
  if (height != 0) out_.PutKeywordInt(kCwTrrh, height);
  out_.PutKeywordInt(kCwTrleft, t.Cell(row, 0).left);
  if (rowFlags & 2) out_.PutKeyword(kCwTrkeep);
  if (rowFlags & 8) out_.PutKeyword(kCwTrhdr);
  out_.PutKeywordInt(kCwTrftsWidth, 1);
  out_.PutKeywordInt(kCwTrftsWidthB, 3);
  out_.PutKeywordInt(kCwTrftsWidthA, 3);
  if (refLeft != 0) out_.PutKeywordUInt(kCwTrpaddl, static_cast<uint32_t>(refLeft));
  if (refTop != 0) out_.PutKeywordUInt(kCwTrpaddt, static_cast<uint32_t>(refTop));
  if (refRight != 0) out_.PutKeywordUInt(kCwTrpaddr, static_cast<uint32_t>(refRight));
  if (refBottom != 0) out_.PutKeywordUInt(kCwTrpaddb, static_cast<uint32_t>(refBottom));
  out_.PutKeywordInt(kCwTrpaddfl, 3);
  out_.PutKeywordInt(kCwTrpaddft, 3);
  out_.PutKeywordInt(kCwTrpaddfr, 3);
  out_.PutKeywordInt(kCwTrpaddfb, 3);

  VMergeSpanRec rowMerge{};
  bool rowMergeFilled = false;
  for (uint32_t i = 0; i < t.columns; ++i) {
    const FE_CELL& c = t.Cell(row, i);
    const CellValues& v = values[i];
    const bool lastColumn = i + 1 == t.columns;
    const bool nextLeft = !lastColumn && (t.Cell(row, i + 1).flags & kCellMergedLeft);
    const bool vertical = (c.flags & (kCellMergedAbove | kCellContinuedBelow)) != 0;

    // Border sources: the cell's own values unless a merge carries them.
    int32_t leftWidth = v.border[0], rightWidth = v.border[2], bottomWidth = v.border[3];
    uint32_t leftColor = v.color[0], rightColor = v.color[2], bottomColor = v.color[3];
    int32_t leftSpace = v.leftSpace, bottomPadding = v.padding[3];

    bool head = false;
    // A middle cell of a run has both flags and must come out as "clmrg"; "clmgf" goes only to a
    // head whose right neighbour really continues it.
    if (c.flags & kCellMergedLeft) {
      out_.PutKeyword(kCwClmrg);
    } else if ((c.flags & kCellMergedRight) && nextLeft) {
      out_.PutKeyword(kCwClmgf);
      head = true;
    }
    if (c.flags & kCellMergedAbove) {
      out_.PutKeyword(kCwClvmrg);
    } else if (c.flags & kCellContinuedBelow) {
      out_.PutKeyword(kCwClvmgf);
    }

    if (!vertical) {
      if (head) {
        FillMergeRecord(rowMerge, v);
        rowMergeFilled = true;
      } else if ((c.flags & kCellMergedLeft) && !nextLeft && rowMergeFilled) {
        // The last cell of a run draws the right edge of the merged area, so it takes the head's
        // border: with 15 on the head and 0 here, 15 is written.
        rightWidth = rowMerge.rightWidth;
        rightColor = rowMerge.rightColor;
      }
    } else {
      for (VMergeSpanRec& s : t.spans) {
        if (row < s.firstRow || row > s.lastRow || i < s.firstColumn || i > s.lastColumn) continue;
        if (row == s.firstRow) {
          if (i == s.firstColumn) {
            // Columns run from left to right, so the span is filled before its last column or a
            // lower row reads it.
            FillMergeRecord(s, v);
          } else if (i == s.lastColumn) {
            rightWidth = s.rightWidth;
            rightColor = s.rightColor;
          }
        } else {
          // In a span one column wide both column tests hold for the same cell. With rows 1 to 3,
          // rows 2 and 3 take the side borders and only row 3 takes the bottom one. The top border
          // is not handed on.
          if (i == s.firstColumn) {
            leftWidth = s.leftWidth;
            leftColor = s.leftColor;
            leftSpace = s.leftSpace;
            if (row == s.lastRow) {
              bottomWidth = s.bottomWidth;
              bottomColor = s.bottomColor;
              bottomPadding = s.bottomPadding;
            }
          }
          if (i == s.lastColumn) {
            rightWidth = s.rightWidth;
            rightColor = s.rightColor;
          }
        }
        break;
      }
    }

    if (v.verticalAlign == 1) {
      out_.PutKeyword(kCwClvertalc);
    } else if (v.verticalAlign == 2) {
      out_.PutKeyword(kCwClvertalb);
    } else {
      out_.PutKeyword(kCwClvertalt);
    }

    const int32_t widths[4] = {leftWidth, v.border[1], rightWidth, bottomWidth};
    const uint32_t colors[4] = {leftColor, v.color[1], rightColor, bottomColor};
    const uint16_t sides[4] = {kCwClbrdrl, kCwClbrdrt, kCwClbrdrr, kCwClbrdrb};
    for (int s = 0; s < 4; ++s) {
      if (widths[s] == 0) continue;
      out_.PutKeyword(sides[s]);
      out_.PutKeyword(kCwBrdrs);
      out_.PutKeywordUInt(kCwBrdrw, static_cast<uint32_t>(widths[s]));
      const int32_t color = GetColorIndex(colors[s]);
      if (color != 0) out_.PutKeywordUInt(kCwBrdrcf, static_cast<uint32_t>(color));
    }
    const int32_t background = GetColorIndex(v.background);
    if (background != 0) out_.PutKeywordUInt(kCwClcbpat, static_cast<uint32_t>(background));

    // The left padding goes with the top-padding words and the top padding with the left-padding
    // words, the form the reader exchanges back.
    if (leftSpace != refLeft) {
      // The comparison is with the row default, not with 0: where refLeft is 108, a cell without
      // left space writes an explicit 0.
      out_.PutKeywordUInt(kCwClpadt, static_cast<uint32_t>(leftSpace));
      out_.PutKeywordInt(kCwClpadft, 3);
    }
    if (v.padding[1] != refTop) {
      out_.PutKeywordUInt(kCwClpadl, static_cast<uint32_t>(v.padding[1]));
      out_.PutKeywordInt(kCwClpadfl, 3);
    }
    if (v.rightSpace != refRight) {
      out_.PutKeywordUInt(kCwClpadr, static_cast<uint32_t>(v.rightSpace));
      out_.PutKeywordInt(kCwClpadfr, 3);
    }
    if (bottomPadding != refBottom) {
      out_.PutKeywordUInt(kCwClpadb, static_cast<uint32_t>(bottomPadding));
      out_.PutKeywordInt(kCwClpadfb, 3);
    }

    out_.PutKeywordInt(kCwClftsWidth, 3);
    out_.PutKeywordInt(kCwClwWidth, c.width);
    // The next cell's left edge serves as the right edge, so neighbours meet even if the width
    // falls short: a cell at 0 with width 2990 before one at 3000 writes a "cellx" of 3000.
    out_.PutKeywordInt(kCwCellx, lastColumn ? c.Right() : t.Cell(row, i + 1).left);
  }
}
