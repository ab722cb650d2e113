// The lexer: the RTF bytes of the import as characters, control words with their parameters and
// runs of text. It reads the input in place with one character of push-back.
#include "reader/lexer.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/control_words.h"
#include "common/error.h"
#include "common/heap.h"
#include "common/strings.h"
#include "platform/codepage.h"
#include "reader/block_access.h"
#include "reader/import.h"
#include "reader/lexer_fast.h"
#include "reader/lexer_word_lists.h"
#include "reader/text_units.h"
#include "reader/token_ids.h"

namespace {

constexpr uint32_t kTokenBufferSize = 20000;
constexpr uint32_t kMaxTokenChars = kTokenBufferSize - 1;  // the text is NUL-terminated

bool IsAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

using WordSet = std::array<bool, kControlWordCount>;

template <size_t N>
constexpr WordSet MakeWordSet(const uint16_t (&ids)[N]) {
  WordSet set{};
  for (uint16_t id : ids) set[static_cast<size_t>(id)] = true;
  return set;
}

bool InSet(const WordSet& set, int32_t id) { return id >= 0 && id < kControlWordCount && set[static_cast<size_t>(id)]; }

// Words without a parameter, and the ignorable destinations that are read rather than skipped.
constexpr WordSet kNoParameterWords = MakeWordSet(kNoParameterIds);
constexpr WordSet kKeptIgnorableWords = MakeWordSet(kKeptIgnorableIds);

// The token text, at its full size and not shared with a copy.
uint8_t* TokenText(CFImport& im) {
  if (im.tokenBuffer_.Length() < kTokenBufferSize || im.tokenBuffer_.GetRefCount() > 1)
    im.tokenBuffer_.Resize(kTokenBufferSize, CFBuffer::kZeroFill);
  return im.tokenBuffer_.Data();
}

void ClearParameterText(uint8_t* text) { std::memset(text, 0, 4); }

// A pushed-back character is given back to the input: the position returns to where its bytes
// began, which for an escape is its backslash and at the end of the input is where reading stopped.
void UndoPushBack(CFImport& im) {
  if (!im.pushedBack_) return;
  im.readPos_ = im.lastCharStart_;
  im.pushedBack_ = 0;
}

// Sets of bytes at which a run of plain bytes stops. Every set holds the bytes that GetChar has
// work to do for (the end, a backslash, a line break), so the bytes before one are characters of
// their own.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeStops(bool (*keeps)(uint32_t)) {
  ByteSet stops{};
  for (uint32_t b = 0; b < 256; ++b)
    stops[b] = b == 0 || b == '\\' || b == '\n' || b == '\r' || !keeps(b);
  return stops;
}
constexpr bool IsTextByte(uint32_t b) { return b != '{' && b != '}'; }
constexpr bool IsWordByte(uint32_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '*' || b == '~';
}
constexpr bool IsDigitByte(uint32_t b) { return b >= '0' && b <= '9'; }
constexpr ByteSet kEndsText = MakeStops(IsTextByte);
constexpr ByteSet kEndsWord = MakeStops(IsWordByte);
constexpr ByteSet kEndsDigits = MakeStops(IsDigitByte);

#if defined(__SSE2__)
// The lanes of the sixteen bytes v that end plain text (kEndsText), as a bit mask.
inline uint32_t PlainTextStops(__m128i v) {
  const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
  const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  const __m128i others =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(braces, breaks), others)));
}
#endif

// How many of the n bytes at in come before the first that ends plain text; on SSE2 sixteen
// bytes a step, never reading past the n bytes.
inline uint64_t PlainTextLength(const uint8_t* in, uint64_t n) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    const uint32_t hits = PlainTextStops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    if (hits != 0) return i + static_cast<uint64_t>(std::countr_zero(hits));
  }
#endif
  while (i < n && !kEndsText[in[i]]) ++i;
  return i;
}

// Copies the plain bytes from the read position, up to the first stop or room bytes, to out, and
// leaves the lexer as reading them with GetChar one by one would: the per-character path only for
// the bytes that need it. Nothing is taken while a character is pushed back.
uint64_t TakePlainBytes(CFImport& im, const ByteSet& stops, uint8_t* out, uint64_t room) {
  if (im.pushedBack_) return 0;
  const uint8_t* in = im.inputStart_ + im.readPos_;
  const uint64_t left = im.inputLength_ - im.readPos_;
  const uint64_t n = left < room ? left : room;
  uint64_t i = 0;
  if (&stops == &kEndsText) {
    i = PlainTextLength(in, n);
  } else {
    while (i < n && !stops[in[i]]) ++i;
  }
  if (i == 0) return 0;
  std::memcpy(out, in, static_cast<size_t>(i));
  im.readPos_ += i;
  im.lastCharStart_ = im.readPos_ - 1;
  im.lastChar_ = in[i - 1];
  im.lineBreak_ = 0;
  return i;
}

