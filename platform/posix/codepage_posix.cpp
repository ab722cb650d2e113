// Code pages on POSIX: the Windows conversions rebuilt on glibc iconv.
//
// Single-byte code pages are tables of 256 UTF-16 units: the filter's built-in tables for 437, 720, 850 and
// 1252, and for the others a table that iconv fills once, the first time the code page is used. A byte that
// iconv rejects becomes the code point of the same value, which is what Windows does for the bytes its 125x
// code pages leave undefined. Multi-byte code pages go through iconv a character at a time, on descriptors
// that each thread keeps for itself; UTF-8 and the symbol code page are done here.
//
// Where this still differs from Windows (compared byte by byte with the tables of the Windows API as Wine
// carries them):
// - A byte that a single-byte code page leaves undefined is U+00xx everywhere; Windows gives private-use code
//   points (U+F7xx, U+F8xx) to those from 0xA0 up in 857, 864, 874, 1253, 1255, 1257 and ISO 8859-3, -6, -7
//   and -8. US-ASCII (20127) drops the high bit, as Windows does.
// - Double-byte code pages: the single bytes 0xA0 and 0xFD..0xFF of 932 and 0xFF of 936, 949 and 950 are
//   U+00xx, and the user-defined double-byte areas are undefined pairs ("?"); Windows maps both to private-use
//   code points. Johab (1361) follows glibc, which takes the compatibility jamo (U+3131...) where Windows takes
//   the conjoining ones (U+1100...); 950 writes four box-drawing characters with their first Big5 codes.
// - UTF-8 replaces each maximal ill-formed subsequence with one U+FFFD, as the Unicode standard advises.
// - WideCharToMultiByte makes no best-fit replacements (Windows writes U+0100 as "A" in 1252) and ignores
//   WC_COMPOSITECHECK and WC_DISCARDNS, so a base letter and a combining mark after it are not composed.
// - The stateful code pages (UTF-7, ISO-2022, 50xxx, 57xxx), EUC-JP (20932, 51932) and EBCDIC are unknown;
//   858 and GB 18030 (54936) are known.
// - Upper-casing takes the simple case mappings of the C.UTF-8 locale that lead back to the same lower case
//   (which is the system's table for the basic plane), one UTF-16 unit at a time.
#include "platform/codepage.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <mutex>

#include "common/code_pages.h"

