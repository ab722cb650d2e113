// CFTextBlock: reset, clearing, the placeholder of nested blocks and the interning of formats.
#include "reader/text_block.h"

#include "common/error.h"

namespace {

constexpr uint32_t kReservedRuns = 20;
constexpr uint32_t kReservedCharFormats = 10;
constexpr uint32_t kReservedParaRuns = 100;
constexpr uint32_t kReservedParaFormats = 20;
constexpr uint32_t kReservedPictures = 10;
constexpr uint32_t kReservedSectionBreaks = 5;
// Format indexes are 16-bit and 1-based.
constexpr size_t kMaxFormats = 0xFFFF;

template <class Rec>
uint16_t Intern(FVector<Rec>& list, const Rec& format) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == format) return static_cast<uint16_t>(i + 1);
  }
  if (list.size() >= kMaxFormats) ThrowFilterError(FilterErrorCode::Internal);
  list.push_back(format);
  return static_cast<uint16_t>(list.size());
}

}  // namespace

void CFTextBlock::Reset(bool reserve) {
  if (reserve) {
    text_.reserve(kReservedChars);
    runs_.reserve(kReservedRuns);
    charFormats_.reserve(kReservedCharFormats);
    paraRuns_.reserve(kReservedParaRuns);
    paraFormats_.reserve(kReservedParaFormats);
    pictures_.reserve(kReservedPictures);
    shapePictures_.reserve(kReservedPictures);
    sectionBreaks_.reserve(kReservedSectionBreaks);
    return;
  }
  shape_.Init();
  std::memset(header_, 0, sizeof header_);
  fieldRecordCounts_[0] = fieldRecordCounts_[1] = 0;
  std::memset(codePageRec_, 0, sizeof codePageRec_);
  packedSize_ = 0;
  recordSize_ = 0;
  emptyMark_ = 0;
}

void CFTextBlock::Clear(bool keepRecord) {
  if (!keepRecord) record_.Release();
  shapeAnchors_.clear();
  text_.clear();
  runs_.clear();
  charFormats_.clear();
  paraRuns_.clear();
  paraFormats_.clear();
  pictures_.clear();
  shapePictures_.clear();
  tables_.clear();
  cellFormats_.clear();
  fieldRecords_[0].Release();
  fieldRecords_[1].Release();
  sectionBreaks_.clear();
  names_.clear();
  shapes_.clear();
  if (nestedBlocks_.size() > 1) nestedBlocks_.resize(1);
  Reset(false);
}

void CFTextBlock::EnsureNestedBlock() {
  if (!nestedBlocks_.empty()) return;
  CFTextBlock& placeholder = nestedBlocks_.emplace_back();
  placeholder.emptyMark_ = 1;
  placeholder.packedSize_ = kEmptyPackedSize;
}

uint16_t CFTextBlock::InternCharFormat(const CharFormatRec& format) { return Intern(charFormats_, format); }

uint16_t CFTextBlock::InternParaFormat(const ParaFormatRec& format) { return Intern(paraFormats_, format); }
