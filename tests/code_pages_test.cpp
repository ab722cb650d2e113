// Code pages: the built-in tables against an independent converter, the conversion into wide strings, the
// code page of a character set, and the system conversions the filter leans on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/code_pages.h"
#include "platform/codepage.h"
#include "tests/support/guarded_memory.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

std::u16string Std(const FWString& s) { return std::u16string(s.begin(), s.end()); }

// What a converter that is not ours makes of one byte; false when it does not know the code page or the byte.
bool OracleUnit(uint32_t codePage, uint8_t byte, char16_t& unit) {
#ifdef _WIN32
  // On Windows the platform layer is the system's own converter.
  char in = static_cast<char>(byte);
  return plat::MultiByteToWideChar(codePage, &in, 1, &unit, 1) == 1;
#else
  std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in = static_cast<char>(byte);
  char* inAt = &in;
  size_t inLeft = 1;
  unsigned char out[8];
  char* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof(out);
  size_t r = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || sizeof(out) - outLeft != 2) return false;
  unit = char16_t(out[0] | (out[1] << 8));
  return true;
#endif
}

bool OracleKnows(uint32_t codePage) {
  char16_t unit;
  return OracleUnit(codePage, 'A', unit);
}

TEST(CodePages, BuiltInTablesMatchAnIndependentConverter) {
  const uint8_t kUndefined1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (uint32_t codePage : {437u, 720u, 850u, 1252u}) {
    SCOPED_TRACE(codePage);
    const char16_t* table = GetCodePageTable(codePage);
    ASSERT_NE(table, nullptr);
    for (unsigned b = 0; b < 0x80; ++b) ASSERT_EQ(table[b], b) << "byte " << b;
    if (!OracleKnows(codePage)) continue;  // glibc has no 720
    for (unsigned b = 0x80; b < 0x100; ++b) {
      bool undefined = codePage == 1252 && std::memchr(kUndefined1252, int(b), sizeof(kUndefined1252)) != nullptr;
      char16_t expected = 0;
      bool known = OracleUnit(codePage, uint8_t(b), expected);
      if (undefined) {
        EXPECT_EQ(table[b], b) << "byte " << b;  // the code point of the same value
      } else {
        ASSERT_TRUE(known) << "byte " << b;
        EXPECT_EQ(table[b], expected) << "byte " << b;
      }
    }
  }
  EXPECT_EQ(GetCodePageTable(720)[0x98], u'\u0621');  // Arabic hamza, where glibc cannot check it
  EXPECT_EQ(GetCodePageTable(0), nullptr);
  EXPECT_EQ(GetCodePageTable(1250), nullptr);
  EXPECT_TRUE(HasCodePageTable(720));
  EXPECT_FALSE(HasCodePageTable(932));
}

TEST(CodePages, MultiByteToWString) {
  struct Case {
    const char* bytes;
    int32_t length;
    uint32_t codePage;
    bool ok;
    std::u16string out;
  } cases[] = {
      {"\x80", 1, 1252, true, u"\u20ac"},
      {"\x80", 1, 437, true, u"\u00c7"},
      {"\x81", 1, 1252, true, u"\u0081"},
      {"\x01\x7f", 2, 437, true, u"\u0001\u007f"},  // control bytes, not glyphs
      {"a\0b", 3, 850, true, std::u16string(u"a\0b", 3)},  // a given length passes zero bytes on
      {"a\0b", -1, 850, true, u"a"},
      {"A\0B\0C", 5, 1200, true, u"AB"},  // the odd last byte is dropped
      {"A\0B\0\0\0", -1, 1200, true, u"AB"},
      {"\0\0", -1, 1200, true, u""},
      {"", 0, 1252, true, u""},
      {"", -1, 1252, true, u""},
      {"abc", 3, 12345, false, u""},  // a code page nobody knows
      {"abc", 3, 1, false, u""},      // CP_OEMCP is no code page of its own
      {"\x8a\xe8", 2, 1250, true, u"\u0160\u010d"},
      {"\x81", 1, 1250, true, u"\u0081"},  // undefined in 1250: the code point of the same value
      {"\xe0\xe9", 2, 1255, true, u"\u05d0\u05d9"},  // converters that wait for a combining mark
      {"\xc3\xd2", 2, 1258, true, u"\u0102\u0309"},  // a letter and a combining mark stay two units
      {"\x93\xfa\x96\x7b", 4, 932, true, u"\u65e5\u672c"},
      {"\xe2\x82\xac!", 4, 65001, true, u"\u20ac!"},
      {"\xc3", 1, 65001, true, u"\ufffd"},
      {"\xf0\x9f\x98\x80", 4, 65001, true, u"\U0001F600"},
      {"x\x80y", 3, 0, true, u"x\u20acy"},  // 0: the system's ANSI code page
  };
  for (const Case& c : cases) {
    FWString out(u"stale");
    EXPECT_EQ(MultiByteToWString(out, c.bytes, c.length, c.codePage), c.ok) << c.codePage << " " << c.bytes;
    EXPECT_EQ(Std(out), c.out) << c.codePage << " " << c.bytes;
  }
  FWString out(u"stale");
  EXPECT_FALSE(MultiByteToWString(out, nullptr, -1, 1252));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(MultiByteToWString(out, nullptr, -1, 1200));  // unreadable UTF-16 is no empty success
  EXPECT_TRUE(MultiByteToWString(out, nullptr, 0, 1252));
}