namespace plat {
namespace {

constexpr uint32_t kCpAcp = 0;
constexpr uint32_t kCpOemCp = 1;
constexpr uint32_t kCpMacCp = 2;
constexpr uint32_t kCpThreadAcp = 3;
constexpr uint32_t kCpSymbol = 42;
constexpr uint32_t kCpUtf8 = 65001;
constexpr uint32_t kOemCodePage = 437;  // the OEM code page of the Western systems AnsiCodePage stands for
constexpr uint32_t kMacCodePage = 10000;
constexpr char16_t kReplacement = 0xFFFD;
constexpr char32_t kNoChar = 0xFFFFFFFF;

enum class Kind { BuiltIn, SingleByte, MultiByte, Utf8, Symbol };

struct CodePage {
  uint32_t number;
  Kind kind;
  const char* iconvName;
};

const CodePage kCodePages[] = {
    {437, Kind::BuiltIn, nullptr},
    {720, Kind::BuiltIn, nullptr},
    {850, Kind::BuiltIn, nullptr},
    {1252, Kind::BuiltIn, nullptr},
    {737, Kind::SingleByte, "CP737"},
    {775, Kind::SingleByte, "CP775"},
    {852, Kind::SingleByte, "IBM852"},
    {855, Kind::SingleByte, "IBM855"},
    {857, Kind::SingleByte, "IBM857"},
    {858, Kind::SingleByte, "IBM858"},
    {860, Kind::SingleByte, "IBM860"},
    {861, Kind::SingleByte, "IBM861"},
    {862, Kind::SingleByte, "IBM862"},
    {863, Kind::SingleByte, "IBM863"},
    {864, Kind::SingleByte, "IBM864"},
    {865, Kind::SingleByte, "IBM865"},
    {866, Kind::SingleByte, "IBM866"},
    {869, Kind::SingleByte, "IBM869"},
    {874, Kind::SingleByte, "CP874"},
    {1250, Kind::SingleByte, "CP1250"},
    {1251, Kind::SingleByte, "CP1251"},
    {1253, Kind::SingleByte, "CP1253"},
    {1254, Kind::SingleByte, "CP1254"},
    {1255, Kind::SingleByte, "CP1255"},
    {1256, Kind::SingleByte, "CP1256"},
    {1257, Kind::SingleByte, "CP1257"},
    {1258, Kind::SingleByte, "CP1258"},
    {10000, Kind::SingleByte, "MACINTOSH"},
    {10007, Kind::SingleByte, "MAC-CYRILLIC"},
    {10029, Kind::SingleByte, "MAC-CENTRALEUROPE"},
    {20127, Kind::SingleByte, "ANSI_X3.4-1968"},
    {20866, Kind::SingleByte, "KOI8-R"},
    {21866, Kind::SingleByte, "KOI8-U"},
    {28591, Kind::SingleByte, "ISO-8859-1"},
    {28592, Kind::SingleByte, "ISO-8859-2"},
    {28593, Kind::SingleByte, "ISO-8859-3"},
    {28594, Kind::SingleByte, "ISO-8859-4"},
    {28595, Kind::SingleByte, "ISO-8859-5"},
    {28596, Kind::SingleByte, "ISO-8859-6"},
    {28597, Kind::SingleByte, "ISO-8859-7"},
    {28598, Kind::SingleByte, "ISO-8859-8"},
    {28599, Kind::SingleByte, "ISO-8859-9"},
    {28603, Kind::SingleByte, "ISO-8859-13"},
    {28605, Kind::SingleByte, "ISO-8859-15"},
    {932, Kind::MultiByte, "CP932"},
    {936, Kind::MultiByte, "CP936"},
    {949, Kind::MultiByte, "CP949"},
    {950, Kind::MultiByte, "CP950"},
    {1361, Kind::MultiByte, "JOHAB"},
    {54936, Kind::MultiByte, "GB18030"},
    {kCpUtf8, Kind::Utf8, nullptr},
    {kCpSymbol, Kind::Symbol, nullptr},
};
constexpr size_t kCodePageCount = sizeof(kCodePages) / sizeof(kCodePages[0]);

// What iconv makes of a code page, found once per process.
struct Probe {
  std::once_flag once;
  bool usable = false;
  char16_t units[256] = {};  // single-byte code pages only
  bool standIn[256] = {};     // the unit only stands in for a byte that iconv rejects
};
Probe gProbes[kCodePageCount];

uint32_t Resolve(uint32_t codePage) {
  switch (codePage) {
    case kCpAcp:
    case kCpThreadAcp:
      return AnsiCodePage();
    case kCpOemCp:
      return kOemCodePage;
    case kCpMacCp:
      return kMacCodePage;
    default:
      return codePage;
  }
}

int Find(uint32_t codePage) {
  for (size_t i = 0; i < kCodePageCount; ++i)
    if (kCodePages[i].number == codePage) return static_cast<int>(i);
  return -1;
}

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Each thread's open iconv descriptors: a descriptor holds conversion state and must not be shared.
class Descriptors {
 public:
  Descriptors() = default;
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
  ~Descriptors() {
    for (Slot& slot : slots_)
      if (slot.name != nullptr) iconv_close(slot.descriptor);
  }

  // A descriptor in its initial state; kNoDescriptor when iconv cannot convert that way.
  iconv_t Get(const char* name, bool toUnicode) {
    for (Slot& slot : slots_) {
      if (slot.name != nullptr && slot.toUnicode == toUnicode && std::strcmp(slot.name, name) == 0) {
        iconv(slot.descriptor, nullptr, nullptr, nullptr, nullptr);
        return slot.descriptor;
      }
    }
    iconv_t descriptor = toUnicode ? iconv_open("UTF-32LE", name) : iconv_open(name, "UTF-32LE");
    if (descriptor == kNoDescriptor) return kNoDescriptor;
    Slot& slot = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    if (slot.name != nullptr) iconv_close(slot.descriptor);
    slot = Slot{name, toUnicode, descriptor};
    return descriptor;
  }

