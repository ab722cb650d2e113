// The tints of the shading patterns and the blend of two colours by them.
#include <gtest/gtest.h>

#include "common/shading.h"

namespace {

TEST(Shading, WeightsTable) {
  // The tints in steps: 2 to 13 coarse, 35 to 61 fine; the hatches carry no weight.
  EXPECT_EQ(ShadingWeights[0], 0u);
  EXPECT_EQ(ShadingWeights[1], 1000u);
  EXPECT_EQ(ShadingWeights[2], 50u);
  EXPECT_EQ(ShadingWeights[8], 500u);
  EXPECT_EQ(ShadingWeights[13], 900u);
  for (int p = 14; p <= 34; ++p) EXPECT_EQ(ShadingWeights[p], 0u) << p;
  EXPECT_EQ(ShadingWeights[35], 25u);
  EXPECT_EQ(ShadingWeights[61], 975u);
  for (int p = 36; p <= 61; ++p) EXPECT_GT(ShadingWeights[p], ShadingWeights[p - 1]) << p;
}

TEST(Shading, Blend) {
  struct Case {
    uint32_t foreground, background;
    int32_t pattern;
    bool blended;
    uint32_t result;
  } cases[] = {
      {0x000000, 0xFFFFFF, 8, true, 0x7F7F7F},       // 255 x 500 / 1000, truncated
      {0x123456, 0xFFFFFF, 1, true, 0x123456},       // solid: the foreground
      {0xFF123456, 0x00FFFFFF, 1, true, 0x123456},   // the high byte is cleared
      {0x0000FF, 0xFF0000, 2, true, 0xF2000C},       // red 255 x 50 / 1000 = 12, blue 255 x 950 / 1000 = 242
      {0x000000, 0xFFFFFF, 61, true, 0x060606},      // 255 x 25 / 1000 = 6
      {0x123456, 0xFFFFFF, 0, false, 0x123456},
      {0x123456, 0xFFFFFF, 14, false, 0x123456},
      {0x123456, 0xFFFFFF, 62, false, 0x123456},
      {0x123456, 0xFFFFFF, -1, false, 0x123456},
  };
  for (const Case& c : cases) {
    uint32_t colour = c.foreground;
    EXPECT_EQ(BlendShadingColor(colour, c.background, c.pattern), c.blended) << c.pattern;
    EXPECT_EQ(colour, c.blended ? c.result : c.foreground) << std::hex << c.foreground << " pattern " << c.pattern;
  }
}

}  // namespace
