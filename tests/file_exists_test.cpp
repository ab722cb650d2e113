// Whether a path names an existing file: regular files only, decided without opening the path.
#include <gtest/gtest.h>

#include <string>

#include "common/file_exists.h"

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

}  // namespace
#endif
