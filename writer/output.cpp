// The staging buffer, the pending blank, control words, text and bytes of the output layer.
#include "writer/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/code_page_answers.h"
#include "common/control_words.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "platform/codepage.h"
#include "writer/text_escaping.h"

namespace {

// The widest single unit a primitive stages at once: a double-byte character with its own group,
// "{\uc2\u-32768\'xx\'xx}", or a control word from the table with a number. Each primitive makes
// sure this much is free before it writes, whatever its callers did with the threshold.
constexpr uint32_t kUnitRoom = 64;
// The conversion flags for UTF-16 text: composite check, default character, discard non-spacing.
constexpr uint32_t kToCodePageFlags = plat::kWcCompositeCheck | plat::kWcDefaultChar | plat::kWcDiscardNs;
constexpr uint32_t kHexDataLine = 50;  // bytes of hexadecimal data a line
constexpr char kHexDigits[] = "0123456789abcdef";

// The two hexadecimal digits of every byte, as kHexDigits spells them.
struct HexPairs {
  char text[512] = {};
  constexpr HexPairs() {
    for (int b = 0; b < 256; ++b) {
      text[2 * b] = kHexDigits[b >> 4];
      text[2 * b + 1] = kHexDigits[b & 0xF];
    }
  }
};
constexpr HexPairs kHexPairs;

bool WithdrawsSpace(char first) {
  return first == '\\' || first == '{' || first == '}' || first == ';' || first == '\r' || first == '\n';
}

// The decimal digits of a number, as "%u" and "%d" write them, at the end of a buffer of 12.
const char* UnsignedDigits(uint32_t value, char (&buffer)[12]) {
  char* at = buffer + sizeof buffer - 1;
  *at = 0;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return at;
}

// "00" to "99", so that a number is written two digits a step.
struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// The digits of value as UnsignedDigits gives them, written at at; answers the end.
uint8_t* PutDecimal(uint8_t* at, uint32_t value) {
  // Most numbers of a document are short: those are counted with few tests.
  uint32_t n;
  if (value < 100) {
    n = value < 10 ? 1 : 2;
  } else if (value < 10000) {
    n = value < 1000 ? 3 : 4;
  } else {
    n = 5;
    for (uint32_t rest = value / 100000; rest != 0; rest /= 10) ++n;
  }
  uint8_t* p = at + n;
  while (value >= 100) {
    const uint32_t pair = value % 100;
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs.text + 2 * pair, 2);
  }
  if (value >= 10) {
    std::memcpy(p - 2, kDigitPairs.text + 2 * value, 2);
  } else {
    p[-1] = static_cast<uint8_t>('0' + value);
  }
  return at + n;
}

// The prefixes of control-word units, as the bytes of a little-endian 32-bit value and a length.
constexpr uint32_t kPrefixWord = '\\';                                   // "\"
constexpr uint32_t kPrefixGroup = '{' | ('\\' << 8);                      // "{\"
constexpr uint32_t kPrefixIgnorable = '{' | ('\\' << 8) | ('*' << 16) | (uint32_t('\\') << 24);  // "{\*\"

const char* SignedDigits(int32_t value, char (&buffer)[12]) {
  if (value >= 0) return UnsignedDigits(static_cast<uint32_t>(value), buffer);
  char* at = const_cast<char*>(UnsignedDigits(0u - static_cast<uint32_t>(value), buffer));
  *--at = '-';
  return at;
}

// Whether the code page gives each unit from 1 to 0x7F the byte of the same value and reads that
// byte back as the unit, as PutWChar asks the platform for every unit.
bool AsciiIsItself(uint32_t codePage) {
  static CFCodePageAnswers answers;
  return answers.Get(codePage, [codePage] {
    bool itself = true;
    for (char16_t c = 1; c < 0x80 && itself; ++c) {
      char bytes[4] = {};
      bool usedDefault = false;
      const int32_t count =
          plat::WideCharToMultiByte(codePage, kToCodePageFlags, &c, 1, bytes, sizeof bytes, nullptr, &usedDefault);
      char16_t back[4] = {};
      itself = count == 1 && !usedDefault && static_cast<uint8_t>(bytes[0]) == c &&
               plat::MultiByteToWideChar(codePage, bytes, 1, back, 4) == 1 && back[0] == c;
    }
    return itself;
  });
}

}  // namespace

