// OLE objects on the way out: a stored object's storage written back as its OLE 1.0 form, so that
// import, export and import again give the same storage; storages that are damaged or lie about
// their lengths are left out without a read past their bytes; a cache that holds a bitmap and no
// metafile gives a result that draws the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/ole_stream.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#ifndef _WIN32
#include "platform/posix/compound_file_posix.h"
#endif
#include "rtffilter/rtffilter.h"
#include "tests/object_test_data.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"
#include "writer/picture_records.h"

#ifndef _WIN32
namespace {

using objtest::Hex;

struct Imported {
  int16_t result = -1;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> storages;  // of the OLE items of the first block
};

Imported Import(const std::string& rtf) {
  Imported out;
  ImportIoRec io{};
  io.version = 1800;
  HostBlock block(rtf.data(), rtf.size());
  out.result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
  if (io.output == nullptr) return out;
  HostBlock doc = HostBlock::Adopt(io.output);
  out.bytes.assign(doc.Data(), doc.Data() + doc.Size());
  const hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(out.bytes);
  if (!walked.ok || walked.blocks.empty()) return out;
  const hostdoc::WalkedBlock& b = walked.blocks[0];
  size_t at = b.offset + b.mainPart[4];
  for (uint16_t i = 0; i < b.counts[4]; ++i) {
    const uint8_t* p = out.bytes.data() + at;
    const uint32_t n = LoadU32(p + 16);
    if (LoadU16(p) == 0x8001 && n > 42 && LoadU32(p + 20 + 38) <= n - 42)
      out.storages.emplace_back(p + 20 + 42, p + 20 + 42 + LoadU32(p + 20 + 38));
    at += 20 + n;
  }
  return out;
}

std::string Doc(const std::vector<uint8_t>& ole1, const std::string& words) {
  return "{\\rtf1\\ansi a{\\object\\objemb\\objw1440\\objh720" + words + "{\\*\\objdata " + Hex(ole1) + "}}b\\par}";
}

// The OLE 1.0 bytes that the storage converts into, or the failing result.
struct Ole1Out {
  int32_t result = plat::kOleFail;
  std::vector<uint8_t> bytes;
};

Ole1Out ToOle1(const std::vector<uint8_t>& storageBytes) {
  Ole1Out out;
  plat::ObjectStorage* storage = nullptr;
  out.result = plat::OpenObjectStorage(storageBytes.data(), storageBytes.size(), &storage);
  if (out.result < 0) return out;
  plat::ByteStream* stream = nullptr;
  EXPECT_EQ(plat::CreateStreamOnGlobal(nullptr, true, &stream), plat::kOleOk);
  CFStreamSource source;
  source.SetStream(stream);
  plat::StreamRelease(stream);
  CFOleStream adapter(&source);
  out.result = plat::ConvertStorageToOle1(storage, adapter.AsOle1Stream());
  plat::GlobalHandle block = nullptr;
  plat::StreamGlobal(source.Stream(), &block);
  const uint8_t* p = static_cast<const uint8_t*>(plat::GlobLock(block));
  out.bytes.assign(p, p + source.GetSize());
  plat::GlobUnlock(block);
  source.Commit();
  plat::StorageRelease(storage);
  return out;
}

TEST(OleExport, RoundTripKeepsTheStorage) {
  plat::cfb::CompoundFile inner;
  std::vector<uint8_t> contents(300, 0x5A);
  inner.AddStream(0, u"Contents", contents.data(), contents.size());
  const auto innerWritten = inner.Write();
  const std::vector<uint8_t> innerBytes(innerWritten.begin(), innerWritten.end());
  const std::vector<uint8_t> native = {'n', 'a', 't', 'i', 'v', 'e'};
  struct Case {
    const char* what;
    std::vector<uint8_t> ole1;
    std::string words;
    bool result;  // the cached presentation is written as the group's result
  };
  const Case cases[] = {
      {"native data", objtest::Ole1Object("Package", native), "{\\*\\objclass Package}", false},
      {"native data with a presentation", objtest::Ole1Object("Package", native, objtest::SmallMetafile()), "", true},
      {"native data that are a compound file", objtest::Ole1Object("Word.Document.8", innerBytes), "", false},
      // No name goes with this class here: its id travels as text, and comes back as the class.
      {"a class known by its id only", objtest::Ole1Object("Word.Document.8", innerBytes),
       "{\\*\\oleclsid \\'7b00020906-0000-0000-C000-000000000046\\'7d}", false},
      {"empty native data", objtest::Ole1Object("Package", {}), "", false},
  };
  for (const Case& c : cases) {
    const Imported first = Import(Doc(c.ole1, c.words));
    ASSERT_EQ(first.result, 0) << c.what;
    ASSERT_EQ(first.storages.size(), 1u) << c.what;
    const ExportedRtf rtf = ExportToRtf(first.bytes);
    ASSERT_EQ(rtf.code, 0) << c.what;
    EXPECT_NE(rtf.rtf.find("{\\*\\objdata"), std::string::npos) << c.what;
    EXPECT_EQ(rtf.rtf.find("{\\result{\\pict") != std::string::npos, c.result) << c.what;
    const Imported second = Import(rtf.rtf);
    ASSERT_EQ(second.result, 0) << c.what;
    ASSERT_EQ(second.storages.size(), 1u) << c.what << "\n" << rtf.rtf;
    EXPECT_EQ(second.storages[0], first.storages[0]) << c.what;
    EXPECT_EQ(rtf.rtf.find("{\\*\\oleclsid \\{00020906-0000-0000-C000-000000000046\\}}") != std::string::npos,
              !c.words.empty() && c.words.find("oleclsid") != std::string::npos)
        << c.what;
  }

  // The OLE 1.0 form of a wrapped object is the one it came from, class name and native data.
  const Imported plain = Import(Doc(objtest::Ole1Object("Package", native), ""));
  ASSERT_EQ(plain.storages.size(), 1u);
  const Ole1Out back = ToOle1(plain.storages[0]);
  EXPECT_EQ(back.result, plat::kOleOk);
  EXPECT_EQ(back.bytes, objtest::Ole1Object("Package", native));
  // Its class is named in the group as well.
  EXPECT_NE(ExportToRtf(plain.bytes).rtf.find("{\\*\\objclass Package}{\\*\\objdata"), std::string::npos);
}

TEST(OleExport, DamagedStoragesAreRefusedInBounds) {
  const std::vector<uint8_t> native = {1, 2, 3, 4};
  const Imported im = Import(Doc(objtest::Ole1Object("Package", native), ""));
  ASSERT_EQ(im.storages.size(), 1u);
  // A storage whose native stream claims more bytes than it holds, and whose CompObj names are
  // longer than their stream, is refused or converted without a read past its bytes.
  plat::cfb::CompoundFile file;
  ASSERT_TRUE(file.Read(im.storages[0].data(), im.storages[0].size()));
  const uint8_t lying[4] = {0xF0, 0xFF, 0xFF, 0x7F};
  file.AddStream(0, u"\u0001Ole10Native", lying, sizeof lying);
  const uint8_t compObj[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0xFF, 0xFF, 0, 0};
  file.AddStream(0, u"\u0001CompObj", compObj, sizeof compObj);
  const auto written = file.Write();
  EXPECT_LT(ToOle1(std::vector<uint8_t>(written.begin(), written.end())).result, 0);

  // Cut and damaged copies: whatever the answer, the sanitizer build sees no read outside.
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes = im.storages[0];
    for (int k = 0; k < 3; ++k) bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 16);
    if (round % 5 == 0) bytes.resize(next() % bytes.size());
    ToOle1(bytes);
  }
  EXPECT_EQ(ToOle1({}).result, plat::kOleBadFormat);
  EXPECT_EQ(ToOle1({1, 2, 3}).result, plat::kOleBadFormat);
}

