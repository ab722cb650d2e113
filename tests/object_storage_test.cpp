// The OLE 1.0 stream adapter over a stream on global memory, our compound files (written and read
// back, and malformed ones refused), and the conversion of an OLE 1.0 object into a storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/little_endian.h"
#include "common/ole_stream.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#ifndef _WIN32
#include "platform/posix/compound_file_posix.h"
#endif
#include "tests/object_test_data.h"

namespace {

plat::GlobalHandle NewBlock(const std::vector<uint8_t>& bytes) {
  plat::GlobalHandle h = plat::GlobAlloc(plat::kGmemMoveable, bytes.size());
  if (!bytes.empty()) std::memcpy(plat::GlobLock(h), bytes.data(), bytes.size());
  plat::GlobUnlock(h);
  return h;
}

#ifndef _WIN32
using plat::cfb::CompoundFile;

std::vector<uint8_t> StreamBytes(const CompoundFile& file, const char16_t* name) {
  int64_t at = file.Find(0, name);
  if (at < 0) return {};
  const auto& d = file.At(static_cast<uint32_t>(at)).data;
  return std::vector<uint8_t>(d.begin(), d.end());
}

// Converts an OLE 1.0 stream through the adapter; the result, the compound file, the presentation.
struct Converted {
  int32_t result = 0;
  CompoundFile file;
  plat::Ole1Presentation presentation;
  std::vector<uint8_t> presentationBits;
};

Converted Convert(const std::vector<uint8_t>& ole1) {
  Converted out;
  plat::ByteStream* stream = nullptr;
  EXPECT_EQ(plat::CreateStreamOnGlobal(NewBlock(ole1), true, &stream), plat::kOleOk);
  CFStreamSource source;
  source.SetStream(stream);
  plat::StreamRelease(stream);
  CFOleStream adapter(&source);
  plat::ObjectStorage* storage = nullptr;
  EXPECT_EQ(plat::CreateObjectStorage(&storage), plat::kOleOk);
  out.result = plat::ConvertOle1ToStorage(adapter.AsOle1Stream(), storage, &out.presentation);
  if (out.presentation.bits != nullptr) {
    const uint8_t* p = static_cast<const uint8_t*>(plat::GlobLock(out.presentation.bits));
    out.presentationBits.assign(p, p + out.presentation.size);
    plat::GlobUnlock(out.presentation.bits);
  }
  plat::ReleasePresentation(&out.presentation);
  if (out.result >= 0) {
    plat::GlobalHandle block = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(plat::StorageFinish(storage, &block, &size), plat::kOleOk);
    const uint8_t* p = static_cast<const uint8_t*>(plat::GlobLock(block));
    EXPECT_TRUE(out.file.Read(p, size));
    plat::GlobUnlock(block);
    plat::GlobFree(block);
  }
  plat::StorageRelease(storage);
  source.Commit();
  return out;
}

#endif  // !_WIN32

TEST(OleStream, AdapterCallbacks) {
  const size_t live = plat::GlobLiveBlocks();
  {
    plat::ByteStream* stream = nullptr;
    ASSERT_EQ(plat::CreateStreamOnGlobal(NewBlock({1, 2, 3, 4, 5}), true, &stream), plat::kOleOk);
    CFStreamSource source(stream);
    plat::StreamRelease(stream);
    CFOleStream adapter(&source);
    plat::Ole1Stream* s = adapter.AsOle1Stream();
    uint8_t buffer[8] = {};
    // A count of 0 reads nothing and leaves the position.
    EXPECT_EQ(s->table->get(s, buffer, 0), 0u);
    EXPECT_EQ(s->table->put(s, buffer, 0), 0u);
    EXPECT_EQ(s->table->get(s, buffer, 3), 3u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(s->table->get(s, buffer, 8), 2u);  // what is left
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(s->table->put(s, "xy", 2), 2u);
    EXPECT_EQ(source.GetSize(), 7u);
    source.Commit();
    EXPECT_EQ(source.Stream(), nullptr);
    EXPECT_EQ(source.GetSize(), 0u);
    EXPECT_EQ(s->table->get(s, buffer, 4), 0u);  // no stream: nothing read
  }
  {
    // A write without a stream fails inside Put, which reports no bytes written.
    CFStreamSource empty;
    CFOleStream adapter(&empty);
    plat::Ole1Stream* s = adapter.AsOle1Stream();
    EXPECT_EQ(s->table->put(s, "abc", 3), 0u);
    try {
      empty.Write("abc", 3);
      FAIL();
    } catch (const CFError& e) {
      EXPECT_EQ(e.Code(), 5);
    }
  }
  EXPECT_EQ(plat::GlobLiveBlocks(), live);  // every stream released its block
}

// Our own compound files and conversion: the POSIX back end.
#ifndef _WIN32
TEST(CompoundFiles, WriteAndReadBack) {
  // Sizes on both sides of the mini-stream cutoff, and one that needs sectors listing the
  // allocation table beyond the header's 109.
  const uint64_t sizes[] = {0, 1, 63, 64, 4095, 4096, 70000, 7500000};
  CompoundFile file;
  std::vector<std::vector<uint8_t>> data;
  for (uint64_t n : sizes) {
    std::vector<uint8_t> bytes(n);
    for (uint64_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + n);
    std::u16string name = u"s" + std::u16string(1, char16_t(u'a' + data.size()));
    file.AddStream(0, name.c_str(), bytes.data(), bytes.size());
    data.push_back(bytes);
  }
  file.Root().classId[0] = 0x42;
  auto written = file.Write();
  ASSERT_EQ(written.size() % 512, 0u);
  EXPECT_GT(LoadU32(written.data() + 72), 0u);  // sectors beyond the header's list

  CompoundFile back;
  ASSERT_TRUE(back.Read(written.data(), written.size()));
  EXPECT_EQ(back.Root().classId[0], 0x42);
  ASSERT_EQ(back.Count(), data.size() + 1);
  for (size_t i = 0; i < data.size(); ++i) {
    std::u16string name = u"s" + std::u16string(1, char16_t(u'a' + i));
    EXPECT_EQ(StreamBytes(back, name.c_str()), data[i]) << "stream of " << sizes[i] << " bytes";
  }
}

TEST(CompoundFiles, MalformedFilesAreRefused) {
  CompoundFile file;
  std::vector<uint8_t> big(5000, 0x11), small(100, 0x22);
  file.AddStream(0, u"big", big.data(), big.size());
  file.AddStream(0, u"small", small.data(), small.size());
  const auto written = file.Write();
  const std::vector<uint8_t> good(written.begin(), written.end());
  struct Case {
    const char* what;
    size_t offset;  // SIZE_MAX: cut the file to `value` bytes instead
    uint32_t value;
  };
  const uint32_t dirSector = LoadU32(good.data() + 48);
  const Case cases[] = {
      {"bad signature", 0, 0},
      {"truncated to the header", SIZE_MAX, 512},
      {"truncated in the data", SIZE_MAX, 1024},
      {"sector size", 30, 10},
      {"allocation table sector past the end", 76, 100000},
      {"allocation table count absurd", 44, 0x7FFFFFFF},
      {"directory start past the end", 48, 100000},
      {"circular directory chain", SIZE_MAX - 1, dirSector},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.offset == SIZE_MAX) {
      bytes.resize(c.value);
    } else if (c.offset == SIZE_MAX - 1) {
      // The directory's allocation entry points back at itself.
      const uint32_t fatSector = LoadU32(bytes.data() + 76);
      StoreU32(bytes.data() + 512 * (fatSector + 1) + 4 * c.value, c.value);
    } else if (c.offset == 30) {
      StoreU16(bytes.data() + 30, static_cast<uint16_t>(c.value));
    } else {
      StoreU32(bytes.data() + c.offset, c.value);
    }
    CompoundFile back;
    EXPECT_FALSE(back.Read(bytes.data(), bytes.size())) << c.what;
  }
}

TEST(CompoundFiles, DamagedBytesNeverReadOutside) {
  // Deterministic damage to every part of a small file: the reader answers, whatever it answers,
  // and reads nothing outside the bytes (the sanitizer build checks).
  CompoundFile file;
  std::vector<uint8_t> big(9000, 0x33), small(700, 0x44);
  file.AddStream(0, u"big", big.data(), big.size());
  file.AddStream(0, u"small", small.data(), small.size());
  const auto written = file.Write();
  const std::vector<uint8_t> good(written.begin(), written.end());
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = good;
    for (int k = 0; k < 4; ++k) {
      const size_t at = next() % bytes.size();
      bytes[at] = static_cast<uint8_t>(next() >> 16);
    }
    if (round % 7 == 0) bytes.resize(next() % bytes.size());
    CompoundFile back;
    if (back.Read(bytes.data(), bytes.size())) {
      size_t total = 0;
      for (size_t i = 0; i < back.Count(); ++i) total += back.At(static_cast<uint32_t>(i)).data.size();
      EXPECT_LE(total, bytes.size()) << "round " << round << ": no sector serves two streams";
    }
  }
}

