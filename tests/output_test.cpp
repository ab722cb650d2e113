// The writer's output layer: the pending blank, escaping, UTF-16 conversion, binary data and the sinks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "platform/global_memory.h"
#include "writer/output.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include "rtffilter/rtffilter.h"
#endif

namespace {

// An output in memory with the mode bits and code page of a case.
struct MemoryOutput {
  CFOutput out;
  explicit MemoryOutput(uint32_t flags = 0, uint32_t codePage = 1252) {
    out.BeginMemoryOutput();
    // Added to the bits already there, so whatever BeginMemoryOutput set stays.
    out.Flags() |= flags;
    out.SetCodePage(codePage);
  }
  // Everything written so far, as the caller would receive it.
  std::string Text() {
    // Bytes still in the staging buffer are not in the output block, so they are sent on before
    // the block is read. This flush also makes a pending blank permanent, which is why expected
    // texts that end in a control word end in a blank.
    out.FlushAndTell();
    return std::string(reinterpret_cast<const char*>(out.OutputData()), out.BytesDelivered());
  }
};

std::string Bytes(const CFCaptureBuffer& b) {
  // A buffer that has received nothing may have no data pointer, and a std::string must not be
  // built from null.
  return b.Data() == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.Data()), b.Length());
}

using Steps = std::function<void(CFOutput&)>;

TEST(OutputPendingBlank, WithdrawnByDelimitersKeptByText) {
  // A control word leaves a blank behind it that is still open to withdrawal. Another word, a
  // brace, a semicolon or a line break makes it needless; text needs it, or its first letters
  // would be read as part of the word. PutString keeps it even when the text is empty or starts
  // with an escape, whereas PutChar of an escaped brace withdraws it.
  struct Case {
    const char* name;
    Steps steps;
    const char* expected;
  } cases[] = {
      {"word before text", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutString("x"); }, "\\b x"},
      {"word before brace", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutLiteral("}"); }, "\\b}"},
      {"two words", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutKeyword(kCwI); }, "\\b\\i "},
      {"word before semicolon", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutLiteral(";"); }, "\\b;"},
      {"line break opening a group",
       [](CFOutput& o) { o.PutKeyword(kCwPar); o.PutLiteral("\r\n{"); o.PutKeyword(kCwI); }, "\\par\r\n{\\i "},
      {"numbered words", [](CFOutput& o) { o.PutKeywordUInt(kCwFs, 24); o.PutKeywordInt(kCwLi, -360); o.PutString("x"); },
       "\\fs24\\li-360 x"},
      {"groups", [](CFOutput& o) { o.PutGroupKeyword(kCwRtf); o.PutGroupKeywordUInt(kCwF, 1); o.PutIgnorableGroup(kCwGenerator); },
       "{\\rtf{\\f1{\\*\\generator "},
      {"empty text still keeps it", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutString(""); o.PutLiteral("}"); }, "\\b }"},
      {"empty wide text too", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutWString(u""); o.PutLiteral("}"); }, "\\b }"},
      {"a string's backslash after a word", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutString("\\"); }, "\\b \\\\"},
      {"a single escaped byte after a word", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutChar('{'); }, "\\b\\{"},
      {"formatted text decides by its first byte",
       [](CFOutput& o) { o.PutKeyword(kCwB); o.PutFormat("%d", 5); o.PutKeyword(kCwI); o.PutFormat("{%s", "x"); },
       "\\b 5\\i{x"},
      // The colour table keeps the blank before its first ";".
      {"kept on purpose", [](CFOutput& o) { o.PutGroupKeyword(kCwColortbl); o.KeepSpace(); o.PutLiteral(";"); },
       "{\\colortbl ;"},
      {"raw bytes are text", [](CFOutput& o) { o.PutKeyword(kCwB); o.PutRawBytes(reinterpret_cast<const uint8_t*>("{}"), 2); },
       "\\b {}"},
  };
  for (const Case& c : cases) {
    // A fresh output for each case, so no blank is carried over from the one before.
    MemoryOutput m;
    c.steps(m.out);
    EXPECT_EQ(m.Text(), c.expected) << c.name;
  }
}