// --- Staging ------------------------------------------------------------------------------------

void CFOutput::OpenStaging() {
  if (start_ != nullptr) return;
  start_ = staging_.Resize(kStagingSize, CFBuffer::kZeroFill);
  write_ = start_;
  threshold_ = start_ + kFlushThreshold;
  end_ = start_ + kStagingSize;
  pendingSpace_ = 0;
}

void CFOutput::MakeRoom(uint32_t n) {
  if (start_ == nullptr) OpenStaging();
  if (Room() < n) Flush();
  if (Room() < n) ThrowFilterError(FilterErrorCode::Internal);
}

void CFOutput::CopyIn(const uint8_t* data, uint32_t n) {
  while (n > 0) {
    MakeRoom(1);
    uint32_t chunk = n < Room() ? n : Room();
    std::memcpy(write_, data, chunk);
    write_ += chunk;
    data += chunk;
    n -= chunk;
  }
}

void CFOutput::CountGroups(const char* rtf, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (rtf[i] == '\\') {
      ++i;  // a control symbol: "\{" and "\}" are text
    } else if (rtf[i] == '{') {
      OpenGroup();
    } else if (rtf[i] == '}') {
      CloseGroup();
    }
  }
}

void CFOutput::PutPrepared(const char* bytes, uint32_t n) {
  if (n == 0) return;
  CountGroups(bytes, n);
  if (WithdrawsSpace(bytes[0])) {
    WithdrawSpace();
  } else {
    KeepSpace();
  }
  CopyIn(reinterpret_cast<const uint8_t*>(bytes), n);
}

// --- The pending blank --------------------------------------------------------------------------

void CFOutput::WithdrawSpace() {
  if (pendingSpace_) {
    --write_;
    pendingSpace_ = 0;
  }
}

uint32_t CFOutput::WithdrawAndRememberSpace() {
  uint32_t had = pendingSpace_;
  WithdrawSpace();
  return had;
}

void CFOutput::RestoreSpace(uint32_t remembered) {
  if (!remembered) {
    WithdrawSpace();
  } else if (!pendingSpace_) {
    MakeRoom(1);
    *write_++ = ' ';
    pendingSpace_ = 1;
  }
}

// --- Formatted output and control words ---------------------------------------------------------

void CFOutput::PutFormat(const char* format, ...) {
  char local[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    ThrowFilterError(FilterErrorCode::Internal);
  }
  if (static_cast<size_t>(length) < sizeof local) {
    va_end(again);
    PutPrepared(local, static_cast<uint32_t>(length));
    return;
  }
  FString wide;
  try {
    wide.resize(static_cast<size_t>(length) + 1);
  } catch (...) {
    va_end(again);
    throw;
  }
  std::vsnprintf(wide.data(), wide.size(), format, again);
  va_end(again);
  PutPrepared(wide.data(), static_cast<uint32_t>(length));
}

const char* CFOutput::Word(int32_t id) {
  if (id < 0 || id >= kControlWordCount) ThrowFilterError(FilterErrorCode::Internal);
  return ControlWordTable[id];
}

namespace {

// The words of the control-word table padded with zeros to 16 bytes, and their lengths: a word is
// written for nearly every format change, and a fixed copy of 16 bytes costs less than measuring
// and copying the word. Built when the library is loaded, from the table's constant pointers.
struct PaddedWords {
  static constexpr size_t kWidth = 16;
  char text[kControlWordCount][kWidth] = {};
  size_t length[kControlWordCount] = {};

