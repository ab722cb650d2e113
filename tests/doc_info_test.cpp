// The document information of the reader: the "info" group and the title handed back to the host,
// the generator signature, the host's own words, the link paths and the resolution of link
// targets, and the record that ends up in the host document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/control_word_ids.h"
#include "common/little_endian.h"
#include "reader/import.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "tools/host_memory.h"

namespace {

std::u16string Std(const FWString& s) { return std::u16string(s.begin(), s.end()); }
FWString Wide(const std::u16string& s) { return FWString(s.begin(), s.end()); }

TEST(Generator, RecognisedFromItsText) {
  struct Case {
    const char* rtf;
    uint32_t version[4];
    bool ownWriter;
    bool olderTables;
    uint32_t flags;  // generator flags
  } cases[] = {
      {R"({\rtf1{\*\generator DU_DOR32 19.0.542.500;}x})", {19, 0, 542, 500}, true, false, 0},
      {R"({\rtf1{\*\generator DU_DOR32 9.0.310.500;}x})", {9, 0, 310, 500}, true, true, 0x1},
      {R"({\rtf1{\*\generator DU_DOR32 19.0.542.}x})", {19, 0, 542, 0}, true, false, 0},
      {R"({\rtf1{\*\generator DU_DOR32 19.0.542.500 beta}x})", {19, 0, 542, 500}, true, false, 0},
      // A version that stops after one of its first three numbers is no version.
      {R"({\rtf1{\*\generator DU_DOR32 19}x})", {0, 0, 0, 0}, true, false, 0},
      {R"({\rtf1{\*\generator DU_DOR32 19.0}x})", {0, 0, 0, 0}, true, false, 0},
      {R"({\rtf1{\*\generator du_dor32 19.0.542.500}x})", {0, 0, 0, 0}, false, false, 0},
      {R"({\rtf1{\*\generator altova-stylevision}x})", {0, 0, 0, 0}, false, false, 0},
      {R"({\rtf1{\*\generator ALTOVA-STYLEVISION 2019}x})", {0, 0, 0, 0}, false, false, 0x2},
      {R"({\rtf1{\*\generator Altova-StyleVision;}x})", {0, 0, 0, 0}, false, false, 0},
      // The comment of "info" is read the same way, unless a generator was recognised first.
      {R"({\rtf1{\info{\comment DU_DOR32 19.0.542.500}}x})", {19, 0, 542, 500}, true, false, 0},
      {R"({\rtf1{\*\generator DU_DOR32 19.0.542.500;}{\info{\comment DU_DOR32 9.0.310.500}}x})",
       {19, 0, 542, 500}, true, false, 0},
      // A second generator group is skipped.
      {R"({\rtf1{\*\generator Other 1.0;}{\*\generator DU_DOR32 19.0.542.500;}x})", {0, 0, 0, 0}, false, false, 0},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    CFImport& im = run.im();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(im.generatorVersion_[i], c.version[i]) << c.rtf << " number " << i;
    EXPECT_EQ(im.ownWriter_, c.ownWriter) << c.rtf;
    EXPECT_EQ((im.docQvOptions_ & 0x4) != 0, c.ownWriter) << c.rtf;
    EXPECT_EQ(im.olderWriterTables_, c.olderTables) << c.rtf;
    EXPECT_EQ(im.generatorFlags_, c.flags) << c.rtf;
    EXPECT_EQ(im.repairMark_ != 0, (c.flags & 0x1) != 0) << c.rtf;
    // The group's text never reaches the body.
    EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "x$") << c.rtf;
    EXPECT_TRUE(im.textSlots_[kSlotGenerator].empty());
  }
}