TEST(OleConversion, NativeDataBecomeTheStorage) {
  // A class without OLE 2 storage keeps its native data beside its class name.
  std::vector<uint8_t> native = {'h', 'e', 'l', 'l', 'o'};
  Converted plain = Convert(objtest::Ole1Object("Package", native));
  ASSERT_EQ(plain.result, plat::kOleOk);
  std::vector<uint8_t> wrapped = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(StreamBytes(plain.file, u"\u0001Ole10Native"), wrapped);
  std::vector<uint8_t> compObj = StreamBytes(plain.file, u"\u0001CompObj");
  EXPECT_NE(std::string(compObj.begin(), compObj.end()).find("Package"), std::string::npos);
  EXPECT_EQ(plain.presentation.format, 0u);

  // Native data that are a compound file are the object's storage; its metafile presentation is
  // handed back.
  CompoundFile inner;
  std::vector<uint8_t> contents(300, 0x5A);
  inner.AddStream(0, u"Contents", contents.data(), contents.size());
  auto innerWritten = inner.Write();
  std::vector<uint8_t> innerBytes(innerWritten.begin(), innerWritten.end());
  std::vector<uint8_t> metafile = objtest::SmallMetafile();
  Converted ole2 = Convert(objtest::Ole1Object("Word.Document.8", innerBytes, metafile));
  ASSERT_EQ(ole2.result, plat::kOleOk);
  EXPECT_EQ(StreamBytes(ole2.file, u"Contents"), contents);
  EXPECT_EQ(ole2.file.Find(0, u"\u0001Ole10Native"), -1);
  EXPECT_EQ(ole2.presentationBits, metafile);
}