  PaddedWords() {
    for (int32_t id = 0; id < kControlWordCount; ++id) {
      length[id] = std::strlen(ControlWordTable[id]);
      if (length[id] < kWidth) std::memcpy(text[id], ControlWordTable[id], length[id]);
    }
  }
};

const PaddedWords kPaddedWords;

const PaddedWords& Padded() { return kPaddedWords; }

}  // namespace

bool CFOutput::PutUnitInPlace(uint32_t prefix, uint32_t prefixLength, int32_t id, NumberKind kind, uint32_t magnitude) {
  Word(id);
  const PaddedWords& padded = Padded();
  const size_t wordLength = padded.length[id];
  // Room for the prefix, the word, a number of at most 11 characters and the blank.
  if (wordLength >= PaddedWords::kWidth || start_ == nullptr || Room() < kUnitRoom + 32) return false;
  // Every prefix begins with "\\" or "{": a pending blank is withdrawn.
  WithdrawSpace();
  if ((prefix & 0xFF) == '{') OpenGroup();
  uint8_t* at = write_;
  StoreU32(at, prefix);
  at += prefixLength;
  std::memcpy(at, padded.text[id], PaddedWords::kWidth);
  at += wordLength;
  if (kind == NumberKind::kNegative) *at++ = '-';
  if (kind != NumberKind::kNone) at = PutDecimal(at, magnitude);
  *at++ = ' ';
  write_ = at;
  pendingSpace_ = 1;
  CheckThreshold();
  return true;
}

