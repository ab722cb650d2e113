// Hand assembly of packed text blocks and whole host documents for the tests, without the import:
// a few lines per case. Everything not given takes the value the import would write, so that
//   BlockBuilder(u"Hello").Build()
// is a one-paragraph block as the import packs it (one run, one Arial format, one paragraph run
// ending at the final 0, one paragraph format, flags 0x1 | 0x2, code page 1252). Records are kept
// whole; the block's flags decide which of their optional parts are written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hostdoc {

// Little-endian appending.
class ByteWriter {
 public:
  std::vector<uint8_t> bytes;
  ByteWriter& U8(uint8_t v);
  ByteWriter& U16(uint16_t v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& Zeros(size_t n);
  ByteWriter& Put(const std::vector<uint8_t>& more);
  ByteWriter& Utf16(const std::u16string& text, bool withZero);
  size_t Size() const { return bytes.size(); }
  void PatchU16(size_t at, uint16_t v);
  void PatchU32(size_t at, uint32_t v);
};

struct RunFields {
  uint16_t format = 1;
  uint16_t start = 1;
  uint16_t length = 0;
  int16_t baseline = 0;
  uint32_t color = 0x40000000;
  uint16_t fieldId = 0;
  uint8_t fieldFlags = 0;
  uint8_t fieldType = 0;
  uint32_t background = 0x50000000;
  uint16_t styleId = 0;  // second part (flag 0x8)
};

struct CharFormatFields {
  int16_t height = -240;
  int16_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charset = 0;
  uint8_t pitchFamily = 0x22;
  std::string face8;               // the 8-bit face of the first part; the import leaves it empty
  std::u16string face = u"Arial";  // the UTF-16 face of the second part (flag 0x1)
};

struct ParaRunFields {
  uint16_t format = 1;
  uint16_t start = 1;
  uint16_t end = 1;
  uint16_t styleId = 0;  // second part (flag 0x10)
};

struct ParaFormatFields {
  uint16_t flags = 0;
  int16_t leftIndent = 0;
  int16_t rightIndent = 0;
  int16_t firstIndent = 0;
  uint16_t spaceBefore = 0;
  uint16_t spaceAfter = 0;
  uint16_t lineSpacing = 100;
  std::vector<uint16_t> leftTabs;  // positions of left tab stops (at most 14); the rest are {1, 32767}
  uint16_t numberingKind = 1;  // first field of the numbering part (flag 0x4); 1 = not numbered
};

// One TableCellRec.
struct CellFields {
  uint16_t start = 1;
  uint16_t end = 1;
  int32_t left = 0;
  int32_t width = 0;
  uint16_t format = 1;
  uint16_t flags = 0;
};

// One CellFormatRec (bytes 0..27 in part G, 28..79 in part 0x400).
struct CellFormatFields {
  int16_t borders[4] = {0, 0, 0, 0};   // left, top, right, bottom
  int16_t paddings[4] = {0, 0, 0, 0};  // left, top, right, bottom
  uint32_t background = 0x50000000;
  uint8_t verticalAlign = 0;
  uint8_t rowFlags = 5;
  uint16_t height = 0;
  uint32_t colors[4] = {0x40000000, 0x40000000, 0x40000000, 0x40000000};
};

struct SectionMarkFields {
  uint16_t section = 1;
  uint16_t start = 1;
  uint16_t end = 1;
};

class BlockBuilder {
 public:
  explicit BlockBuilder(std::u16string text = u"");

  BlockBuilder& Text(std::u16string text);
  // 8-bit text; marker is the high 16 bits of the count word (anything but 2).
  BlockBuilder& Text8(std::string bytes, uint16_t marker = 0);
  // The block flags of the parts that are not counted lists (0x1, 0x2, 0x4, 0x8, 0x10, 0x200,
  // 0x400) and any flag to force; a counted list's flag is added by its first element, and forcing
  // it without elements writes a count of 0.
  BlockBuilder& Flags(uint16_t flags);
  BlockBuilder& CodePage(uint32_t codePage);