TEST(OleConversion, TruncatedAndAbsurdStreamsFail) {
  std::vector<uint8_t> good = objtest::Ole1Object("Package", {1, 2, 3, 4});
  struct Case {
    const char* what;
    size_t cut;                // keep this many bytes (SIZE_MAX: all)
    size_t patchAt;            // SIZE_MAX: no patch
    uint32_t patch;
  };
  const size_t nativeSizeAt = 8 + 12 + 5 + 5;  // after version, format and three names
  const Case cases[] = {
      {"empty", 0, SIZE_MAX, 0},
      {"cut in the class name", 14, SIZE_MAX, 0},
      {"cut in the native data", nativeSizeAt + 6, SIZE_MAX, 0},
      {"linked, not embedded", SIZE_MAX, 4, 1},
      {"class name longer than the stream", SIZE_MAX, 8, 0xFFFFFFF0u},
      {"native data of 4 GB", SIZE_MAX, nativeSizeAt, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.cut != SIZE_MAX) bytes.resize(c.cut);
    if (c.patchAt != SIZE_MAX) StoreU32(bytes.data() + c.patchAt, c.patch);
    EXPECT_LT(Convert(bytes).result, 0) << c.what;
  }
}

TEST(OleConversion, ClassIdFromString) {
  uint8_t id[16] = {};
  ASSERT_EQ(plat::ClassIdFromString(u"{00020906-0000-0000-C000-000000000046}", id), plat::kOleOk);
  const uint8_t expected[16] = {0x06, 0x09, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(id, expected, 16), 0);
  for (const char16_t* bad : {u"", u"{00020906-0000-0000-C000-00000000004}", u"{00020906-0000-0000-C000-000000000046",
                              u"00020906-0000-0000-C000-000000000046", u"{0002090G-0000-0000-C000-000000000046}"})
    EXPECT_LT(plat::ClassIdFromString(bad, id), 0);
}

#endif  // !_WIN32

}  // namespace