TEST(OutputPendingBlank, SurvivesAFlush) {
  // Whatever follows decides about the blank even when the buffer was sent on in between.
  struct Case {
    Steps follow;
    const char* tail;
  } cases[] = {
      {[](CFOutput& o) { o.PutLiteral("}"); }, "}"},
      {[](CFOutput& o) { o.PutString("x"); }, " x"},
      {[](CFOutput& o) { o.PutKeyword(kCwI); }, "\\i "},
  };
  for (const Case& c : cases) {
    MemoryOutput m;
    std::string expected(70000, 'a');
    m.out.PutRawBytes(reinterpret_cast<const uint8_t*>(expected.data()), 70000);
    // Read after the filling, because 70000 bytes may already have caused a flush. The loop then
    // waits for one that a control word sets off.
    uint32_t before = m.out.BytesDelivered();
    while (m.out.BytesDelivered() == before) {
      m.out.PutKeyword(kCwB);
      // No blank is added to the expected text, since each further word withdraws the one before
      // it.
      expected += "\\b";
    }
    // The flush holds back the blank: once delivered it could no longer be withdrawn by a brace or
    // word that follows.
    EXPECT_EQ(m.out.StagedBytes(), 1u) << "only the blank stays behind";
    EXPECT_EQ(m.out.PendingSpace(), 1u);
    c.follow(m.out);
    expected += c.tail;
    EXPECT_EQ(m.Text(), expected) << c.tail;
  }
}

TEST(OutputEscaping, ByteTableInEachMode) {
  constexpr uint32_t rich = 0, plain = CFOutput::kFlagPlainText, codePage = CFOutput::kFlagCodePageText;
  constexpr uint32_t ascii = CFOutput::kFlagEscapeAscii;
  // Without a mode bit, control characters become words and the special characters get a
  // backslash. The plain and code page modes drop those control characters and write braces and
  // backslashes as hexadecimal escapes. The ASCII bit adds hexadecimal escapes for letters and
  // blanks but leaves the rich form of a brace alone.
  struct Case {
    uint8_t c;
    uint32_t flags;
    const char* expected;
  } cases[] = {
      {9, rich, "\\tab "},        {9, plain, ""},           {9, codePage, ""},
      {11, rich, "\\line "},      {11, plain, ""},          {12, rich, "\\page "},
      {14, rich, "\\column "},    {14, codePage, ""},       {31, rich, "\\-"},
      {31, plain, ""},            {13, rich, ""},           {0, rich, ""},
      {'\\', rich, "\\\\"},       {'\\', plain, "\\'5c"},   {'{', rich, "\\{"},
      {'{', codePage, "\\'7b"},   {'}', rich, "\\}"},       {'}', plain, "\\'7d"},
      {'a', rich, "a"},           {'a', plain, "a"},        {'a', rich | ascii, "\\'61"},
      {' ', plain | ascii, "\\'20"}, {127, rich, "\x7f"},   {160, rich, "\\~"},
      {160, plain, "\\'a0"},      {0xE9, rich, "\\'e9"},    {0xE9, codePage, "\\'e9"},
      {0x80, rich, "\\'80"},      {0xFF, rich | ascii, "\\'ff"}, {'{', rich | ascii, "\\{"},
  };
  for (const Case& c : cases) {
    MemoryOutput m(c.flags);
    m.out.PutChar(c.c);
    // The cast prints the byte as a number; a uint8_t would go out as a character, unreadable for
    // the control codes.
    EXPECT_EQ(m.Text(), c.expected) << int(c.c) << " flags " << c.flags;
  }
  // The same string in two modes shows that PutString escapes byte by byte as PutChar does.
  MemoryOutput richText, plainText(plain);
  richText.out.PutString("a{b}\\c");
  plainText.out.PutString("a{b}\\c");
  EXPECT_EQ(richText.Text(), "a\\{b\\}\\\\c");
  EXPECT_EQ(plainText.Text(), "a\\'7bb\\'7d\\'5cc");
}