void CFOutput::PutWordUnit(const char* prefix, int32_t id, const char* number) {
  const char* word = Word(id);
  const size_t wordLength = Padded().length[id];
  // What "prefix, word, number, blank" formats to, put together without the formatter.
  char unit[kUnitRoom + 32];
  uint32_t n = 0;
  for (const char* p = prefix; *p != 0; ++p) unit[n++] = *p;
  const size_t length = wordLength;
  if (length > kUnitRoom) {
    PutFormat("%s%s%s ", prefix, word, number);
  } else {
    std::memcpy(unit + n, word, length);
    n += static_cast<uint32_t>(length);
    for (const char* p = number; *p != 0; ++p) unit[n++] = *p;
    unit[n++] = ' ';
    PutPrepared(unit, n);
  }
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutKeyword(int32_t id) {
  if (!PutUnitInPlace(kPrefixWord, 1, id, NumberKind::kNone, 0)) PutWordUnit("\\", id, "");
}

void CFOutput::PutKeywordUInt(int32_t id, uint32_t value) {
  if (PutUnitInPlace(kPrefixWord, 1, id, NumberKind::kPlain, value)) return;
  char digits[12];
  PutWordUnit("\\", id, UnsignedDigits(value, digits));
}

void CFOutput::PutKeywordInt(int32_t id, int32_t value) {
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if (PutUnitInPlace(kPrefixWord, 1, id, value < 0 ? NumberKind::kNegative : NumberKind::kPlain, magnitude)) return;
  char digits[12];
  PutWordUnit("\\", id, SignedDigits(value, digits));
}

void CFOutput::PutGroupKeyword(int32_t id) {
  if (!PutUnitInPlace(kPrefixGroup, 2, id, NumberKind::kNone, 0)) PutWordUnit("{\\", id, "");
}

void CFOutput::PutGroupKeywordUInt(int32_t id, uint32_t value) {
  if (PutUnitInPlace(kPrefixGroup, 2, id, NumberKind::kPlain, value)) return;
  char digits[12];
  PutWordUnit("{\\", id, UnsignedDigits(value, digits));
}

void CFOutput::PutIgnorableGroup(int32_t id) {
  if (!PutUnitInPlace(kPrefixIgnorable, 4, id, NumberKind::kNone, 0)) PutWordUnit("{\\*\\", id, "");
}

void CFOutput::PutLiteral(const char* text) {
  if (text == nullptr || *text == 0) return;
  WithdrawSpace();
  const uint32_t n = static_cast<uint32_t>(std::strlen(text));
  CountGroups(text, n);
  CopyIn(reinterpret_cast<const uint8_t*>(text), n);
}

// --- Text ---------------------------------------------------------------------------------------

void CFOutput::PutHexEscape(uint8_t c) {
  WithdrawSpace();
  MakeRoom(4);
  write_[0] = '\\';
  write_[1] = '\'';
  write_[2] = static_cast<uint8_t>(kHexDigits[c >> 4]);
  write_[3] = static_cast<uint8_t>(kHexDigits[c & 0xF]);
  write_ += 4;
}

void CFOutput::PutSymbol(int32_t id) {
  WithdrawSpace();
  MakeRoom(2);
  write_[0] = '\\';
  write_[1] = static_cast<uint8_t>(Word(id)[0]);
  write_ += 2;
}

void CFOutput::PutChar(uint8_t c) {
  if (c >= 32 && c < 128 && c != '\\' && c != '{' && c != '}' && !(flags_ & kFlagEscapeAscii)) {
    // Printable ASCII but the three special to RTF stands for itself in every mode.
    KeepSpace();
    MakeRoom(1);
    *write_++ = c;
    return;
  }
  ByteEscape e = EscapeByte(c, flags_);
  switch (e.kind) {
    case ByteEscapeKind::Drop:
      break;
    case ByteEscapeKind::Literal:
      KeepSpace();
      MakeRoom(1);
      *write_++ = c;
      break;
    case ByteEscapeKind::Hex:
      PutHexEscape(c);
      break;
    case ByteEscapeKind::Keyword:
      PutKeyword(e.id);
      break;
    case ByteEscapeKind::Symbol:
      PutSymbol(e.id);
      break;
  }
}

void CFOutput::PutString(const char* s) {
  KeepSpace();
  if (s == nullptr) return;
  for (; *s != 0; ++s) {
    PutChar(static_cast<uint8_t>(*s));
    CheckThreshold();
  }
}

void CFOutput::PutWChar(char16_t c) {
  if (c == 0x2002 || c == 0x2003) {
    if (flags_ & kFlagPlainText) {
      // Plain text has no group for the space of its own: "\u" with a blank as the substitute.
      PutKeywordInt(kCwU, c);
      KeepSpace();
      MakeRoom(1);
      *write_++ = ' ';
    } else if (flags_ & kFlagCodePageText) {
      KeepSpace();
      MakeRoom(1);
      *write_++ = ' ';
    } else {
      PutGroupKeyword(c == 0x2002 ? kCwEnspace : kCwEmspace);
      PutLiteral("}");
    }
    return;
  }

  if (c != 0 && c < 0x80 && AsciiIsItself(codePage_)) {
    // What the conversion below comes to for such a unit: the byte itself, as text.
    PutChar(static_cast<uint8_t>(c));
    return;
  }
  const UnitConversion& conversion = ConvertUnit(c);
  const char* bytes = conversion.bytes;
  const int32_t count = conversion.count;
  if (flags_ & kFlagCodePageText) {
    PutWCharCodePage(bytes, count);
    return;
  }
  if (!conversion.representable) {
    PutKeywordInt(kCwU, static_cast<int16_t>(c));
    KeepSpace();
    MakeRoom(1);
    *write_++ = '?';
  } else if (count == 1) {
    PutChar(static_cast<uint8_t>(bytes[0]));
  } else {
    PutDoubleByteChar(c, bytes);
  }
}

const CFOutput::UnitConversion& CFOutput::ConvertUnit(char16_t c) {
  UnitConversion& e = conversions_[c % kConversionSlots];
  if (e.filled && e.unit == c && e.codePage == codePage_) return e;
  e = UnitConversion{};
  bool usedDefault = false;
  int32_t count = plat::WideCharToMultiByte(codePage_, kToCodePageFlags, &c, 1, e.bytes, sizeof e.bytes, nullptr,
                                            &usedDefault);
  if (count < 0) count = 0;
  bool representable = count > 0 && !usedDefault;
  if (representable) {
    // A unit that does not come back unchanged would be read as another character.
    char16_t back[4] = {};
    representable = plat::MultiByteToWideChar(codePage_, e.bytes, count, back, 4) == 1 && back[0] == c;
  }
  e.filled = true;
  e.unit = c;
  e.codePage = codePage_;
  e.count = count;
  e.representable = representable;
  return e;
}

void CFOutput::PutWCharCodePage(const char* bytes, int32_t count) {
  if (count >= 2) {
    PutHexEscape(static_cast<uint8_t>(bytes[0]));
    PutHexEscape(static_cast<uint8_t>(bytes[1]));
  } else if (count == 1) {
    PutChar(static_cast<uint8_t>(bytes[0]));
  } else {
    PutChar('?');
  }
}

void CFOutput::PutDoubleByteChar(char16_t c, const char* bytes) {
  MakeRoom(kUnitRoom);
  // A character right after the previous group's brace continues that group.
  bool continues = doubleByteGroupEnd_ != 0 && doubleByteGroupEnd_ == OutputPosition() && pendingSpace_ == 0 &&
                   write_ > start_ && write_[-1] == '}';
  if (continues) {
    --write_;  // the group is open again
    OpenGroup();
  } else {
    PutGroupKeywordUInt(kCwUc, 2);
  }
  PutKeywordInt(kCwU, static_cast<int16_t>(c));
  PutHexEscape(static_cast<uint8_t>(bytes[0]));
  PutHexEscape(static_cast<uint8_t>(bytes[1]));
  PutLiteral("}");
  doubleByteGroupEnd_ = OutputPosition();
}

namespace {

// Of the n little-endian units at units, the plain ones (32 to 127 but the backslash and the
// braces) in whole groups of eight from the start, as bytes to out; answers how many. On SSE2 a
// group is checked and narrowed at once; the rest is left to the caller's unit-by-unit loop.
uint32_t PlainUnitGroups(const uint8_t* units, uint32_t n, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__) && (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
  const __m128i below = _mm_set1_epi16(-1), above = _mm_set1_epi16(96), blank = _mm_set1_epi16(32);
  const __m128i backslash = _mm_set1_epi16('\\'), open = _mm_set1_epi16('{'), close = _mm_set1_epi16('}');
  for (; n - k >= 8; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * uint64_t(k)));
    // 32 to 127: v - 32 from 0 to 95 as a signed 16-bit value (units from 0x8000 up come out negative).
    const __m128i shifted = _mm_sub_epi16(v, blank);
    __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(shifted, below), _mm_cmplt_epi16(shifted, above));
    const __m128i escaped =
        _mm_or_si128(_mm_cmpeq_epi16(v, backslash), _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)));
    ok = _mm_andnot_si128(escaped, ok);
    if (_mm_movemask_epi8(ok) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v, v));
  }
