// The section table and the section map: which section each stretch of the body belongs to, each
// section's page geometry resolved against the document's, and its six header and footer slots
// resolved (own story, the previous section's, another section's by reference, or an empty story
// that stops RTF's carry-over), with the page-number start its page-number fields ask for.
#include <cstdint>
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "writer/export.h"
#include "writer/export_host_bytes.h"

namespace {

// SectionBreakRec: u16 section, u16 first position, u16 last position, 16 zero bytes.
constexpr uint32_t kMarkSection = 0;
constexpr uint32_t kMarkFirst = 2;
constexpr uint32_t kMarkLast = 4;
constexpr char16_t kParagraphMark = 10;

// SectionHeaderRec fields.
constexpr uint32_t kHeaderDistance = 14;
constexpr uint32_t kFirstHeaderDistance = 16;
constexpr uint32_t kFooterDistance = 18;
constexpr uint32_t kFirstFooterDistance = 20;
constexpr uint32_t kPageWidth = 22;
constexpr uint32_t kPageHeight = 26;
constexpr uint32_t kMargins = 30;  // four i16: left, top, right, bottom
// Record flags of the stories that place the distances.
constexpr uint16_t kHasHeader = 0x1 | 0x80;
constexpr uint16_t kHasFirstHeader = 0x2;
constexpr uint16_t kHasFooter = 0x4 | 0x8000;
constexpr uint16_t kHasFirstFooter = 0x8;
// Section flag: page numbering restarts.
constexpr uint32_t kRestartsNumbering = 0x400;

// DocInfoHeaderRec fields: the document's page size and margins.
constexpr uint32_t kInfoPageWidth = 4;
constexpr uint32_t kInfoPageHeight = 8;
constexpr uint32_t kInfoMargins = 12;

constexpr uint32_t kDefaultDistance = 720;
constexpr uint32_t kNegativeDistance = 567;

// ParaFieldRec: u16 id, u8 type, 3 zero bytes, u32 value, u32 data length, data.
constexpr uint32_t kFieldType = 2;
constexpr uint32_t kFieldValue = 6;
constexpr uint8_t kPageNumberField = 3;

// FixedObjectRec: an extension at the end of its data carries the z value.
constexpr uint32_t kObjectExtensionSize = 0;
constexpr uint32_t kMinObjectExtension = 44;
constexpr uint32_t kExtensionZ = 12;

// For each slot: the descriptor's story it comes from, and the section flag that makes it the
// previous section's.
constexpr struct {
  uint32_t story;
  uint32_t inheritBit;
} kSlotSources[kSectionSlots] = {{kStoryLeftHeader, 0x100000}, {kStoryHeader, 0x10000},
                                 {kStoryLeftFooter, 0x200000}, {kStoryFooter, 0x40000},
                                 {kStoryFirstHeader, 0x20000},  {kStoryFirstFooter, 0x80000}};

// A slot with a story of the host document (not empty by the empty-block marker).
bool IsReal(const ExportSlotRec& slot) { return !IsEmptyBlockRef(slot.block); }

const uint8_t* EmptyBlock() { return EmptyPackedBlock.data(); }

// The descriptor a body without section records is given: a record that states nothing, so the
// page geometry and distances are the document's. One column.
SectionDescRec EmptyDescriptor() {
  SectionDescRec d;
  std::memset(&d, 0, sizeof d);
  StoreU32(d.header + 0, kSectionHeaderSize);
  StoreU32(d.header + 4, kSectionHeaderSize);
  for (uint32_t at = kHeaderDistance; at < kPageWidth; at += 2) StoreU16(d.header + at, 0xFFFF);
  for (uint32_t at = kMargins; at < kMargins + 8; at += 2) StoreU16(d.header + at, 0xFFFF);
  StoreU16(d.columns + 0, 1);
  return d;
}

// The distance of a header (or footer) from the page edge: from the record when it has such a
// story; a negative value is the system's own default of 567.
uint32_t StoryDistance(const SectionDescRec& d, uint16_t ownFlags, uint32_t ownAt, uint16_t firstFlags,
                       uint32_t firstAt) {
  const uint16_t flags = d.RecordFlags();
  int32_t value;
  if (flags & ownFlags) {
    value = LoadI16(d.header + ownAt);
  } else if (flags & firstFlags) {
    value = LoadI16(d.header + firstAt);
  } else {
    return kDefaultDistance;
  }
  return value < 0 ? kNegativeDistance : static_cast<uint32_t>(value);
}

}  // namespace

