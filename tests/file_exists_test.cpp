// Whether a path names an existing file: regular files only, decided without opening the path; paths
// in the host's form; paths that name another machine never reach the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/file_exists.h"
#include "platform/files.h"

namespace {

std::string Narrow(const char16_t* path) {
  std::string out;
  for (; *path != 0; ++path) out += static_cast<char>(*path);
  return out;
}

TEST(FileExists, PathsNamingAnotherMachineNeverReachTheSystem) {
  // Asking about any of these could make the system open a connection to the machine they name.
  const char16_t* remote[] = {
      u"\\\\server\\share\\x.png",                              // UNC
      u"//server/share/x.png",                                  // UNC with slashes
      u"\\/server/share/x.png",
      u" \\\\server\\share\\x.png",                             // a blank the system may drop
      u"\\\\?\\UNC\\server\\share\\x.png",                      // long UNC
      u"\\\\.\\UNC\\server\\share\\x.png",
      u"\\\\?\\GLOBALROOT\\Device\\Mup\\server\\share\\x.png",
      u"\\??\\UNC\\server\\share\\x.png",                       // the system's own namespace
      u"\\\\.\\pipe\\x",                                        // device paths
      u"\\\\?\\C:\\x.png",
      u"http://server/x.png",                                   // URLs
      u"file://server/share/x.png",
      u"webdav+https://server/x.png",
  };
  for (const char16_t* path : remote) {
    const uint64_t before = plat::ExistenceQueries();
    EXPECT_FALSE(FileExists(FWString(path)));
    EXPECT_EQ(plat::ExistenceQueries(), before) << Narrow(path);
  }
  // Local paths are asked about as before.
  const char16_t* local[] = {u"C:\\nowhere\\missing.png", u"C:missing.png", u"\\nowhere\\missing.png",
                             u"/nowhere/missing.png", u"nowhere\\missing.png", u"missing.png"};
  for (const char16_t* path : local) {
    const uint64_t before = plat::ExistenceQueries();
    EXPECT_FALSE(FileExists(FWString(path)));
    EXPECT_EQ(plat::ExistenceQueries(), before + 1) << Narrow(path);
  }
}

}  // namespace

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace {

FWString Wide(const std::string& narrow) { return FWString(narrow.begin(), narrow.end()); }

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rtffilter-exists-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    unlink((dir_ + "/file").c_str());
    unlink((dir_ + "/fifo").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(FileExistsTest, RegularFilesOnly) {
  std::string file = dir_ + "/file";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_TRUE(FileExists(Wide(file)));
  EXPECT_FALSE(FileExists(Wide(dir_)));
  EXPECT_FALSE(FileExists(Wide(fifo)));  // opening it for reading would block with no writer
  EXPECT_FALSE(FileExists(Wide("/dev/null")));
  EXPECT_FALSE(FileExists(Wide(dir_ + "/missing")));
  EXPECT_FALSE(FileExists(FWString()));
  FWString cut = Wide(file);
  cut.insert(cut.begin() + 5, u'\0');  // an embedded zero names nothing
  EXPECT_FALSE(FileExists(cut));
}

TEST_F(FileExistsTest, PathsInTheHostsForm) {
  // Links keep the host's form, backslashes between the folders; the file is found all the same.
  std::string file = dir_ + "/file";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  FWString host = Wide(file);
  std::replace(host.begin(), host.end(), u'/', u'\\');
  EXPECT_TRUE(FileExists(host));
  EXPECT_FALSE(FileExists(host + u"\\"));
}

}  // namespace
#endif
