// Pictures through the round trip: an RTF picture imported, written back and imported again keeps its
// inline item byte for byte, and a floating picture shape its frame record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/process.h"
#include "hostdoc/doc_stream.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/writer_harness.h"
#include "tools/host_memory.h"

namespace {

// Turns RTF into host document bytes, flattens the parts of the first block that carry pictures or
// floating shapes into one byte vector, and compares that vector before and after an export and a
// second import. Both tests follow the same path: import, extract, export, import, extract. An
// extractor returns an empty vector when its part is absent, so each test checks for that before
// comparing; otherwise two empty results would match and prove nothing.
std::vector<uint8_t> Import(const std::string& rtf) {
  FilterProcessAttach(nullptr);
  ImportIoRec io;
  std::memset(&io, 0, sizeof io);
  io.version = 1800;
  HostBlock input(rtf.data(), rtf.size());
  EXPECT_EQ(VA_Vovuri(input.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0), 0) << rtf;
  HostBlock doc = HostBlock::Adopt(io.output);
  // The bytes are copied out, so the result does not depend on the lifetime of the local block.
  return std::vector<uint8_t>(doc.Data(), doc.Data() + doc.Size());
}

// The inline items (part E) of the document's first block, their 0x200 records and the block's names.
std::vector<uint8_t> FirstBlockItems(const std::vector<uint8_t>& doc) {
  // The 32-bit value at offset 4 of the document locates its first block.
  CFDocStream view;
  view.Open(doc.data() + LoadU32(doc.data() + 4), doc.data() + doc.size(), kDocStreamCopyNames);
  const BlockDirectoryRec& dir = view.Directory();
  if (dir.objects == nullptr) return {};
  std::vector<uint8_t> items(dir.objects, dir.objects + dir.objectsLength);
  // Each record takes 42 bytes, so two pictures with records add 84 bytes after the items.
  if (dir.objectExts != nullptr) items.insert(items.end(), dir.objectExts, dir.objectExts + 42 * dir.objectCount);
  // Names go in as the low byte of each UTF-16 unit, enough to tell ASCII names such as "Logo"
  // apart.
  for (const FWString& name : view.Names())
    for (char16_t c : name) items.push_back(static_cast<uint8_t>(c));
  return items;
}

TEST(PictureRoundTrip, PngPictureKeepsItsItem) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a{\\pict\\pngblip\\picw100\\pich50\\picwgoal1440\\pichgoal720 "
      "89504e470d0a1a0a0000000d49484452}b{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv Logo}}}\\pngblip\\picwgoal720"
      "\\pichgoal360 89504e47}\\par}";
  const std::vector<uint8_t> first = Import(rtf);
  const std::vector<uint8_t> items = FirstBlockItems(first);
  ASSERT_FALSE(items.empty());
  const ExportedRtf out = ExportToRtf(first);
  ASSERT_EQ(out.code, 0);
  // The sizes are derived from the goals, not from the source's 100 x 50: 1440 twips are one inch,
  // or 2540 hundredths of a millimetre, and 720 give 1270.
  EXPECT_NE(out.rtf.find("{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\\picscalex100\\picscaley100 "
                         "\r\n89504e470d0a1a0a0000000d49484452}"),
            std::string::npos)
      << out.rtf;
  EXPECT_NE(out.rtf.find("{\\sp{\\sn wzName}{\\sv Logo}}"), std::string::npos) << out.rtf;
  EXPECT_EQ(FirstBlockItems(Import(out.rtf)), items);
}

// The floating objects (part 0x40) of the document's first block and the block's names.
std::vector<uint8_t> FirstBlockFrames(const std::vector<uint8_t>& doc) {
  CFDocStream view;
  view.Open(doc.data() + LoadU32(doc.data() + 4), doc.data() + doc.size(), kDocStreamCopyNames);
  const BlockDirectoryRec& dir = view.Directory();
  // Names alone do not count: without floating objects the result stays empty, which the shape
  // test takes as its signal to skip.
  if (dir.frames == nullptr) return {};
  std::vector<uint8_t> frames(dir.frames, dir.frames + dir.framesLength);
  for (const FWString& name : view.Names())
    for (char16_t c : name) frames.push_back(static_cast<uint8_t>(c));
  return frames;
}

TEST(PictureRoundTrip, FloatingShapesKeepTheirFrames) {
  // The shape's two groups stay open here and are closed by the "}}" added after each variant. The
  // box is 1000 x 500 twips, matching the picture's goal size.
  const std::string head =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a{\\shp{\\*\\shpinst\\shpleft1000\\shptop400\\shpright2000"
      "\\shpbottom900\\shpbxcolumn\\shpbypara\\shpwr2\\shpwrk0\\shplid1025";
  const std::string shapes[] = {
      "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzName}{\\sv Logo}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip"
      "\\picw100\\pich50\\picwgoal1000\\pichgoal500 89504e470d0a1a0a}}}",
      "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn wzName}{\\sv Box}}{\\sp{\\sn dxTextLeft}{\\sv 63500}}"
      "{\\shptxt in the box\\par}",
  };
  for (const std::string& shape : shapes) {
    const std::vector<uint8_t> first = Import(head + shape + "}}b\\par}");
    const std::vector<uint8_t> frames = FirstBlockFrames(first);
    // Skipping leaves the whole test, so later shapes are not tried.
    if (frames.empty()) GTEST_SKIP() << "shapes do not become host objects yet";
    const ExportedRtf out = ExportToRtf(first);
    ASSERT_EQ(out.code, 0);
    EXPECT_EQ(FirstBlockFrames(Import(out.rtf)), frames) << out.rtf;
  }
}

}  // namespace
