/*
 * Looks up a pattern's foreground share and mixes two colours by it in integer arithmetic.
 */
#include "common/shading.h"

// BEGIN transcribed shading weights (scripts/transcribe_shading_weights.py; edit the script, not these lines)
const uint32_t ShadingWeights[kShadingPatternCount] = {
    0, 1000, 50, 100, 200, 250, 300, 400, 500, 600,  // 0
    700, 750, 800, 900, 0, 0, 0, 0, 0, 0,  // 10
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20
    0, 0, 0, 0, 0, 25, 75, 125, 150, 175,  // 30
    225, 275, 325, 350, 375, 425, 450, 475, 525, 550,  // 40
    575, 625, 650, 675, 725, 775, 825, 850, 875, 925,  // 50
    950, 975,  // 60
};
// END transcribed shading weights

bool BlendShadingColor(uint32_t& foreground, uint32_t background, int32_t pattern) {
  if (pattern < 0 || pattern >= kShadingPatternCount) return false;
  uint32_t w = ShadingWeights[pattern];
  // Pattern 0 leaves here too, so a clear pattern is answered like a hatch.
  if (w == 0) return false;
  uint32_t blended = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t front = (foreground >> shift) & 0xFF;
    uint32_t back = (background >> shift) & 0xFF;
    // The division truncates: front 0, back 255 and w 250 give 255 * 750 / 1000 = 191. The loop
    // covers three bytes, so the top byte of the result is 0.
    blended |= ((back * (1000 - w) + front * w) / 1000) << shift;
  }
  foreground = blended;
  return true;
}
