// The writer's document-level data: the options record against the document information, the
// validity of that information, its texts, styles and strings read only within their declared bytes,
// the section records, and the generator, information and document formatting groups it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/heap.h"
#include "common/little_endian.h"
#include "common/process.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_builder.h"
#include "tools/host_memory.h"
#include "writer/export.h"

namespace {

using hostdoc::BlockBuilder;
using hostdoc::ByteWriter;
using hostdoc::DocBuilder;
using hostdoc::SectionBuilder;

// The document information, field by field; the byte counts follow the texts unless given.
struct Info {
  // A test that changes nothing gets these values in the written text as \paperw12240 and
  // \paperh15840. They are also the defaults that apply when the information is ignored, so a test
  // that must tell the two apart sets another width.
  uint32_t width = 12240, height = 15840;
  // Left, top, right, bottom: the order in which InfoBytes stores them and in which PageLayoutRec
  // holds them after width and height.
  int16_t margins[4] = {1800, 1440, 1800, 1440};
  // The value for "no background"; 0 would be a colour.
  uint32_t background = 0x80000000u;
  std::u16string title, basePath;
  // Complete records, as StyleRecord builds them; InfoBytes appends them unchanged, so a damaged
  // record reaches the reader as it is.
  std::vector<std::vector<uint8_t>> styles;
  std::vector<std::u16string> strings;
  // Serves both as the stored size word and as the length the header is padded to. It must not go
  // below 42, the bytes that the fixed fields take.
  uint16_t headerSize = 48;
  // A negative count means "derive it from the text"; another value is stored as given while the
  // text is still written in full, which lets a test declare a wrong length.
  int32_t titleBytes = -1;
  int64_t stringBytes = -1;
};

std::u16string Std(const FWString& s) { return std::u16string(s.begin(), s.end()); }

// An empty text takes no bytes at all, not even for a 0, while any other counts its 0: u"Report"
// gives 2 x 6 + 2 = 14.
uint16_t TextBytes(const std::u16string& s) { return s.empty() ? 0 : static_cast<uint16_t>(2 * s.size() + 2); }

// Lays the fields out at fixed offsets: title bytes at 28, base path bytes at 30, style count at
// 32, string count at 36, string bytes at 38. After the padded header come title, base path,
// styles and strings, in that order, and tests that patch or cut the result rely on it.
std::vector<uint8_t> InfoBytes(const Info& i) {
  uint32_t stringBytes = 0;
  // Unlike the title, an empty string still takes 2 bytes for its 0: u"first", u"" and u"third"
  // give 12 + 2 + 12 = 26.
  for (const auto& s : i.strings) stringBytes += static_cast<uint32_t>(2 * s.size() + 2);
  ByteWriter w;
  w.U16(i.headerSize).U16(0).U32(i.width).U32(i.height);
  for (int16_t m : i.margins) w.U16(static_cast<uint16_t>(m));
  w.U32(i.background).U32(0);
  w.U16(i.titleBytes >= 0 ? static_cast<uint16_t>(i.titleBytes) : TextBytes(i.title)).U16(TextBytes(i.basePath));
  w.U16(static_cast<uint16_t>(i.styles.size())).U16(0).U16(static_cast<uint16_t>(i.strings.size()));
  w.U32(i.stringBytes >= 0 ? static_cast<uint32_t>(i.stringBytes) : stringBytes);
  // The fields end at 42, so a header of 48 gets 6 zero bytes and one of 46 gets 4.
  w.Zeros(i.headerSize - w.Size());
  // Nothing is written for an empty text, in step with the count of 0 that TextBytes gives for it.
  if (!i.title.empty()) w.Utf16(i.title, true);
  if (!i.basePath.empty()) w.Utf16(i.basePath, true);
  for (const auto& style : i.styles) w.Put(style);
  for (const auto& s : i.strings) w.Utf16(s, true);
  return w.bytes;
}

// A HostStyleRec: the 274-byte head with its size, kind, name bytes and property mask, then the name.
std::vector<uint8_t> StyleRecord(const std::u16string& name, uint32_t mask, int32_t nameBytes = -1) {
  // The name bytes land at 4 + 2 + 240 = 246 and the mask at 248. The record size follows the real
  // name even when nameBytes is given, so only the name's own count can be made wrong: u"Emphasis"
  // with 400 keeps its size of 292.
  ByteWriter w;
  const uint16_t bytes = nameBytes >= 0 ? static_cast<uint16_t>(nameBytes) : TextBytes(name);
  w.U32(static_cast<uint32_t>(274 + 2 * name.size() + 2)).U16(1).Zeros(240).U16(bytes).U32(mask).Zeros(22);
  w.Utf16(name, true);
  return w.bytes;
}

// One body block is enough here, as the tests look at the data around the text. The sections are
// taken by value and moved into the builder in the order given.
std::vector<uint8_t> Document(const Info& info, std::vector<std::vector<uint8_t>> sections = {}) {
  DocBuilder doc;
  doc.Block(BlockBuilder(u"Body").Build()).DocInfo(InfoBytes(info));
  for (auto& s : sections) doc.Section(std::move(s));
  return doc.Build();
}

// An options record as a host fills it when it wants the document's own values.
HostOptionsRec NeutralOptions() {
  HostOptionsRec o;
  std::memset(&o, 0, sizeof o);
  o.version = RTF_HOST_FORMAT_VERSION;
  // The zeroing alone would not be neutral: a margin of 0 counts as given, so "not given" needs a
  // negative value. For the page width and height 0 already means "not given".
  o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = -1;
  // 0 would ask for the colour 0, hence the marker.
  o.backgroundColor = 0x80000000u;
  return o;
}

// The context after the input was opened and the document data gathered, for a look at what it holds.
class Loaded {
 public:
  // Builds the context directly and stops after the loading step, before anything of the document
  // is written, so that a test can look at the fields or run a single writer step itself.
  explicit Loaded(const std::vector<uint8_t>& doc, HostOptionsRec* options = nullptr) : block_(doc.data(), doc.size()) {
    context_ = FilterNew<CFExport>(block_.Handle(), RTF_INVALID_FILE_HANDLE, &result_, options, nullptr);
    try {
      // The input has to be open before its information can be gathered. An error from either step
      // ends the loading and is kept for Code(), which tests check before they rely on the fields.
      context_->BeginExport();
      context_->LoadDocumentInfo();
    } catch (const CFError& e) {
      code_ = e.Code();
    }
  }
  // The context goes first: block_, whose handle it was given, is released only after this body
  // has run.
  ~Loaded() { FilterDelete(context_); }
  // A copy would hold the same context pointer and delete it a second time.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  // Gives direct access to the context's fields and steps, as in loaded->pageLayout_.
  CFExport* operator->() { return context_; }
  int Code() const { return code_; }
  // What a writer step put out.
  std::string Written() {
    // The flush comes before the pointer and the count are taken, so that both cover what the last
    // step wrote.
    context_->out_.FlushAndTell();
    return std::string(reinterpret_cast<const char*>(context_->out_.OutputData()), context_->out_.BytesDelivered());
  }