TEST(OutputWideText, ConversionThroughTheCodePage) {
  constexpr uint32_t plain = CFOutput::kFlagPlainText, codePage = CFOutput::kFlagCodePageText;
  struct Case {
    uint32_t page;
    uint32_t flags;
    std::u16string text;
    const char* expected;
  } cases[] = {
      {1252, 0, u"\u00e9", "\\'e9"},
      {1252, 0, u"a\u00a0", "a\\~"},
      {1252, 0, u"\u4e2d", "\\u20013 ?"},
      {1252, 0, u"\ufffd", "\\u-3 ?"},
      {1252, 0, u"\uff21", "\\u-223 ?"},
      {1252, plain, u"\u4e2d", "\\u20013 ?"},
      {936, 0, u"\u4e2d\u6587", "{\\uc2\\u20013\\'d6\\'d0\\u25991\\'ce\\'c4}"},
      {936, 0, u"\u4e2d \u6587", "{\\uc2\\u20013\\'d6\\'d0} {\\uc2\\u25991\\'ce\\'c4}"},
      {1252, 0, u"\u2003", "{\\emspace}"},
      {1252, 0, u"\u2002x", "{\\enspace}x"},
      {1252, plain, u"\u2003", "\\u8195  "},
      {1252, codePage, u"\u2003", " "},
      {1252, codePage, u"\u4e2d\u00e9", "?\\'e9"},
      {936, codePage, u"\u4e2d", "\\'d6\\'d0"},
  };
  for (const Case& c : cases) {
    MemoryOutput m(c.flags, c.page);
    m.out.PutWString(c.text.c_str());
    EXPECT_EQ(m.Text(), c.expected) << c.page << " flags " << c.flags;
  }
}

TEST(OutputWideText, DoubleByteGroupOnlyContinuesItsOwnBrace) {
  // In a capture the bytes delivered stand still, so after a flush the output position can come back
  // to where a group ended; a brace found there is not that group's.
  MemoryOutput m(CFOutput::kFlagHeaderFooterCapture, 936);
  const std::string group = "{\\uc2\\u20013\\'d6\\'d0}";
  // The sizes bring the position back on purpose. The first group ends at 100 + 21 = 121 bytes;
  // after the flush, 120 bytes of b and the literal brace end at 121 again. A check of the
  // position and the last byte alone would take that brace for the group's end and continue inside
  // it.
  std::string a(100, 'a'), b(a.size() + group.size() - 1, 'b');
  m.out.PutRawBytes(reinterpret_cast<const uint8_t*>(a.data()), uint32_t(a.size()));
  m.out.PutWChar(u'\u4e2d');
  // Empties the staging buffer into the capture, so that positions count from its start again.
  m.out.FlushAndTell();
  m.out.PutRawBytes(reinterpret_cast<const uint8_t*>(b.data()), uint32_t(b.size()));
  m.out.PutLiteral("}");
  m.out.PutWChar(u'\u6587');
  m.out.FlushAndTell();
  // The second character must open a group of its own after the literal brace.
  EXPECT_EQ(Bytes(m.out.HeaderFooterCapture()), a + group + b + "}{\\uc2\\u25991\\'ce\\'c4}");
  // Captured bytes do not count as delivered.
  EXPECT_EQ(m.out.BytesDelivered(), 0u);
}

// The groups open in what was written, and the fewest open since the last look: braces of the RTF the
// layer writes count, braces of text and bytes copied in unchanged do not.
TEST(OutputGroups, OpenGroupsAndTheFewestSinceTheLastLook) {
  // Unbalanced on purpose: if these bytes were counted, the depth would end at 1 instead of 0.
  const uint8_t raw[] = {'{', '{', '}'};
  struct Case {
    const char* what;
    std::function<void(CFOutput&)> write;
    // Taking the lowest depth also resets it to the present one. In "closed below where it began"
    // the take sets it to 2, then "}}{" goes down to 0 and up to 1. The formatted case starts at 3
    // and runs 2, 3, 4, 3, 2, 1; its doubled backslash is an escaped backslash and must not hide
    // the brace that comes after.
    uint32_t depth, lowest;
  } cases[] = {
      {"group words and literals", [](CFOutput& o) { o.PutGroupKeyword(kCwField); o.PutIgnorableGroup(kCwFldinst);
                                                      o.PutLiteral("{"); }, 3, 0},
      {"a group closed again", [](CFOutput& o) { o.PutGroupKeyword(kCwField); o.PutLiteral("}{"); }, 1, 0},
      {"closed below where it began", [](CFOutput& o) { o.PutLiteral("{{"); o.TakeLowestGroupDepth();
                                                         o.PutLiteral("}}{"); }, 1, 0},
      {"formatted output, a backslash pair before a brace",
       [](CFOutput& o) { o.PutLiteral("{{{"); o.TakeLowestGroupDepth(); o.PutFormat("\" \\\\d}{\\%s {}}}", "fldrslt"); },
       1, 1},
      {"braces of text", [](CFOutput& o) { o.PutChar('{'); o.PutWString(u"}{"); }, 0, 0},
      {"bytes copied in", [&raw](CFOutput& o) { o.PutRawBytes(raw, sizeof raw); o.PutBinary(raw, sizeof raw); }, 0, 0},
      {"double-byte characters in one group", [](CFOutput& o) { o.PutLiteral("{"); o.TakeLowestGroupDepth();
                                                                 o.PutWString(u"\u4e2d\u6587"); }, 1, 1},
  };
  for (const Case& c : cases) {
    // Page 936 is needed for the double-byte case. Its second character joins the group of the
    // first, and taking back the closing brace must not disturb the depth or the lowest value.
    MemoryOutput m(0, 936);
    c.write(m.out);
    EXPECT_EQ(m.out.GroupDepth(), c.depth) << c.what;
    EXPECT_EQ(m.out.TakeLowestGroupDepth(), c.lowest) << c.what;
    // Nothing was written since the last look, so the lowest is now the depth itself.
    EXPECT_EQ(m.out.TakeLowestGroupDepth(), c.depth) << c.what;
  }
}