ExportSectionRec NewExportSectionRec() {
  ExportSectionRec r;
  std::memset(&r, 0, sizeof r);
  r.headerDistance = kDefaultDistance;
  r.footerDistance = kDefaultDistance;
  r.pageNumberStart = 1;
  return r;
}

void ResizeExportSections(FVector<ExportSectionRec>& table, uint32_t n) { table.resize(n, NewExportSectionRec()); }

namespace {

// The four passes over the table, and the reading of the body's marks behind them.
class SectionTableBuilder {
 public:
  explicit SectionTableBuilder(CFExport& e) : e_(e), table_(e.sectionTable_) {}

  void Build() {
    table_.clear();
    ReadMarks();
    SettleSlots();
    ClearRepeatedBlocks();
    LeaveOutStandIns();
    SettlePageNumbersAndObjects();
    e_.currentSection_ = table_.empty() ? nullptr : &table_.front();
  }

 private:
  // First pass: one record for every mark that starts a section.
  void ReadMarks() {
    const HostBytes doc(e_.inputData_, e_.inputSize_);
    const uint32_t blocks = LoadU16(e_.docHeader_ + kDocBlockCountOffset);
    const uint8_t* first = doc.At(LoadU32(e_.docHeader_ + kDocFirstBlockOffset));
    uint32_t previous = 0;  // the section of the mark before
    bool hadMarks = false;
    for (uint32_t b = 0; b < blocks; ++b) {
      e_.stream_.Open(b == 0 ? first : nullptr, e_.InputEnd());
      const BlockDirectoryRec& dir = e_.stream_.Directory();
      if (dir.sectionMarkCount == 0) {
        if (hadMarks) ThrowFilterError(FilterErrorCode::BadInput);
        // A body without marks is one section, whatever the records say.
        if (e_.sectionDescs_.empty()) e_.sectionDescs_.push_back(EmptyDescriptor());
        e_.sectionDescs_.resize(1);
        e_.sectionCount_ = 1;
        e_.bodyWithoutMarks_ = true;
        AddRecord(1);
        return;
      }
      hadMarks = true;
      for (uint32_t m = 0; m < dir.sectionMarkCount; ++m) {
        const uint8_t* mark = dir.sectionMarks + uint64_t(m) * kSectionBreakRecSize;
        const uint32_t section = LoadU16(mark + kMarkSection);
        if (m == 0 && (LoadU16(mark + kMarkFirst) != 1 || LoadU16(mark + kMarkLast) < 1))
          ThrowFilterError(FilterErrorCode::BadInput);
        if (section < 1 || section > e_.sectionCount_) ThrowFilterError(FilterErrorCode::BadInput);
        // The first mark of a block may continue the section of the block before.
        if (m == 0 && section == previous) continue;
        if (section == previous) {
          table_.push_back(CopyExportSectionRec(table_.back()));
        } else {
          AddRecord(section);
        }
        previous = section;
      }
    }
  }