#else
  (void)units;
  (void)n;
  (void)out;
#endif
  return k;
}

}  // namespace

uint32_t CFOutput::PutPlainText(const uint8_t* units, uint32_t n) {
  auto plain = [](uint16_t c) { return c >= 32 && c < 128 && c != '\\' && c != '{' && c != '}'; };
  if (n == 0 || (flags_ & kFlagEscapeAscii) || !plain(LoadU16(units)) || !AsciiIsItself(codePage_)) return 0;
  // As PutWChar and CheckThreshold write each unit: the blank kept, room for one byte made, the
  // byte, and a flush right after the byte that passes the threshold; the units between two such
  // checks go in one stretch.
  KeepSpace();
  uint32_t i = 0;
  while (i < n) {
    MakeRoom(1);
    const uint64_t beforeCheck = write_ <= threshold_ ? uint64_t(threshold_ - write_) + 1 : 1;
    const uint32_t chunk = n - i < beforeCheck ? n - i : static_cast<uint32_t>(beforeCheck);
    uint32_t k = PlainUnitGroups(units + 2 * uint64_t(i), chunk, write_);
    for (; k < chunk; ++k) {
      const uint16_t c = LoadU16(units + 2 * uint64_t(i + k));
      if (!plain(c)) break;
      write_[k] = static_cast<uint8_t>(c);
    }
    write_ += k;
    i += k;
    CheckThreshold();
    if (k < chunk) break;
  }
  return i;
}

