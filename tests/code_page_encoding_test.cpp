// Encoding in the single-byte code pages goes from a unit back to its byte by a table made once per
// code page: every unit that some byte reads as comes back as a byte that reads as it (for the
// built-in tables the first such byte), and every other unit takes the default character.
#include <gtest/gtest.h>

#include <set>

#include "common/code_pages.h"
#include "platform/codepage.h"

namespace {

TEST(CodePageEncoding, EveryUnitOfASingleByteCodePageFindsItsByte) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's converter also maps units to similar characters (best fit)";
#endif
  const uint32_t kSingleByte[] = {437,   850,   852,   857,   866,   874,   1250,  1251,  1252,  1253,  1254, 1255,
                                  1256,  1257,  1258,  10000, 10007, 20127, 20866, 21866, 28591, 28595, 28597, 28605};
  int tested = 0;
  for (uint32_t cp : kSingleByte) {
    if (!plat::IsValidCodePage(cp)) continue;
    ++tested;
    char16_t units[256];
    for (unsigned b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      ASSERT_EQ(plat::MultiByteToWideChar(cp, &byte, 1, &units[b], 1), 1) << cp << " " << b;
    }
    const char16_t* table = GetCodePageTable(cp);
    std::set<char16_t> read(units, units + 256);
    for (uint32_t u = 0; u < 0x10000; ++u) {
      if (u >= 0xD800 && u < 0xE000) continue;
      const char16_t unit = static_cast<char16_t>(u);
      char byte = 0;
      bool usedDefault = false;
      ASSERT_EQ(plat::WideCharToMultiByte(cp, 0, &unit, 1, &byte, 1, "#", &usedDefault), 1) << cp << " " << u;
      if (read.count(unit) == 0) {
        EXPECT_TRUE(usedDefault) << cp << " " << u;
        continue;
      }
      EXPECT_FALSE(usedDefault) << cp << " " << u;
      EXPECT_EQ(units[static_cast<uint8_t>(byte)], unit) << cp << " " << u;
      if (table != nullptr) {
        unsigned first = 0;
        while (table[first] != unit) ++first;
        EXPECT_EQ(static_cast<uint8_t>(byte), first) << cp << " " << u;
      }
    }
  }
  EXPECT_GT(tested, 15);
}

}  // namespace