bool IsLowerHexDigit(uint8_t b) { return IsDigit(b) || (b >= 'a' && b <= 'f'); }

// "\'" and two digits have been read as first and second. One writer wrote bytes above 0x7F
// sign-extended, as "\'ff" followed by "ffff" and the two real digits; with the repair mark such an
// escape is read as the byte those last digits give.
uint32_t DecodeHexEscape(CFImport& im, uint32_t first, uint32_t second) {
  if (im.repairMark_ != 0 && first == 'f' && second == 'f' && im.inputLength_ - im.readPos_ >= 6) {
    const uint8_t* p = im.inputStart_ + im.readPos_;
    bool high = IsDigit(p[4]) ? p[4] >= '8' : (p[4] >= 'a' && p[4] <= 'f');
    if (p[0] == 'f' && p[1] == 'f' && p[2] == 'f' && p[3] == 'f' && high && IsLowerHexDigit(p[5])) {
      im.readPos_ += 6;
      return kCharEscapedByte + 16 * static_cast<uint32_t>(GetHexDigitValue(p[4])) +
             static_cast<uint32_t>(GetHexDigitValue(p[5]));
    }
  }
  // A byte that is no hexadecimal digit counts as 255; that is not an error.
  int32_t hi = GetHexDigitValue(first);
  int32_t lo = GetHexDigitValue(second);
  return kCharEscapedByte + 16 * static_cast<uint32_t>(hi < 0 ? 255 : hi) + static_cast<uint32_t>(lo < 0 ? 255 : lo);
}

// The character after a backslash, read in raw mode so that a line break there is seen.
uint32_t ReadEscape(CFImport& im) {
  uint64_t position = im.readPos_;
  uint8_t lineBreak = im.lineBreak_;
  im.rawMode_ = 1;
  uint32_t c = im.ReadByte();
  uint32_t result;
  switch (c) {
    case 0:
      result = kCharEnd;
      break;
    case '\n':
      result = kCharParagraphMark;
      break;
    case '\'': {
      uint32_t first = im.ReadByte();
      uint32_t second = first == 0 ? 0 : im.ReadByte();
      result = second == 0 ? kCharEnd : DecodeHexEscape(im, first, second);
      break;
    }
    case '-':
      result = kCharOptionalHyphen;
      break;
    case '_':
      result = kCharNonBreakingHyphen;
      break;
    case '\\':
    case '{':
    case '}':
      result = 512 + c;
      break;
    default:
      // The start of a control word or symbol: it stays unread.
      im.readPos_ = position;
      im.lineBreak_ = lineBreak;
      result = kCharControl;
      break;
  }
  im.rawMode_ = 0;
  return result;
}

// "\*" has been read: the word after it decides whether the group is read or skipped.
void ReadIgnorableDestination(CFImport& im) {
  CFImport::LexerMark mark = im.SaveLexerMark();
  uint32_t c;
  do c = lexer_fast::GetChar(im);
  while (c == ' ');
  if (c != kCharControl) {
    im.RestoreLexerMark(mark);
    im.tokenId_ = kTokenNothing;
    return;
  }
  im.ReadControlWord();
  int32_t word = im.tokenId_;
  // The word is read again as the next token.
  im.RestoreLexerMark(mark);
  im.tokenId_ = kCwSymAsterisk;
  ClearParameterText(TokenText(im));
  if (!InSet(kKeptIgnorableWords, word)) im.SkipGroup();
}

}  // namespace