  void AddRecord(uint32_t section) {
    if (section > e_.sectionDescs_.size()) ThrowFilterError(FilterErrorCode::BadInput);
    ExportSectionRec r = NewExportSectionRec();
    r.sectionNumber = section;
    r.descriptor = e_.sectionDescs_[section - 1];
    const SectionDescRec& d = r.descriptor;

    const uint8_t* info = e_.docInfoHeader_;
    r.pageWidth = LoadU32(d.header + kPageWidth);
    r.pageHeight = LoadU32(d.header + kPageHeight);
    if (r.pageWidth == 0) r.pageWidth = LoadU32(info + kInfoPageWidth);
    if (r.pageHeight == 0) r.pageHeight = LoadU32(info + kInfoPageHeight);
    int32_t margins[4];
    for (uint32_t i = 0; i < 4; ++i) {
      margins[i] = LoadI16(d.header + kMargins + 2 * i);
      if (margins[i] < 0) margins[i] = LoadI16(info + kInfoMargins + 2 * i);
    }
    const int64_t textWidth = int64_t(r.pageWidth) - margins[2] - margins[0];
    if (textWidth < 1) {
      r.textWidth = static_cast<int32_t>(r.pageWidth < uint32_t(INT32_MAX) ? r.pageWidth : uint32_t(INT32_MAX));
      margins[0] = margins[2] = 0;
    } else {
      r.textWidth = static_cast<int32_t>(textWidth < INT32_MAX ? textWidth : INT32_MAX);
    }
    if (int64_t(r.pageHeight) - margins[3] - margins[1] < 1) margins[1] = margins[3] = 0;
    r.marginLeft = margins[0];
    r.marginTop = margins[1];
    r.marginRight = margins[2];
    r.marginBottom = margins[3];
    r.headerDistance = StoryDistance(d, kHasHeader, kHeaderDistance, kHasFirstHeader, kFirstHeaderDistance);
    r.footerDistance = StoryDistance(d, kHasFooter, kFooterDistance, kHasFirstFooter, kFirstFooterDistance);
    if (d.SectionFlags() & kRestartsNumbering) r.writerFlags |= kSectionRestartsNumbers;

    const ExportSectionRec* previous = table_.empty() ? nullptr : &table_.back();
    for (uint32_t k = 0; k < kSectionSlots; ++k) r.slots[k] = ResolveSlot(section, k, previous);
    if (r.slots[kSlotFirstHeader].block != nullptr || r.slots[kSlotFirstFooter].block != nullptr)
      r.writerFlags |= kSectionTitlePage;
    if (r.slots[kSlotLeftHeader].block != nullptr || r.slots[kSlotLeftFooter].block != nullptr)
      e_.out_.Flags() |= ExportFlags::kFacingPages;
    table_.push_back(r);
  }

  // A slot of section s: its own story, the previous record's when the section inherits it, or the
  // story of the section its source names, followed from source to source. A chain that names the
  // section itself, returns to the section being built or goes round in any other loop leaves the
  // slot empty: it is cut after as many steps as there are sections.
  ExportSlotRec ResolveSlot(uint32_t s, uint32_t k, const ExportSectionRec* previous) const {
    ExportSlotRec slot{};
    const uint32_t story = kSlotSources[k].story;
    const SectionStoryRef& own = e_.sectionDescs_[s - 1].stories[story];
    if (own.source == 0) {
      slot.block = own.block;
      slot.firstObject = own.firstObject;
      slot.objectCount = own.objectCount;
      if (slot.block == nullptr && previous != nullptr &&
          (e_.sectionDescs_[s - 1].SectionFlags() & kSlotSources[k].inheritBit))
        slot = previous->slots[k];
      return slot;
    }
    uint32_t at = own.source;
    for (uint32_t steps = 0; steps < e_.sectionCount_ && at != s && at >= 1 && at <= e_.sectionCount_; ++steps) {
      const SectionStoryRef& ref = e_.sectionDescs_[at - 1].stories[story];
      if (ref.source == 0) {
        slot.block = ref.block;
        slot.firstObject = ref.firstObject;
        slot.objectCount = ref.objectCount;
        break;
      }
      if (ref.source == at) break;
      at = ref.source;
    }
    return slot;
  }

