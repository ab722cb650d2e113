// Drives the lexer of an import context over a byte string the way the token loop does, without
// the token loop: a character; after a backslash the word and its parameter; braces and paragraph
// marks as tokens; anything else pushed back and read as a text run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The token a data read produced (after "bin", or after the word named in LexOptions::hexDataWord).
constexpr int32_t kLexDataToken = -1;

struct LexOptions {
  uint32_t stateFlags = 0;   // of the current group state
  uint32_t textSlot = 0;     // of the current group state
  uint32_t repairMark = 0;   // the generator's repair mark
  int32_t hexDataWord = -1;  // after this word, hexadecimal data is read (as a picture reads it)
};

struct LexToken {
  int32_t id = 0;
  int32_t parameter = 0;
  uint32_t parameterNonNeg = 0;
  bool hasParameter = false;  // parameter digits were collected
  bool fromText = false;      // the token came from a text run (616, or 620 for dropped text)
  uint32_t splitPending = 0;  // the split-pending state after a text run
  std::string text;           // the text run, the parameter digits or the data bytes
};

struct LexResult {
  std::vector<LexToken> tokens;  // up to, not including, the end of input
  int32_t error = 0;             // the code of a CFError thrown by the lexer; -1 when it stopped advancing
};

// Lexes bytes placed so that their end touches an inaccessible page: a read past them faults.
LexResult LexBytes(const std::string& bytes, const LexOptions& options = {});

// One line for the tokens, for example: { \rtf1 \b "text" } data[0a1b] !2
//   "..."  text (bytes outside printable ASCII as \xHH; a long run of one byte as "a"*19999)
//   ~"..." dropped text; +split after a run cut with split-pending state 2
//   \word  a control word, with its parameter when digits were collected; \? an unrecognised
//   word (or a skipped ignorable group), \! an unrecognised symbol
//   data[..] the bytes of a data read; !n the code the lexer failed with
std::string DescribeTokens(const LexResult& result);