namespace {

// The value of every byte as a hexadecimal digit, as GetHexDigitValue gives it; 0xFF for none.
struct HexDigitValues {
  uint8_t value[256] = {};
  constexpr HexDigitValues() {
    for (int b = 0; b < 256; ++b) value[b] = 0xFF;
    for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<uint8_t>(d);
    for (int d = 0; d < 6; ++d) value['A' + d] = value['a' + d] = static_cast<uint8_t>(10 + d);
  }
};
constexpr HexDigitValues kHexDigitValues;

// From at, the position of the first brace of the input (its length when there is none), and the
// bytes above 0x20 before it added to digits. Pictures are long runs of digits: 16 bytes a step.
uint64_t FindDataEnd(const uint8_t* input, uint64_t length, uint64_t at, uint64_t& digits) {
#if defined(__SSE2__)
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i blank = _mm_set1_epi8(0x20);
  for (; at + 16 <= length; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + at));
    const uint32_t braces =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close))));
    // The bytes of at most 0x20: those that the minimum with 0x20 leaves as they are.
    const uint32_t blanks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, blank), v)));
    if (braces != 0) {
      const uint32_t k = static_cast<uint32_t>(std::countr_zero(braces));
      digits += k - static_cast<uint32_t>(std::popcount(blanks & ((1u << k) - 1)));
      return at + k;
    }
    digits += 16 - static_cast<uint32_t>(std::popcount(blanks));
  }
#endif
  for (; at < length; ++at) {
    const uint8_t b = input[at];
    if (b == '{' || b == '}') break;
    if (b > 0x20) ++digits;
  }
  return at;
}

}  // namespace

int32_t GetHexDigitValue(uint32_t byte) {
  if (byte >= '0' && byte <= '9') return static_cast<int32_t>(byte - '0');
  if (byte >= 'A' && byte <= 'F') return static_cast<int32_t>(byte - 'A' + 10);
  if (byte >= 'a' && byte <= 'f') return static_cast<int32_t>(byte - 'a' + 10);
  return -1;
}

uint32_t CFImport::ReadByte() {
  while (readPos_ < inputLength_) {
    uint8_t b = inputStart_[readPos_];
    if (b == 0) return 0;  // a NUL byte ends the input and stays unread
    ++readPos_;
    if (b == '\n') {
      lineBreak_ = 1;
      if (rawMode_) return '\n';
    } else if (b == '\r') {
      if (rawMode_ && (readPos_ >= inputLength_ || inputStart_[readPos_] != '\n')) return '\n';
      lineBreak_ = 1;
    } else {
      return b;
    }
  }
  return 0;
}

uint32_t CFImport::GetChar() {
  if (pushedBack_) {
    // The end of the input stays pushed back: every later call sees it again.
    if (lastChar_ != kCharEnd) pushedBack_ = 0;
    return lastChar_;
  }
  lineBreak_ = 0;
  uint32_t c = ReadByte();
  lastCharStart_ = c == 0 ? readPos_ : readPos_ - 1;
  if (c == '\\') c = ReadEscape(*this);
  lastChar_ = c;
  return c;
}

namespace {

// The control words of up to 16 bytes by their bytes as two 64-bit numbers, zero-padded: the
// reader looks up every word it reads, and nearly all are that short. Holds every such word of
// ControlWordTable, so a short word it does not find is no control word at all.
class ShortWordIndex {
 public:
  static constexpr uint64_t kLongest = 16;

  ShortWordIndex() {
    for (int32_t id = 0; id < kControlWordCount; ++id) {
      const size_t length = std::strlen(ControlWordTable[id]);
      if (length == 0 || length > kLongest) continue;
      uint8_t padded[kLongest] = {};
      std::memcpy(padded, ControlWordTable[id], length);
      uint64_t lo, hi;
      std::memcpy(&lo, padded, 8);
      std::memcpy(&hi, padded + 8, 8);
      uint32_t at = Home(lo, hi);
      while (slots_[at].id >= 0) at = (at + 1) & (kSlots - 1);
      slots_[at] = Slot{lo, hi, id};
    }
  }

  // The id of the length bytes at word (1 to kLongest of them), or -1. The caller guarantees 16
  // readable bytes at word; those past the word are masked off.
  int32_t Find(const char* word, uint64_t length) const {
    uint64_t lo, hi;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&lo, word, 8);
      std::memcpy(&hi, word + 8, 8);
      if (length < 8) {
        lo &= (uint64_t(1) << (8 * length)) - 1;
        hi = 0;
      } else if (length < 16) {
        hi &= (uint64_t(1) << (8 * (length - 8))) - 1;
      }
    } else {
      uint8_t padded[kLongest] = {};
      std::memcpy(padded, word, static_cast<size_t>(length));
      std::memcpy(&lo, padded, 8);
      std::memcpy(&hi, padded + 8, 8);
    }
    for (uint32_t at = Home(lo, hi); slots_[at].id >= 0; at = (at + 1) & (kSlots - 1)) {
      if (slots_[at].lo == lo && slots_[at].hi == hi) return slots_[at].id;
    }
    return -1;
  }

 private:
  static constexpr uint32_t kSlots = 2048;  // a power of two, more than three times the words
  static_assert(kControlWordCount * 3 < int32_t(kSlots), "the index of the short words is too full");
  struct Slot {
    uint64_t lo = 0, hi = 0;
    int32_t id = -1;
  };
  static uint32_t Home(uint64_t lo, uint64_t hi) {
    return static_cast<uint32_t>(((lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full)) >> 53);
  }
  Slot slots_[kSlots];
};