TEST(InfoGroup, TitleLinkBaseAndOptions) {
  struct Case {
    const char* rtf;
    uint32_t optionBits;
    const char16_t* title;
    const char16_t* linkBase;
    uint32_t qvOptions;
  } cases[] = {
      {R"({\rtf1{\info{\title  My Title }{\author A}}x})", 0x80, u"My Title", u"", 1},
      {R"({\rtf1{\info{\title My Title}}x})", 0, u"", u"", 1},
      {R"({\rtf1{\info{\title    }}x})", 0x80, u"", u"", 1},
      // The first title counts; a title outside "info" is skipped.
      {R"({\rtf1{\info{\title One}{\title Two}}x})", 0x80, u"One", u"", 1},
      {R"({\rtf1{\title Outside}x})", 0x80, u"", u"", 1},
      {R"({\rtf1{\info{\*\hlinkbase  http://example.com/docs/ }}x})", 0, u"", u"http://example.com/docs/", 1},
      // "qvoptions" counts only straight inside "info"; "notabind" clears its first bit.
      {R"({\rtf1{\info\qvoptions6}x})", 0, u"", u"", 6},
      {R"({\rtf1{\info{\title\qvoptions6 T}}\qvoptions7 x})", 0x80, u"T", u"", 1},
      {R"({\rtf1\notabind x})", 0, u"", u"", 0},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf, [&](CFImport& im) { im.optionBits_ = c.optionBits; });
    ASSERT_EQ(run.Parse(), 0) << c.rtf;
    CFImport& im = run.im();
    EXPECT_EQ(Std(im.docInfoInUse_->Title()), c.title) << c.rtf;
    EXPECT_EQ(Std(im.hlinkBaseText_), c.linkBase) << c.rtf;
    EXPECT_EQ(im.docQvOptions_, c.qvOptions) << c.rtf;
    EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "x$") << c.rtf;
  }
}

TEST(InfoGroup, AnOpenInfoGroupClosesAtTheFirstDocumentWord) {
  ReaderRun run(R"({\rtf1{\info{\*\hlinkbase C:\\Docs\\}\paperw10000 body}})");
  ASSERT_EQ(run.Parse(), 0);
  // The group became the body, and its end settled the link paths.
  EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "body$");
  EXPECT_EQ(run.im().docInfoInUse_->PageWidth(), 10000u);
  EXPECT_TRUE(run.im().linkPathsSettled_);
  EXPECT_EQ(Std(run.im().docInfoInUse_->BasePath()), u"C:\\Docs\\");
}

TEST(InfoGroup, QvLinkNeedsItsOptionBit) {
  for (uint32_t bits : {0u, 0x400u}) {
    // The group is left open, so that its text is still where the group collects it.
    ReaderRun run(R"({\rtf1 a{\qvlink   x#shown#http://t/)", [&](CFImport& im) { im.optionBits_ = bits; });
    ASSERT_EQ(run.Parse(), 0);
    // Without the bit the group is skipped; with it the blanks after the word go and the rest is
    // the link's text, not the body's.
    EXPECT_EQ(ReaderRun::Text(run.blocks()[0]), "a$") << bits;
    EXPECT_EQ(Std(run.im().textSlots_[kSlotLink]), bits ? u"x#shown#http://t/" : u"") << bits;
  }
}

// The base path that the document information carries, from the host's locations and the
// document's own "hlinkbase", whether the document has an "info" group or not.
TEST(LinkPaths, TheBasePathOfTheDocument) {
  struct Case {
    const char16_t* linkBase;
    const char16_t* furtherBase;
    const char* info;
    const char16_t* basePath;
  } cases[] = {
      {u"C:\\Docs\\", u"", "", u"C:\\Docs\\"},
      {u"file:///C:/My%20Docs/", u"", "", u"C:\\My Docs\\"},
      {u"\\\\server\\share\\", u"", "", u"\\\\server\\share\\"},
      {u"http://example.com/a/", u"", "", u"http://example.com/a/"},
      // Not a location in strict form: the document's "hlinkbase", then the further base.
      {u"relative\\path", u"", R"({\info{\*\hlinkbase http://h/x/}})", u"http://h/x/"},
      {u"", u"D:\\Other\\", "", u"D:\\Other\\"},
      {u"", u"", "", u""},
  };
  for (const Case& c : cases) {
    ReaderRun run(std::string("{\\rtf1") + c.info + "x}", [&](CFImport& im) {
      im.linkBase_ = Wide(c.linkBase);
      im.furtherLinkBase_ = Wide(c.furtherBase);
    });
    ASSERT_EQ(run.Parse(), 0);
    run.im().FinishSections();
    EXPECT_EQ(Std(run.im().docInfoInUse_->BasePath()), c.basePath) << std::string(c.info);
  }
}

