// Shape names: the writer's own and made-unique prefixes, and the writer's pool of used names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/shape_names.h"

namespace {

// Keeps the low byte of each UTF-16 unit, which is exact for the ASCII names compared here.
std::string N(const FWString& s) { return std::string(s.begin(), s.end()); }

TEST(ShapeNames, PoolNumbersNamesInOrderOfFirstUse) {
  CFNameTable pool;
  // Numbers start at 1, so 0 is free to mean "no name"; the empty name is not stored, and the
  // count stays 2 after it is looked up again.
  EXPECT_EQ(pool.FindOrAdd(u""), 0u);  // an empty pool
  EXPECT_EQ(pool.FindOrAdd(u"A"), 1u);
  EXPECT_EQ(pool.FindOrAdd(u"B"), 2u);
  EXPECT_EQ(pool.FindOrAdd(u"A"), 1u);
  EXPECT_EQ(pool.Count(), 2u);
  EXPECT_EQ(pool.FindOrAdd(u""), 0u);
  EXPECT_EQ(pool.Count(), 2u);

  CFNameTable bac;
  EXPECT_EQ(bac.FindOrAdd(u"b"), 1u);
  EXPECT_EQ(bac.FindOrAdd(u"a"), 2u);
  EXPECT_EQ(bac.FindOrAdd(u"c"), 3u);
  // order holds zero-based indexes into names, sorted by text, while the returned numbers follow
  // first use. Names b, a, c sit at 0, 1, 2, so the sorted order a, b, c reads 1, 0, 2.
  EXPECT_EQ(bac.order, (FVector<uint32_t>{1, 0, 2}));
  EXPECT_EQ(N(bac.Name(2)), "a");

  CFNameTable cased;
  EXPECT_EQ(cased.FindOrAdd(u"Oval"), 1u);
  EXPECT_EQ(cased.FindOrAdd(u"oval"), 2u);
  EXPECT_EQ(cased.FindOrAdd(u"Oval 1"), 3u);  // a prefix sorts first
  EXPECT_EQ(cased.FindOrAdd(u"Ova"), 4u);
  // Sorted: "Ova" (3), "Oval" (0), "Oval 1" (2), "oval" (1), as capital O has a lower code than
  // small o.
  EXPECT_EQ(cased.order, (FVector<uint32_t>{3, 0, 2, 1}));
}

// Many names in a scrambled order: every one keeps its number and order stays sorted.
TEST(ShapeNames, PoolStaysSortedAndFindsEveryName) {
  CFNameTable pool;
  std::vector<FWString> added;
  for (uint32_t i = 0; i < 300; ++i) {
    // 7919 leaves 119 modulo 300, which shares no factor with 300, so k runs 0, 119, 238, 57 and
    // so on and takes each value below 300 once. A repeated name would break the i + 1 expected
    // below.
    const uint32_t k = (i * 7919u) % 300u;
    FWString name = u"Shape ";
    for (char c : std::to_string(k)) name.push_back(static_cast<char16_t>(c));
    if (k % 3 == 0) name.push_back(u'\u00e9');  // above ASCII
    ASSERT_EQ(pool.FindOrAdd(name), i + 1);
    added.push_back(name);
  }
  ASSERT_EQ(pool.order.size(), pool.names.size());
  // The strict comparison also rules out the same name being stored twice.
  for (size_t i = 1; i < pool.order.size(); ++i) EXPECT_LT(pool.names[pool.order[i - 1]], pool.names[pool.order[i]]);
  // Looking the names up again must return the first numbers and add nothing, which the final
  // count confirms.
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(pool.FindOrAdd(added[i]), i + 1);
  EXPECT_EQ(pool.Count(), 300u);
}

// Both prefixes are case-sensitive. The ignore prefix may be followed by anything; the id prefix
// needs its last underscore but no number after it.
TEST(ShapeNames, Prefixes) {
  struct Case {
    const char16_t* name;
    bool ignored;
    bool idPrefix;
  } cases[] = {
      {u"_qv_ignore", true, false},   {u"_qv_ignoreX 1", true, false}, {u"_qv_ignor", false, false},
      {u"_QV_IGNORE", false, false},  {u"_qv_id_", false, true},       {u"_qv_id_3_A", false, true},
      {u"_qv_id", false, false},      {u"_QV_ID_3_A", false, false},   {u"", false, false},
      {u"Rect", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIgnoredShapeName(c.name), c.ignored) << N(FWString(c.name));
    EXPECT_EQ(HasShapeIdPrefix(c.name), c.idPrefix) << N(FWString(c.name));
  }
}

// Stripping removes one prefix with its digits and their closing underscore; a missing number is
// accepted, and a second prefix behind the first stays.
TEST(ShapeNames, StripAndAddIdPrefix) {
  struct Strip {
    const char16_t* name;
    const char16_t* after;
    bool stripped;
  } strips[] = {
      {u"_qv_id_12_Oval 3", u"Oval 3", true},     {u"_qv_id_abc", u"abc", true},
      {u"_qv_id_", u"", true},                    {u"_qv_id_3__qv_id_1_X", u"_qv_id_1_X", true},
      {u"_qv_id_7_", u"", true},                  {u"Rect", u"Rect", false},
      {u"_qv_id", u"_qv_id", false},              {u"_Qv_id_1_A", u"_Qv_id_1_A", false},
  };
  for (const auto& s : strips) {
    // The strip edits the string in place, so each case works on its own copy.
    FWString name = s.name;
    EXPECT_EQ(StripShapeIdPrefix(name), s.stripped) << N(FWString(s.name));
    EXPECT_EQ(N(name), N(FWString(s.after)));
  }

  struct Add {
    const char16_t* name;
    uint32_t number;
    const char* after;
  } adds[] = {
      {u"Oval", 12, "_qv_id_12_Oval"},
      {u"", 12, "_qv_id_12_"},
      {u"X", 4294967295u, "_qv_id_4294967295_X"},
      {u"X", 0, "_qv_id_0_X"},
  };
  for (const auto& a : adds) {
    FWString name = a.name;
    AddShapeIdPrefix(name, a.number);
    EXPECT_EQ(N(name), a.after);
    // The reader's strip gives back the host's name.
    EXPECT_TRUE(StripShapeIdPrefix(name));
    EXPECT_EQ(name, FWString(a.name));
  }
}

}  // namespace