// Built when the library is loaded, from the constant table of the words, before any call.
const ShortWordIndex kShortWords;

// How many bytes at in (at least 16 readable) are bytes of a control word, counting from in[0]
// (a letter); 16 when all of the first 16 are.
#if defined(__SSE2__)
inline uint64_t WordBytesIn16(const uint8_t* in) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // Letters: (b | 0x20) - 'a' below 26, as a signed comparison after moving the range to the bottom.
  const __m128i folded = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(static_cast<char>(128 - 'a')));
  const __m128i letters = _mm_cmplt_epi8(folded, _mm_set1_epi8(-128 + 26));
  const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('*')), _mm_cmpeq_epi8(v, _mm_set1_epi8('~')));
  const uint32_t word = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(letters, others)));
  return static_cast<uint64_t>(std::countr_zero(~word));
}
#endif

// The common control word, read straight from the input: letters that follow the backslash in the
// input (no push-back), ended by a character of one byte (see IsOneByteChar). Answers its id in id
// (as FindControlWord, -1 for none) and leaves the lexer as the general path does, the delimiter
// pushed back; answers false, with nothing changed, for every other case. The word is looked up in
// the input itself; only a word longer than the short words' index goes through the token text.
bool ReadPlainWord(CFImport& im, int32_t& id) {
  constexpr uint64_t kLongestPlainWord = 64;  // longer words take the general path
  if (im.pushedBack_) return false;
  const uint8_t* in = im.inputStart_ + im.readPos_;
  const uint64_t left = im.inputLength_ - im.readPos_;
  const uint64_t most = left < kLongestPlainWord ? left : kLongestPlainWord;
  uint64_t n = 0;
  if (most == 0 || !IsAsciiLetter(in[0])) return false;
#if defined(__SSE2__)
  if (left >= 16) n = WordBytesIn16(in);
#endif
  while (n < most && !kEndsWord[in[n]]) ++n;
  if (n >= most || !lexer_fast::IsOneByteChar(in, n, left)) return false;
  if (n > ShortWordIndex::kLongest) {
    char* text = reinterpret_cast<char*>(TokenText(im));
    std::memcpy(text, in, static_cast<size_t>(n));
    text[n] = 0;
    id = FindControlWord(text);
  } else if (left >= ShortWordIndex::kLongest) {
    id = kShortWords.Find(reinterpret_cast<const char*>(in), n);
  } else {
    char padded[ShortWordIndex::kLongest] = {};
    std::memcpy(padded, in, static_cast<size_t>(n));
    id = kShortWords.Find(padded, n);
  }
  im.readPos_ += n + 1;
  im.lastCharStart_ = im.readPos_ - 1;
  im.lastChar_ = in[n];
  im.lineBreak_ = 0;
  im.pushedBack_ = 1;
  return true;
}

// The common parameter, read straight from the input: first (a digit or "-", just read) and the
// digits after it in the input, ended by a character of one byte. Leaves the lexer as
// the general path does, with the delimiter read; answers false, with nothing changed, otherwise.
bool ReadPlainDigits(CFImport& im, uint32_t first, uint8_t* text) {
  constexpr uint64_t kLongestPlainDigits = 32;  // longer parameters take the general path
  if (im.pushedBack_) return false;
  const uint8_t* in = im.inputStart_ + im.readPos_;
  const uint64_t left = im.inputLength_ - im.readPos_;
  const uint64_t most = left < kLongestPlainDigits ? left : kLongestPlainDigits;
  uint64_t n = 0;
  while (n < most && IsDigit(in[n])) ++n;
  if (n >= most || !lexer_fast::IsOneByteChar(in, n, left)) return false;
  // The value as StrToInt reads the text, held at the 32-bit limits when it goes past them, in the
  // same pass that copies the digits.
  const bool negative = first == '-';
  text[0] = static_cast<uint8_t>(first);
  uint32_t value = negative ? 0 : first - uint32_t('0');
  bool held = false;
  for (uint64_t k = 0; k < n; ++k) {
    text[k + 1] = in[k];
    const uint32_t digit = in[k] - uint32_t('0');
    if (value >= 429496729u && (value > 429496729u || digit > 5)) held = true;
    if (!held) value = value * 10 + digit;
  }
  text[n + 1] = 0;
  if (held) {
    im.parameter_ = negative ? INT32_MIN : INT32_MAX;
  } else if (!negative) {
    im.parameter_ = value > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
  } else {
    im.parameter_ = value >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(value);
  }
  im.parameterNonNeg_ = im.parameter_ >= 1 ? static_cast<uint32_t>(im.parameter_) : 0;
  im.readPos_ += n + 1;
  im.lastCharStart_ = im.readPos_ - 1;
  im.lastChar_ = in[n];
  im.lineBreak_ = 0;
  return true;
}

}  // namespace