TEST(LinkPaths, ResolvingLinkTargets) {
  struct Case {
    const char16_t* documentLocation;
    const char16_t* linkBase;
    const char16_t* link;
    uint32_t options;
    const char16_t* resolved;
    uint32_t result;
  } cases[] = {
      // A relative link against the base: the base's scheme and server, the dot segment removed.
      {u"", u"http://example.com/docs/sub/", u"../page.htm#part", 0x40, u"http://example.com/docs/page.htm#part", 1},
      {u"", u"http://example.com/docs/", u"/root/x.htm", 0x40, u"http://example.com/root/x.htm", 1},
      {u"", u"C:\\Docs\\", u"sub/a.doc", 0x40, u"C:\\Docs\\sub\\a.doc", 1},
      {u"", u"\\\\srv\\share\\", u"a.doc", 0x40, u"\\\\srv\\share\\a.doc", 1},
      // Without a base a relative link stays, with backslashes.
      {u"", u"", u"sub/a.doc", 0x40, u"sub\\a.doc", 1},
      // A "file" URL names a path.
      {u"", u"", u"file:///C:/My%20Docs/a.doc", 0x40, u"C:\\My Docs\\a.doc", 1},
      {u"", u"", u"\\\\server\\share\\a.doc", 0x40, u"\\\\server\\share\\a.doc", 1},
      // Files are looked for beside the document; a link to a network server keeps its target.
      {u"C:\\Here\\", u"", u"\\\\server\\share\\a.doc", 0x40, u"C:\\Here\\a.doc", 1},
      {u"C:\\Here\\", u"", u"D:\\There\\pic.png", 0x50, u"C:\\Here\\pic.png", 1},
      {u"C:\\Here\\", u"", u"file:///D:/There/b.doc", 0x40, u"C:\\Here\\b.doc", 1},
      {u"C:\\Here\\", u"", u"http://example.com/a/b.htm", 0x40, u"http://example.com/a/b.htm", 1},
      {u"C:\\Here\\", u"", u"mailto:someone@example.com", 0x40, u"mailto:someone@example.com", 1},
      // Options 0x10 drop the query; an empty link is no location.
      {u"", u"http://example.com/", u"x.htm?q=1", 0x50, u"http://example.com/x.htm", 1},
      {u"", u"", u"", 0x40, u"", 0},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 x}", [&](CFImport& im) {
      im.documentLocation_ = Wide(c.documentLocation);
      im.linkBase_ = Wide(c.linkBase);
    });
    // No "info" group: the locations are settled when the first link needs them.
    FWString link = Wide(c.link);
    EXPECT_EQ(run.im().ResolveLinkPath(link, c.options), c.result) << Std(Wide(c.link)).size();
    EXPECT_EQ(Std(link), c.resolved);
  }
}

// The title handed back to the host in the options record, end to end.
TEST(DocInfoRecord, TheTitleTravelsInItsOwnBlock) {
  const std::string rtf = R"({\rtf1{\info{\title Report}}x})";
  // Imports with the given option bits and a title block of the host's in the options record;
  // answers the document information and the title block the record holds afterwards.
  auto import = [&](uint32_t bits, RtfGlobalHandle old, std::vector<uint8_t>& docInfo) {
    HostOptionsRec options;
    std::memset(&options, 0, sizeof options);
    options.version = 1800;
    options.optionBits = bits;
    options.title = old;
    ImportIoRec io{};
    io.version = 1800;
    HostBlock block(rtf.data(), rtf.size());
    EXPECT_EQ(VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, &options, 0), 0);
    HostBlock doc = HostBlock::Adopt(io.output);
    hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(doc.Data(), doc.Size());
    EXPECT_TRUE(walked.ok) << walked.failure;
    docInfo = walked.docInfo;
    return options.title;
  };
#ifndef _WIN32
  const size_t liveBefore = RtfGlobalLiveBlocks();
