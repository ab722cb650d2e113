// The shape-name prefixes and the writer's pool of used names.
#include "common/shape_names.h"

#include <cstdio>

#include "common/code_pages.h"
#include "common/sorted_search.h"

bool IsIgnoredShapeName(std::u16string_view name) { return name.starts_with(kShapeIgnorePrefix); }

bool HasShapeIdPrefix(std::u16string_view name) { return name.starts_with(kShapeIdPrefix); }

bool StripShapeIdPrefix(FWString& name) {
  if (!HasShapeIdPrefix(name)) return false;
  const size_t underscore = name.find(u'_', kShapeIdPrefix.size());
  if (underscore != FWString::npos)
    name.erase(0, underscore + 1);
  else
    name.erase(0, kShapeIdPrefix.size());
  return true;
}

void AddShapeIdPrefix(FWString& name, uint32_t number) {
  char digits[16];  // ten digits, "_" and the terminator
  const int length = std::snprintf(digits, sizeof digits, "%u_", static_cast<unsigned>(number));
  const char16_t* cp1252 = GetCodePageTable(1252);
  FWString prefix(kShapeIdPrefix);
  for (int i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(digits[i]);
    prefix.push_back(cp1252 != nullptr ? cp1252[byte] : static_cast<char16_t>(byte));
  }
  name.insert(0, prefix);
}

uint32_t CFNameTable::FindOrAdd(std::u16string_view wanted) {
  const int32_t count = static_cast<int32_t>(order.size());
  // The search ends with low and high adjacent; high is where a missing name belongs in order.
  int32_t high = count;
  const int32_t found = SortedSearch(count, [&](int32_t middle) {
    const int c = wanted.compare(std::u16string_view(names[order[middle]]));
    if (c < 0) high = middle;
    return c;
  });
  if (found >= 0) return order[found] + 1;
  if (wanted.empty()) return 0;
  // Room first, so that running out of memory cannot leave a name without its place in order.
  order.reserve(order.size() + 1);
  names.emplace_back(wanted);
  order.insert(order.begin() + high, static_cast<uint32_t>(count));
  return static_cast<uint32_t>(count) + 1;
}