void CFImport::ReadControlWord() {
  int32_t plainId = -1;
  if (ReadPlainWord(*this, plainId)) {
    tokenId_ = plainId >= 0 ? plainId : kTokenNothing;
    return;
  }
  char* text = reinterpret_cast<char*>(TokenText(*this));
  tokenId_ = kTokenUnknownSymbol;
  uint32_t c = lexer_fast::GetChar(*this);
  if (!IsAsciiLetter(c)) {
    text[0] = static_cast<char>(c);
    text[1] = 0;
    int32_t id = FindControlWord(text);
    if (id >= 0) tokenId_ = id;
    return;
  }
  tokenId_ = kTokenNothing;
  uint32_t length = 0;
  text[length++] = static_cast<char>(c);
  for (;;) {
    length += static_cast<uint32_t>(
        TakePlainBytes(*this, kEndsWord, reinterpret_cast<uint8_t*>(text) + length, kMaxTokenChars - length));
    c = lexer_fast::GetChar(*this);
    if (lineBreak_ || !(IsAsciiLetter(c) || c == '*' || c == '~')) break;
    if (length >= kMaxTokenChars) ThrowFilterError(FilterErrorCode::BadStructure);
    text[length++] = static_cast<char>(c);
  }
  PushBackChar();
  text[length] = 0;
  int32_t id = FindControlWord(text);
  if (id >= 0) tokenId_ = id;
}

bool CFImport::ReadPlainWordAndParameter() {
  int32_t id = -1;
  if (!ReadPlainWord(*this, id)) return false;
  tokenId_ = id >= 0 ? id : kTokenNothing;
  // What ReadParameter does next, without giving the pushed-back delimiter to GetChar first.
  uint8_t* text = TokenText(*this);
  parameter_ = 0;
  parameterNonNeg_ = 0;
  ClearParameterText(text);
  if (InSet(kNoParameterWords, tokenId_)) return true;
  const uint32_t delimiter = lastChar_;
  if (IsDigit(delimiter) || delimiter == '-') {
    pushedBack_ = 0;
    if (!ReadPlainDigits(*this, delimiter, text)) {
      // A parameter the plain path does not take: ReadParameter reads it from the delimiter on.
      pushedBack_ = 1;
      ReadParameter();
      return true;
    }
    // One blank directly after the parameter belongs to it.
    if (lastChar_ != ' ') pushedBack_ = 1;
    return true;
  }
  // One blank directly after the word belongs to it; anything else stays pushed back.
  if (delimiter == ' ') pushedBack_ = 0;
  return true;
}

void CFImport::ReadParameter() {
  uint8_t* text = TokenText(*this);
  parameter_ = 0;
  parameterNonNeg_ = 0;
  ClearParameterText(text);
  if (tokenId_ == kTokenUnknownSymbol || InSet(kNoParameterWords, tokenId_)) return;
  if (tokenId_ == kCwSymAsterisk) {
    ReadIgnorableDestination(*this);
    return;
  }

  uint32_t c = lexer_fast::GetChar(*this);
  if (!lineBreak_ && (IsDigit(c) || c == '-') && ReadPlainDigits(*this, c, text)) {
    c = lastChar_;
  } else if (!lineBreak_ && (IsAsciiLetter(c) || IsDigit(c) || c == '-')) {
    uint64_t count = 0;
    text[count++] = static_cast<uint8_t>(c);
    for (;;) {
      if (count < kMaxTokenChars) count += TakePlainBytes(*this, kEndsDigits, text + count, kMaxTokenChars - count);
      c = lexer_fast::GetChar(*this);
      if (lineBreak_ || !IsDigit(c)) break;
      if (count < kMaxTokenChars) text[count] = static_cast<uint8_t>(c);
      ++count;
    }
    if (count >= kTokenBufferSize) count = 0;  // a parameter that long is no parameter at all
    text[count] = 0;
    if (count > 0) {
      parameter_ = StrToInt(reinterpret_cast<const char*>(text));
      parameterNonNeg_ = parameter_ >= 1 ? static_cast<uint32_t>(parameter_) : 0;
    }
  }

  // The delimiter: one blank directly after the word or its parameter belongs to it.
  if (c == ' ' && !lineBreak_) return;
  PushBackChar();
  lineBreak_ = 0;
}