// A presentation stream as a data cache writes it: clipboard format (0: none; a registered format by
// its name), no target device, content aspect, every index, extents and the data.
std::vector<uint8_t> PresentationStream(uint32_t format, const std::vector<uint8_t>& data, const std::string& name = "") {
  hostdoc::ByteWriter w;
  if (!name.empty()) {
    w.U32(static_cast<uint32_t>(name.size() + 1));
    for (char c : name) w.U8(static_cast<uint8_t>(c));
    w.U8(0);
  } else if (format == 0) {
    w.U32(0);
  } else {
    w.U32(0xFFFFFFFFu).U32(format);
  }
  w.U32(4).U32(1).U32(0xFFFFFFFFu).U32(0x10).U32(0).U32(2540).U32(1270);
  w.U32(static_cast<uint32_t>(data.size())).Put(data);
  return w.bytes;
}

// The bytes of the result picture's hexadecimal data; empty without a result.
std::vector<uint8_t> ResultPicture(const std::string& rtf) {
  std::vector<uint8_t> out;
  const size_t result = rtf.find("{\\result{\\pict\\wmetafile8");
  if (result == std::string::npos) return out;
  size_t at = rtf.find("\r\n", result);
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (int high = -1; at < rtf.size() && rtf[at] != '}'; ++at) {
    if (rtf[at] == '\r' || rtf[at] == '\n') continue;
    if (high < 0) {
      high = nibble(rtf[at]);
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | nibble(rtf[at])));
      high = -1;
    }
  }
  return out;
}