TEST(OutputWideText, FieldArgumentsAndPlainText) {
  MemoryOutput m;
  m.out.PutKeyword(kCwB);
  // A backslash in a field argument is doubled for the field and each of the two is escaped again
  // for RTF, which makes four. The blank after \tab goes because a backslash follows.
  m.out.PutWStringFieldArg(u"C:\\a\t\\b");
  EXPECT_EQ(m.Text(), "\\b C:\\\\\\\\a\\tab\\\\\\\\b");

  MemoryOutput p;
  p.out.PutWText(FWString(u"\u2003{"));
  EXPECT_FALSE(p.out.HasFlag(CFOutput::kFlagPlainText));
  p.out.Flags() |= CFOutput::kFlagPlainText;
  p.out.PutWText(FWString(u"}"));
  EXPECT_TRUE(p.out.HasFlag(CFOutput::kFlagPlainText)) << "a caller's plain text stays";
  EXPECT_EQ(p.Text(), "\\u8195  \\'7b\\'7d");
}

// The expected form of hexadecimal data that is not empty: a line break first, then one after
// every full 50 bytes. Data of 50 or 100 bytes therefore ends with a break.
std::string HexLines(const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "\r\n";
  for (size_t i = 0; i < data.size(); ++i) {
    // Without the cast a byte from 0x80 up could be negative where char is signed, and would index
    // before the table.
    s += digits[uint8_t(data[i]) >> 4];
    s += digits[uint8_t(data[i]) & 15];
    if ((i + 1) % 50 == 0) s += "\r\n";
  }
  return s;
}

TEST(OutputBinary, HexadecimalLinesAndBinData) {
  // The sizes cover no data, a part of a line, exactly one and two lines, two lines and a rest,
  // and more digits (80000) than one block step of 65536.
  for (uint32_t n : {0u, 1u, 50u, 100u, 120u, 40000u}) {
    std::string data(n, 0);
    // Multiplying by an odd number goes through all 256 byte values before repeating, so the long
    // case tests every pair of digits.
    for (uint32_t i = 0; i < n; ++i) data[i] = char(i * 7 + 3);
    MemoryOutput m;
    m.out.PutKeyword(kCwPict);
    m.out.PutBinary(reinterpret_cast<const uint8_t*>(data.data()), n);
    // Empty data writes not even the line break, so the blank after the word stays.
    EXPECT_EQ(m.Text(), n == 0 ? std::string("\\pict ") : "\\pict " + HexLines(data)) << n;
  }
  // 120 bytes: CR LF, 100 digits, CR LF, 100 digits, CR LF, 40 digits.
  std::string pairs50;
  for (int i = 0; i < 50; ++i) pairs50 += "5a";
  MemoryOutput hex;
  std::string hundredTwenty(120, '\x5a');
  // Checked against text put together by hand, independently of HexLines.
  hex.out.PutBinary(reinterpret_cast<const uint8_t*>(hundredTwenty.data()), 120);
  EXPECT_EQ(hex.Text(), "\r\n" + pairs50 + "\r\n" + pairs50 + "\r\n" + pairs50.substr(0, 40));

  MemoryOutput bin(CFOutput::kFlagBinaryData);
  bin.out.PutKeyword(kCwPict);
  bin.out.PutBinary(reinterpret_cast<const uint8_t*>("\\{ }"), 4);
  // The one blank after the length ends the control word and is not data. The braces and the
  // backslash follow unescaped, because a reader counts these bytes instead of parsing them.
  EXPECT_EQ(bin.Text(), "\\pict\\bin4 \\{ }");
  MemoryOutput longBin(CFOutput::kFlagBinaryData);
  std::string raw(100000, '\x20');
  longBin.out.PutBinary(reinterpret_cast<const uint8_t*>(raw.data()), 100000);
  EXPECT_EQ(longBin.Text(), "\\bin100000 " + raw) << "blank data bytes are not pending blanks";
}