#endif
  std::vector<uint8_t> docInfo;

  // No title asked for: nothing collected, the host's block untouched.
  RtfGlobalHandle old = HOST_GLOBAL_ALLOC(0x42, 8);
  EXPECT_EQ(import(0, old, docInfo), old);
  EXPECT_EQ(docInfo.size(), 48u);
  HOST_GLOBAL_FREE(old);

  // Asked for: the previous block is freed and a new one holds the title and its 0.
  old = HOST_GLOBAL_ALLOC(0x42, 8);
  RtfGlobalHandle handle = import(0x80, old, docInfo);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle, old);
  {
    HostBlock title = HostBlock::Adopt(handle);
    ASSERT_EQ(title.Size(), 14u);
    const std::u16string expected = u"Report";
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(LoadU16(title.Data() + 2 * i), expected[i]);
    EXPECT_EQ(LoadU16(title.Data() + 12), 0);
  }
  // The document information carries it too: 48 + 2 x 6 + 2 bytes, the byte count at 28.
  ASSERT_EQ(docInfo.size(), 62u);
  EXPECT_EQ(LoadU16(docInfo.data() + 28), 14);
  EXPECT_EQ(LoadU16(docInfo.data() + 48), u'R');
#ifndef _WIN32
  EXPECT_EQ(RtfGlobalLiveBlocks(), liveBefore) << "the host's old title block was freed";
#endif
}

TEST(DocInfoRecord, TextsAndBlocks) {
  CFDocInfo info;
  EXPECT_EQ(info.ByteCount(), 48u);
  info.SetTitle(u"Ab", 2);
  info.SetBasePath(u"C:\\", 3);
  uint8_t* styles = info.SetStyleBlock(2, 10);
  ASSERT_NE(styles, nullptr);
  std::memset(styles, 0x5A, 10);
  const char16_t strings[] = u"one\0two";
  info.SetStringList(strings, 2, 0);
  EXPECT_EQ(info.ByteCount(), 48u + 6 + 8 + 10 + 16);
  std::vector<uint8_t> out(4 + info.ByteCount() + 8, 0xEE);
  EXPECT_EQ(info.Write(out.data()), out.data() + 4 + info.ByteCount());
  EXPECT_EQ(LoadU32(out.data()), info.ByteCount());
  EXPECT_EQ(LoadU16(out.data() + 4 + 28), 6);
  EXPECT_EQ(LoadU16(out.data() + 4 + 30), 8);
  EXPECT_EQ(LoadU16(out.data() + 4 + 32), 2);
  EXPECT_EQ(LoadU16(out.data() + 4 + 36), 2);
  EXPECT_EQ(LoadU32(out.data() + 4 + 38), 16u);
  EXPECT_EQ(out[4 + 48 + 6 + 8], 0x5A) << "the style block after the base path";
  EXPECT_EQ(LoadU16(out.data() + 4 + 48 + 6 + 8 + 10), u'o') << "then the strings";

  // The text-frame record: no title, no base path, the caller's header fields kept.
  StoreU16(info.Header() + 34, 25);
  std::vector<uint8_t> box(4 + info.TextBoxRecordSize(), 0xEE);
  EXPECT_EQ(info.WriteTextBoxRecord(box.data()), box.data() + box.size());
  EXPECT_EQ(LoadU32(box.data()), 48u + 10 + 16);
  EXPECT_EQ(LoadU16(box.data() + 4 + 28), 0);
  EXPECT_EQ(LoadU16(box.data() + 4 + 30), 0);
  EXPECT_EQ(LoadU16(box.data() + 4 + 34), 25);
  EXPECT_EQ(box[4 + 48], 0x5A);

  // Dropping the style block, and texts whose byte counts would not fit 16 bits.
  EXPECT_EQ(info.SetStyleBlock(0, 0), nullptr);
  EXPECT_EQ(LoadU16(info.Header() + 32), 0);
  std::u16string longTitle(40000, u'T');
  info.SetTitle(longTitle.data(), longTitle.size());
  EXPECT_EQ(LoadU16(info.Header() + 28), 0xFFFF - 1);
  EXPECT_EQ(info.ByteCount(), 48u + (0xFFFF - 1) + 8 + 16);
}

}  // namespace
