// The generator of the RTF: the "generator" group, and the recognition of this system's own writer
// with its version (and the one version whose escapes need repair) and of the "altova-stylevision"
// tool, from the text of "generator" or of an "info" comment.
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "reader/import.h"

namespace {

constexpr char16_t kOwnPrefix[] = u"DU_DOR32 ";
constexpr uint32_t kOwnPrefixLength = 9;
constexpr char16_t kStylevision[] = u"altova-stylevision";
constexpr uint32_t kStylevisionLength = 18;
constexpr size_t kShortestGenerator = 10;
constexpr size_t kShortestStylevision = 19;

constexpr uint32_t kOptionsOwnWriter = 0x4;
constexpr uint32_t kGeneratorRepairEscapes = 0x1;
constexpr uint32_t kGeneratorStylevision = 0x2;
// Tables of writers before this third version number are read the older way.
constexpr uint32_t kOlderTablesBelow = 400;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Up to four numbers, each of the first three followed by '.'. The text may end right after a
// '.', or after the fourth number (missing numbers are 0); the fourth may be followed by anything.
bool ReadVersion(const FWString& text, size_t at, uint32_t (&version)[4]) {
  for (uint32_t& n : version) n = 0;
  for (int i = 0; i < 4; ++i) {
    if (at == text.size() && i > 0) return true;  // ended right after a '.'
    if (at >= text.size() || !IsDigit(text[at])) return false;
    uint64_t value = 0;
    while (at < text.size() && IsDigit(text[at])) {
      value = value * 10 + uint64_t(text[at] - u'0');
      if (value > UINT32_MAX) value = UINT32_MAX;
      ++at;
    }
    version[i] = static_cast<uint32_t>(value);
    if (i == 3) return true;
    if (at >= text.size() || text[at] != u'.') return false;
    ++at;
  }
  return true;
}

}  // namespace

void CFImport::HandleGenerator() {
  if (onceOnlyFlags_ & kOnceGenerator) {
    SkipGroup();
    return;
  }
  onceOnlyFlags_ |= kOnceGenerator;
  GroupStateRec& s = curState_;
  s.destination = kCwGenerator;
  s.destinationToFinish = kCwGenerator;
  s.textSlot = kSlotGenerator;
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
}

void CFImport::CheckGenerator() {
  FWString& text = textSlots_[kSlotGenerator];
  if (generatorVersion_[0] == 0 && !text.empty()) {
    if (text.back() == u';') text.pop_back();
    if (text.size() >= kShortestGenerator) {
      if (text.compare(0, kOwnPrefixLength, kOwnPrefix) == 0) {
        ownWriter_ = true;
        docQvOptions_ |= kOptionsOwnWriter;
        uint32_t version[4];
        if (ReadVersion(text, kOwnPrefixLength, version)) {
          for (int i = 0; i < 4; ++i) generatorVersion_[i] = version[i];
          if (version[2] < kOlderTablesBelow) olderWriterTables_ = true;
          if (version[0] == 9 && version[1] == 0 && version[2] == 310 && version[3] == 500) {
            generatorFlags_ |= kGeneratorRepairEscapes;
            repairMark_ = 1;
          }
        } else {
          for (uint32_t& n : generatorVersion_) n = 0;
        }
      } else if (text.size() >= kShortestStylevision && CompareNoCaseN(text.c_str(), kStylevision, kStylevisionLength)) {
        generatorFlags_ |= kGeneratorStylevision;
      }
    }
  }
  text.clear();
}