namespace {

// No block grows beyond this many characters.
constexpr uint64_t kMaxBlockChars = 65000;

// Whether a body text run can go straight into the current block (see ReadTextIntoBlock), and the
// table of its code page: null for a code page without one that reads the bytes from 31 to 127 as
// themselves, where only runs of such bytes can.
bool BlockTextCodePage(CFImport& im, const char16_t*& table) {
  const GroupStateRec& s = im.curState_;
  if (!s.RoutesAsBody() || (s.stateFlags & (kStateDropText | kStateHiddenOrDeleted)) != 0) return false;
  if (im.blockList_ == nullptr || im.blockIndex_ >= im.blockList_->size()) return false;
  if (s.codePage != im.blockTextCodePage_) {
    // The answer for a code page stays the same: it is kept for the next run in the same one.
    im.blockTextCodePage_ = s.codePage;
    im.blockTextTable_ = GetCodePageTable(s.codePage);
    im.blockTextDirect_ = im.blockTextTable_ != nullptr ||
                          (s.codePage != kCodePageUtf16 && text_units::AsciiReadsAsItself(s.codePage));
  }
  table = im.blockTextTable_;
  return im.blockTextDirect_;
}

// Plain text bytes are converted this many at a time, through a buffer of their units.
constexpr uint64_t kUnitChunk = 512;

// The units of the plain text bytes at in, up to the first byte that ends plain text and at most
// most of them (most <= kUnitChunk), into units (room for kUnitChunk + 16); answers how many bytes
// that is. readable (at least most) bytes at in may be read. Without a table the bytes must be from
// 31 to 127: at the first that is not, special is set and the count is of the bytes before it. On
// SSE2 the stops are found and the bytes widened sixteen at a time, in one pass.
uint64_t TakePlainTextUnits(const uint8_t* in, uint64_t most, uint64_t readable, const char16_t* table,
                            char16_t* units, bool& special) {
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(31);
  for (; i < most && readable - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const uint32_t stops = PlainTextStops(v);
    text_units::StoreBytesAsUnits(v, units + i);
    uint64_t end = stops != 0 ? static_cast<uint64_t>(std::countr_zero(stops)) : 16;
    if (end > most - i) end = most - i;
    // A signed comparison with 31 catches the bytes below it and those from 0x80 up at once.
    uint32_t lanes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, first)));
    if (end < 16) lanes &= (1u << end) - 1;
    if (lanes != 0 && table == nullptr) {
      special = true;
      return i + static_cast<uint64_t>(std::countr_zero(lanes));
    }
    for (; lanes != 0; lanes &= lanes - 1) {
      const uint64_t at = i + static_cast<uint64_t>(std::countr_zero(lanes));
      units[at] = text_units::UnitOf(in[at], table);
    }
    if (end < 16) return i + end;
  }
#endif
  for (; i < most && !kEndsText[in[i]]; ++i) {
    const uint8_t b = in[i];
    if (table == nullptr && (b < 31 || b >= 0x80)) {
      special = true;
      return i;
    }
    units[i] = b >= 31 && b < 0x80 ? char16_t(b) : text_units::UnitOf(b, table);
  }
  return i;
}

