// Writes a few host documents, assembled part by part with the test builder, into the directory given:
// seeds that carry the export target past the header into every part of a text block, the section
// records and the fixed objects, whatever the import writes yet.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/host_doc_builder.h"

namespace {

using namespace hostdoc;

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Each name must differ: main builds the file name from it, and a repeated one would overwrite the
// earlier seed.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  const std::vector<uint8_t> section = SectionBuilder().Build();

  // The one text here that does not end in \r.
  seeds.push_back({"one-paragraph", DocBuilder().Block(BlockBuilder(u"Hello").Build()).Section(section).Build()});

  BlockBuilder formatted(u"Bold and plain\rSecond\r");
  formatted.CharFormat({}).CharFormat({-280, 700, 1, 1, 0, 0, 0x12, "", u"Times New Roman"});
  formatted.Run({1, 1, 4}).Run({2, 5, 11});
  ParaFormatFields tabs;
  tabs.leftTabs = {720, 1440};
  tabs.leftIndent = 360;
  formatted.ParaFormat({}).ParaFormat(tabs);
  // Positions count from 1, both ends included: the first 14 characters and their \r fill 1 to 15,
  // the next 6 and theirs 16 to 22.
  formatted.ParaRun({1, 1, 15}).ParaRun({2, 16, 22});
  seeds.push_back({"formats-and-tabs", DocBuilder().Block(formatted.Build()).Section(section).Build()});

  // A reader finds the second block only through the length of the first, as CFDocStream does with
  // nextBlock.
  seeds.push_back({"two-blocks", DocBuilder()
                                     .Block(BlockBuilder(u"First block\r").Build())
                                     .Block(BlockBuilder(u"Second block\r").Build())
                                     .Section(section)
                                     .Build()});

  // One-byte characters send CFDocStream through ConvertText8, so its text pointer leads to a
  // converted copy, not into the block.
  seeds.push_back({"eight-bit-text",
                   DocBuilder().Block(BlockBuilder().Text8("8-bit text\r", 0).Build()).Section(section).Build()});

  BlockBuilder parts(u"\x1\x1\x1 table, object, field\r");
  parts.Object().Table1(1, 2).CellFormat().Field().Table2(1, 1).Frame().Name(u"name").Table3(1, 1);
  // The text has 25 characters, three \x1 and 22 more, so 26 is the position of its final 0.
  parts.SectionMark({1, 1, 26});
  seeds.push_back({"every-part", DocBuilder()
                                     .Block(parts.Build())
                                     .FixedObjectRecord(FixedObject({1, 2, 3, 4}))
                                     .Section(section)
                                     .Build()});

  seeds.push_back({"headers-and-footers",
                   DocBuilder()
                       .Block(BlockBuilder(u"Body\r").Build())
                       .Section(SectionBuilder()
                                    .Story(0x1, BlockBuilder(u"Header\r").Build())
                                    .Story(0x4, BlockBuilder(u"Footer\r").Build())
                                    .Columns({4000, 4000}, {720})
                                    .Build())
                       .Section(section)
                       .Build()});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_export_seeds DIRECTORY\n");
    return 64;
  }
  try {
    // Seeds() finishes before the first write, so an exception from a builder leaves no new files,
    // while a failed write keeps those already written. The directory must exist, since fopen does
    // not create it.
    for (const auto& [name, bytes] : Seeds()) {
      std::string path = std::string(argv[1]) + "/built-" + name + ".hdoc";
      if (!Write(path, bytes)) {
        std::fprintf(stderr, "make_export_seeds: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_export_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