  // Second pass: repeated records keep no stories; a story that ends gets an empty story in the next
  // section, so RTF does not carry it over; facing pages and title pages get their pairs.
  void SettleSlots() {
    const uint64_t n = table_.size();
    FVector<uint8_t> seen(uint64_t(e_.sectionCount_) + 1, 0);
    for (uint64_t i = 0; i < n; ++i) {
      ExportSectionRec& r = table_[i];
      if (seen[r.sectionNumber]) {
        for (ExportSlotRec& slot : r.slots) slot = ExportSlotRec{};
      }
      seen[r.sectionNumber] = 1;
    }
    // For each record, the next record of another section, and the next one of another section with
    // a title page (found from the end, so that long runs of one section cost no more than one pass).
    FVector<uint64_t> nextOther(n, n), nextTitle(n, n);
    uint64_t anyTitle = n;  // the first record after the one at hand with a title page
    for (uint64_t i = n; i-- > 0;) {
      if (i + 1 < n) {
        const bool same = table_[i + 1].sectionNumber == table_[i].sectionNumber;
        nextOther[i] = same ? nextOther[i + 1] : i + 1;
        if (table_[i + 1].writerFlags & kSectionTitlePage) anyTitle = i + 1;
      }
      nextTitle[i] = anyTitle == n || table_[anyTitle].sectionNumber != table_[i].sectionNumber ? anyTitle
                                                                                             : nextTitle[anyTitle];
    }
    const bool facing = e_.out_.HasFlag(ExportFlags::kFacingPages);
    for (uint64_t i = 0; i < n; ++i) {
      ExportSectionRec& r = table_[i];
      ExportSectionRec* next = nextOther[i] < n ? &table_[nextOther[i]] : nullptr;
      for (uint32_t k : {kSlotHeader, kSlotFooter})
        if (IsReal(r.slots[k]) && next != nullptr && next->slots[k].block == nullptr) next->slots[k].block = EmptyBlock();
      if (facing) {
        for (uint32_t k : {kSlotLeftHeader, kSlotLeftFooter}) {
          const uint32_t right = k + 1;
          if (!IsReal(r.slots[k]) && IsReal(r.slots[right])) r.slots[k] = r.slots[right];
          if (IsReal(r.slots[k]) && next != nullptr && next->slots[k].block == nullptr)
            next->slots[k].block = EmptyBlock();
        }
      }
      if (r.writerFlags & kSectionTitlePage) {
        ExportSectionRec* nextTitlePage = nextTitle[i] < n ? &table_[nextTitle[i]] : nullptr;
        for (uint32_t k : {kSlotFirstHeader, kSlotFirstFooter}) {
          const uint32_t plain = k == kSlotFirstHeader ? kSlotHeader : kSlotFooter;
          if (!IsReal(r.slots[k]) && IsReal(r.slots[plain])) r.slots[k] = r.slots[plain];
          if (IsReal(r.slots[k]) && nextTitlePage != nullptr && nextTitlePage->slots[k].block == nullptr)
            nextTitlePage->slots[k].block = EmptyBlock();
        }
      } else {
        r.slots[kSlotFirstHeader] = ExportSlotRec{};
        r.slots[kSlotFirstFooter] = ExportSlotRec{};
      }
    }
  }

  // Third pass: a story the next section shows again is written once; RTF carries it over.
  void ClearRepeatedBlocks() {
    const uint64_t n = table_.size();
    for (uint32_t k = 0; k < kSectionSlots; ++k) {
      for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* block = table_[i].slots[k].block;
        if (block == nullptr) continue;
        for (uint64_t j = i + 1; j < n; ++j) {
          ExportSlotRec& later = table_[j].slots[k];
          if (later.block == nullptr) continue;
          if (later.block != block) break;
          later = ExportSlotRec{};
        }
      }
    }
  }

  // A copy of the program's own empty story in the host document: the import's stand-in for a story
  // that RTF left out.
  bool IsStandIn(const uint8_t* block) const {
    return block != nullptr && block != EmptyBlock() && uint64_t(e_.InputEnd() - block) >= kEmptyPackedBlockSize &&
           std::memcmp(block, EmptyBlock(), kEmptyPackedBlockSize) == 0;
  }

