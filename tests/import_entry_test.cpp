// VA_Vovuri as a host calls it: versions, input sources, the signature, the text pointer's end,
// the options record, and what is left behind after a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/little_endian.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/guarded_memory.h"
#include "tools/host_memory.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct ImportCall {
  int16_t result = -1;
  ImportIoRec io{};
  size_t outputSize = 0;
  uint16_t headerVersion = 0;

  // Frees the output block (when there is one) after noting what the tests look at.
  void Take() {
    if (io.output == nullptr) return;
    HostBlock doc = HostBlock::Adopt(io.output);
    outputSize = doc.Size();
    if (outputSize >= 2) headerVersion = LoadU16(doc.Data());
  }
};

ImportCall ImportFromBlock(const std::string& rtf, uint16_t version = 1800, HostOptionsRec* options = nullptr) {
  ImportCall call;
  std::memset(&call.io, 0xCC, sizeof call.io);
  call.io.version = version;
  HostBlock block(rtf.data(), rtf.size());
  call.result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &call.io, options, 0);
  call.Take();
  return call;
}

ImportCall ImportFromText(const char* text) {
  ImportCall call;
  call.io.version = 1800;
  call.result = VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, text, &call.io, nullptr, 0);
  call.Take();
  return call;
}

class ImportEntry : public ::testing::Test {
 protected:
#ifndef _WIN32
  void SetUp() override { liveBefore_ = RtfGlobalLiveBlocks(); }
  void TearDown() override { EXPECT_EQ(RtfGlobalLiveBlocks(), liveBefore_) << "a global block was left alive"; }
  size_t liveBefore_ = 0;
#endif
};

TEST_F(ImportEntry, VersionRule) {
  struct Case {
    uint16_t ioVersion;
    int optionsVersion;  // -1: no options record
    int16_t result;
  } cases[] = {{1800, -1, 0}, {2000, -1, 0}, {1799, -1, 10}, {0, -1, 10}, {0, 1800, 0}, {1800, 1799, 10}};
  for (const Case& c : cases) {
    HostOptionsRec options;
    std::memset(&options, 0, sizeof options);
    options.version = static_cast<uint16_t>(c.optionsVersion);
    ImportCall call = ImportFromBlock("{\\rtf1}", c.ioVersion, c.optionsVersion < 0 ? nullptr : &options);
    EXPECT_EQ(call.result, c.result) << c.ioVersion << " " << c.optionsVersion;
    if (c.result == 0) {
      EXPECT_EQ(call.headerVersion, 1800);
    } else {
      EXPECT_EQ(call.io.output, nullptr) << "the in/out record must read 0 after a failure";
    }
  }
}

TEST_F(ImportEntry, Signature) {
  struct Case {
    const char* rtf;
    int16_t result;
  } cases[] = {{"{\\rtf1}", 0}, {"{\\rtf", 0}, {"{\\pwd1 }", 0}, {"{\\RTF1}", 1}, {"{\\rt", 1}, {"\\rtf1}", 1},
               {"{ \\rtf1}", 1}};
  for (const Case& c : cases) EXPECT_EQ(ImportFromBlock(c.rtf).result, c.result) << c.rtf;
  EXPECT_EQ(ImportFromBlock(std::string()).result, 1) << "an empty block";
}

TEST_F(ImportEntry, TheEmptyDocumentIsAHeaderAndItsTrailer) {
  ImportCall call = ImportFromBlock("{\\rtf1}");
  ASSERT_EQ(call.result, 0);
  // Header, one empty body block (count word, final 0, block header, one run, one format with its
  // second part, one paragraph run and format, the code-page record, one section mark behind its
  // count), reserved u32, the document information's length and record, the section count and one
  // section record (header, columns, page border).
  EXPECT_EQ(call.outputSize, 14u + (4 + 2 + 22 + 20 + 130 + 6 + 62 + 20 + 2 + 22) + 4 + 4 + 48 + 2 + (50 + 28 + 44));
}

TEST_F(ImportEntry, NoSourceAndNoInOutRecord) {
  ImportIoRec io{};
  io.version = 1800;
  EXPECT_EQ(VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0), 4);
  HostBlock block("{\\rtf1}", 7);
  EXPECT_EQ(VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, nullptr, nullptr, 0), 9);
}

TEST_F(ImportEntry, TextPointerEnds) {
  // Trailing blanks after the last brace are cut; so is anything after a NUL.
  EXPECT_EQ(ImportFromText("{\\rtf1 x}  \r\n ").result, 0);
  // "bin" data holding a NUL: the text is taken up to its real end, not the NUL.
  static const char withBin[] = "{\\rtf1 {\\bin3 a\0}}x}";
  GuardedMemory m(sizeof withBin);
  std::memcpy(m.Data(), withBin, sizeof withBin);
  EXPECT_EQ(ImportFromText(reinterpret_cast<const char*>(m.Data())).result, 0);
}