  // Adding the first run, format, paragraph run or paragraph format replaces the default one.
  BlockBuilder& Run(RunFields run);
  BlockBuilder& CharFormat(CharFormatFields format);
  BlockBuilder& ParaRun(ParaRunFields run);
  BlockBuilder& ParaFormat(ParaFormatFields format);
  // The border fields of paragraph format i (0-based, counting the formats added), and tab stops
  // {kind, position} in place of its left tabs (at most 14; the rest are {1, 32767}).
  BlockBuilder& ParaBorders(size_t format, uint16_t bits, uint16_t width, uint16_t spacing);
  BlockBuilder& ParaTabs(size_t format, std::vector<std::pair<uint8_t, uint16_t>> tabs);

  BlockBuilder& Object(std::vector<uint8_t> data = {});  // part E, with its 42-byte 0x200 record
  BlockBuilder& Table1(uint16_t rows, uint16_t columns);  // part F
  // A table of part F with the given cells (rows x columns of them, row by row).
  BlockBuilder& Table1Cells(uint16_t rows, uint16_t columns, std::vector<CellFields> cells);
  // A cell format with the given fields (adds flag 0x400 for the colours).
  BlockBuilder& CellFormat(CellFormatFields format);
  BlockBuilder& CellFormat();                            // part G, with its 52-byte 0x400 part
  BlockBuilder& Field(std::vector<uint8_t> data = {});   // part H
  BlockBuilder& TypedField(uint8_t type, uint32_t value, std::vector<uint8_t> data = {});  // part H
  // Fields and links: a record of part H with the given field id (the two above number theirs 1, 2, ...).
  BlockBuilder& FieldRecord(uint16_t id, uint8_t type, uint32_t value, std::vector<uint8_t> data = {});
  BlockBuilder& Table2(uint16_t rows, uint16_t columns);
  BlockBuilder& Frame(std::vector<uint8_t> data = {});
  BlockBuilder& SectionMark(SectionMarkFields mark);
  BlockBuilder& Name(std::u16string name);
  BlockBuilder& Table3(uint16_t rows, uint16_t columns);
  // Pictures and objects: an inline object with its own 20-byte head (the data size at 16 is filled
  // in) and the name number of its 0x200 record; a floating object with its own 60-byte head (the
  // data size at 56 is filled in).
  BlockBuilder& ObjectRecord(std::vector<uint8_t> head, std::vector<uint8_t> data, uint16_t nameNumber = 0);
  BlockBuilder& FrameRecord(std::vector<uint8_t> head, std::vector<uint8_t> data);

  std::vector<uint8_t> Build() const;
  // Offset of HostBlockHeaderRec in the built block.
  size_t HeaderOffset() const;
  uint16_t BuiltFlags() const;

 private:
  struct Table {
    uint16_t rows, columns;
    std::vector<CellFields> cells = {};  // empty: numbered placeholder cells
  };
  static void WriteTable(ByteWriter& w, const Table& t);