 private:
  static constexpr unsigned kSlots = 4;
  struct Slot {
    const char* name = nullptr;
    bool toUnicode = false;
    iconv_t descriptor = nullptr;
  };
  Slot slots_[kSlots];
  unsigned next_ = 0;
};

Descriptors& ThreadDescriptors() {
  thread_local Descriptors descriptors;
  return descriptors;
}

uint32_t LoadLe32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// One character from iconv: its code point and the bytes it took; kNoChar when iconv rejects the first byte.
char32_t IconvDecode(iconv_t descriptor, const unsigned char* bytes, size_t available, size_t& consumed) {
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = available < 4 ? available : 4;
  unsigned char out[4];
  char* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof(out);  // room for exactly one character
  iconv(descriptor, &in, &inLeft, &outAt, &outLeft);
  if (outLeft != 0) return kNoChar;
  consumed = static_cast<size_t>(in - reinterpret_cast<const char*>(bytes));
  char32_t c = LoadLe32(out);
  return consumed == 0 || c > 0x10FFFF ? kNoChar : c;
}

// The bytes of one code point from iconv; 0 when the code page has none for it.
size_t IconvEncode(iconv_t descriptor, char32_t c, unsigned char (&bytes)[8]) {
  unsigned char in[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
  char* inAt = reinterpret_cast<char*>(in);
  size_t inLeft = sizeof(in);
  char* outAt = reinterpret_cast<char*>(bytes);
  size_t outLeft = sizeof(bytes);
  if (iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
  // Flush a shift state, should the converter keep one.
  if (iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1)) return 0;
  return sizeof(bytes) - outLeft;
}

// A single byte through iconv, flushed: the Vietnamese and Hebrew converters hold a base letter back in case
// a combining mark follows.
char32_t IconvDecodeByte(iconv_t descriptor, unsigned char byte) {
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(&byte);
  size_t inLeft = 1;
  unsigned char out[8];
  char* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof(out);
  if (iconv(descriptor, &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return kNoChar;
  if (iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1)) return kNoChar;
  if (sizeof(out) - outLeft != 4) return kNoChar;  // nothing, or a letter and a mark
  return LoadLe32(out);
}

// Where glibc's table of a code page differs from the system's on a defined byte.
struct Correction {
  uint32_t codePage;
  uint8_t byte;
  char16_t unit;
};
const Correction kCorrections[] = {
    {864, 0x25, 0x0025},                                            // the ASCII percent sign, not the Arabic one
    {1255, 0xCA, 0x05BA},                                           // holam haser for vav
    {10000, 0xBD, 0x2126}, {10000, 0xC6, 0x2206}, {10000, 0xF0, 0xF8FF},  // ohm, increment, the maker's logo
    {10007, 0xA2, 0x00A2}, {10007, 0xB6, 0x2202},                   // the table before the Ukrainian letters
    {21866, 0xAE, 0x045E}, {21866, 0xBE, 0x040E},                   // short u, as in the system's KOI8-U
    {28597, 0xA1, 0x02BD}, {28597, 0xA2, 0x02BC},                   // the 1987 edition of ISO 8859-7
    {28598, 0xAF, 0x203E},                                          // overline, not macron
};

void ProbeCodePage(size_t index) {
  const CodePage& page = kCodePages[index];
  Probe& probe = gProbes[index];
  if (page.kind == Kind::BuiltIn || page.kind == Kind::Utf8 || page.kind == Kind::Symbol) {
    probe.usable = true;
    return;
  }
  iconv_t descriptor = iconv_open("UTF-32LE", page.iconvName);
  if (descriptor == kNoDescriptor) return;
  if (page.kind == Kind::SingleByte) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      char32_t c = IconvDecodeByte(descriptor, static_cast<unsigned char>(byte));
      probe.standIn[byte] = c == kNoChar || c > 0xFFFF;
      probe.units[byte] = probe.standIn[byte] ? char16_t(byte) : char16_t(c);
    }
    for (const Correction& correction : kCorrections) {
      if (correction.codePage != page.number) continue;
      probe.units[correction.byte] = correction.unit;
      probe.standIn[correction.byte] = false;
    }
    // US-ASCII: the system drops the high bit of the bytes above 0x7F.
    if (page.number == 20127)
      for (unsigned byte = 0x80; byte < 256; ++byte) {
        probe.units[byte] = char16_t(byte & 0x7F);
        probe.standIn[byte] = true;  // the way back is the byte without it
      }
  }
  iconv_close(descriptor);
  probe.usable = true;
}

// The code page's entry when the system can convert it; null otherwise.
const CodePage* Usable(uint32_t codePage) {
  int index = Find(codePage);
  if (index < 0) return nullptr;
  std::call_once(gProbes[index].once, ProbeCodePage, size_t(index));
  return gProbes[index].usable ? &kCodePages[index] : nullptr;
}

const char16_t* SingleByteTable(const CodePage& page) {
  if (page.kind == Kind::BuiltIn) return GetCodePageTable(page.number);
  if (page.kind == Kind::SingleByte) return gProbes[&page - kCodePages].units;
  return nullptr;
}

// The way back from a unit to its byte in a single-byte code page, built once per code page and
// process, so that encoding a character costs a hash probe instead of a search of the 256 bytes.
// It answers what that search answers: the first byte, in byte order, whose unit is the one asked
// for, where a byte that the code page defines for the unit comes before one whose unit only
// stands in for it.
struct ReverseTable {
  static constexpr uint32_t kSlots = 1024;  // a power of two, four times the bytes
  static constexpr uint32_t kUsed = 1u << 24;
  std::once_flag once;
  uint32_t slots[kSlots] = {};  // kUsed | unit << 8 | byte; 0 for an empty slot