// ReadText for body text: the run is converted from the input into the current block as it is
// read, as the token loop would append it from the token text, and the lexer is left as ReadText
// leaves it. Where the run would take the token loop's other ways (a byte that a code page without
// a table must convert, or more text than the block can still take, which fails the import there),
// it is taken back, the lexer returned to where it began, and the answer is false.
bool ReadTextIntoBlock(CFImport& im, const char16_t* table) {
  FWString& out = block_access::CurrentBlock(im).text_;
  const size_t start = out.size();
  if (start >= kMaxBlockChars) return false;
  const uint32_t limit = static_cast<uint32_t>(
      kMaxBlockChars - start < uint64_t(kMaxTokenChars) ? kMaxBlockChars - start : uint64_t(kMaxTokenChars));
  const CFImport::LexerMark begin = lexer_fast::SaveLexerMark(im);
  // The run's first character, pushed back by the token loop, is read again with the bytes after it
  // when it is a byte of its own: the lexer ends up as reading it first would leave it.
  if (im.pushedBack_ && im.lastChar_ < 256 && !kEndsText[im.lastChar_] && im.lastCharStart_ + 1 == im.readPos_ &&
      im.inputStart_[im.lastCharStart_] == im.lastChar_) {
    im.readPos_ = im.lastCharStart_;
    im.pushedBack_ = 0;
  }
  char16_t units[kUnitChunk + 16];
  uint32_t count = 0;
  bool special = false;
  uint32_t c;
  for (;;) {
    if (!im.pushedBack_) {
      for (;;) {
        const uint8_t* in = im.inputStart_ + im.readPos_;
        const uint64_t left = im.inputLength_ - im.readPos_;
        const uint64_t room = limit - count;
        uint64_t most = left < room ? left : room;
        if (most > kUnitChunk) most = kUnitChunk;
        const uint64_t n = TakePlainTextUnits(in, most, left, table, units, special);
        if (special) break;
        if (n == 0) break;
        if (n <= 4) {
          for (uint64_t k = 0; k < n; ++k) out.push_back(units[k]);
        } else {
          out.append(units, static_cast<size_t>(n));
        }
        count += static_cast<uint32_t>(n);
        im.readPos_ += n;
        im.lastCharStart_ = im.readPos_ - 1;
        im.lastChar_ = in[n - 1];
        im.lineBreak_ = 0;
        if (n < kUnitChunk) break;
      }
    }
    if (special) break;
    c = lexer_fast::GetChar(im);
    if (c == kCharEnd || c == '{' || c == '}' || c == kCharControl || c == kCharParagraphMark) break;
    if (count == limit) {
      if (limit == kMaxTokenChars) {
        // The rest of the run is read as the next token, into the same paragraph.
        im.splitPending_ = 2;
        break;
      }
      special = true;
      break;
    }
    const uint8_t b = static_cast<uint8_t>(c);
    if (table == nullptr && (b < 31 || b >= 0x80)) {
      special = true;
      break;
    }
    out.push_back(text_units::UnitOf(b, table));
    ++count;
  }
  if (special) {
    out.resize(start);
    im.RestoreLexerMark(begin);
    return false;
  }
  im.textLength_ = count;
  if (count == 0) {
    if (c == kCharEnd) im.tokenId_ = kTokenNothing;
  } else {
    if (im.curState_.stateFlags & kStateCaps) plat::CharUpperBuffW(out.data() + start, count);
    im.textInBlock_ = true;
  }
  im.PushBackChar();
  return true;
}

}  // namespace

void CFImport::ReadTextRun() {
  const char16_t* table = nullptr;
  if (BlockTextCodePage(*this, table)) {
    textLength_ = 0;
    tokenId_ = kTokenText;
    if (ReadTextIntoBlock(*this, table)) return;
  }
  ReadText();
}

void CFImport::ReadText() {
  uint8_t* text = TokenText(*this);
  textLength_ = 0;
  tokenId_ = kTokenText;
  uint32_t marks = curState_.stateFlags & (kStateHidden | kStateDeleted | kStateDropText);
  // Hidden text still counts in index and contents entries.
  bool hiddenEntryText =
      marks == kStateHidden && curState_.textSlot >= kSlotFirstEntry && curState_.textSlot <= kSlotLastEntry;
  if (marks != 0 && !hiddenEntryText) tokenId_ = kTokenNothing;

  uint32_t c;
  for (;;) {
    textLength_ +=
        static_cast<uint32_t>(TakePlainBytes(*this, kEndsText, text + textLength_, kMaxTokenChars - textLength_));
    c = lexer_fast::GetChar(*this);
    if (c == kCharEnd || c == '{' || c == '}' || c == kCharControl || c == kCharParagraphMark) break;
    if (textLength_ == kMaxTokenChars) {
      if (tokenId_ == kTokenText) {
        // The rest of the run is read as the next token, into the same paragraph.
        splitPending_ = 2;
        break;
      }
      textLength_ = 0;  // dropped text: nobody keeps it
    }
    text[textLength_++] = static_cast<uint8_t>(c);
  }
  if (c == kCharEnd && textLength_ == 0) tokenId_ = kTokenNothing;
  text[textLength_] = 0;
  PushBackChar();
}

