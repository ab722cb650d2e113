// The tint of a shading pattern, and the blend of two colours by it.
#pragma once
#include <cstdint>

// Word's shading patterns: 0 clear, 1 solid, 2 to 13 the tints 5 % to 90 %, 14 to 34 hatches, 35 to 61 the
// finer tints 2.5 % to 97.5 %.
constexpr int32_t kShadingPatternCount = 62;
// Thousandths of foreground in each pattern; 0 for a pattern that is no tint.
extern const uint32_t ShadingWeights[kShadingPatternCount];

// Blends the COLORREF foreground (0x00BBGGRR, in and out) with background by the tint of pattern, channel by
// channel. False, foreground unchanged, when the pattern is no tint or out of range.
bool BlendShadingColor(uint32_t& foreground, uint32_t background, int32_t pattern);