TEST(CodePages, ZeroTerminatedTextAtTheEdgeOfReadableMemory) {
  // UTF-16 at an odd address, unterminated up to an inaccessible page: no read may cross the edge.
  GuardedMemory memory(9);
  std::memcpy(memory.Data(), "xA\0B\0C\0D\0", 9);
  FWString out;
  EXPECT_FALSE(MultiByteToWString(out, reinterpret_cast<const char*>(memory.Data() + 1), -1, 1200));
  memory.Data()[7] = 0;
  memory.Data()[8] = 0;
  EXPECT_TRUE(MultiByteToWString(out, reinterpret_cast<const char*>(memory.Data() + 1), -1, 1200));
  EXPECT_EQ(Std(out), u"ABC");
  std::memset(memory.Data(), 'z', 9);
  EXPECT_FALSE(MultiByteToWString(out, reinterpret_cast<const char*>(memory.Data()), -1, 1252));
  EXPECT_TRUE(out.empty());
}

TEST(CodePages, CharsetToCodePage) {
  struct Case {
    int32_t charset;
    uint32_t codePage;
  } cases[] = {
      {0, 1252},      {128, 932},     {129, 949},   {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
      {163, 1258},    {177, 1255},    {178, 1256},  {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
      {130, 1361},    {77, 10000},    // Mac: unknown to the system, known as a code page
      {2, plat::AnsiCodePage()},      // symbol: CP_SYMBOL is no valid code page
      {1, plat::AnsiCodePage()},      {255, plat::AnsiCodePage()},  {256, plat::AnsiCodePage()},
      {-1, plat::AnsiCodePage()},     {65536 + 128, 932},  // taken as an unsigned 16-bit value
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage) << c.charset;

  uint32_t codePage = 7;
  EXPECT_TRUE(plat::TranslateCharsetInfo(2, codePage));
  EXPECT_EQ(codePage, 42u);
  EXPECT_FALSE(plat::TranslateCharsetInfo(77, codePage));
  EXPECT_EQ(codePage, 42u);
  EXPECT_TRUE(IsSupportedCodePage(720));
  EXPECT_TRUE(IsSupportedCodePage(1250));
  EXPECT_FALSE(IsSupportedCodePage(12345));
  EXPECT_FALSE(plat::IsValidCodePage(0));
  EXPECT_FALSE(plat::IsValidCodePage(42));
}

TEST(CodePagePlatform, WideCharToMultiByteReportsTheDefaultCharacter) {
  struct Case {
    uint32_t codePage;
    std::u16string text;
    int32_t result;
    std::string bytes;
    bool usedDefault;
  } cases[] = {
      {1252, u"\u00e9", 1, "\xe9", false},
      {1252, u"\u0081", 1, "\x81", false},  // the undefined bytes round-trip
      {1252, u"\u4e00", 1, "?", true},
      {1252, u"\U0001F600", 2, "??", true},  // one default character a unit
      {1252, u"\xd800", 1, "?", true},       // a lone surrogate
      {437, u"\u2591", 1, "\xb0", false},
      {857, u"\u00d5", 1, "\xe5", false},  // the defined byte, not the undefined 0xD5 that stands in for it
      {1251, u"\u0416", 1, "\xc6", false},
      {932, u"\u65e5a", 3, "\x93\xfa" "a", false},
      {932, u"\u0416\u0e01", 3, "\x84\x47?", true},  // Cyrillic zhe; Thai has no place in 932
      {42, u"\uf041", 0, "", false},  // the symbol page takes no flags
      {12345, u"a", 0, "", false},
  };
  for (const Case& c : cases) {
    char out[16] = {};
    bool used = !c.usedDefault;
    int32_t n = plat::WideCharToMultiByte(c.codePage, 0x250, c.text.data(), int32_t(c.text.size()), out, 16,
                                          nullptr, &used);
    EXPECT_EQ(n, c.result) << c.codePage;
    if (n > 0) {
      EXPECT_EQ(std::string(out, size_t(n)), c.bytes) << c.codePage;
      EXPECT_EQ(used, c.usedDefault) << c.codePage;
    }
  }
  char out[8];
  bool used = false;
#ifndef _WIN32
  // UTF-8 refuses flags and the default-character question, as Windows does (Wine is lenient here).
  EXPECT_EQ(plat::WideCharToMultiByte(65001, 0x250, u"\u00e9", 1, out, 8, nullptr, &used), 0);
#endif
  // Plainly asked, UTF-8 converts.
  EXPECT_EQ(plat::WideCharToMultiByte(65001, 0, u"\u00e9", 1, out, 8, nullptr, nullptr), 2);
  EXPECT_EQ(plat::WideCharToMultiByte(65001, 0, u"\xdc00", 1, out, 8, nullptr, nullptr), 3);  // U+FFFD
  // Capacity 0 asks for the size; too small a buffer fails.
  EXPECT_EQ(plat::WideCharToMultiByte(932, 0, u"\u65e5\u672c", 2, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(plat::WideCharToMultiByte(932, 0, u"\u65e5\u672c", 2, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(plat::WideCharToMultiByte(1252, 0, u"ab", -1, out, 8, "#", &used), 3);  // with the zero
  EXPECT_EQ(plat::WideCharToMultiByte(1252, 0, u"\u4e00", 1, out, 8, "#", &used), 1);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(plat::WideCharToMultiByte(1252, 0, u"a", 0, out, 8, nullptr, nullptr), 0);

  // Every unit of the built-in 1252 table comes back as its byte.
  const char16_t* table = GetCodePageTable(1252);
  for (unsigned b = 0; b < 256; ++b) {
    char byte = 0;
    ASSERT_EQ(plat::WideCharToMultiByte(1252, 0x250, &table[b], 1, &byte, 1, nullptr, &used), 1) << b;
    EXPECT_EQ(static_cast<uint8_t>(byte), b);
    EXPECT_FALSE(used);
  }
}

TEST(CodePagePlatform, MultiByteToWideCharLimits) {
  char16_t out[8];
  EXPECT_EQ(plat::MultiByteToWideChar(932, "\x93\xfa\x96\x7b", 4, nullptr, 0), 2);  // the size
  EXPECT_EQ(plat::MultiByteToWideChar(932, "\x93\xfa\x96\x7b", 4, out, 1), 0);      // too small
  EXPECT_EQ(plat::MultiByteToWideChar(1252, "ab", -1, out, 8), 3);                  // with the zero
  EXPECT_EQ(plat::MultiByteToWideChar(1252, "ab", 0, out, 8), 0);
  EXPECT_EQ(plat::MultiByteToWideChar(1252, nullptr, 2, out, 8), 0);
  EXPECT_EQ(plat::MultiByteToWideChar(42, "\x41\x01", 2, out, 8), 2);  // symbol: U+F000 + byte from 0x20
  EXPECT_EQ(out[0], u'\uf041');
  EXPECT_EQ(out[1], u'\u0001');
  // A lead byte takes any byte but a zero byte into one undefined character; at the end it stands alone.
  EXPECT_EQ(plat::MultiByteToWideChar(932, "a\x93", 2, out, 8), 2);
  EXPECT_EQ(out[1], u'\u30fb');
  EXPECT_EQ(plat::MultiByteToWideChar(932, "\x93\x0a" "b", 3, out, 8), 2);
  EXPECT_EQ(std::u16string(out, 2), u"\u30fbb");
  EXPECT_EQ(plat::MultiByteToWideChar(932, "\x93\0" "b", 3, out, 8), 3);
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"\u30fb\0b", 3));
  EXPECT_EQ(plat::MultiByteToWideChar(936, "\x81\x20", 2, out, 8), 1);  // "?" outside Japanese
  EXPECT_EQ(out[0], u'?');
}

TEST(CodePagePlatform, UpperCasing) {
  struct Case {
    uint32_t codePage;
    std::string in, out;
  } cases[] = {
      {1252, "az\xe9\xff\xdf", "AZ\xc9\x9f\xdf"},   // y-diaeresis goes to 0x9F; sharp s has no one-byte upper case
      {0, "a\xe9", "A\xc9"},
      {1251, "\xe0\xff", "\xc0\xdf"},
      {437, "a\x87", "A\x80"},                   // c-cedilla
      {932, "\x83\x61" "a\x82\x81", "\x83\x61" "A\x82\x60"},  // a trail byte that looks like "a" stays
      {65001, "\xc3\xa9\xc4\xb1", "\xc3\x89\xc4\xb1"},        // dotless i stays
      {12345, "abc", "abc"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(plat::CharUpperBuffA(text.data(), uint32_t(text.size()), c.codePage), text.size());
    EXPECT_EQ(text, c.out) << c.codePage;
  }
  // Dotless i, long s, final sigma and the micro sign stay: their upper cases lead back to other letters.
  std::u16string wide = u"a\u00e9\u00df\u0131\u017f\u03c2\u00b5\u03b1\uff41\u00ffz";
  plat::CharUpperBuffW(wide.data(), uint32_t(wide.size()));
  EXPECT_EQ(wide, u"A\u00c9\u00df\u0131\u017f\u03c2\u00b5\u0391\uff21\u0178Z");
}

TEST(CodePagePlatform, AnyBytesInEveryCodePage) {
  // Random text in every code page the system knows: no crash, no unit beyond the bytes, no byte length change
  // by upper-casing, and the way back fits the buffer the size query asked for.
  std::mt19937 random(20240601);
  const uint32_t kCandidates[] = {0,     437,   720,   737,   775,   850,   852,   855,   857,   858,   860,
                                  861,   862,   863,   864,   865,   866,   869,   874,   932,   936,   949,
                                  950,   1200,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,
                                  1361,  10000, 10007, 10029, 20127, 20866, 20932, 21866, 28591, 28592, 28593,
                                  28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 50220, 54936, 65000,
                                  65001};
  std::vector<uint32_t> codePages;
  for (uint32_t cp : kCandidates)
    if (plat::IsValidCodePage(cp)) codePages.push_back(cp);
  EXPECT_GT(codePages.size(), 40u);
  codePages.push_back(0);   // the ANSI code page
  codePages.push_back(42);  // the symbol page converts, though it is no valid code page
  for (uint32_t cp : codePages) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(1 + random() % 40, '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      std::vector<char16_t> units(bytes.size());
      int32_t n = plat::MultiByteToWideChar(cp, bytes.data(), int32_t(bytes.size()), units.data(), int32_t(units.size()));
      ASSERT_GT(n, 0) << cp;
      ASSERT_LE(size_t(n), bytes.size()) << cp;
      int32_t need = plat::WideCharToMultiByte(cp, 0, units.data(), n, nullptr, 0, nullptr, nullptr);
      ASSERT_GT(need, 0) << cp;
      std::vector<char> back(static_cast<size_t>(need));
      EXPECT_EQ(plat::WideCharToMultiByte(cp, 0, units.data(), n, back.data(), need, nullptr, nullptr), need) << cp;
      std::string upper = bytes;
      plat::CharUpperBuffA(upper.data(), uint32_t(upper.size()), cp);
      EXPECT_EQ(upper.size(), bytes.size());
    }
  }
}

TEST(CodePagePlatform, ConcurrentConversions) {
  // Conversions keep their state per thread: several threads at once get what one thread gets.
  const std::string text = "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67";
  std::vector<char16_t> expected(text.size());
  int32_t n = plat::MultiByteToWideChar(932, text.data(), int32_t(text.size()), expected.data(), int32_t(text.size()));
  ASSERT_EQ(n, 7);
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        char16_t units[16];
        uint32_t cp = (i % 2) ? 932 : 1250;
        int32_t got = plat::MultiByteToWideChar(cp, text.data(), int32_t(text.size()), units, 16);
        if (cp == 932 && (got != n || !std::equal(units, units + n, expected.begin()))) ++failures[size_t(t)];
        char bytes[32];
        if (cp == 932 && plat::WideCharToMultiByte(932, 0, units, got, bytes, 32, nullptr, nullptr) != int32_t(text.size()))
          ++failures[size_t(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
