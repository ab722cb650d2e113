// The round trip: RTF imported, the host document exported, the RTF imported again. The second host
// document equals the first, part by part.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

struct Imported {
  int16_t code = -1;
  std::vector<uint8_t> doc;
};

Imported Import(const std::string& rtf) {
  FilterProcessAttach(nullptr);
  Imported out;
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  out.code = VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
  if (out.code == 0) {
    HostBlock doc = HostBlock::Adopt(io.output);
    out.doc.assign(doc.Data(), doc.Data() + doc.Size());
  }
  return out;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t at, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = at; i < at + length && i < bytes.size(); ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 0xF];
  }
  return s;
}

// The differences between two host documents, part by part; empty when they are equal.
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const hostdoc::WalkedDocument x = hostdoc::WalkHostDocument(a), y = hostdoc::WalkHostDocument(b);
  if (!x.ok || !y.ok) return "not walkable: " + x.failure + " / " + y.failure;
  std::string diff;
  if (x.blocks.size() != y.blocks.size()) diff += "block count\n";
  for (size_t i = 0; i < x.blocks.size() && i < y.blocks.size(); ++i) {
    const hostdoc::WalkedBlock &p = x.blocks[i], &q = y.blocks[i];
    const std::string at = "block " + std::to_string(i) + " ";
    if (p.text != q.text) diff += at + "text\n";
    if (p.flags != q.flags) diff += at + "flags\n";
    for (int part = 0; part < 8; ++part) {
      const std::string one = Hex(a, p.offset + p.mainPart[part], p.mainPart[part] == SIZE_MAX ? 0 : p.mainLength[part]);
      const std::string two = Hex(b, q.offset + q.mainPart[part], q.mainPart[part] == SIZE_MAX ? 0 : q.mainLength[part]);
      if (one != two) diff += at + "part " + std::string(1, char('A' + part)) + "\n  " + one + "\n  " + two + "\n";
    }
    for (int part = 0; part < 12; ++part) {
      const size_t pa = p.optionalPart[part], qa = q.optionalPart[part];
      const std::string one = pa == SIZE_MAX ? "" : Hex(a, p.offset + pa, p.optionalLength[part]);
      const std::string two = qa == SIZE_MAX ? "" : Hex(b, q.offset + qa, q.optionalLength[part]);
      if (one != two) diff += at + "optional part " + std::to_string(part) + "\n  " + one + "\n  " + two + "\n";
    }
  }
  if (x.docInfo != y.docInfo)
    diff += "document information\n  " + Hex(x.docInfo, 0, x.docInfo.size()) + "\n  " + Hex(y.docInfo, 0, y.docInfo.size()) + "\n";
  if (x.sections.size() != y.sections.size()) diff += "section count\n";
  for (size_t i = 0; i < x.sections.size() && i < y.sections.size(); ++i) {
    const std::string one = Hex(a, x.sections[i].offset, x.sections[i].size);
    const std::string two = Hex(b, y.sections[i].offset, y.sections[i].size);
    if (one != two) diff += "section " + std::to_string(i) + "\n  " + one + "\n  " + two + "\n";
  }
  return diff;
}

struct RoundTrip {
  std::string rtf;  // what the export wrote
  std::string differences;
};

RoundTrip RunRoundTrip(const std::string& rtf) {
  RoundTrip out;
  const Imported first = Import(rtf);
  EXPECT_EQ(first.code, 0) << rtf;
  const ExportedRtf exported = ExportToRtf(first.doc);
  EXPECT_EQ(exported.code, 0) << rtf;
  out.rtf = exported.rtf;
  const Imported second = Import(exported.rtf);
  EXPECT_EQ(second.code, 0) << exported.rtf;
  out.differences = Differences(first.doc, second.doc);
  return out;
}

// Many paragraphs, enough for several text blocks.
std::string LongDocument() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}";
  for (int i = 0; i < 1500; ++i) {
    rtf += "\\pard";
    if (i % 3 == 0) rtf += "\\qj\\li" + std::to_string(i % 700);
    rtf += " paragraph " + std::to_string(i);
    if (i % 5 == 0) rtf += " {\\b bold} \\'e9";
    rtf += "\\par\n";
  }
  return rtf + "}";
}