 private:
  HostBlock block_;
  RtfGlobalHandle result_ = nullptr;
  CFExport* context_ = nullptr;
  int code_ = 0;
};

// The text stays empty when the result is not 0, so a search in it fails instead of matching
// leftovers.
struct Exported {
  int16_t result;
  std::string rtf;
};

// The full way through the exported entry, in contrast to Loaded: block in, block out.
Exported ExportText(const std::vector<uint8_t>& doc, HostOptionsRec* options = nullptr) {
  HostBlock block(doc.data(), doc.size());
  RtfGlobalHandle result = nullptr;
  uint32_t count = 0;
  Exported out{QV_Export(block.Handle(), RTF_INVALID_FILE_HANDLE, &result, options, &count), {}};
  // Adopted before the result is examined, so that the output block has an owner on the failing
  // path too.
  HostBlock rtf = HostBlock::Adopt(result);
  // The length is the count that the export reports, not the size of the block.
  if (out.result == 0) out.rtf.assign(reinterpret_cast<const char*>(rtf.Data()), count);
  return out;
}

class DocInfoWriter : public ::testing::Test {
 protected:
  // Runs before each test because Loaded creates its context with FilterNew, without passing
  // through an exported entry first.
  void SetUp() override { FilterProcessAttach(nullptr); }
};

// Each value is decided on its own: the option if it is given, otherwise the document's. In the
// last case the margins {-1, 0, -5, 0} over the document's {100, 200, 300, 400} give {100, 0, 300,
// 0}, and the height of 0 leaves 30000 in place.
TEST_F(DocInfoWriter, OptionsAgainstTheDocumentsValues) {
  Info doc;
  doc.width = 20000;
  doc.height = 30000;
  // Four different values, none of them a default, so that a swapped or defaulted margin shows up.
  doc.margins[0] = 100, doc.margins[1] = 200, doc.margins[2] = 300, doc.margins[3] = 400;
  doc.background = 0x00123456;
  struct Case {
    const char* what;
    bool options;
    uint32_t width, height;
    int16_t margins[4];
    uint32_t background;
    PageLayoutRec expected;
    uint32_t expectedBackground;
  } cases[] = {
      {"no options", false, 0, 0, {0, 0, 0, 0}, 0, {20000, 30000, 100, 200, 300, 400}, 0x123456},
      {"options that give nothing", true, 0, 0, {-1, -1, -1, -1}, 0x80000000u, {20000, 30000, 100, 200, 300, 400},
       0x123456},
      {"options that give everything", true, 11000, 14000, {500, 600, 700, 800}, 0x00654321,
       {11000, 14000, 500, 600, 700, 800}, 0x654321},
      {"a margin of 0 is given, a negative one is not", true, 11000, 0, {-1, 0, -5, 0}, 0x80000000u,
       {11000, 30000, 100, 0, 300, 0}, 0x123456},
  };
  for (const Case& c : cases) {
    HostOptionsRec o = NeutralOptions();
    o.pageWidth = c.width;
    o.pageHeight = c.height;
    o.marginLeft = c.margins[0], o.marginTop = c.margins[1], o.marginRight = c.margins[2], o.marginBottom = c.margins[3];
    o.backgroundColor = c.background;
    // A null pointer is the case without options; the record filled above is then not used.
    Loaded loaded(Document(doc), c.options ? &o : nullptr);
    ASSERT_EQ(loaded.Code(), 0) << c.what;
    const PageLayoutRec& p = loaded->pageLayout_;
    EXPECT_EQ(p.width, c.expected.width) << c.what;
    EXPECT_EQ(p.height, c.expected.height) << c.what;
    EXPECT_EQ(p.left, c.expected.left) << c.what;
    EXPECT_EQ(p.top, c.expected.top) << c.what;
    EXPECT_EQ(p.right, c.expected.right) << c.what;
    EXPECT_EQ(p.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(loaded->backgroundColor_, c.expectedBackground) << c.what;
  }
}

// A pair of margins is dropped when its sum reaches the page size on that axis. 6120 + 6120 equals
// the width of 12240 and gives 0 and 0, while 6120 + 6119 leaves 1 and is kept. The axes are
// independent: the pair 7920 and 7920 on a height of 15840 clears top and bottom but leaves 1800
// at the sides.
TEST_F(DocInfoWriter, MarginsThatLeaveNoTextWidthBecomeZero) {
  struct Case {
    int16_t left, right, top, bottom;
    PageLayoutRec expected;
  } cases[] = {
      {7000, 7000, 1440, 1440, {12240, 15840, 0, 1440, 0, 1440}},
      {6120, 6120, 1440, 1440, {12240, 15840, 0, 1440, 0, 1440}},
      {6120, 6119, 1440, 1440, {12240, 15840, 6120, 1440, 6119, 1440}},
      {1800, 1800, 7920, 7920, {12240, 15840, 1800, 0, 1800, 0}},
      {1800, 1800, 7920, 7919, {12240, 15840, 1800, 7920, 1800, 7919}},
  };
  for (const Case& c : cases) {
    Info info;
    // The case lists left and right first; the document stores left, top, right, bottom.
    info.margins[0] = c.left, info.margins[1] = c.top, info.margins[2] = c.right, info.margins[3] = c.bottom;
    Loaded loaded(Document(info));
    ASSERT_EQ(loaded.Code(), 0);
    const PageLayoutRec& p = loaded->pageLayout_;
    EXPECT_EQ(p.left, c.expected.left) << c.left << "/" << c.right;
    EXPECT_EQ(p.right, c.expected.right) << c.left << "/" << c.right;
    EXPECT_EQ(p.top, c.expected.top) << c.top << "/" << c.bottom;
    EXPECT_EQ(p.bottom, c.expected.bottom) << c.top << "/" << c.bottom;
  }
  // The same rule seen in the finished text: the cleared margins are written as explicit zeros,
  // not left out.
  Info squeezed;
  squeezed.margins[0] = squeezed.margins[2] = 7000;
  EXPECT_NE(ExportText(Document(squeezed)).rtf.find("\\paperw12240\\paperh15840\\margl0\\margt1440\\margr0\\margb1440"),
            std::string::npos);
}

// The upper byte decides between a marker and a colour: with 0x40, 0x50, 0x80 or 0xFF there is no
// background, while 0x01ABCDEF keeps its lower 24 bits. A stored 0 remains a colour.
TEST_F(DocInfoWriter, MarkerColoursMeanNoBackground) {
  struct Case {
    uint32_t stored, expected;
  } cases[] = {{0x40000000u, 0x80000000u}, {0x50000000u, 0x80000000u}, {0x80000000u, 0x80000000u},
               {0xFF000000u, 0x80000000u}, {0x01ABCDEFu, 0xABCDEFu},   {0, 0}};
  for (const Case& c : cases) {
    Info info;
    info.background = c.stored;
    Loaded loaded(Document(info));
    ASSERT_EQ(loaded.Code(), 0);
    EXPECT_EQ(loaded->backgroundColor_, c.expected) << std::hex << c.stored;
  }
}

// Document information that does not hold together is ignored: the defaults apply, and nothing of
// it (title, styles, strings) is taken.
TEST_F(DocInfoWriter, InvalidDocumentInformationIsIgnored) {
  // Each part differs from what an ignored record leaves behind: a width other than 12240, a
  // title, one style and one string.
  Info good;
  good.width = 20000;
  good.title = u"Kept";
  good.styles = {StyleRecord(u"Normal", 0x1FF)};
  good.strings = {u"one"};
  auto bytes = [](const Info& i) { return InfoBytes(i); };
  std::vector<uint8_t> shortT = bytes(good);
  // 40 bytes end inside the 48-byte header.
  shortT.resize(40);
  Info smallHeader = good;
  // The padding shrinks along with the size word, so the parts still follow the header directly
  // and only its size is too small.
  smallHeader.headerSize = 46;
  Info stringsTooLong = good;
  // The one string takes 8 bytes.
  stringsTooLong.stringBytes = 1000;
  Info styleTooLong = good;
  styleTooLong.styles = {StyleRecord(u"Normal", 0x1FF)};
  // Overwrites the record's size, which is 274 + 14 = 288 for this name.
  StoreU32(styleTooLong.styles[0].data(), 5000);
  struct Case {
    const char* what;
    std::vector<uint8_t> info;
    bool valid;
  } cases[] = {{"valid", bytes(good), true},
               {"T below 48", shortT, false},
               {"header size below 48", bytes(smallHeader), false},
               {"string bytes beyond T", bytes(stringsTooLong), false},
               {"a style record beyond T", bytes(styleTooLong), false}};
  for (const Case& c : cases) {
    Loaded loaded(DocBuilder().Block(BlockBuilder(u"Body").Build()).DocInfo(c.info).Build());
    // Ignoring the information is not an error: loading succeeds in the invalid cases as well, and
    // the difference shows only in the values.
    ASSERT_EQ(loaded.Code(), 0) << c.what;
    EXPECT_EQ(loaded->pageLayout_.width, c.valid ? 20000u : 12240u) << c.what;
    EXPECT_EQ(Std(loaded->title_), c.valid ? u"Kept" : u"") << c.what;
    EXPECT_EQ(loaded->styleCount_, c.valid ? 1u : 0u) << c.what;
    EXPECT_EQ(loaded->docStrings_.size(), c.valid ? 1u : 0u) << c.what;
  }
}

// The title and the base path count only when their 0 lies inside the bytes declared for them; the
// scan never passes those bytes.
TEST_F(DocInfoWriter, TextsAreReadOnlyWithinTheirDeclaredBytes) {
  // For u"Report", 8 declared bytes cover the four letters "Repo" and no 0, so the title is
  // dropped as a whole rather than cut.
  struct Case {
    const char* what;
    int32_t titleBytes;
    std::u16string expected;
  } cases[] = {{"exact", -1, u"Report"}, {"declared too short for its 0", 8, u""}, {"below 3 bytes", 2, u""}};
  for (const Case& c : cases) {
    Info info;
    info.title = u"Report";
    info.basePath = u"C:\\Docs";
    info.titleBytes = c.titleBytes;
    std::vector<uint8_t> infoBytes = InfoBytes(info);
    if (c.titleBytes >= 0) {
      // Keep T the sum of the declared parts: drop the bytes the title no longer declares.
      const size_t declaredEnd = 48 + static_cast<size_t>(c.titleBytes);
      // With 8 declared bytes this removes 56 up to 62, so the base path begins right where the
      // declared title ends. Without it the leftover letters would be taken for the start of the
      // next part.
      infoBytes.erase(infoBytes.begin() + static_cast<std::ptrdiff_t>(declaredEnd),
                      infoBytes.begin() + static_cast<std::ptrdiff_t>(48 + TextBytes(info.title)));
    }
    Loaded loaded(DocBuilder().Block(BlockBuilder(u"Body").Build()).DocInfo(infoBytes).Build());
    ASSERT_EQ(loaded.Code(), 0) << c.what;
    EXPECT_EQ(Std(loaded->title_), c.expected) << c.what;
  }
}

// Styles and strings are numbered from 1 in lookups, while styles_ itself counts from 0.
TEST_F(DocInfoWriter, StyleTableAndStringList) {
  Info info;
  info.styles = {StyleRecord(u"Normal", 0x1FF), StyleRecord(u"Emphasis", 0xFFFF)};
  info.strings = {u"first", u"", u"third"};
  {
    Loaded loaded(Document(info));
    ASSERT_EQ(loaded.Code(), 0);
    ASSERT_EQ(loaded->styleCount_, 2u);
    // A stored mask of 0xFFFF comes back as 0x1FF: only the lower nine bits are kept.
    EXPECT_EQ(loaded->styles_[1].propertyMask, 0x1FF);
    EXPECT_EQ(LoadU32(loaded->styles_[1].record), 274u + 18u);
    // One entry more than there are styles, so that a style number can index the map directly;
    // after loading each number maps to itself.
    EXPECT_EQ(loaded->styleNumberMap_, (FVector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Std(loaded->DocumentString(3)), u"third");
    EXPECT_EQ(Std(loaded->DocumentString(2)), u"");
    // The lookup answers the table's own entry, not a copy.
    EXPECT_EQ(&loaded->StyleAt(2), &loaded->styles_[1]);
    // Numbers out of range in host records are malformed input.
    auto code = [](auto lookup) {
      try {
        lookup();
      } catch (const CFError& e) {
        return e.Code();
      }
      // Reached when the lookup threw nothing, so a bad number that is accepted shows as 0 instead
      // of the expected 1.
      return 0;
    };
    // The first number below and the first above the range of three strings; the next line does
    // the same for two styles.
    for (uint32_t bad : {0u, 4u}) EXPECT_EQ(code([&] { loaded->DocumentString(bad); }), 1) << "string " << bad;
    for (uint32_t bad : {0u, 3u}) EXPECT_EQ(code([&] { loaded->StyleAt(bad); }), 1) << "style " << bad;
  }
  {
    // A record shorter than its name drops the whole table; the strings after it are still found.
    Info dropped = info;
    // The name claims 400 bytes in a record of 292. The record's size is still right, so the walk
    // can step over it to the strings; a wrong size would make the whole information invalid
    // instead.
    dropped.styles[1] = StyleRecord(u"Emphasis", 0, 400);
    Loaded loaded(Document(dropped));
    ASSERT_EQ(loaded.Code(), 0);
    EXPECT_EQ(loaded->styleCount_, 0u);
    EXPECT_TRUE(loaded->styles_.empty());
    EXPECT_TRUE(loaded->styleNumberMap_.empty());
    EXPECT_EQ(loaded->docStrings_.size(), 3u);
  }
  {
    // Two strings that need 26 bytes, declared in 14: the second would run past its bytes.
    Info overrun = info;
    // 14 bytes do lie inside the information, so it passes the validity check and the strings are
    // read. The first takes 12, which leaves 2 for a string of 14, and that is an error rather
    // than a reason to ignore the information.
    overrun.stringBytes = 14;
    overrun.strings = {u"first", u"second"};
    Loaded loaded(Document(overrun));
    EXPECT_EQ(loaded.Code(), 1);
  }
}

TEST_F(DocInfoWriter, TitleAndLinkBase) {
  Info docTitle;
  docTitle.title = u"From {the} document";
  Info docBase;
  docBase.basePath = u"\\\\srv\\share";
  HostOptionsRec withTitle = NeutralOptions();
  // The title handle counts only together with this bit.
  withTitle.optionBits = RTF_OPT_TITLE_BLOCK;
  const std::u16string hostTitle = u"From the host";
  // The size includes the closing 0: 2 x 13 + 2 = 28 bytes.
  HostBlock titleBlock(hostTitle.c_str(), 2 * hostTitle.size() + 2);
  withTitle.title = titleBlock.Handle();
  // Copied after the handle was set, so that the two records differ in nothing but the bit.
  HostOptionsRec titleWithoutBit = withTitle;
  titleWithoutBit.optionBits = 0;
  const char16_t drive[] = u"C:\\Docs";
  HostOptionsRec withBase = NeutralOptions();
  withBase.linkBase = reinterpret_cast<const uint16_t*>(drive);
  const char16_t fileUrl[] = u"file:///C:/My%20Docs";
  HostOptionsRec withUrl = NeutralOptions();
  withUrl.linkBase = reinterpret_cast<const uint16_t*>(fileUrl);
  const char16_t web[] = u"http://example.com/docs";
  HostOptionsRec withWeb = NeutralOptions();
  withWeb.linkBase = reinterpret_cast<const uint16_t*>(web);

  struct Case {
    const char* what;
    Info info;
    HostOptionsRec* options;
    const char* info_group;  // null: no information group at all
  } cases[] = {
      {"nothing", Info{}, nullptr, nullptr},
      {"the document's title", docTitle, nullptr, "{\\info{\\title From \\{the\\} document}}"},
      {"the host's title wins", docTitle, &withTitle, "{\\info{\\title From the host}}"},
      {"the host's title needs its option bit", docTitle, &titleWithoutBit, "{\\info{\\title From \\{the\\} document}}"},
      {"the document's base path", docBase, nullptr, "{\\info{\\*\\hlinkbase \\\\\\\\srv\\\\share\\\\}}"},
      {"the host's base path wins", docBase, &withBase, "{\\info{\\*\\hlinkbase C:\\\\Docs\\\\}}"},
      {"a local file URL names its path", Info{}, &withUrl, "{\\info{\\*\\hlinkbase C:\\\\My Docs\\\\}}"},
      {"other URLs stay", Info{}, &withWeb, "{\\info{\\*\\hlinkbase http://example.com/docs/}}"},
  };
  const std::string generator = "\r\n{\\*\\generator DU_DOR32 19.0.542.500;}";
  for (const Case& c : cases) {
    Exported out = ExportText(Document(c.info), c.options);
    ASSERT_EQ(out.result, 0) << c.what;
    const size_t at = out.rtf.find(generator);
    ASSERT_NE(at, std::string::npos) << c.what << "\n" << out.rtf;
    // What follows the generator is compared from its first character, so that nothing may stand
    // between the generator, the information group and the page size.
    const std::string after = out.rtf.substr(at + generator.size());
    if (c.info_group == nullptr) {
      // rfind with position 0 matches only at the very start, which makes it a "starts with" test.
      EXPECT_EQ(after.rfind("\r\n\\paperw", 0), 0u) << c.what << "\n" << out.rtf;
    } else {
      EXPECT_EQ(after.rfind(std::string(c.info_group) + "\r\n\\paperw", 0), 0u) << c.what << "\n" << out.rtf;
    }
  }
}

TEST_F(DocInfoWriter, DocumentFormatting) {
  // Without sections, borders or facing pages: the fixed words alone.
  Exported plain = ExportText(Document(Info{}));
  ASSERT_EQ(plain.result, 0);
  // The words are matched as one run, so their order is part of the expectation, as is the line
  // break after \sectd.
  EXPECT_NE(plain.rtf.find("\r\n\\paperw12240\\paperh15840\\margl1800\\margt1440\\margr1800\\margb1440\\deftab1134"
                           "\\widowctrl\\lytexcttp\\formshade\\sectd\r\n"),
            std::string::npos)
      << plain.rtf;

  // A page border around the header and the footer of a first section with a header.
  auto bordered = [](uint32_t options, bool header) {
    SectionBuilder section;
    std::vector<uint8_t> story = BlockBuilder(u"Head").Build();
    if (header) section.Story(0x1, story);
    std::vector<uint8_t> record = section.Build();
    // The border record follows the 50-byte section header, the story if there is one, and a
    // 28-byte part. Without a story it starts at 78, which puts its options at 112.
    const size_t border = 50 + (header ? story.size() : 0) + 28;
    // Bit 2 asks for \pgbrdrhead and bit 4 for \pgbrdrfoot; bit 8 adds no word. Without the header
    // story neither word is written, whatever the bits.
    StoreU32(record.data() + border + 34, options);
    return Document(Info{}, {record});
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> doc;
    bool facing;
    const char* words;
  } cases[] = {
      {"border around both", bordered(2 | 4, true), false, "\\sectd\\pgbrdrhead\\pgbrdrfoot"},
      {"border around the footer", bordered(4 | 8, true), false, "\\sectd\\pgbrdrfoot"},
      {"no header or footer", bordered(2 | 4, false), false, "\\sectd"},
      {"facing pages", bordered(0, true), true, "\\deftab1134\\facingp\\widowctrl"},
  };
  for (const Case& c : cases) {
    Loaded loaded(c.doc);
    ASSERT_EQ(loaded.Code(), 0) << c.what;
    // Set by hand, because this test runs the formatting step alone.
    if (c.facing) loaded->out_.Flags() |= ExportFlags::kFacingPages;
    loaded->WriteDocFormat();
    const std::string written = loaded.Written();
    EXPECT_NE(written.find(c.words), std::string::npos) << c.what << "\n" << written;
    if (!c.facing) {
      EXPECT_EQ(written.find("\\facingp"), std::string::npos) << c.what;
    }
    const size_t sectd = written.find("\\sectd");
    // Compares everything from \sectd to the end, so that a border word too many fails as well.
    // Run alone, the step ends with a blank.
    EXPECT_EQ(written.substr(sectd), c.facing ? "\\sectd " : std::string(c.words) + " ") << c.what;
  }
}

// The section records are read only within their own length, which must lie inside the document.
TEST_F(DocInfoWriter, SectionRecords) {
  const std::vector<uint8_t> head = BlockBuilder(u"Head").Build();
  const std::vector<uint8_t> foot = BlockBuilder(u"Foot").Build();
  const std::vector<uint8_t> full = SectionBuilder()
                                        .Story(0x1, head)
                                        .Story(0x8000, foot)
                                        .Objects(0x100, {hostdoc::FixedObject({1, 2, 3})})
                                        .Columns({4000, 4000}, {500})
                                        .Build();
  {
    // The parsed sections point into this buffer instead of holding copies, so it has to outlive
    // them; the checks below compare addresses for that reason.
    std::vector<uint8_t> data = full;
    FVector<SectionDescRec> sections;
    CFDocStream stream;
    const uint8_t* end = ParseSectionRecords(sections, data.data(), data.data() + data.size(), 1, stream);
    // The position after the record is answered, here the end of the data.
    EXPECT_EQ(end, data.data() + data.size());
    ASSERT_EQ(sections.size(), 1u);
    const SectionDescRec& s = sections[0];
    EXPECT_EQ(s.stories[kStoryHeader].block, data.data() + 50);
    EXPECT_EQ(s.stories[kStoryHeader].objectCount, 1u);
    // The objects of the header story come two bytes after its block.
    EXPECT_EQ(s.stories[kStoryHeader].firstObject, data.data() + 50 + head.size() + 2);
    EXPECT_EQ(s.objectCount, 1u);
    EXPECT_EQ(s.ColumnCount(), 2u);
    ASSERT_NE(s.columnWidths, nullptr);
    // Widths are 4 bytes each, so this is the second column's.
    EXPECT_EQ(LoadU32(s.columnWidths + 4), 4000u);
    ASSERT_NE(s.columnGaps, nullptr);
    // Two columns have one gap between them.
    EXPECT_EQ(LoadU32(s.columnGaps), 500u);
    ASSERT_NE(s.pageBorder, nullptr);
    EXPECT_EQ(LoadU16(s.pageBorder), 44u);
    EXPECT_EQ(s.stories[kStoryLeftFooter].block, data.data() + data.size() - foot.size());
    // The left-page footer does not stand in for the ordinary one, which stays null.
    EXPECT_EQ(s.stories[kStoryFooter].block, nullptr);
    EXPECT_FALSE(IsEmptyBlockRef(s.stories[kStoryHeader].block));
    // A null pointer and the packed empty block both count as empty.
    EXPECT_TRUE(IsEmptyBlockRef(s.stories[kStoryFooter].block));
    EXPECT_TRUE(IsEmptyBlockRef(EmptyPackedBlock.data()));
  }

  const std::vector<uint8_t> plain = SectionBuilder().Build();  // 50 + 28 + 44 bytes
  auto withLength = [](std::vector<uint8_t> r, uint32_t length) {
    // Changes only the declared length; the bytes stay, so the parser has to go by the declaration
    // and not by what happens to follow.
    StoreU32(r.data(), length);
    return r;
  };
  auto withU32 = [](std::vector<uint8_t> r, size_t at, uint32_t value) {
    StoreU32(r.data() + at, value);
    return r;
  };
  std::vector<uint8_t> wideColumns = withLength(plain, 50 + 28 + 44);
  // The flags at offset 8: 0x4000 announces the page border, 0x1000 the column widths.
  StoreU16(wideColumns.data() + 8, 0x4000 | 0x1000);
  // At 4 bytes each they need 80, while only 122 - 50 = 72 bytes follow the header.
  StoreU16(wideColumns.data() + 50, 20);  // twenty column widths that the record does not hold
  std::vector<uint8_t> leftSource = plain;
  // With 0x80 the record holds a two-byte section number in place of a story of its own.
  StoreU16(leftSource.data() + 8, 0x4000 | 0x80);
  leftSource.push_back(2);  // the left-page header is section 2's
  leftSource.push_back(0);
  // The two bytes added above must be declared too: 122 becomes 124.
  StoreU32(leftSource.data(), static_cast<uint32_t>(leftSource.size()));
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    // With a code other than 0 parsing is expected to throw, and the fields after it are not
    // compared.
    int code;
    uint16_t recordFlags;
    // Bits the parser sets beyond those stored in the record: 0x20 when the record ends right
    // after its header.
    uint32_t sectionFlagsAdded;
    uint16_t columns;
    bool border;
  } cases[] = {
      // The rest of the record is not read: the border's flag stays, the border is not there.
      {"ends right after its header", withLength(plain, 50), 0, 0x4000, 0x20, 1, false},
      {"a page border that does not fit", withLength(plain, 50 + 28 + 43), 0, 0, 0, 1, false},
      {"a left-page story shown from another section", leftSource, 0, 0x4080, 0, 1, true},
      {"longer than the document", withLength(plain, 50 + 28 + 44 + 1), 1, 0, 0, 0, false},
      {"too short for its lengths", withLength(plain, 6), 1, 0, 0, 0, false},
      {"header longer than the record", withU32(plain, 4, 200), 1, 0, 0, 0, false},
      {"column widths that do not fit", wideColumns, 1, 0, 0, 0, false},
      {"a story that runs past the record", withLength(SectionBuilder().Story(0x1, head).Build(), 60), 1, 0, 0, 0,
       false},
  };
  for (const Case& c : cases) {
    FVector<SectionDescRec> sections;
    CFDocStream stream;
    int code = 0;
    try {
      // The upper bound is the real end of the bytes, so a declared length of 123 for 122 bytes is
      // one too many.
      ParseSectionRecords(sections, c.record.data(), c.record.data() + c.record.size(), 1, stream);
    } catch (const CFError& e) {
      code = e.Code();
    }
    EXPECT_EQ(code, c.code) << c.what;
    if (c.code != 0) continue;
    ASSERT_EQ(sections.size(), 1u) << c.what;
    const SectionDescRec& s = sections[0];
    EXPECT_EQ(s.RecordFlags(), c.recordFlags) << c.what;
    // The stored section flags are at offset 38 of the record.
    EXPECT_EQ(s.SectionFlags(), LoadU32(c.record.data() + 38) | c.sectionFlagsAdded) << c.what;
    EXPECT_EQ(s.ColumnCount(), c.columns) << c.what;
    EXPECT_EQ(s.pageBorder != nullptr, c.border) << c.what;
    if (c.recordFlags & 0x80) {
      // Only the number of the other section is recorded; the block stays null, so a user of the
      // story has to fetch it from section 2.
      EXPECT_EQ(s.stories[kStoryLeftHeader].source, 2u) << c.what;
      EXPECT_EQ(s.stories[kStoryLeftHeader].block, nullptr) << c.what;
    }
  }
}

}  // namespace