void CFImport::SkipGroup() {
  uint32_t c = lexer_fast::GetChar(*this);
  if (c != kCharEnd) {
    uint64_t depth = 1;
    for (;;) {
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) break;
      } else if (c == kCharControl) {
        ReadControlWord();
        // Raw data may hold braces: step over it.
        if (tokenId_ == kCwBin) {
          ReadParameter();
          SkipBytes(parameterNonNeg_);
        }
      }
      c = lexer_fast::GetChar(*this);
      if (c == kCharEnd) break;
    }
  }
  // The group's "}" is read next, so that its state is popped as usual.
  PushBackChar();
  tokenId_ = kTokenNothing;
}

void CFImport::HandleBkmkEnd() { SkipGroup(); }

uint32_t CFImport::ReadHexData(CFBuffer& buffer, uint32_t count) {
  buffer.Resize(0);
  UndoPushBack(*this);
  if (count != 0) {
    // Raw data of "bin": only when all of it is there.
    if (count <= inputLength_ - readPos_) {
      uint8_t* out = buffer.Resize(count);
      std::memcpy(out, inputStart_ + readPos_, count);
      readPos_ += count;
    }
    return buffer.Length();
  }

  while (readPos_ < inputLength_ && inputStart_[readPos_] <= 0x20) ++readPos_;
  if (readPos_ >= inputLength_) return 0;
  // Hexadecimal data runs to the next brace; without one there is no data.
  uint64_t digits = 0;
  const uint64_t end = FindDataEnd(inputStart_, inputLength_, readPos_, digits);
  if (end >= inputLength_) {
    // Data that the input ends in, without the brace that closes them: nothing is taken, and the
    // rest of the input is passed over, so that no caller meets the same data again.
    readPos_ = inputLength_;
    return 0;
  }
  if (digits / 2 > UINT32_MAX) throw FilterBadAlloc();
  uint8_t* out = buffer.Resize(static_cast<uint32_t>(digits / 2));
  uint32_t length = 0;
  int32_t high = -1;
  const uint8_t* in = inputStart_;
  while (readPos_ < end) {
    // Two digits in a row make a byte at once.
    if (high < 0 && readPos_ + 1 < end) {
      const uint8_t first = kHexDigitValues.value[in[readPos_]];
      const uint8_t second = kHexDigitValues.value[in[readPos_ + 1]];
      if ((first | second) < 16) {
        out[length++] = static_cast<uint8_t>(16 * first + second);
        readPos_ += 2;
        continue;
      }
    }
    const uint8_t b = in[readPos_];
    if (b > 0x20) {
      const int32_t value = GetHexDigitValue(b);
      if (value < 0) ThrowFilterError(FilterErrorCode::BadStructure);
      if (high < 0) {
        high = value;
      } else {
        out[length++] = static_cast<uint8_t>(16 * high + value);
        high = -1;
      }
    }
    ++readPos_;
  }
  // A digit without its pair before the brace is dropped.
  buffer.Resize(length);
  if (inputStart_[readPos_] == '{') {
    // Groups after the data belong to it (a "\*lipuid" and the like): skip up to the "}" of the
    // data's own group and leave that for the token loop. Input that ends among them ends the
    // document after the data.
    int32_t token = tokenId_;
    SkipGroup();
    tokenId_ = token;
  }
  return buffer.Length();
}

void CFImport::SkipBytes(uint64_t count) {
  UndoPushBack(*this);
  uint64_t left = inputLength_ - readPos_;
  readPos_ += count < left ? count : left;
}

CFImport::LexerMark CFImport::SaveLexerMark() const {
  return LexerMark{readPos_, lastCharStart_, lastChar_, lineBreak_, pushedBack_, rawMode_};
}

void CFImport::RestoreLexerMark(const LexerMark& mark) {
  readPos_ = mark.readPos;
  lastCharStart_ = mark.lastCharStart;
  lastChar_ = mark.lastChar;
  lineBreak_ = mark.lineBreak;
  pushedBack_ = mark.pushedBack;
  rawMode_ = mark.rawMode;
}

void CFImport::OpenTextForTests(const uint8_t* bytes, uint64_t length) {
  inputStart_ = bytes;
  inputLength_ = bytes == nullptr ? 0 : length;
  readPos_ = 0;
  lastChar_ = 0;
  lineBreak_ = 0;
  pushedBack_ = 0;
  rawMode_ = 0;
  lastCharStart_ = 0;
  splitPending_ = 0;
  tokenBuffer_.Resize(kTokenBufferSize, CFBuffer::kZeroFill);
}
