// CFTextBlock: reset, clearing, the placeholder of nested blocks and the interning of formats.
#include "reader/text_block.h"

#include <cstring>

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

// Up to this many formats a block searches its list; beyond, it keeps a hash of the list.
constexpr size_t kLinearFormats = 8;

template <class Rec>
uint64_t HashFormat(const Rec& format) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  size_t at = 0;
  for (; at + 8 <= Rec::kSize; at += 8) {
    uint64_t word;
    std::memcpy(&word, format.bytes + at, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; at < Rec::kSize; ++at) h = (h ^ format.bytes[at]) * 0x100000001B3ull;
  return h ^ (h >> 32);
}

// The slot where format (of that hash) is, or the empty slot where it would go.
template <class Rec>
size_t FindSlot(const FVector<Rec>& list, const FormatIndex& index, const Rec& format, uint64_t hash) {
  const size_t mask = index.slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint16_t entry = index.slots[at];
    if (entry == 0 || (index.hashes[entry - 1u] == hash && list[entry - 1u] == format)) return at;
  }
}

// Indexes the whole list again, in slots for twice its size or more. The hashes are kept when the
// slots knew the whole list (they only grow); otherwise the list changed and they are made again.
template <class Rec>
void Reindex(const FVector<Rec>& list, FormatIndex& index) {
  if (index.indexed != list.size() || index.hashes.size() != list.size()) {
    index.hashes.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) index.hashes[i] = HashFormat(list[i]);
  }
  size_t slots = 64;
  while (slots < 2 * (list.size() + 1)) slots *= 2;
  index.slots.assign(slots, 0);
  for (size_t i = 0; i < list.size(); ++i)
    index.slots[FindSlot(list, index, list[i], index.hashes[i])] = static_cast<uint16_t>(i + 1);
  index.indexed = list.size();
}

// The formats of a list are distinct, so the one equal to format is the answer however it is found.
template <class Rec>
uint16_t Intern(FVector<Rec>& list, FormatIndex& index, const Rec& format) {
  if (list.size() < kLinearFormats) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == format) return static_cast<uint16_t>(i + 1);
    }
    if (list.size() >= kMaxFormats) ThrowFilterError(FilterErrorCode::Internal);
    list.push_back(format);
    index.indexed = SIZE_MAX;  // the slots, if any, are out of step: indexed again when needed
    return static_cast<uint16_t>(list.size());
  }
  if (index.indexed != list.size() || 2 * (list.size() + 1) > index.slots.size()) Reindex(list, index);
  const uint64_t hash = HashFormat(format);
  const size_t slot = FindSlot(list, index, format, hash);
  if (index.slots[slot] != 0) return index.slots[slot];
  if (list.size() >= kMaxFormats) ThrowFilterError(FilterErrorCode::Internal);
  list.push_back(format);
  index.hashes.push_back(hash);
  index.slots[slot] = static_cast<uint16_t>(list.size());
  index.indexed = list.size();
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

uint16_t CFTextBlock::InternCharFormat(const CharFormatRec& format, size_t checked) {
  // Most runs take the format of one of the two runs before them (text, a word set apart, text
  // again); the formats are distinct, so finding it there answers what the search would.
  const size_t runs = runs_.size();
  for (size_t back = checked + 1; back <= 2 && back <= runs; ++back) {
    const uint16_t recent = runs_[runs - back].FormatIndex();
    if (HoldsCharFormat(recent, format)) return recent;
  }
  return Intern(charFormats_, charFormatIndex_, format);
}

uint16_t CFTextBlock::InternParaFormat(const ParaFormatRec& format) {
  return Intern(paraFormats_, paraFormatIndex_, format);
}