TEST(OleExport, CachedBitmapIsDrawnAsTheResult) {
  const Imported base = Import(Doc(objtest::Ole1Object("Package", {1, 2, 3}), ""));
  ASSERT_EQ(base.storages.size(), 1u);
  // 24 bits, 2 x 2: rows of 8 bytes.
  hostdoc::ByteWriter dib;
  dib.U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
  for (uint8_t i = 0; i < 16; ++i) dib.U8(static_cast<uint8_t>(0x40 + i));
  const std::vector<uint8_t> cut(dib.bytes.begin(), dib.bytes.end() - 1);
  CFBuffer drawn, rectangle;
  ASSERT_NE(MakeMetafileFromObjectDib(dib.bytes.data(), dib.bytes.size(), drawn), 0u);
  fltexp::MakeRectangleMetafile(rectangle, 1440, 720);
  const std::vector<uint8_t> drawnBytes(drawn.Data(), drawn.Data() + drawn.Length());
  const std::vector<uint8_t> rectangleBytes(rectangle.Data(), rectangle.Data() + rectangle.Length());

  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> presentations;  // \2OlePres000, \2OlePres001, ...
    const std::vector<uint8_t>& expected;
  } cases[] = {
      {"a bitmap as the first presentation", {PresentationStream(8, dib.bytes)}, drawnBytes},
      {"a bitmap after one of another format", {PresentationStream(2, {1, 2, 3, 4}), PresentationStream(8, dib.bytes)},
       drawnBytes},
      {"a bitmap cut short", {PresentationStream(8, cut)}, rectangleBytes},
      {"another format alone", {PresentationStream(2, {1, 2, 3, 4})}, rectangleBytes},
      // How a cache of an enhanced metafile is stored: no format here, the picture in another stream.
      {"no format", {PresentationStream(0, {})}, rectangleBytes},
      {"a format known by its name", {PresentationStream(0, {1, 2, 3, 4}, "Embed Source")}, rectangleBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::cfb::CompoundFile file;
    ASSERT_TRUE(file.Read(base.storages[0].data(), base.storages[0].size()));
    char16_t name[] = u"\u0002OlePres000";
    for (size_t i = 0; i < c.presentations.size(); ++i) {
      name[10] = static_cast<char16_t>(u'0' + i);
      file.AddStream(0, name, c.presentations[i].data(), c.presentations[i].size());
    }
    const auto written = file.Write();
    hostdoc::ByteWriter head;
    head.U16(0x8001).U16(0).U16(0x4000).U16(100).U16(100).U16(1440).U16(720).U16(0).U32(0);
    hostdoc::BlockBuilder block(u"x\x01y");
    block.ObjectRecord(head.bytes, objtest::OwnItem(std::vector<uint8_t>(written.begin(), written.end())));
    const ExportedRtf rtf = ExportToRtf(hostdoc::DocBuilder().Block(block.Build()).Build());
    ASSERT_EQ(rtf.code, 0);
    EXPECT_NE(rtf.rtf.find("{\\*\\objdata"), std::string::npos);
    EXPECT_EQ(ResultPicture(rtf.rtf), c.expected) << rtf.rtf;
  }
}

}  // namespace
#endif  // !_WIN32