TEST_F(ImportEntry, TextPointerUpToAnInaccessiblePage) {
  // No NUL before the readable memory ends: the text ends after its last "}".
  static const char text[] = "{\\rtf1 abc} trailing";
  GuardedMemory m(sizeof text - 1);
  std::memcpy(m.Data(), text, sizeof text - 1);
  EXPECT_EQ(ImportFromText(reinterpret_cast<const char*>(m.Data())).result, 0);
  // A "bin" count that runs past the readable memory must not read beyond it.
  static const char bin[] = "{\\rtf1 {\\bin99999 ab";
  GuardedMemory n(sizeof bin - 1);
  std::memcpy(n.Data(), bin, sizeof bin - 1);
  ImportCall call = ImportFromText(reinterpret_cast<const char*>(n.Data()));
  EXPECT_TRUE(call.result == 0 || call.result == 1 || call.result == 2) << call.result;
  // Body text that runs up to the inaccessible page, in runs of every length around the sixteen
  // bytes that text is read in at a time.
  for (size_t length = 1; length <= 40; ++length) {
    const std::string open = "{\\rtf1\\ansi\\ansicpg1252 {\\b x}" + std::string(length, 'y');
    GuardedMemory page(open.size());
    std::memcpy(page.Data(), open.data(), open.size());
    EXPECT_EQ(ImportFromText(reinterpret_cast<const char*>(page.Data())).result, 0) << length;
  }
}

TEST_F(ImportEntry, SourcePrecedence) {
  std::string good = "{\\rtf1 block}";
  HostBlock block(good.data(), good.size());
  ImportIoRec io{};
  io.version = 1800;
  // The block wins over a bad text pointer.
  EXPECT_EQ(VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, "garbage", &io, nullptr, 0), 0);
  HostBlock::Adopt(io.output);
  io = ImportIoRec{};
  io.version = 1800;
  // The text pointer is used when there is no block and no file.
  EXPECT_EQ(VA_Vovuri(nullptr, RTF_INVALID_FILE_HANDLE, "garbage", &io, nullptr, 0), 1);
}

#ifndef _WIN32
std::string TempFileWith(const std::string& bytes) {
  char path[] = "/tmp/rtffilter-test-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

TEST_F(ImportEntry, FileSources) {
  std::string path = TempFileWith("junk{\\rtf1 file}");
  struct Case {
    off_t position;
    int16_t result;
  } cases[] = {{4, 0}, {0, 1}, {16, 1}, {100, 1}};
  for (const Case& c : cases) {
    int fd = open(path.c_str(), O_RDONLY);
    lseek(fd, c.position, SEEK_SET);
    ImportIoRec io{};
    io.version = 1800;
    // With a file and a text pointer, the file wins.
    EXPECT_EQ(VA_Vovuri(nullptr, RtfFileFromDescriptor(fd), "{\\rtf1}", &io, nullptr, 0), c.result) << c.position;
    HostBlock::Adopt(io.output);
    close(fd);
  }
  unlink(path.c_str());

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "{\\rtf1}", 7), 7);
  ImportIoRec io{};
  io.version = 1800;
  EXPECT_EQ(VA_Vovuri(nullptr, RtfFileFromDescriptor(fds[0]), nullptr, &io, nullptr, 0), 4) << "a pipe has no position";
  close(fds[0]);
  close(fds[1]);
}
#endif

TEST_F(ImportEntry, OptionsRecordWriteBack) {
  HostOptionsRec options;
  std::memset(&options, 0xEE, sizeof options);
  options.version = 1800;
  options.documentPath = nullptr;
  options.linkBase = nullptr;
  options.furtherLinkBase = nullptr;
  options.ownerWindow = nullptr;
  options.keptFieldNames = nullptr;
  options.optionBits = 0;
  options.title = nullptr;
  ASSERT_EQ(ImportFromBlock("{\\rtf1}", 1800, &options).result, 0);
  EXPECT_EQ(options.pageWidth, 12240u);
  EXPECT_EQ(options.pageHeight, 15840u);
  EXPECT_EQ(options.marginLeft, 1800);
  EXPECT_EQ(options.marginTop, 1440);
  EXPECT_EQ(options.backgroundColor, 0x80000000u);
  EXPECT_EQ(options.reserved48, 0u);
  EXPECT_EQ(options.reserved52[0], 0xEE) << "bytes the filter does not own stay as they were";
}

TEST_F(ImportEntry, TitleBlockIsReplacedOnlyWithItsOptionBit) {
  for (uint32_t bits : {0u, 0x80u}) {
    HostOptionsRec options;
    std::memset(&options, 0, sizeof options);
    options.version = 1800;
    options.optionBits = bits;
    RtfGlobalHandle old = HOST_GLOBAL_ALLOC(0x42, 8);
    options.title = old;
    ASSERT_EQ(ImportFromBlock("{\\rtf1}", 1800, &options).result, 0);
    if (bits == 0) {
      EXPECT_EQ(options.title, old);
      HOST_GLOBAL_FREE(old);
    } else {
      // The filter freed the old block; the document has no title, so none comes back.
      EXPECT_EQ(options.title, nullptr);
    }
  }
}

TEST_F(ImportEntry, ReadOnlyOptionsAreIgnored) {
  GuardedMemory page(sizeof(HostOptionsRec));
  HostOptionsRec* options = reinterpret_cast<HostOptionsRec*>(page.Data());
  std::memset(options, 0, sizeof *options);
  options->version = 1799;  // would fail the call if it were read
  page.MakeReadOnly();
  ImportCall call = ImportFromBlock("{\\rtf1}", 1800, options);
  EXPECT_EQ(call.result, 0);
  EXPECT_EQ(options->pageWidth, 0u);
}

}  // namespace
