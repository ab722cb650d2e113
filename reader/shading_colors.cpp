// Shadings as colours: the blend of a shading's pattern colour over its background, and the
// background that a run takes from its highlight, its own shading or its paragraph's shading.
#include "reader/import.h"

namespace {
constexpr uint32_t kAutoColor = 0xFF000000u;
constexpr uint32_t kNoBackColor = 0x50000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;
}  // namespace

uint32_t CFImport::ShadingToColor(const ShadingRec& shading, uint32_t fallback) const {
  const uint32_t p = shading.percentage;
  if (p == 0 || shading.pattern != 0) return shading.backColor == kAutoColor ? fallback : shading.backColor;
  const uint32_t fg = shading.patternColor == kAutoColor ? windowTextColor_ : shading.patternColor;
  if (p >= 10000) return fg;
  const uint32_t bg = shading.backColor == kAutoColor ? kWhite : shading.backColor;
  uint32_t result = 0;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint64_t b = (bg >> shift) & 0xFF;
    const uint64_t f = (fg >> shift) & 0xFF;
    result |= static_cast<uint32_t>((b * (10000 - p) + f * p) / 10000) << shift;
  }
  return result;
}

void CFImport::ResolveBackColor(bool useParagraphShading) {
  GroupStateRec& s = curState_;
  if (s.highlightColor != kAutoColor) {
    s.runBackColor = s.highlightColor;
  } else if (s.charShading == defaultState_.charShading) {
    const ShadingRec none{0, 0, kAutoColor, kNoBackColor};
    s.runBackColor = ShadingToColor(useParagraphShading ? s.paraShading : none, kNoBackColor);
  } else {
    s.runBackColor = ShadingToColor(s.charShading, kNoBackColor);
  }
}
