// Editing a text block after text went into it: deleting a range with everything that points into
// it, dropping redundant empty runs and unused formats, and the block's own copy of the names.
#include <algorithm>

#include "common/error.h"
#include "reader/import.h"

namespace {

// Offsets of the two string numbers in the numbering part of a paragraph format.
constexpr uint32_t kTextBeforeRef = 16;
constexpr uint32_t kTextAfterRef = 18;

template <class Run>
void ReleaseFormat(FVector<Run>& runs, uint32_t index, size_t formats, auto&& erase) {
  if (index == 0 || index > formats) return;
  for (const Run& run : runs) {
    if (run.FormatIndex() == index) return;
  }
  erase(index - 1);
  for (Run& run : runs) {
    if (run.FormatIndex() > index) run.SetFormatIndex(static_cast<uint16_t>(run.FormatIndex() - 1));
  }
}

uint16_t Back(uint32_t value, uint32_t count) { return static_cast<uint16_t>(value - count); }

}  // namespace

void CFImport::RemoveUnusedCharFormat(uint32_t index) {
  CFTextBlock& block = CurrentBlock();
  ReleaseFormat(block.runs_, index, block.charFormats_.size(),
                [&](size_t at) { block.charFormats_.erase(block.charFormats_.begin() + static_cast<ptrdiff_t>(at)); });
}

void CFImport::RemoveUnusedParaFormat(uint32_t index) {
  CFTextBlock& block = CurrentBlock();
  ReleaseFormat(block.paraRuns_, index, block.paraFormats_.size(),
                [&](size_t at) { block.paraFormats_.erase(block.paraFormats_.begin() + static_cast<ptrdiff_t>(at)); });
}

void CFImport::RemoveEmptyRuns() {
  FVector<TextRunRec>& runs = CurrentBlock().runs_;
  size_t i = 0;
  while (i < runs.size()) {
    if (runs[i].Length() != 0) {
      ++i;
      continue;
    }
    // An empty run marks a point (a bookmark, the place of a field) unless another stands beside it;
    // the last run stays even when empty.
    if (i + 1 >= runs.size()) break;
    if (runs[i + 1].Length() != 0) {
      i += 2;
      continue;
    }
    // Of two empty runs the second goes, unless only it carries a field.
    size_t gone = (runs[i].FieldId() == 0 && runs[i + 1].FieldId() != 0) ? i : i + 1;
    uint16_t field = runs[gone].FieldId();
    if (field != 0) {
      bool before = gone > 0 && runs[gone - 1].FieldId() == field;
      bool after = gone + 1 < runs.size() && runs[gone + 1].FieldId() == field;
      if (!before && !after) RemoveFieldRecords(field);
    }
    uint16_t format = runs[gone].FormatIndex();
    runs.erase(runs.begin() + static_cast<ptrdiff_t>(gone));
    RemoveUnusedCharFormat(format);
  }
}