  // The import puts its empty stand-in where a title page has a header or footer but no first-page
  // one, and, with facing pages, where one story of a pair is missing. Written as a group, it would
  // come back as a story of the document's own; left out where the import puts it again (no story
  // before it that the section would show instead), it comes back as it was.
  void LeaveOutStandIns() {
    const bool facing = e_.out_.HasFlag(ExportFlags::kFacingPages);
    bool ownStory[kSectionSlots] = {};  // a story other than a stand-in, in this record or an earlier one
    bool earlier[kSectionSlots] = {};   // any story in an earlier record
    bool earlierOwn[kSectionSlots] = {};
    for (ExportSectionRec& r : table_) {
      bool standIn[kSectionSlots];
      for (uint32_t k = 0; k < kSectionSlots; ++k) {
        standIn[k] = IsStandIn(r.slots[k].block);
        if (r.slots[k].block != nullptr && !standIn[k]) ownStory[k] = true;
      }
      const bool headerOrFooter = ownStory[kSlotLeftHeader] || ownStory[kSlotHeader] ||
                                  ownStory[kSlotLeftFooter] || ownStory[kSlotFooter];
      for (uint32_t k = 0; k < kSectionSlots; ++k) {
        if (!standIn[k]) continue;
        bool putBack;
        if (k == kSlotFirstHeader || k == kSlotFirstFooter) {
          // An earlier stand-in is no story that this section would show instead.
          putBack = (r.writerFlags & kSectionTitlePage) && headerOrFooter && !earlierOwn[k];
        } else {
          // The other story of the pair: a left-page one for the right, a right-page one for the left.
          const uint32_t partner = k == kSlotLeftHeader || k == kSlotLeftFooter ? k + 1 : k - 1;
          putBack = facing && ownStory[partner] && !earlier[k];
        }
        if (putBack) r.slots[k] = ExportSlotRec{};
      }
      for (uint32_t k = 0; k < kSectionSlots; ++k) {
        if (r.slots[k].block == nullptr && !standIn[k]) continue;
        earlier[k] = true;
        if (!standIn[k]) earlierOwn[k] = true;
      }
    }
  }

  // Fourth pass: the first page-number field of a numbering run's stories settles its start; the
  // stories' fixed-position objects are listed.
  void SettlePageNumbersAndObjects() {
    uint64_t run = 0;
    for (uint64_t i = 0; i < table_.size(); ++i) {
      if (i > 0 && (table_[i].writerFlags & kSectionRestartsNumbers)) run = i;
      if (!(table_[run].writerFlags & kSectionStartSettled)) SettlePageNumberStart(table_[i], table_[run]);
      if (table_[i].descriptor.objectCount != 0) ListObjects(table_[i], static_cast<uint32_t>(i));
    }
  }

  void SettlePageNumberStart(const ExportSectionRec& r, ExportSectionRec& run) {
    for (const ExportSlotRec& slot : r.slots) {
      if (!IsReal(slot)) continue;
      e_.stream_.Open(slot.block, e_.InputEnd());
      const BlockDirectoryRec& dir = e_.stream_.Directory();
      uint64_t at = 0;
      for (uint32_t f = 0; f < dir.fieldCount; ++f) {
        if (uint64_t(dir.fieldsLength) - at < kFieldHeadSize) ThrowFilterError(FilterErrorCode::BadInput);
        const uint8_t* field = dir.fields + at;
        if (field[kFieldType] == kPageNumberField) {
          const uint32_t start = LoadU32(field + kFieldValue) & 0xFFFF;
          if (start != run.pageNumberStart) {
            run.pageNumberStart = start;
            run.writerFlags |= kSectionRestartsNumbers;
          }
          run.writerFlags |= kSectionStartSettled;
          return;
        }
        at += kFieldHeadSize + uint64_t(LoadU32(field + kFieldLengthOffset));
      }
    }
  }

  // The objects of the record's stories join the list of section objects; the main text's fixed
  // objects come after them.
  void ListObjects(ExportSectionRec& r, uint32_t index) {
    for (uint32_t k = 0; k < kSectionSlots; ++k) {
      ExportSlotRec& slot = r.slots[k];
      if (slot.objectCount == 0 || slot.firstObject == nullptr) continue;
      slot.firstObjectIndex = static_cast<uint32_t>(e_.sectionObjects_.size());
      const uint8_t* record = slot.firstObject;
      for (uint32_t o = 0; o < slot.objectCount; ++o) {
        // The section reader measured every object inside its record.
        const uint32_t dataSize = LoadU32(record + kFixedObjectLengthOffset);
        const uint32_t extension = LoadU32(record + kObjectExtensionSize);
        SectionObjectRec object{record, record + kFixedObjectHeadSize, slot.block,
                                kObjectInHeaderFooter | kObjectPageAnchored, index, k};
        if (extension >= kMinObjectExtension && extension <= dataSize) {
          const int32_t z = static_cast<int32_t>(
              LoadU32(record + kFixedObjectHeadSize + (dataSize - extension) + kExtensionZ));
          if (z < 0) object.flags |= kObjectBehindText;
          if (z != 0) e_.out_.Flags() |= ExportFlags::kZOrder;
        }
        e_.sectionObjects_.push_back(object);
        ++e_.mainFixedObjectFirst_;
        record += kFixedObjectHeadSize + uint64_t(dataSize);
      }
    }
  }