void CFOutput::PutWString(const char16_t* s) {
  KeepSpace();
  if (s == nullptr) return;
  for (; *s != 0; ++s) {
    PutWChar(*s);
    CheckThreshold();
  }
}

void CFOutput::PutWText(const FWString& s) {
  // Plain text for the duration of this text only; a caller already in plain text stays in it.
  struct PlainText {
    uint32_t& flags;
    uint32_t before;
    ~PlainText() { flags = (flags & ~kFlagPlainText) | before; }
  } plain{flags_, flags_ & kFlagPlainText};
  flags_ |= kFlagPlainText;
  KeepSpace();
  for (char16_t c : s) {
    if (c == 0) break;
    PutWChar(c);
    CheckThreshold();
  }
}

void CFOutput::PutWStringFieldArg(const char16_t* s) {
  KeepSpace();
  if (s == nullptr) return;
  for (; *s != 0; ++s) {
    if (*s == u'\\') {
      WithdrawSpace();
      CopyIn(reinterpret_cast<const uint8_t*>("\\\\\\\\"), 4);
    } else {
      PutWChar(*s);
    }
    CheckThreshold();
  }
}

// --- Bytes --------------------------------------------------------------------------------------

void CFOutput::PutBinary(const uint8_t* data, uint32_t n) {
  if (n == 0) return;
  CheckThreshold();
  if (flags_ & kFlagBinaryData) {
    PutKeywordUInt(kCwBin, n);
    KeepSpace();  // the blank separates the word from the data
    CopyIn(data, n);
    CheckThreshold();
    return;
  }
  KeepSpace();
  MakeRoom(2);
  *write_++ = '\r';
  *write_++ = '\n';
  uint32_t inLine = 0;
  uint32_t done = 0;
  while (done < n) {
    MakeRoom(5);
    // Each byte takes two digits, and each line break two bytes more: at most 3 c + 2 for c bytes.
    uint32_t chunk = (Room() - 2) / 3;
    if (chunk > n - done) chunk = n - done;
    // The chunk goes up to each line's end at a time.
    for (uint32_t i = 0; i < chunk;) {
      const uint32_t rest = kHexDataLine - inLine;
      const uint32_t run = chunk - i < rest ? chunk - i : rest;
      const uint8_t* from = data + done + i;
      for (uint32_t k = 0; k < run; ++k) std::memcpy(write_ + 2 * k, kHexPairs.text + 2 * from[k], 2);
      write_ += 2 * run;
      i += run;
      inLine += run;
      if (inLine == kHexDataLine) {
        *write_++ = '\r';
        *write_++ = '\n';
        inLine = 0;
      }
    }
    done += chunk;
    CheckThreshold();
  }
}

void CFOutput::PutRawBytes(const uint8_t* data, uint32_t n) {
  if (n == 0) return;
  KeepSpace();
  // Replaying one of the capture buffers while it records (the field-text copy inside a field, say):
  // a flush may grow it, so the block being read is held until the copy is done.
  CFBuffer held;
  const CFCaptureBuffer* sources[] = {&fieldText_, &capture_, shapeText_};
  for (const CFCaptureBuffer* source : sources) {
    if (source != nullptr && source->Holds(data)) held = source->Storage();
  }
  CopyIn(data, n);
  CheckThreshold();
}