void CFImport::DeleteBlockText(uint32_t first, uint32_t last) {
  CFTextBlock& block = CurrentBlock();
  if (first < 1 || last < first || last > block.TextLength()) ThrowFilterError(FilterErrorCode::Internal);
  const uint32_t count = last - first + 1;

  // Check first, change after: a deletion never crosses a section boundary and holds whole
  // paragraphs, beginning at a paragraph's start.
  FVector<SectionBreakRec>& marks = block.sectionBreaks_;
  auto mark = std::find_if(marks.begin(), marks.end(), [&](const SectionBreakRec& m) { return m.End() >= first; });
  if (mark != marks.end() && mark->End() < last) ThrowFilterError(FilterErrorCode::Internal);
  FVector<ParaRunRec>& paras = block.paraRuns_;
  size_t firstPara = 0;
  while (firstPara < paras.size() && paras[firstPara].End() < first) ++firstPara;
  if (firstPara < paras.size() && paras[firstPara].Start() != first) ThrowFilterError(FilterErrorCode::Internal);
  size_t endPara = firstPara;
  for (; endPara < paras.size() && paras[endPara].Start() <= last; ++endPara) {
    if (paras[endPara].End() > last) ThrowFilterError(FilterErrorCode::Internal);
  }

  // 1. Section-break marks.
  if (mark != marks.end()) {
    mark->SetEnd(Back(mark->End(), count));
    for (auto later = mark + 1; later != marks.end(); ++later) {
      later->SetStart(Back(later->Start(), count));
      later->SetEnd(Back(later->End(), count));
    }
    lastMarkPosition_ = lastMarkPosition_ >= count ? lastMarkPosition_ - count : 0;
  }

  // 2. Paragraph runs.
  for (size_t i = endPara; i < paras.size(); ++i) {
    paras[i].SetStart(Back(paras[i].Start(), count));
    paras[i].SetEnd(Back(paras[i].End(), count));
  }
  while (endPara > firstPara) {
    --endPara;
    uint16_t format = paras[endPara].FormatIndex();
    paras.erase(paras.begin() + static_cast<ptrdiff_t>(endPara));
    RemoveUnusedParaFormat(format);
  }
  // The open paragraph began after the text that goes, or where it went.
  if (paraStart_ >= last) {
    paraStart_ -= count;
  } else if (paraStart_ >= first) {
    paraStart_ = first - 1;
  }

  // 3. Character runs.
  FVector<TextRunRec>& runs = block.runs_;
  auto shiftFrom = [&](size_t from) {
    for (size_t k = from; k < runs.size(); ++k) runs[k].SetStart(Back(runs[k].Start(), count));
  };
  size_t i = 0;
  while (i < runs.size() && runs[i].End() < first) ++i;
  if (i < runs.size() && runs[i].Start() < first) {
    if (runs[i].End() < last) {
      runs[i].SetLength(static_cast<uint16_t>(first - runs[i].Start()));
      ++i;
    } else {
      // The range lies inside this run.
      runs[i].SetLength(static_cast<uint16_t>(runs[i].Length() - count));
      shiftFrom(i + 1);
      i = runs.size();
    }
  }
  if (i < runs.size()) {
    if (runs[i].Start() > last) {
      shiftFrom(i);
    } else if (runs[i].End() > last) {
      // The run keeps its part after the range.
      runs[i].SetLength(static_cast<uint16_t>(runs[i].Length() - (last - runs[i].Start() + 1)));
      runs[i].SetStart(static_cast<uint16_t>(first));
      shiftFrom(i + 1);
    } else {
      const size_t removedAt = i;
      while (i < runs.size() && runs[i].Start() >= first && runs[i].End() <= last) {
        uint16_t field = runs[i].FieldId();
        if (field != 0) {
          bool before = i > 0 && runs[i - 1].FieldId() == field;
          bool after = i + 1 < runs.size() && runs[i + 1].FieldId() == field;
          if (!before && !after) RemoveFieldRecords(field);
        }
        uint16_t format = runs[i].FormatIndex();
        runs.erase(runs.begin() + static_cast<ptrdiff_t>(i));
        RemoveUnusedCharFormat(format);
      }
      if (i < runs.size()) {
        if (runs[i].Start() > last) {
          runs[i].SetStart(Back(runs[i].Start(), count));
        } else {
          runs[i].SetLength(static_cast<uint16_t>(runs[i].Length() - (last - runs[i].Start() + 1)));
          runs[i].SetStart(static_cast<uint16_t>(first));
        }
        shiftFrom(i + 1);
        // The runs on both sides of the removed ones may now be one.
        if (removedAt > 0 && runs[removedAt - 1].SameAttributes(runs[removedAt])) {
          TextRunRec& before = runs[removedAt - 1];
          before.SetLength(static_cast<uint16_t>(before.Length() + runs[removedAt].Length()));
          runs.erase(runs.begin() + static_cast<ptrdiff_t>(removedAt));
        }
      }
    }
  }

  // 4. Inline pictures.
  FVector<CFPicture>& pictures = block.pictures_;
  pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                [&](const CFPicture& p) { return p.textPosition >= first && p.textPosition <= last; }),
                 pictures.end());
  for (CFPicture& p : pictures) {
    if (p.textPosition > last) p.textPosition -= count;
  }

  // 5. Shape anchors: those whose text went are marked and put first.
  for (ShapeAnchorRec& anchor : block.shapeAnchors_) {
    if (anchor.position > last) {
      anchor.position -= count;
    } else if (anchor.position >= first) {
      anchor.flags |= 0x1;
      anchor.position = 0;
    }
  }
  std::stable_partition(block.shapeAnchors_.begin(), block.shapeAnchors_.end(),
                        [](const ShapeAnchorRec& a) { return (a.flags & 0x1) && a.position == 0; });

  // 6. The text, and 7. the table builder.
  textMovedByDeletions_ += block.text_.size() - last;
  block.text_.erase(first - 1, count);
  TableOnTextRemoved(first, last);
}

void CFTextBlock::MapNameRef(uint16_t& ref, const FVector<FWString>& strings, uint32_t count) {
  if (ref == 0) return;
  if (ref > count || ref > strings.size()) {
    ref = 0;
    return;
  }
  const FWString& name = strings[ref - 1];
  auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) {
    ref = static_cast<uint16_t>(found - names_.begin() + 1);
    return;
  }
  if (names_.size() >= 0xFFFF) ThrowFilterError(FilterErrorCode::Internal);
  names_.push_back(name);
  ref = static_cast<uint16_t>(names_.size());
}

void CFTextBlock::LocalizeNames(const FVector<FWString>& strings) {
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(strings.size(), UINT32_MAX));
  for (ParaFormatRec& format : paraFormats_) {
    for (uint32_t offset : {kTextBeforeRef, kTextAfterRef}) {
      uint16_t ref = LoadU16(format.Numbering() + offset);
      MapNameRef(ref, strings, count);
      StoreU16(format.Numbering() + offset, ref);
    }
  }
  for (CFShape& shape : shapes_) MapNameRef(shape.nameRef, strings, count);
  for (CFPicture& picture : pictures_) MapNameRef(picture.nameRef, strings, count);
  for (CFPicture& picture : shapePictures_) MapNameRef(picture.nameRef, strings, count);
}