  static uint32_t Home(uint32_t unit) { return (unit * 0x9E3779B1u) >> 22; }  // the top 10 bits

  void Add(char16_t unit, unsigned byte) {
    uint32_t at = Home(unit);
    for (; slots[at] != 0; at = (at + 1) & (kSlots - 1))
      if (((slots[at] >> 8) & 0xFFFF) == unit) return;  // an earlier byte has it
    slots[at] = kUsed | uint32_t(unit) << 8 | byte;
  }

  // The byte of unit, or -1.
  int Find(char32_t unit) const {
    for (uint32_t at = Home(uint32_t(unit)); slots[at] != 0; at = (at + 1) & (kSlots - 1))
      if (((slots[at] >> 8) & 0xFFFF) == unit) return int(slots[at] & 0xFF);
    return -1;
  }
};
ReverseTable gReverse[kCodePageCount];

const ReverseTable& ReverseOf(const CodePage& page, const char16_t* table) {
  const size_t index = size_t(&page - kCodePages);
  ReverseTable& reverse = gReverse[index];
  std::call_once(reverse.once, [&] {
    const bool* standIn = page.kind == Kind::SingleByte ? gProbes[index].standIn : nullptr;
    for (int pass = 0; pass < (standIn != nullptr ? 2 : 1); ++pass)
      for (unsigned byte = 0; byte < 256; ++byte)
        if (standIn == nullptr || standIn[byte] == (pass == 1)) reverse.Add(table[byte], byte);
  });
  return reverse;
}

// Lead bytes of the double-byte code pages, and the unit that stands for an undefined pair.
bool IsLeadByte(uint32_t codePage, unsigned char b) {
  switch (codePage) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 1361:
      return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
      return b >= 0x81 && b <= 0xFE;
  }
}

char16_t UndefinedPairUnit(uint32_t codePage) { return codePage == 932 ? char16_t(0x30FB) : u'?'; }

// UTF-8, with the decoding rules of the Unicode standard (a maximal ill-formed subsequence gives one U+FFFD).
char32_t Utf8Decode(const unsigned char* p, size_t available, size_t& consumed) {
  unsigned char b = p[0];
  consumed = 1;
  if (b < 0x80) return b;
  size_t need;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (size_t i = 1; i <= need; ++i) {
    if (i >= available || p[i] < low || p[i] > high) return kReplacement;
    c = (c << 6) | (p[i] & 0x3F);
    consumed = i + 1;
    low = 0x80, high = 0xBF;
  }
  return c;
}

size_t Utf8Encode(char32_t c, unsigned char (&bytes)[8]) {
  if (c < 0x80) {
    bytes[0] = uint8_t(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = uint8_t(0xC0 | (c >> 6));
    bytes[1] = uint8_t(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = uint8_t(0xE0 | (c >> 12));
    bytes[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = uint8_t(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = uint8_t(0xF0 | (c >> 18));
  bytes[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = uint8_t(0x80 | (c & 0x3F));
  return 4;
}

// One character of code page text: its code point and the bytes it took. standIn is set when the bytes are
// not a defined character and the code point only stands in for them. kNoChar when no descriptor could be had.
char32_t DecodeOne(const CodePage& page, const unsigned char* p, size_t available, size_t& consumed, bool& standIn) {
  standIn = false;
  consumed = 1;
  if (const char16_t* table = SingleByteTable(page)) {
    standIn = page.kind == Kind::SingleByte && gProbes[&page - kCodePages].standIn[p[0]];
    return table[p[0]];
  }
  switch (page.kind) {
    case Kind::Symbol:
      return p[0] < 0x20 ? char32_t(p[0]) : char32_t(0xF000 + p[0]);
    case Kind::Utf8: {
      char32_t c = Utf8Decode(p, available, consumed);
      standIn = c == kReplacement && !(consumed == 3 && p[0] == 0xEF);
      return c;
    }
    default:
      break;
  }
  if (p[0] < 0x80) return p[0];
  iconv_t descriptor = ThreadDescriptors().Get(page.iconvName, true);
  if (descriptor == kNoDescriptor) return kNoChar;
  char32_t c = IconvDecode(descriptor, p, available, consumed);
  if (c != kNoChar) return c;
  standIn = true;
  consumed = 1;
  if (!IsLeadByte(page.number, p[0])) return p[0];
  // A lead byte takes the byte after it, whatever that is but a zero byte, into one undefined character; at
  // the end of the text it stands alone.
  if (available >= 2 && p[1] != 0) consumed = 2;
  return UndefinedPairUnit(page.number);
}

// The bytes of one code point in the code page; 0 when it has none.
size_t EncodeOne(const CodePage& page, char32_t c, unsigned char (&bytes)[8]) {
  if (const char16_t* table = SingleByteTable(page)) {
    if (c > 0xFFFF) return 0;
    const int byte = ReverseOf(page, table).Find(c);
    if (byte < 0) return 0;
    bytes[0] = uint8_t(byte);
    return 1;
  }
  switch (page.kind) {
    case Kind::Symbol:
      if (c < 0x20 || (c >= 0xF020 && c <= 0xF0FF)) {
        bytes[0] = uint8_t(c);
        return 1;
      }
      return 0;
    case Kind::Utf8:
      return Utf8Encode(c, bytes);
    default:
      break;
  }
  if (c < 0x80) {
    bytes[0] = uint8_t(c);
    return 1;
  }
  iconv_t descriptor = ThreadDescriptors().Get(page.iconvName, false);
  if (descriptor == kNoDescriptor) return 0;
  size_t n = IconvEncode(descriptor, c, bytes);
  if (n == 0 && c >= 0x80 && c <= 0xFF) {
    // The way back from a byte that iconv rejects and that stands for the code point of its value.
    unsigned char byte = static_cast<unsigned char>(c);
    size_t consumed = 0;
    bool standIn = false;
    if (DecodeOne(page, &byte, 1, consumed, standIn) == c && standIn) {
      bytes[0] = byte;
      n = 1;
    }
  }
  return n;
}

// The C.UTF-8 locale for case mappings; null when the system has none (then only a to z are mapped).
locale_t CaseLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}

char32_t UpperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  if (c < 0x80 || c > 0xFFFF || (c >= 0xD800 && c < 0xE000)) return c;
  locale_t locale = CaseLocale();
  if (locale == static_cast<locale_t>(nullptr)) return c;
  // Only mappings that lead back: the system leaves the letters whose upper case has another lower case
  // (dotless i, long s, micro sign, final sigma, the title-case digraphs).
  wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  if (upper > 0xFFFF || (upper >= 0xD800 && upper < 0xE000) || towlower_l(upper, locale) != c) return c;
  return char32_t(upper);
}

}  // namespace

// The filter was made for Western systems; 1252 is the ANSI code page it meets most.
uint32_t AnsiCodePage() { return 1252; }

bool IsValidCodePage(uint32_t codePage) {
  if (codePage == kCpAcp || codePage == kCpOemCp || codePage == kCpMacCp || codePage == kCpThreadAcp ||
      codePage == kCpSymbol)
    return false;
  return Usable(codePage) != nullptr;
}

int32_t MultiByteToWideChar(uint32_t codePage, const char* bytes, int32_t length, char16_t* out, int32_t capacity) {
  const CodePage* page = Usable(Resolve(codePage));
  if (page == nullptr || bytes == nullptr || length == 0 || length < -1 || capacity < 0) return 0;
  if (capacity > 0 && out == nullptr) return 0;
  size_t count = length == -1 ? std::strlen(bytes) + 1 : size_t(length);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  int64_t written = 0;
  auto put = [&](char16_t unit) {
    if (capacity > 0) {
      if (written >= capacity) return false;
      out[written] = unit;
    }
    ++written;
    return written <= INT32_MAX;
  };
  for (size_t at = 0; at < count;) {
    size_t consumed = 1;
    bool standIn = false;
    char32_t c = DecodeOne(*page, p + at, count - at, consumed, standIn);
    if (c == kNoChar) return 0;
    if (c > 0xFFFF) {
      c -= 0x10000;
      if (!put(char16_t(0xD800 + (c >> 10))) || !put(char16_t(0xDC00 + (c & 0x3FF)))) return 0;
    } else if (!put(char16_t(c))) {
      return 0;
    }
    at += consumed;
  }
  return static_cast<int32_t>(written);
}

int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* text, int32_t length, char* out,
                            int32_t capacity, const char* defaultChar, bool* usedDefault) {
  uint32_t resolved = Resolve(codePage);
  const CodePage* page = Usable(resolved);
  if (page == nullptr || text == nullptr || length == 0 || length < -1 || capacity < 0) return 0;
  if (capacity > 0 && out == nullptr) return 0;
  if (page->kind == Kind::Utf8 && (flags != 0 || defaultChar != nullptr || usedDefault != nullptr)) return 0;
  if (page->kind == Kind::Symbol && flags != 0) return 0;
  size_t count = length;
  if (length == -1) {
    count = 0;
    while (text[count] != 0) ++count;
    ++count;
  }
  const unsigned char substitute = defaultChar != nullptr ? static_cast<unsigned char>(defaultChar[0]) : '?';
  bool substituted = false;
  int64_t written = 0;
  auto put = [&](const unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (capacity > 0) {
        if (written >= capacity) return false;
        out[written] = static_cast<char>(bytes[i]);
      }
      if (++written > INT32_MAX) return false;
    }
    return true;
  };
  for (size_t at = 0; at < count;) {
    char32_t c = text[at];
    size_t units = 1;
    if (c >= 0xD800 && c < 0xDC00 && at + 1 < count && text[at + 1] >= 0xDC00 && text[at + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      units = 2;
    } else if (c >= 0xD800 && c < 0xE000 && page->kind == Kind::Utf8) {
      c = kReplacement;  // a lone surrogate
    }
    unsigned char bytes[8];
    size_t n = (c >= 0xD800 && c < 0xE000) ? 0 : EncodeOne(*page, c, bytes);
    if (n == 0) {
      // One default character for each unit that the code page cannot hold.
      substituted = true;
      for (size_t i = 0; i < units; ++i)
        if (!put(&substitute, 1)) return 0;
    } else if (!put(bytes, n)) {
      return 0;
    }
    at += units;
  }
  if (usedDefault != nullptr) *usedDefault = substituted;
  return static_cast<int32_t>(written);
}

bool TranslateCharsetInfo(uint32_t charset, uint32_t& codePage) {
  static const struct {
    uint32_t charset, codePage;
  } kCharsets[] = {
      {0, 1252},   {2, 42},     {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253},
      {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
  };
  for (const auto& entry : kCharsets) {
    if (entry.charset == charset) {
      codePage = entry.codePage;
      return true;
    }
  }
  return false;
}

uint32_t CharUpperBuffA(char* text, uint32_t length, uint32_t codePage) {
  const CodePage* page = Usable(Resolve(codePage));
  if (page == nullptr || text == nullptr) return length;
  auto* p = reinterpret_cast<unsigned char*>(text);
  for (size_t at = 0; at < length;) {
    size_t consumed = 1;
    bool standIn = false;
    char32_t c = DecodeOne(*page, p + at, length - at, consumed, standIn);
    if (c == kNoChar) break;
    char32_t upper = standIn ? c : UpperOf(c);
    if (upper != c) {
      unsigned char bytes[8];
      if (EncodeOne(*page, upper, bytes) == consumed) std::memcpy(p + at, bytes, consumed);
    }
    at += consumed;
  }
  return length;
}

uint32_t CharUpperBuffW(char16_t* text, uint32_t length) {
  if (text == nullptr) return length;
  for (uint32_t i = 0; i < length; ++i) text[i] = char16_t(UpperOf(text[i]));
  return length;
}

}  // namespace plat