  std::u16string text_;
  std::string text8_;
  bool wide_ = true;
  uint16_t marker_ = 2;
  uint16_t flags_ = 0x3;
  uint32_t codePage_ = 1252;
  std::vector<RunFields> runs_;
  std::vector<CharFormatFields> charFormats_;
  std::vector<ParaRunFields> paraRuns_;
  std::vector<ParaFormatFields> paraFormats_;
  struct ParaExtras {
    uint16_t borderBits = 0, borderWidth = 0, borderSpacing = 0;
    std::vector<std::pair<uint8_t, uint16_t>> tabs;
  };
  std::map<size_t, ParaExtras> paraExtras_;
  std::vector<std::vector<uint8_t>> objects_, fields_, frames_;
  std::vector<std::pair<uint8_t, uint32_t>> fieldKinds_;  // type and value of each field record
  std::vector<uint16_t> fieldIds_;  // fields and links: the field id of each record
  std::vector<Table> tables1_, tables2_, tables3_;
  size_t cellFormats_ = 0;
  std::map<size_t, CellFormatFields> cellFormatFields_;  // by 0-based format, where given
  std::vector<SectionMarkFields> marks_;
  std::vector<std::u16string> names_;
  // Pictures and objects: given heads and name numbers, by 0-based object or frame.
  std::map<size_t, std::vector<uint8_t>> objectHeads_, frameHeads_;
  std::map<size_t, uint16_t> objectNames_;
};

// One HostSectionRec: a 50-byte header, stories, the columns block and the page border.
class SectionBuilder {
 public:
  // flag: 0x1 header, 0x2 first-page header, 0x4 footer, 0x8 first-page footer, 0x80 left-page
  // header, 0x8000 left-page footer.
  SectionBuilder& Story(uint16_t flag, std::vector<uint8_t> block);
  // flag: 0x100, 0x200, 0x400, 0x800 (objects of the four stories), 0x10, 0x20 (left-page ones).
  SectionBuilder& Objects(uint16_t flag, std::vector<std::vector<uint8_t>> objects);
  // Columns of their own widths (flags 0x1000 and 0x2000); without, one column.
  SectionBuilder& Columns(std::vector<uint32_t> widths, std::vector<uint32_t> gaps);
  // Columns of equal width: the columns block's count, gap and line width (section flag 0x20).
  SectionBuilder& EqualColumns(uint16_t count, uint32_t gap, uint16_t lineWidth = 0);
  // The page border: widths, spacings (left, top, right, bottom), colours and options.
  SectionBuilder& Border(std::vector<uint16_t> widths, std::vector<uint16_t> spacings, std::vector<uint32_t> colors,
                         uint32_t options);
  // A left-page story (0x80 or 0x8000) shown from another section: its u16 source, no block.
  SectionBuilder& LeftSource(uint16_t flag, uint16_t source);
  // Fields of the 50-byte header set after the rest (distances 14..20, page 22 and 26, margins 30..36,
  // section flags 38, story sources 42..48).
  SectionBuilder& HeaderU16(size_t offset, uint16_t value);
  SectionBuilder& HeaderU32(size_t offset, uint32_t value);
  std::vector<uint8_t> Build() const;

 private:
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> stories_;
  std::vector<std::pair<uint16_t, std::vector<std::vector<uint8_t>>>> objects_;
  std::vector<uint32_t> widths_, gaps_;
  uint16_t equalColumns_ = 0, lineWidth_ = 0;
  uint32_t equalGap_ = 0;
  std::vector<uint16_t> borderWidths_ = {0, 0, 0, 0}, borderSpacings_ = {0, 0, 0, 0};
  std::vector<uint32_t> borderColors_ = {0x40000000, 0x40000000, 0x40000000, 0x40000000};
  uint32_t borderOptions_ = 1;
  std::vector<std::pair<uint16_t, uint16_t>> leftSources_;
  std::vector<std::pair<size_t, uint16_t>> header16_;
  std::vector<std::pair<size_t, uint32_t>> header32_;
};

// The 48-byte document information of a new document (no title, styles or strings).
std::vector<uint8_t> DefaultDocInfo();
// A FixedObjectRec: a 36-byte head whose u32 at 22 is the size of the data that follows.
std::vector<uint8_t> FixedObject(std::vector<uint8_t> data = {});

class DocBuilder {
 public:
  DocBuilder& Version(uint16_t version);
  DocBuilder& Block(std::vector<uint8_t> block);
  DocBuilder& FixedObjectRecord(std::vector<uint8_t> record);
  DocBuilder& DocInfo(std::vector<uint8_t> info);
  DocBuilder& Section(std::vector<uint8_t> record);
  std::vector<uint8_t> Build() const;
  // Offset of the first body block's byte after the blocks (where fixed objects begin).
  size_t BlocksEnd() const;

 private:
  uint16_t version_ = 1800;
  std::vector<std::vector<uint8_t>> blocks_, fixedObjects_, sections_;
  std::vector<uint8_t> docInfo_ = DefaultDocInfo();
};

}  // namespace hostdoc
