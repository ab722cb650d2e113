// The staging buffer, the pending blank, control words, text and bytes of the output layer.
#include "writer/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/control_words.h"
#include "common/error.h"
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
const char kHexDigits[] = "0123456789abcdef";

bool WithdrawsSpace(char first) {
  return first == '\\' || first == '{' || first == '}' || first == ';' || first == '\r' || first == '\n';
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

void CFOutput::PutPrepared(const char* bytes, uint32_t n) {
  if (n == 0) return;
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

void CFOutput::PutKeyword(int32_t id) {
  PutFormat("\\%s ", Word(id));
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutKeywordUInt(int32_t id, uint32_t value) {
  PutFormat("\\%s%u ", Word(id), value);
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutKeywordInt(int32_t id, int32_t value) {
  PutFormat("\\%s%d ", Word(id), value);
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutGroupKeyword(int32_t id) {
  PutFormat("{\\%s ", Word(id));
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutGroupKeywordUInt(int32_t id, uint32_t value) {
  PutFormat("{\\%s%u ", Word(id), value);
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutIgnorableGroup(int32_t id) {
  PutFormat("{\\*\\%s ", Word(id));
  pendingSpace_ = 1;
  CheckThreshold();
}

void CFOutput::PutLiteral(const char* text) {
  if (text == nullptr || *text == 0) return;
  WithdrawSpace();
  CopyIn(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text)));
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

  char bytes[4] = {};
  bool usedDefault = false;
  int32_t count = plat::WideCharToMultiByte(codePage_, kToCodePageFlags, &c, 1, bytes, sizeof bytes, nullptr,
                                            &usedDefault);
  if (count < 0) count = 0;
  if (flags_ & kFlagCodePageText) {
    PutWCharCodePage(bytes, count);
    return;
  }

  bool representable = count > 0 && !usedDefault;
  if (representable) {
    // A unit that does not come back unchanged would be read as another character.
    char16_t back[4] = {};
    representable = plat::MultiByteToWideChar(codePage_, bytes, count, back, 4) == 1 && back[0] == c;
  }
  if (!representable) {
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
    --write_;
  } else {
    PutGroupKeywordUInt(kCwUc, 2);
  }
  PutKeywordInt(kCwU, static_cast<int16_t>(c));
  PutHexEscape(static_cast<uint8_t>(bytes[0]));
  PutHexEscape(static_cast<uint8_t>(bytes[1]));
  PutLiteral("}");
  doubleByteGroupEnd_ = OutputPosition();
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
    for (uint32_t i = 0; i < chunk; ++i) {
      uint8_t b = data[done + i];
      *write_++ = static_cast<uint8_t>(kHexDigits[b >> 4]);
      *write_++ = static_cast<uint8_t>(kHexDigits[b & 0xF]);
      if (++inLine == kHexDataLine) {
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
