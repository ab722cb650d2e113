// The presentation of an OLE object on the way out, on each back end: a storage whose cache holds an
// enhanced metafile as Office stores it (a presentation stream without a clipboard format, the picture
// in a stream of its own) still gives the object a metafile picture, the one the system draws from
// the cache or, where none can be drawn, a rectangle of the object's size.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#endif

#include <string>
#include <vector>

#include "tests/object_test_data.h"
#include "tests/support/host_doc_builder.h"
#include "tests/support/writer_harness.h"
#ifndef _WIN32
#include "platform/posix/compound_file_posix.h"
#endif

namespace {

// A picture of 100 x 50 pixels: the header record, the end record.
std::vector<uint8_t> SmallEnhancedMetafile() {
  hostdoc::ByteWriter w;
  w.U32(1).U32(108).U32(0).U32(0).U32(99).U32(49).U32(0).U32(0).U32(2540).U32(1270);
  w.U32(0x464D4520).U32(0x10000).U32(128).U32(2).U16(1).U16(0).U32(0).U32(0).U32(0);
  w.U32(1024).U32(768).U32(320).U32(240).U32(0).U32(0).U32(0).U32(320000).U32(240000);
  w.U32(14).U32(20).U32(0).U32(16).U32(20);
  return w.bytes;
}

struct Stream {
  const char16_t* name;
  std::vector<uint8_t> bytes;
};

std::vector<Stream> OfficeCacheStreams() {
  hostdoc::ByteWriter ole, presentation;
  ole.U32(0x02000001).Zeros(16);
  // No clipboard format, no target device, content aspect, every index, no size, no data.
  presentation.U32(0).U32(4).U32(1).U32(0xFFFFFFFFu).U32(0).U32(0).U32(0).U32(0).U32(0);
  return {{u"\u0001Ole", ole.bytes}, {u"\u0002OlePres000", presentation.bytes}, {u"\u0003EPRINT", SmallEnhancedMetafile()}};
}

#ifdef _WIN32
std::vector<uint8_t> CompoundFileOf(const std::vector<Stream>& streams) {
  std::vector<uint8_t> out;
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
  HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (SUCCEEDED(hr))
    hr = ::StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
  for (const Stream& s : streams) {
    IStream* stream = nullptr;
    if (SUCCEEDED(hr))
      hr = storage->CreateStream(reinterpret_cast<const wchar_t*>(s.name), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                 0, 0, &stream);
    if (SUCCEEDED(hr)) hr = stream->Write(s.bytes.data(), static_cast<ULONG>(s.bytes.size()), nullptr);
    if (stream != nullptr) stream->Release();
  }
  if (SUCCEEDED(hr)) out = objtest::CommittedStorageBytes(bytes, storage);
  if (storage != nullptr) storage->Release();
  if (bytes != nullptr) bytes->Release();
  return out;
}
#else
std::vector<uint8_t> CompoundFileOf(const std::vector<Stream>& streams) {
  plat::cfb::CompoundFile file;
  for (const Stream& s : streams) file.AddStream(0, s.name, s.bytes.data(), s.bytes.size());
  const auto written = file.Write();
  return std::vector<uint8_t>(written.begin(), written.end());
}
#endif

TEST(OlePresentation, AnEnhancedMetafileCacheGivesAMetafileResult) {
  const std::vector<uint8_t> storage = CompoundFileOf(OfficeCacheStreams());
  ASSERT_FALSE(storage.empty());
  hostdoc::ByteWriter head;
  head.U16(0x8001).U16(0).U16(0x4000).U16(100).U16(100).U16(1440).U16(720).U16(0).U32(0);
  hostdoc::BlockBuilder block(u"x\x01y");
  block.ObjectRecord(head.bytes, objtest::OwnItem(storage));
  const ExportedRtf rtf = ExportToRtf(hostdoc::DocBuilder().Block(block.Build()).Build());
  ASSERT_EQ(rtf.code, 0);
  // The picture is the object's result; a system that cannot write this storage in its OLE 1.0 form
  // writes the picture alone.
  const bool written = rtf.rtf.find("{\\*\\objdata") != std::string::npos;
#ifndef _WIN32
  EXPECT_TRUE(written) << rtf.rtf;
#endif
  EXPECT_NE(rtf.rtf.find(written ? "{\\result{\\pict\\wmetafile8" : "{\\pict\\wmetafile8"), std::string::npos) << rtf.rtf;
}

}  // namespace