  CFExport& e_;
  FVector<ExportSectionRec>& table_;
};

}  // namespace

void CFExport::BuildSectionTable() {
  sectionObjects_.clear();
  SectionTableBuilder(*this).Build();
}

void CFExport::BuildSectionMap() {
  sectionMap_.clear();
  sectionMapSorted_ = true;
  if (bodyWithoutMarks_) {
    // The whole body is section 1.
    sectionMap_.push_back(SectionMapRec{1, 1, UINT32_MAX});
    return;
  }
  const HostBytes doc(inputData_, inputSize_);
  const uint32_t blocks = LoadU16(docHeader_ + kDocBlockCountOffset);
  const uint8_t* first = doc.At(LoadU32(docHeader_ + kDocFirstBlockOffset));
  // The body writer joins a block that holds only a paragraph mark (and anchors nothing) to the block
  // before when that one ended inside a paragraph, and writes nothing for it: its positions are not
  // body positions, so its marks are left out here too.
  bool joinArmed = false;
  for (uint32_t b = 0; b < blocks; ++b) {
    stream_.Open(b == 0 ? first : nullptr, InputEnd());
    const BlockDirectoryRec& dir = stream_.Directory();
    const uint32_t n = dir.charCount;
    const bool joined = joinArmed && n == 1 && stream_.TextUnit(0) == kParagraphMark && dir.frameCount == 0;
    joinArmed = b + 1 < blocks && n > 0 && stream_.TextUnit(n - 1) != kParagraphMark;
    if (joined) continue;
    for (uint32_t m = 0; m < dir.sectionMarkCount; ++m) {
      const uint8_t* mark = dir.sectionMarks + uint64_t(m) * kSectionBreakRecSize;
      const uint16_t s = LoadU16(mark + kMarkSection);
      const uint32_t f = LoadU16(mark + kMarkFirst);
      const uint32_t l = LoadU16(mark + kMarkLast);
      if (!sectionMap_.empty()) {
        SectionMapRec& last = sectionMap_.back();
        if (f == 1 && last.section == s) {
          // The section goes on from the block before.
          last.last += l;
          continue;
        }
        if (f < last.last) {
          // Block positions behind the stretches before: moved to the body position after them.
          const uint32_t p = last.last;
          sectionMap_.push_back(SectionMapRec{s, p + 1, l + (p - f) + 1});
          continue;
        }
      }
      sectionMap_.push_back(SectionMapRec{s, f, l});
    }
  }
  for (size_t i = 1; i < sectionMap_.size() && sectionMapSorted_; ++i)
    sectionMapSorted_ = sectionMap_[i - 1].first <= sectionMap_[i].first && sectionMap_[i - 1].last <= sectionMap_[i].last;
}

uint32_t CFExport::FindSection(uint32_t position, uint32_t& section) const {
  if (sectionMapSorted_) {
    // Starts and ends both in order: the first stretch that begins after the position is found by
    // halving, and the one before it is the last that can cover the position.
    size_t low = 0, high = sectionMap_.size();
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (sectionMap_[mid].first > position) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    if (low > 0 && position <= sectionMap_[low - 1].last) section = sectionMap_[low - 1].section;
    return low < sectionMap_.size() ? sectionMap_[low].first : 0;
  }
  // Marks out of order (a damaged document): every stretch in turn.
  for (const SectionMapRec& entry : sectionMap_) {
    if (entry.first > position) return entry.first;
    if (position <= entry.last) section = entry.section;
  }
  return 0;
}

ExportSectionRec* CFExport::SectionRecord(uint32_t section) {
  if (section == 0) return nullptr;
  // Each section has one record, in order, unless the body's marks repeat or skip sections.
  if (section <= sectionTable_.size() && sectionTable_[section - 1].sectionNumber == section)
    return &sectionTable_[section - 1];
  for (ExportSectionRec& r : sectionTable_)
    if (r.sectionNumber == section) return &r;
  return nullptr;
}
