/*
 * Feeds bytes to the lexer of an import context, gathers a flat list of tokens, and prints such a
 * list as one line that tests can compare. Each pass of the loop takes one character and decides
 * from it which lexer calls follow. Those calls leave their results in fields of the context, so
 * the values are copied into a token before the next read can overwrite them. An error thrown on
 * the way becomes a code beside the tokens gathered so far.
 */
#include "tests/support/lexer_driver.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/buffer.h"
#include "common/control_words.h"
#include "common/error.h"
#include "common/heap.h"
#include "platform/types.h"
#include "reader/import.h"
#include "reader/lexer.h"
#include "reader/token_ids.h"
#include "tests/support/guarded_memory.h"

namespace {

// Each token moves the read position, or hands on a pushed-back character that the next one
// consumes; a lexer that stops advancing for longer than that fails instead of hanging.
constexpr int kMaxTokensWithoutProgress = 4;

struct ContextDeleter {
  // FilterNew made the context, so FilterDelete has to release it; the default delete of
  // unique_ptr would not match.
  void operator()(CFImport* context) const { FilterDelete(context); }
};

std::string Escape(const std::string& text) {
  // Seventeen or more equal bytes are shortened to one byte and a count. The inner call gets a
  // single character, so it cannot come back to this branch.
  if (text.size() > 16 && text.find_first_not_of(text[0]) == std::string::npos)
    return Escape(text.substr(0, 1)) + "*" + std::to_string(text.size());
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string HexBytes(const std::string& bytes) {
  std::string out;
  // Through unsigned char, a byte such as 0xE9 prints as e9; a signed char would be widened to
  // ffffffe9 and cut off by the buffer.
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}

}  // namespace

LexResult LexBytes(const std::string& bytes, const LexOptions& options) {
  LexResult result;
  // Declared before the context and therefore destroyed after it, so the bytes stay readable for
  // as long as the context lives.
  GuardedMemory memory(bytes.size());
  if (!bytes.empty()) std::memcpy(memory.Data(), bytes.data(), bytes.size());

  // As the call frame does: the context lives zero-filled on the private heap.
  std::unique_ptr<CFImport, ContextDeleter> owner(FilterNew<CFImport>(
      nullptr, plat::InvalidFileHandle(), reinterpret_cast<const char*>(memory.Data()), nullptr, nullptr, 0u));
  CFImport& im = *owner;
  im.OpenTextForTests(memory.Data(), bytes.size());
  im.curState_.stateFlags = options.stateFlags;
  im.curState_.textSlot = options.textSlot;
  im.repairMark_ = options.repairMark;
  CFBuffer data;

  try {
    uint64_t lastPosition = 0;
    int stalled = 0;
    for (;;) {
      // Counts passes in a row that begin where the one before began; the fifth ends the loop. As
      // lastPosition starts at 0, a first pass at position 0 already counts as one.
      stalled = im.readPos_ == lastPosition ? stalled + 1 : 0;
      lastPosition = im.readPos_;
      if (stalled > kMaxTokensWithoutProgress) break;
      LexToken token;
      uint32_t c = im.GetChar();
      if (c == kCharEnd) return result;
      if (c == kCharControl) {
        im.ReadControlWord();
        im.ReadParameter();
        token.id = im.tokenId_;
        token.parameter = im.parameter_;
        token.parameterNonNeg = im.parameterNonNeg_;
        // After ReadParameter the buffer holds the digits as a C string, so an empty one means
        // that the word had no parameter.
        token.text = reinterpret_cast<const char*>(im.tokenBuffer_.Data());
        token.hasParameter = !token.text.empty();
        result.tokens.push_back(token);
        // A length of 0 does not start a binary read. For the hexDataWord case the length handed
        // to ReadHexData is 0.
        bool bin = token.id == kCwBin && token.parameterNonNeg > 0;
        if (bin || (options.hexDataWord >= 0 && token.id == options.hexDataWord)) {
          uint32_t length = im.ReadHexData(data, bin ? token.parameterNonNeg : 0);
          LexToken read;
          read.id = kLexDataToken;
          read.text.assign(reinterpret_cast<const char*>(data.Data()), length);
          result.tokens.push_back(read);
        }
        continue;
      }
      if (c == '{' || c == '}') {
        token.id = c == '{' ? kTokenOpenBrace : kTokenCloseBrace;
      } else if (c == kCharParagraphMark) {
        token.id = kCwPar;
      } else {
        // The character already taken belongs to the run, so it goes back for ReadText to read as
        // the first one.
        im.PushBackChar();
        im.ReadText();
        token.id = im.tokenId_;
        token.fromText = true;
        token.text.assign(reinterpret_cast<const char*>(im.tokenBuffer_.Data()), im.textLength_);
        token.splitPending = im.splitPending_;
        im.splitPending_ = 0;  // the rest of a cut run is read next, as the token loop does
      }
      result.tokens.push_back(token);
    }
    // Reached only through the break for a stalled lexer, as the end of input returns from inside
    // the loop.
    result.error = -1;
  } catch (const CFError& e) {
    result.error = e.Code();
  }
  return result;
}

std::string DescribeTokens(const LexResult& result) {
  std::string out;
  for (const LexToken& t : result.tokens) {
    if (!out.empty()) out += ' ';
    if (t.id == kLexDataToken) {
      out += "data[" + HexBytes(t.text) + "]";
    } else if (t.fromText) {
      out += (t.id == kTokenNothing ? "~" : t.id == kTokenText ? "" : "?") + Escape(t.text);
      if (t.splitPending == 2) out += "+split";
    } else if (t.id == kTokenOpenBrace) {
      out += "{";
    } else if (t.id == kTokenCloseBrace) {
      out += "}";
    } else if (t.id == kTokenNothing) {
      // The same id from a text run was handled above as "~", so here it can only come from a
      // control word.
      out += "\\?";
    } else if (t.id == kTokenUnknownSymbol) {
      out += "\\!";
    } else if (t.id >= 0 && t.id < kControlWordCount) {
      out += std::string("\\") + ControlWordTable[t.id];
      // Testing for digits, not for a nonzero value, keeps \b and \b0 apart.
      if (t.hasParameter) out += std::to_string(t.parameter);
    } else {
      out += "<" + std::to_string(t.id) + ">";
    }
  }
  if (result.error != 0) out += (out.empty() ? "!" : " !") + std::to_string(result.error);
  return out;
}
