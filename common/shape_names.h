// Shape names across an export and a later import: the prefix that marks the writer's own objects, the
// prefix that makes a name unique in the RTF while keeping the host's name behind it, and the writer's pool
// of the names already used in a document.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/heap.h"

// Objects the writer emits for its own purposes carry a name beginning with this; the reader skips them.
inline constexpr std::u16string_view kShapeIgnorePrefix = u"_qv_ignore";
// A name made unique is this, a decimal number, "_" and the host's name.
inline constexpr std::u16string_view kShapeIdPrefix = u"_qv_id_";

// Exact code-unit comparisons: another letter case does not match.
bool IsIgnoredShapeName(std::u16string_view name);
bool HasShapeIdPrefix(std::u16string_view name);
// Removes one id prefix (up to and including the "_" after the number, or only "_qv_id_" when no "_"
// follows); true when the name began with the prefix.
bool StripShapeIdPrefix(FWString& name);
// Puts "_qv_id_", number in decimal and "_" in front of the name.
void AddShapeIdPrefix(FWString& name, uint32_t number);

// The names used so far in one document, numbered 1, 2, ... in order of first use. Names are unique, never
// empty, never removed; they compare by their UTF-16 code units, case-sensitively.
class CFNameTable {
 public:
  CFNameTable() = default;
  ~CFNameTable() = default;
  CFNameTable(const CFNameTable&) = delete;
  CFNameTable& operator=(const CFNameTable&) = delete;

  // The number of the name, adding it when it is new; 0 for the empty name (which is never added).
  uint32_t FindOrAdd(std::u16string_view name);

  uint32_t Count() const { return static_cast<uint32_t>(names.size()); }
  // Name number n (1-based, 1..Count()).
  const FWString& Name(uint32_t n) const { return names[n - 1]; }

  FVector<FWString> names;  // in the order of adding
  FVector<uint32_t> order;  // positions in names, ascending by the names they denote
};
