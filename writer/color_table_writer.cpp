// The colour table: every real colour that the styles, the page borders and the text streams use,
// each once, in order of first use, behind the automatic colour at position 0.
#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "writer/export.h"

namespace {

constexpr uint32_t kAutoColor = 0xFF000000u;
constexpr uint32_t kRunTextColor = 8;
constexpr uint32_t kRunBackground = 16;
constexpr uint32_t kCellBackground = 16;  // in part G
// The four border colours of a cell format lie at its bytes 32 to 47, in its 0x400 part.
constexpr uint32_t kCellBorderColors = 32 - kCellFormatPartSize;
// The page border's colours: left, top, right, bottom.
constexpr uint32_t kPageBorderColors = 18;

}  // namespace

bool CFExport::IsAutoColor(uint32_t color) {
  return color == 0x40000000u || color == 0x50000000u || color == 0x80000000u || color == kAutoColor;
}

void CFExport::AddColor(uint32_t color) {
  if (IsAutoColor(color)) return;
  for (uint32_t known : colors_)
    if (known == color) return;
  colors_.push_back(color);
}

int32_t CFExport::GetColorIndex(uint32_t color) const {
  if (IsAutoColor(color)) return 0;
  for (size_t i = 1; i < colors_.size(); ++i)
    if (colors_[i] == color) return static_cast<int32_t>(i);
  return 0;
}

void CFExport::CollectColors() {
  colors_.push_back(kAutoColor);
  if (!styles_.empty()) AddStyleColors();
  for (const ExportSectionRec& section : sectionTable_) {
    const uint8_t* border = section.descriptor.pageBorder;
    if (border == nullptr) continue;
    for (uint32_t side = 0; side < 4; ++side) AddColor(LoadU32(border + kPageBorderColors + 4 * side));
  }

  BeginStreamWalk();
  uint32_t counter = 0, slot = 1, section = 1;
  const uint32_t bodyBlocks = BodyBlockCount();
  do {
    NextStream(&counter, &slot, &section, 0);
    const BlockDirectoryRec& dir = stream_.Directory();
    for (uint32_t i = 0; i < dir.runCount; ++i) {
      const uint8_t* run = dir.runs + uint64_t(i) * kRunPartSize;
      AddColor(LoadU32(run + kRunTextColor));
      AddColor(LoadU32(run + kRunBackground));
    }
    for (uint32_t i = 0; i < dir.cellFormatCount; ++i) {
      AddColor(LoadU32(dir.cellFormats + uint64_t(i) * kCellFormatPartSize + kCellBackground));
      if (dir.cellFormatExts == nullptr) continue;
      const uint8_t* ext = dir.cellFormatExts + uint64_t(i) * kCellFormatExtPartSize + kCellBorderColors;
      for (uint32_t side = 0; side < 4; ++side) AddColor(LoadU32(ext + 4 * side));
    }
  } while (counter < bodyBlocks);
}

void CFExport::WriteColorTable() {
  CollectColors();
  out_.PutLiteral("\r\n");
  out_.PutGroupKeyword(kCwColortbl);
  // The blank after the word stays: the automatic entry is written as an empty entry after it.
  out_.KeepSpace();
  out_.PutLiteral(";");
  for (size_t i = 1; i < colors_.size(); ++i) {
    const uint32_t c = colors_[i];
    out_.PutKeywordUInt(kCwRed, c & 0xFF);
    out_.PutKeywordUInt(kCwGreen, (c >> 8) & 0xFF);
    out_.PutKeywordUInt(kCwBlue, (c >> 16) & 0xFF);
    out_.PutLiteral(";");
    out_.CheckThreshold();
  }
  out_.PutLiteral("}");
}