TEST(RoundTrip, DocumentsComeBackAsTheyWere) {
  const std::string cases[] = {
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n{\\info{\\title Hello}}\nHello, {\\b world}!\\par\n}",
      // Paragraph and character formatting.
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}"
      "{\\f2\\fmodern\\fcharset238 Courier New CE;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1\\keep\\keepn\\widctlpar "
      "\\f1\\fs20 centred {\\i italic}{\\ul under}{\\uldb double}{\\ulw words}{\\strike gone}\\par"
      "\\pard\\tx1134\\tqc\\tx3000\\tqr\\tx5000\\tqdec\\tx6000 tabs\\tab here\\par"
      "\\pard\\brdrt\\brdrs\\brdrw30\\brsp40 bordered\\par bordered too\\par"
      "\\pard\\box\\brdrdb\\brdrw20 boxed\\par"
      "\\pard\\sl-240 exact {\\f2\\cf1 red \\'e8}{\\cf2\\highlight1 blue}{\\up6 up}{\\dn4 down}\\par"
      "\\pard\\qr\\tqr\\tx8640 right edge\\tab end\\par"
      "\\pard caf\\'e9 \\u20013? na\\'efve\\line next\\page after\\par}",
      // Borders between paragraphs, with and without sides of their own.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\pard\\brdrbtw a\\par\\pard\\brdrt\\brdrs\\brdrbtw\\brdrs b\\par"
      "\\pard\\box\\brdrdb\\brdrw10\\brdrbtw\\brdrdb c\\par\\pard d\\par}",
      // Superscript and subscript in sizes whose quarter is no whole half-point.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\fs22 a{\\super b}{\\sub c}{\\super\\up2 d}{\\fs21\\sub\\dn1 e}\\par}",
      // A face the document's code page cannot hold, and a symbol font.
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 \\uc2\\u-211\\'82\\'6c\\u-205\\'82\\'72;}"
      "{\\f1\\fnil\\fcharset0 Symbol;}}\\f0 x{\\f1 y}\\par}",
      // Sections with their own headers and footers.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header Head one\\par}{\\footer Foot\\par}Body one\\par"
      "\\sect\\sectd\\marglsxn2000{\\header Head two\\par}{\\footer Foot two\\par}Body two\\par}",
      // A right tab at the margin in two sections of different widths: each at its own margin, in the
      // body and in the section's header.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\margl1800\\margr1800\\pard\\tqr\\tx8640 a\\tab b\\par"
      "\\sect\\sectd\\margl1000\\margr1000{\\header \\pard\\tqr\\tx10240 h\\tab H\\par}"
      "\\pard\\tqr\\tx10240 c\\tab d\\par}",
      LongDocument(),
      // A named inline text box in a footer.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\footer \\pard Page {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000"
      "\\shpbottom500{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn wzName}{\\sv Text Box 1}}{\\sp{\\sn fPseudoInline}{\\sv 1}}"
      "{\\shptxt Confidential\\par}}} end\\par}\\pard Body\\par}",
      // Text boxes inside text boxes, three deep.
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard A{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom2000"
      "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt L2 {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom2000"
      "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt L1 {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright3000\\shpbottom2000"
      "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt L0 core\\par}}}\\par}}}\\par}}}B\\par}",
      // Old-style numbering: bullets and numbers that continue, restart and follow with a tab, a
      // blank or nothing, at the body level and at numbered levels with the texts around them.
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}{\\f1\\fcharset2 Symbol;}}"
      "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 dot\\par"
      "{\\pntext\\f1\\'B7\\tab}dot\\par\\pard plain\\par"
      "\\pard{\\*\\pn\\pnlvlblt\\pnf0\\pnfs26\\pnsp120{\\pntxtb o}}ring\\par"
      "\\pard{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxta.}}\\fi-360\\li720 one\\par two\\par"
      "\\pard{\\*\\pn\\pnlvlbody\\pnucltr\\pnstart3\\pnsp100{\\pntxta )}}C\\par"
      "\\pard{\\*\\pn\\pnlvlbody\\pnucltr\\pnstart5}E\\par"
      "\\pard{\\*\\pn\\pnlvl5\\pnlcrm\\pnstart3\\pnhang{\\pntxtb (}{\\pntxta )}}iii\\par"
      "\\pard{\\*\\pn\\pnlvl2\\pnucrm\\pnindent0}II\\par}",
      // First levels of lists whose second level shows the numbers above it, the second level used
      // by no paragraph: a number, and a bullet.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}{\\*\\listtable"
      "{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}}}"
      "{\\list\\listid2{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}"
      "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}}}}{\\*\\listoverridetable"
      "{\\listoverride\\listid1\\listoverridecount0\\ls1}{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
      "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\ls2 dot\\par\\pard\\ls2 dot\\par}",
      // An old-style bullet after text in a font of another code page.
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 SimSun;}{\\f2\\fcharset2 Symbol;}}"
      "\\pard\\f1 \\'d0\\'c2\\par\\pard\\f0{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'B7}}a\\par}",
  };
  for (const std::string& rtf : cases) {
    const RoundTrip r = RunRoundTrip(rtf);
    EXPECT_EQ(r.differences, "") << rtf.substr(0, 400) << "\n---\n" << r.rtf.substr(0, 3000);
  }
}