TEST(OutputMemory, BlockGrowsInStepsKeepingAZeroByte) {
  struct Case {
    uint32_t bytes;
    // The block grows in steps of 65536 and must also hold the zero byte: 65535 + 1 just fits the
    // first step, while 65536 + 1 needs the second.
    uint32_t capacity;
  } cases[] = {{0, 65536}, {65535, 65536}, {65536, 131072}, {131071, 131072}, {131072, 196608}};
  for (const Case& c : cases) {
    MemoryOutput m;
    std::string data(c.bytes, 'r');
    m.out.PutRawBytes(reinterpret_cast<const uint8_t*>(data.data()), c.bytes);
    EXPECT_EQ(m.out.FlushAndTell(), c.bytes);
    EXPECT_EQ(m.out.OutputCapacity(), c.capacity) << c.bytes;
    EXPECT_EQ(m.out.OutputData()[c.bytes], 0) << c.bytes;
    // The block now belongs to the caller, who frees it below. Its size is expected to be the text
    // and the zero byte, not the capacity it had grown to.
    plat::GlobalHandle block = m.out.TakeOutputBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(plat::GlobSize(block), c.bytes + 1u);
    auto* p = static_cast<const uint8_t*>(plat::GlobLock(block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), c.bytes), data);
    EXPECT_EQ(p[c.bytes], 0);
    plat::GlobUnlock(block);
    plat::GlobFree(block);
  }
}

TEST(OutputSinks, CapturesAndTheFieldTextCopy) {
  MemoryOutput m;
  m.out.PutKeyword(kCwB);
  // A capture takes the blank out of the way and puts it back afterwards.
  uint32_t remembered = m.out.WithdrawAndRememberSpace();
  // Sends the staged bytes to the main output before the flag turns the sink; otherwise "\b" would
  // land in the capture.
  m.out.FlushAndTell();
  m.out.Flags() |= CFOutput::kFlagHeaderFooterCapture;
  m.out.PutGroupKeyword(kCwHeader);
  m.out.PutString("h");
  m.out.PutLiteral("}");
  // The flush comes before the flag is cleared, since the sink is chosen when bytes leave the
  // staging buffer and not when they are written.
  m.out.FlushAndTell();
  m.out.Flags() &= ~CFOutput::kFlagHeaderFooterCapture;
  m.out.RestoreSpace(remembered);

  CFCaptureBuffer shape;
  // The buffer must be set before a flush with the shape text flag.
  m.out.SetShapeText(&shape);
  remembered = m.out.WithdrawAndRememberSpace();
  m.out.FlushAndTell();
  m.out.Flags() |= CFOutput::kFlagShapeText | CFOutput::kFlagHeaderFooterCapture;  // shape text wins
  m.out.PutString("s");
  EXPECT_EQ(m.out.FlushAndTell(), 1u) << "the length of the shape text";
  m.out.Flags() &= ~(CFOutput::kFlagShapeText | CFOutput::kFlagHeaderFooterCapture);
  m.out.RestoreSpace(remembered);

  // The copy starts after a flush that makes the blank permanent.
  m.out.FlushAndTell();
  // Unlike the captures, the copy does not divert anything: the bytes go to the main output as
  // well.
  m.out.Flags() |= CFOutput::kFlagFieldTextCopy;
  m.out.PutString("x");
  m.out.PutKeyword(kCwI);
  m.out.FlushAndTell();
  m.out.Flags() &= ~CFOutput::kFlagFieldTextCopy;
  // A capture that began without a blank leaves none behind.
  m.out.PutKeyword(kCwPar);
  // Restoring 0 removes the blank that \par left, so "y" follows the word directly in the expected
  // text.
  m.out.RestoreSpace(0);
  m.out.PutString("y");

  EXPECT_EQ(Bytes(m.out.HeaderFooterCapture()), "{\\header h}");
  EXPECT_EQ(Bytes(shape), "s");
  EXPECT_EQ(Bytes(m.out.FieldText()), "x\\i ");
  // A zero byte stands after the copy's contents and is not part of its length.
  EXPECT_EQ(m.out.FieldText().Data()[m.out.FieldText().Length()], 0);
  // Neither the header nor the shape text appears here, and the blank after \b has come through
  // both captures.
  EXPECT_EQ(m.Text(), "\\b x\\i \\pary");
}

