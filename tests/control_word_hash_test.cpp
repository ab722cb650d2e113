// The control-word lookup of the reader: the hash over ControlWordTable answers exactly what the
// binary search over the same words answers, for the words and for every near miss.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/control_words.h"

namespace {

// The binary search: the same words through another table pointer.
int32_t Searched(const std::string& key) {
  static const std::vector<const char*> copy(ControlWordTable, ControlWordTable + kControlWordCount);
  return FindControlWord(key.c_str(), copy.data(), kControlWordCount);
}

TEST(ControlWordHash, AnswersAsTheBinarySearch) {
  std::vector<std::string> keys = {"", "\x80", "b\xe9", "zzzzzz", "A", "Par", "PAR", std::string(300, 'a')};
  for (int32_t id = 0; id < kControlWordCount; ++id) {
    const std::string word = ControlWordTable[id];
    keys.push_back(word);
    for (size_t n = 0; n < word.size(); ++n) keys.push_back(word.substr(0, n));  // prefixes
    keys.push_back(word + "x");
    keys.push_back(word + "*");
    std::string upper = word;
    upper[0] = static_cast<char>(upper[0] & ~0x20);
    keys.push_back(upper);
  }
  int32_t found = 0;
  for (const std::string& key : keys) {
    const int32_t expected = Searched(key);
    ASSERT_EQ(FindControlWord(key.c_str()), expected) << '"' << key << '"';
    found += expected >= 0;
  }
  // Every word, and the prefixes and extensions that are words themselves, were found.
  EXPECT_GE(found, kControlWordCount);
}

TEST(ControlWordHash, FindsEveryWordAtItsIdFromAnyThread) {
  // The hash is built on first use: threads that race to it all see it whole.
  std::vector<std::thread> threads;
  std::vector<int32_t> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      for (int32_t id = 0; id < kControlWordCount; ++id) wrong[t] += FindControlWord(ControlWordTable[id]) != id;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int32_t w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