// The end of the body: trailing empty paragraphs and the last paragraph's format come back, and the
// export writes no more paragraph marks than a reader needs to see the paragraphs the import made
// (a reader closes the last paragraph at the end of the text, so a mark of its own would add one).
// A paragraph longer than a text token is one paragraph.
TEST(RoundTrip, TheEndOfTheBodyComesBackAsItWas) {
  std::string words;
  for (int i = 0; i < 4300; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "w%05d ", i);
    words += word;
  }
  const std::string table = "\\trowd\\cellx1000 a\\cell\\row";
  struct Case {
    std::string rtf;
    size_t marks;  // "par" words the export writes
  } cases[] = {
      {"{\\rtf1\\ansi a}", 0},
      {"{\\rtf1\\ansi a\\par}", 1},
      {"{\\rtf1\\ansi a\\par\\par}", 1},  // read as the one before
      {"{\\rtf1\\ansi a\\par\\par\\par}", 3},
      {"{\\rtf1\\ansi a\\par\\pard\\qc\\par}", 2},
      {"{\\rtf1\\ansi \\pard\\qc\\par}", 1},
      {"{\\rtf1\\ansi }", 0},
      {"{\\rtf1\\ansi \\brdrb\\brdrs a\\par}", 1},
      {"{\\rtf1\\ansi " + table + "}", 0},
      {"{\\rtf1\\ansi " + table + "\\pard\\par}", 0},
      {"{\\rtf1\\ansi " + table + "\\pard\\par\\par}", 2},
      {"{\\rtf1\\ansi{\\header h\\par\\par}b\\par}", 3},
      {"{\\rtf1\\ansi A{\\shp{\\*\\shpinst\\shpright3000\\shpbottom2000{\\sp{\\sn shapeType}{\\sv 202}}"
       "{\\shptxt x\\par\\pard\\qc\\par}}}B\\par\\par}", 3},
      {"{\\rtf1\\ansi " + words + "}", 0},
  };
  for (const Case& c : cases) {
    const RoundTrip r = RunRoundTrip(c.rtf);
    EXPECT_EQ(r.differences, "") << c.rtf.substr(0, 200) << "\n---\n" << r.rtf;
    size_t marks = 0;
    for (size_t at = r.rtf.find("\\par"); at != std::string::npos; at = r.rtf.find("\\par", at + 1))
      if (at + 4 == r.rtf.size() || !std::isalpha(static_cast<unsigned char>(r.rtf[at + 4]))) ++marks;
    EXPECT_EQ(marks, c.marks) << c.rtf.substr(0, 200) << "\n---\n" << r.rtf.substr(0, 3000);
  }
}

// Where RTF leaves out a story that a title page or facing pages show, the import puts in an empty
// story of the program's own (so that the other pages' story does not show there); the export leaves
// it out again, and the import puts it back.
TEST(RoundTrip, TheImportsEmptyStoriesComeBackAsTheyWere) {
  const char* const cases[] = {
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header Head\\par}Body one\\par"
      "\\sect\\sectd\\titlepg{\\header Head two\\par}{\\headerf First\\par}Body two\\par}",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\titlepg{\\footer Foot\\par}Body\\par}",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\facingp{\\header Right\\par}{\\footerl Left\\par}Body\\par}",
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\titlepg{\\header Head\\par}One\\par\\sect\\sectd Two\\par"
      "\\sect\\sectd\\titlepg Three\\par}",
  };
  for (const char* rtf : cases) {
    const RoundTrip r = RunRoundTrip(rtf);
    EXPECT_EQ(r.differences, "") << rtf << "\n---\n" << r.rtf;
  }
}

// Faces that differ only in letter case are fonts of their own, and each run keeps its own.
TEST(RoundTrip, FacesDifferingInCaseComeBackAsTheyWere) {
  const RoundTrip r =
      RunRoundTrip("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss ARIAL;}}\\f0 a{\\f1 b}\\par}");
  EXPECT_NE(r.rtf.find("ARIAL;}"), std::string::npos);
  EXPECT_EQ(r.differences, "") << r.rtf;
}

}  // namespace