TEST(OutputSinks, ReplayingTheFieldTextCopyWhileItRecords) {
  // The copy is long enough that recording the replay grows it while the replay still reads it.
  MemoryOutput m;
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "word " + std::to_string(i) + " ";
  m.out.Flags() |= CFOutput::kFlagFieldTextCopy;
  m.out.PutString(text.c_str());
  m.out.FlushAndTell();
  // A reference to the live buffer and not a snapshot, so its pointer and length change as the
  // copy grows.
  const CFCaptureBuffer& copy = m.out.FieldText();
  ASSERT_EQ(Bytes(copy), text);
  // Source and destination are the same buffer. If growing it freed the old memory too early, the
  // rest of the replay would be read from memory no longer valid.
  m.out.PutRawBytes(copy.Data(), copy.Length());
  m.out.FlushAndTell();
  EXPECT_EQ(Bytes(m.out.FieldText()), text + text);
  EXPECT_EQ(m.Text(), text + text);
}

TEST(OutputSinks, ShapeTextWithoutABufferIsAnInternalFault) {
  MemoryOutput m(CFOutput::kFlagShapeText);
  // Outside the try block, because the text is only staged here; the missing buffer matters when
  // the flush looks for its sink.
  m.out.PutString("s");
  try {
    m.out.FlushAndTell();
    FAIL() << "no exception";
  } catch (const CFError& e) {
    EXPECT_EQ(e.Code(), 9);
  }
}

TEST(OutputSinks, UnitsNeverPassTheStagingBuffer) {
  // A caller that never checks the threshold still gets every byte, in order.
  MemoryOutput m;
  std::string expected;
  // Each round writes 1 + 4 + 3 = 8 bytes, 240000 in all, so the staging buffer has to be emptied
  // many times along the way.
  for (int i = 0; i < 30000; ++i) {
    m.out.PutLiteral("}");
    m.out.PutChar(0xE9);
    m.out.PutFormat("%s", "abc");
    expected += "}\\'e9abc";
  }
  // A single formatted piece much longer than those before it must also arrive whole.
  std::string wide(3000, 'w');
  m.out.PutFormat("%s", wide.c_str());
  expected += wide;
  EXPECT_EQ(m.Text(), expected);
}

#ifndef _WIN32
TEST(OutputFile, WritesFromThePositionAndFailsWithFive) {
  char path[] = "/tmp/rtffilter_output_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  {
    // The block ends the output's life before the descriptor is closed.
    CFOutput out;
    out.BeginFileOutput(RtfFileFromDescriptor(fd));
    EXPECT_EQ(out.FieldText().Size(), CFOutput::kFieldTextFirstSize);
    std::string data(70000, 'f');
    out.PutKeyword(kCwRtf);
    out.PutRawBytes(reinterpret_cast<const uint8_t*>(data.data()), 70000);
    // "\rtf" and its blank are five bytes; the blank stays because raw bytes count as text.
    EXPECT_EQ(out.FlushAndTell(), 70005u);
    std::string back(70005, 0);
    // pread takes an offset of its own, so reading back does not depend on where the writing left
    // the descriptor.
    ASSERT_EQ(pread(fd, back.data(), back.size(), 0), 70005);
    EXPECT_EQ(back, "\\rtf " + data);
  }
  close(fd);

  // Opened for reading only, so the first real write fails. PutString merely stages its byte, and
  // the error appears at the flush.
  int readOnly = open(path, O_RDONLY);
  ASSERT_GE(readOnly, 0);
  CFOutput out;
  out.BeginFileOutput(RtfFileFromDescriptor(readOnly));
  out.PutString("x");
  try {
    out.FlushAndTell();
    FAIL() << "no exception";
  } catch (const CFError& e) {
    EXPECT_EQ(e.Code(), 5);
  }
  // A failed write must not count its bytes as delivered.
  EXPECT_EQ(out.BytesDelivered(), 0u);
  close(readOnly);
  unlink(path);
}
#endif

}  // namespace
