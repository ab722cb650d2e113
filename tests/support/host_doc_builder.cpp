/*
 * Builds binary host documents for tests from the inside out, with all numbers little-endian. A
 * block built here goes into a section as a story or into the document as a block, and finished
 * sections go into the document. The setters only collect values; the Build methods write them in
 * a fixed order, fill in counts and sizes, and leave the builder unchanged. Values are mostly
 * written as given, so a test can also describe inconsistent documents.
 */
#include "tests/support/host_doc_builder.h"

#include <stdexcept>

namespace hostdoc {

ByteWriter& ByteWriter::U8(uint8_t v) {
  bytes.push_back(v);
  return *this;
}
// The low byte goes first: 0x1234 is stored as 34 12. U32 and the patch methods keep the same
// order.
ByteWriter& ByteWriter::U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
ByteWriter& ByteWriter::U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
ByteWriter& ByteWriter::Zeros(size_t n) {
  bytes.insert(bytes.end(), n, 0);
  return *this;
}
ByteWriter& ByteWriter::Put(const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}
ByteWriter& ByteWriter::Utf16(const std::u16string& text, bool withZero) {
  for (char16_t c : text) U16(static_cast<uint16_t>(c));
  if (withZero) U16(0);
  return *this;
}
// Overwrites bytes already written and does not grow the buffer; at() throws when the position
// lies past the end.
void ByteWriter::PatchU16(size_t at, uint16_t v) {
  bytes.at(at) = static_cast<uint8_t>(v);
  bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void ByteWriter::PatchU32(size_t at, uint32_t v) {
  PatchU16(at, static_cast<uint16_t>(v));
  PatchU16(at + 2, static_cast<uint16_t>(v >> 16));
}

BlockBuilder::BlockBuilder(std::u16string text) { Text(std::move(text)); }

// Text and Text8 replace each other's content, so the last call decides both the text and its
// width.
BlockBuilder& BlockBuilder::Text(std::u16string text) {
  text_ = std::move(text);
  text8_.clear();
  wide_ = true;
  marker_ = 2;
  return *this;
}

BlockBuilder& BlockBuilder::Text8(std::string bytes, uint16_t marker) {
  // Marker and character width must agree, since wide_ alone decides the size of the characters
  // and of the closing zero.
  if (marker == 2) throw std::invalid_argument("marker 2 means UTF-16 text");
  text8_ = std::move(bytes);
  text_.clear();
  wide_ = false;
  marker_ = marker;
  return *this;
}

BlockBuilder& BlockBuilder::Flags(uint16_t flags) {
  // This replaces the bits collected so far, including the 0x400 that CellFormat with fields sets,
  // so call it before that method.
  flags_ = flags;
  return *this;
}
BlockBuilder& BlockBuilder::CodePage(uint32_t codePage) {
  codePage_ = codePage;
  return *this;
}
BlockBuilder& BlockBuilder::Run(RunFields run) {
  runs_.push_back(run);
  return *this;
}
BlockBuilder& BlockBuilder::CharFormat(CharFormatFields format) {
  charFormats_.push_back(std::move(format));
  return *this;
}
BlockBuilder& BlockBuilder::ParaRun(ParaRunFields run) {
  paraRuns_.push_back(run);
  return *this;
}
BlockBuilder& BlockBuilder::ParaFormat(ParaFormatFields format) {
  paraFormats_.push_back(format);
  return *this;
}
BlockBuilder& BlockBuilder::ParaBorders(size_t format, uint16_t bits, uint16_t width, uint16_t spacing) {
  // format is the zero-based position of the paragraph format. It need not exist yet, and 0 also
  // reaches the default format that Build supplies when none was added.
  ParaExtras& x = paraExtras_[format];
  x.borderBits = bits;
  x.borderWidth = width;
  x.borderSpacing = spacing;
  return *this;
}
BlockBuilder& BlockBuilder::ParaTabs(size_t format, std::vector<std::pair<uint8_t, uint16_t>> tabs) {
  // Build writes exactly 14 slots, so further stops would be dropped silently.
  if (tabs.size() > 14) throw std::invalid_argument("a paragraph format holds 14 tab stops");
  paraExtras_[format].tabs = std::move(tabs);
  return *this;
}
BlockBuilder& BlockBuilder::Object(std::vector<uint8_t> data) {
  objects_.push_back(std::move(data));
  return *this;
}
BlockBuilder& BlockBuilder::Table1(uint16_t rows, uint16_t columns) {
  tables1_.push_back({rows, columns});
  return *this;
}
BlockBuilder& BlockBuilder::Table1Cells(uint16_t rows, uint16_t columns, std::vector<CellFields> cells) {
  tables1_.push_back(Table{rows, columns, std::move(cells)});
  return *this;
}
BlockBuilder& BlockBuilder::CellFormat(CellFormatFields format) {
  // Stored under the index the format is about to get. Formats added without fields have no entry
  // here, which is how Build tells the two kinds apart.
  cellFormatFields_[cellFormats_] = format;
  flags_ |= 0x400;
  ++cellFormats_;
  return *this;
}
BlockBuilder& BlockBuilder::CellFormat() {
  ++cellFormats_;
  return *this;
}
BlockBuilder& BlockBuilder::Field(std::vector<uint8_t> data) { return TypedField(0, 0, std::move(data)); }
BlockBuilder& BlockBuilder::TypedField(uint8_t type, uint32_t value, std::vector<uint8_t> data) {
  // The id is the one-based position among all fields, including those added with an id of their
  // own: after one FieldRecord with id 9, the next typed field gets id 2.
  return FieldRecord(static_cast<uint16_t>(fields_.size() + 1), type, value, std::move(data));
}
// Fields and links: a record with a field id of its own.
BlockBuilder& BlockBuilder::FieldRecord(uint16_t id, uint8_t type, uint32_t value, std::vector<uint8_t> data) {
  // The three lists run in parallel and are read with one index in Build, so they must grow
  // together.
  fields_.push_back(std::move(data));
  fieldKinds_.emplace_back(type, value);
  fieldIds_.push_back(id);
  return *this;
}
BlockBuilder& BlockBuilder::Table2(uint16_t rows, uint16_t columns) {
  tables2_.push_back({rows, columns});
  return *this;
}
BlockBuilder& BlockBuilder::Frame(std::vector<uint8_t> data) {
  frames_.push_back(std::move(data));
  return *this;
}
BlockBuilder& BlockBuilder::SectionMark(SectionMarkFields mark) {
  marks_.push_back(mark);
  return *this;
}
BlockBuilder& BlockBuilder::Name(std::u16string name) {
  names_.push_back(std::move(name));
  return *this;
}
// Pictures and objects.
BlockBuilder& BlockBuilder::ObjectRecord(std::vector<uint8_t> head, std::vector<uint8_t> data, uint16_t nameNumber) {
  // Short heads are padded with zeros. Build takes only the first 16 bytes and writes the real
  // data size in place of the last four.
  head.resize(20);
  objectHeads_[objects_.size()] = std::move(head);
  // Read before the push below, size() is the index of the new object. Name number 0 means no name
  // and is written as 0 in Build.
  if (nameNumber != 0) objectNames_[objects_.size()] = nameNumber;
  objects_.push_back(std::move(data));
  return *this;
}
BlockBuilder& BlockBuilder::FrameRecord(std::vector<uint8_t> head, std::vector<uint8_t> data) {
  // As for objects, the last four bytes give way to the data size, here at offset 56.
  head.resize(60);
  frameHeads_[frames_.size()] = std::move(head);
  frames_.push_back(std::move(data));
  return *this;
}
BlockBuilder& BlockBuilder::Table3(uint16_t rows, uint16_t columns) {
  tables3_.push_back({rows, columns});
  return *this;
}

size_t BlockBuilder::HeaderOffset() const {
  size_t n = wide_ ? text_.size() : text8_.size();
  // Four bytes of marker and count come first, then the text with its zero. "abc" gives 4 + 4 * 2
  // = 12 as UTF-16 and 4 + 4 = 8 as 8-bit text.
  return 4 + (n + 1) * (wide_ ? 2 : 1);
}

uint16_t BlockBuilder::BuiltFlags() const {
  // Lists that carry their own count switch on their bit when they are not empty. A bit set
  // through Flags for an empty list stays set, and Build then writes a count of 0.
  uint16_t flags = flags_;
  if (!tables2_.empty()) flags |= 0x20;
  if (!frames_.empty()) flags |= 0x40;
  if (!marks_.empty()) flags |= 0x80;
  if (!names_.empty()) flags |= 0x100;
  if (!tables3_.empty()) flags |= 0x800;
  return flags;
}

void BlockBuilder::WriteTable(ByteWriter& w, const Table& t) {
  // Head: rows, columns, 8 more bytes; then one 18-byte cell per row and column, numbered.
  w.U16(t.rows).U16(t.columns).Zeros(8);
  // Given cells are written as they are; their number is not compared with rows times columns.
  if (!t.cells.empty()) {
    for (const CellFields& c : t.cells)
      w.U16(c.start).U16(c.end).U32(static_cast<uint32_t>(c.left)).U32(static_cast<uint32_t>(c.width)).U16(c.format).U16(c.flags).U16(0);
    return;
  }
  // The cast makes the product unsigned, because 65535 * 65535 would overflow int. A 2 by 3 table
  // takes 12 + 6 * 18 = 120 bytes.
  for (uint32_t cell = 0; cell < uint32_t(t.rows) * t.columns; ++cell) w.U16(static_cast<uint16_t>(cell + 1)).U16(1).Zeros(14);
}

std::vector<uint8_t> BlockBuilder::Build() const {
  const size_t n = wide_ ? text_.size() : text8_.size();
  // The character count has only the low 16 bits of the block's first value.
  if (n > 0xFFFF) throw std::invalid_argument("text too long for a block");
  const uint16_t count = static_cast<uint16_t>(n);

  std::vector<RunFields> runs = runs_;
  // Empty lists get one default record that covers the text. For "abc" the run holds 1, 1, 3 and
  // the paragraph run 1, 1, 4. The local copies are used from here on, so that counts and records
  // agree.
  if (runs.empty()) runs.push_back(RunFields{1, 1, count});
  std::vector<CharFormatFields> formats = charFormats_;
  if (formats.empty()) formats.emplace_back();
  std::vector<ParaRunFields> paraRuns = paraRuns_;
  if (paraRuns.empty()) paraRuns.push_back(ParaRunFields{1, 1, static_cast<uint16_t>(count + 1)});
  std::vector<ParaFormatFields> paraFormats = paraFormats_;
  for (const ParaFormatFields& p : paraFormats)
    if (p.leftTabs.size() > 14) throw std::invalid_argument("a paragraph format holds 14 tab stops");
  if (paraFormats.empty()) paraFormats.emplace_back();
  const uint16_t flags = BuiltFlags();

  ByteWriter w;
  // Marker 2 with three characters gives 0x00020003, stored as 03 00 02 00.
  w.U32(uint32_t(marker_) << 16 | count);
  if (wide_) {
    w.Utf16(text_, true);
  } else {
    for (char c : text8_) w.U8(static_cast<uint8_t>(c));
    w.U8(0);
  }
  const size_t header = w.Size();
  w.U32(0);  // the rest length, patched at the end
  // These counts are what tells a reader how many records follow, so their order and that of the
  // loops below must change together.
  w.U16(static_cast<uint16_t>(runs.size())).U16(static_cast<uint16_t>(formats.size()));
  w.U16(static_cast<uint16_t>(paraRuns.size())).U16(static_cast<uint16_t>(paraFormats.size()));
  w.U16(static_cast<uint16_t>(objects_.size())).U16(static_cast<uint16_t>(tables1_.size()));
  w.U16(static_cast<uint16_t>(cellFormats_)).U16(static_cast<uint16_t>(fields_.size()));
  w.U16(flags);

  for (const RunFields& r : runs) {
    w.U16(r.format).U16(r.start).U16(r.length).U16(static_cast<uint16_t>(r.baseline)).U32(r.color);
    w.U16(r.fieldId).U8(r.fieldFlags).U8(r.fieldType).U32(r.background);
  }
  for (const CharFormatFields& f : formats) {
    w.U16(static_cast<uint16_t>(f.height)).U16(0).U16(0).U16(0).U16(static_cast<uint16_t>(f.weight));
    w.U8(f.italic).U8(f.underline).U8(f.strikeOut).U8(f.charset).U8(0).U8(0).U8(2).U8(f.pitchFamily);
    // Cutting at 31 bytes leaves room for at least one zero in the 32-byte name field.
    std::string face = f.face8.substr(0, 31);
    for (char c : face) w.U8(static_cast<uint8_t>(c));
    w.Zeros(32 - face.size());
  }
  for (const ParaRunFields& p : paraRuns) w.U16(p.format).U16(p.start).U16(p.end);
  for (size_t i = 0; i < paraFormats.size(); ++i) {
    const ParaFormatFields& p = paraFormats[i];
    auto extras = paraExtras_.find(i);
    const ParaExtras none;
    const ParaExtras& x = extras == paraExtras_.end() ? none : extras->second;
    w.U16(p.flags).U16(static_cast<uint16_t>(p.leftIndent)).U16(static_cast<uint16_t>(p.rightIndent));
    w.U16(static_cast<uint16_t>(p.firstIndent)).U16(p.spaceBefore).U16(p.spaceAfter).U16(p.lineSpacing);
    w.U16(x.borderBits).U16(x.borderWidth).U16(x.borderSpacing);
    for (size_t tab = 0; tab < 14; ++tab) {
      // Stops from ParaTabs win over leftTabs as a whole; the two are not merged. Unused slots get
      // kind 1 and position 32767, so a single stop is followed by 13 of those.
      if (!x.tabs.empty()) {
        w.U8(tab < x.tabs.size() ? x.tabs[tab].first : 1).U16(tab < x.tabs.size() ? x.tabs[tab].second : 32767);
      } else {
        w.U8(1).U16(tab < p.leftTabs.size() ? p.leftTabs[tab] : 32767);
      }
    }
  }
  for (size_t i = 0; i < objects_.size(); ++i) {
    // Head: a kind and an id, the u32 data size at 16, then the data.
    auto head = objectHeads_.find(i);  // pictures and objects: a head of the test's own
    if (head != objectHeads_.end()) {
      w.Put(std::vector<uint8_t>(head->second.begin(), head->second.begin() + 16));
      w.U32(static_cast<uint32_t>(objects_[i].size())).Put(objects_[i]);
      continue;
    }
    // The default head is 2 + 2 + 12 = 16 bytes, which puts the data size at the same offset as in
    // the branch above.
    w.U16(1).U16(static_cast<uint16_t>(i + 1)).Zeros(12).U32(static_cast<uint32_t>(objects_[i].size())).Put(objects_[i]);
  }
  for (const Table& t : tables1_) WriteTable(w, t);
  for (size_t i = 0; i < cellFormats_; ++i) {
    auto given = cellFormatFields_.find(i);
    if (given == cellFormatFields_.end()) {
      // A format without fields still fills a record of 28 bytes: its one-based number and zeros.
      w.U16(static_cast<uint16_t>(i + 1)).Zeros(26);
      continue;
    }
    const CellFormatFields& f = given->second;
    for (int16_t v : f.borders) w.U16(static_cast<uint16_t>(v));
    for (int16_t v : f.paddings) w.U16(static_cast<uint16_t>(v));
    w.U32(f.background).U8(f.verticalAlign).U8(f.rowFlags).U16(f.height).U32(0);
  }
  for (size_t i = 0; i < fields_.size(); ++i)
    w.U16(fieldIds_[i])
        .U8(fieldKinds_[i].first)
        .Zeros(3)
        .U32(fieldKinds_[i].second)
        .U32(static_cast<uint32_t>(fields_[i].size()))
        .Put(fields_[i]);

  // The optional parts follow in ascending order of their bits. Those that extend earlier records
  // have no count of their own: they repeat the loop over the same list, defaults included.
  if (flags & 0x1)
    for (const CharFormatFields& f : formats) {
      // The cut also protects the padding: a name over 32 units would make 64 - 2 * size wrap
      // around to a huge count. "Arial" takes 10 bytes and 54 zeros.
      std::u16string face = f.face.substr(0, 31);
      w.Zeros(16).Utf16(face, false).Zeros(64 - 2 * face.size());
    }
  if (flags & 0x2) w.Zeros(16).U32(codePage_);
  if (flags & 0x4)
    for (const ParaFormatFields& p : paraFormats) w.U16(p.numberingKind).Zeros(30);
  if (flags & 0x8)
    for (const RunFields& r : runs) w.U16(r.styleId).Zeros(16);
  if (flags & 0x10)
    for (const ParaRunFields& p : paraRuns) w.U16(p.styleId).Zeros(16);
  if (flags & 0x20) {
    w.U16(static_cast<uint16_t>(tables2_.size()));
    for (const Table& t : tables2_) WriteTable(w, t);
  }
  if (flags & 0x40) {
    w.U16(static_cast<uint16_t>(frames_.size()));
    for (size_t i = 0; i < frames_.size(); ++i) {
      const auto& frame = frames_[i];
      auto head = frameHeads_.find(i);  // pictures and objects: a head of the test's own
      if (head != frameHeads_.end()) {
        w.Put(std::vector<uint8_t>(head->second.begin(), head->second.begin() + 56));
        w.U32(static_cast<uint32_t>(frame.size())).Put(frame);
        continue;
      }
      // 2 + 54 bytes put the size at offset 56, as with a head supplied by the test.
      w.U16(3).Zeros(54).U32(static_cast<uint32_t>(frame.size())).Put(frame);
    }
  }
  if (flags & 0x80) {
    w.U16(static_cast<uint16_t>(marks_.size()));
    for (const SectionMarkFields& m : marks_) w.U16(m.section).U16(m.start).U16(m.end).Zeros(16);
  }
  if (flags & 0x100) {
    w.U16(static_cast<uint16_t>(names_.size()));
    for (const auto& name : names_) w.Utf16(name, true);
  }
  // Unlike the counted lists, this part has nothing to write without objects, even when the bit is
  // set.
  if ((flags & 0x200) && !objects_.empty())
    for (size_t i = 0; i < objects_.size(); ++i) {
      auto name = objectNames_.find(i);  // pictures and objects: the name number at 8
      w.U32(static_cast<uint32_t>(i + 1)).Zeros(4).U16(name == objectNames_.end() ? 0 : name->second).Zeros(32);
    }
  if ((flags & 0x400) && cellFormats_ != 0)
    for (size_t i = 0; i < cellFormats_; ++i) {
      auto given = cellFormatFields_.find(i);
      if (given == cellFormatFields_.end()) {
        // Plain formats need a record here as well, since one format with fields switches the part
        // on for all of them. 4 + 48 bytes keep their records at 52.
        w.U32(0x40000000).Zeros(48);
        continue;
      }
      w.U32(0);
      for (uint32_t c : given->second.colors) w.U32(c);
      w.Zeros(32);
    }
  if (flags & 0x800) {
    w.U16(static_cast<uint16_t>(tables3_.size()));
    for (const Table& t : tables3_) WriteTable(w, t);
  }
  // The length excludes itself and all before it: with the header at 12 and 200 bytes in total it
  // is 200 - 12 - 4 = 184.
  w.PatchU32(header, static_cast<uint32_t>(w.Size() - header - 4));
  return w.bytes;
}

SectionBuilder& SectionBuilder::Story(uint16_t flag, std::vector<uint8_t> block) {
  stories_.emplace_back(flag, std::move(block));
  return *this;
}
SectionBuilder& SectionBuilder::Objects(uint16_t flag, std::vector<std::vector<uint8_t>> objects) {
  objects_.emplace_back(flag, std::move(objects));
  return *this;
}
SectionBuilder& SectionBuilder::Columns(std::vector<uint32_t> widths, std::vector<uint32_t> gaps) {
  widths_ = std::move(widths);
  gaps_ = std::move(gaps);
  return *this;
}

SectionBuilder& SectionBuilder::EqualColumns(uint16_t count, uint32_t gap, uint16_t lineWidth) {
  // The count and gap are used only when Columns gave no widths; the line width is written in both
  // cases.
  equalColumns_ = count;
  equalGap_ = gap;
  lineWidth_ = lineWidth;
  return *this;
}
SectionBuilder& SectionBuilder::Border(std::vector<uint16_t> widths, std::vector<uint16_t> spacings,
                                       std::vector<uint32_t> colors, uint32_t options) {
  borderWidths_ = std::move(widths);
  borderSpacings_ = std::move(spacings);
  borderColors_ = std::move(colors);
  borderOptions_ = options;
  return *this;
}
SectionBuilder& SectionBuilder::LeftSource(uint16_t flag, uint16_t source) {
  leftSources_.emplace_back(flag, source);
  return *this;
}
SectionBuilder& SectionBuilder::HeaderU16(size_t offset, uint16_t value) {
  // Applied after everything else is written. Offsets count from the start of the section record
  // and may reach beyond its head.
  header16_.emplace_back(offset, value);
  return *this;
}
SectionBuilder& SectionBuilder::HeaderU32(size_t offset, uint32_t value) {
  header32_.emplace_back(offset, value);
  return *this;
}

std::vector<uint8_t> SectionBuilder::Build() const {
  uint16_t flags = 0x4000;
  for (const auto& s : stories_) flags |= s.first;
  for (const auto& l : leftSources_) flags |= l.first;
  for (const auto& o : objects_) flags |= o.first;
  // Explicit widths bring their own two bits; equal columns leave these clear.
  if (!widths_.empty()) flags |= 0x1000 | 0x2000;
  // Finds the first story with this exact flag, so a second one under the same flag is not
  // written. A null result means no story, as opposed to an empty block.
  auto story = [&](uint16_t flag) -> const std::vector<uint8_t>* {
    for (const auto& s : stories_)
      if (s.first == flag) return &s.second;
    return nullptr;
  };
  // Unlike stories, repeated entries under one flag are all written, one counted list after
  // another.
  auto objects = [&](ByteWriter& w, uint16_t flag) {
    for (const auto& o : objects_)
      if (o.first == flag) {
        w.U16(static_cast<uint16_t>(o.second.size()));
        for (const auto& object : o.second) w.Put(object);
      }
  };
  ByteWriter w;
  // Bit 0x20 is cleared only by two or more explicit widths; equal columns keep it, whatever their
  // count.
  const uint32_t sectionFlags = (widths_.size() > 1 ? 0 : 0x20) | 0x200 | 0x800 | 0x80000000u;
  // The head fills bytes 0 to 49. For header patches, the flags are at 8, the value 12240 at 22
  // and sectionFlags at 38.
  w.U32(0).U32(50).U16(flags).U32(0).U16(720).U16(720).U16(720).U16(720).U32(12240).U32(15840);
  w.U16(1800).U16(1440).U16(1800).U16(1440).U32(sectionFlags).U16(0).U16(0).U16(0).U16(0);
  for (uint16_t flag : {0x1, 0x2, 0x4, 0x8})
    if (const auto* block = story(flag)) w.Put(*block);
  for (uint16_t flag : {0x100, 0x200, 0x400, 0x800}) objects(w, flag);
  const uint16_t columns = static_cast<uint16_t>(!widths_.empty() ? widths_.size() : equalColumns_ ? equalColumns_ : 1);
  w.U16(columns).U16(lineWidth_).U32(0).U32(widths_.empty() ? equalGap_ : 0).Zeros(16);
  for (uint32_t width : widths_) w.U32(width);
  if (!widths_.empty())
    for (size_t i = 0; i + 1 < widths_.size(); ++i) w.U32(i < gaps_.size() ? gaps_[i] : 720);
  // With four widths, four spacings and four colours this part is 2 + 8 + 8 + 16 + 4 + 6 = 44
  // bytes long. The number is not recomputed for lists of other lengths.
  w.U16(44);
  for (uint16_t width : borderWidths_) w.U16(width);
  for (uint16_t spacing : borderSpacings_) w.U16(spacing);
  for (uint32_t color : borderColors_) w.U32(color);
  w.U32(borderOptions_).Zeros(6);
  for (uint16_t flag : {0x80, 0x8000}) {
    // A story takes precedence over a left source with the same flag. The leading 0 stands where
    // the source number would be, and with neither present nothing is written.
    if (const auto* block = story(flag)) {
      w.U16(0).Put(*block);
    } else {
      for (const auto& l : leftSources_)
        if (l.first == flag) w.U16(l.second);
    }
  }
  for (uint16_t flag : {0x10, 0x20}) objects(w, flag);
  for (const auto& h : header16_) w.PatchU16(h.first, h.second);
  for (const auto& h : header32_) w.PatchU32(h.first, h.second);
  // Patched last, so the total length replaces anything a header patch put at offset 0.
  w.PatchU32(0, static_cast<uint32_t>(w.Size()));
  return w.bytes;
}

std::vector<uint8_t> DefaultDocInfo() {
  ByteWriter w;
  w.U16(48).U16(0).U32(12240).U32(15840).U16(1800).U16(1440).U16(1800).U16(1440).U32(0x80000000u).U32(0);
  // Pads to the 48 that the first field states; the values above take 28 bytes, leaving 20 zeros.
  w.Zeros(48 - w.Size());
  return w.bytes;
}

std::vector<uint8_t> FixedObject(std::vector<uint8_t> data) {
  ByteWriter w;
  // The data starts at offset 36, and its size stands at 22.
  w.U16(1).Zeros(20).U32(static_cast<uint32_t>(data.size())).Zeros(10).Put(data);
  return w.bytes;
}

DocBuilder& DocBuilder::Version(uint16_t version) {
  version_ = version;
  return *this;
}
DocBuilder& DocBuilder::Block(std::vector<uint8_t> block) {
  blocks_.push_back(std::move(block));
  return *this;
}
DocBuilder& DocBuilder::FixedObjectRecord(std::vector<uint8_t> record) {
  fixedObjects_.push_back(std::move(record));
  return *this;
}
DocBuilder& DocBuilder::DocInfo(std::vector<uint8_t> info) {
  docInfo_ = std::move(info);
  return *this;
}
DocBuilder& DocBuilder::Section(std::vector<uint8_t> record) {
  sections_.push_back(std::move(record));
  return *this;
}

size_t DocBuilder::BlocksEnd() const {
  // The document head is 2 + 2 + 4 + 2 + 4 = 14 bytes, and the blocks follow it directly.
  size_t end = 14;
  for (const auto& block : blocks_) end += block.size();
  return end;
}

std::vector<uint8_t> DocBuilder::Build() const {
  ByteWriter w;
  const size_t blocksEnd = BlocksEnd();
  w.U16(version_).U16(static_cast<uint16_t>(blocks_.size())).U32(14);
  // The fixed objects start where the blocks end; offset 0 says there are none. Computing the end
  // beforehand spares this head a later patch.
  w.U16(static_cast<uint16_t>(fixedObjects_.size())).U32(fixedObjects_.empty() ? 0 : static_cast<uint32_t>(blocksEnd));
  for (const auto& block : blocks_) w.Put(block);
  for (const auto& object : fixedObjects_) w.Put(object);
  w.U32(0).U32(static_cast<uint32_t>(docInfo_.size())).Put(docInfo_);
  w.U16(static_cast<uint16_t>(sections_.size()));
  for (const auto& section : sections_) w.Put(section);
  return w.bytes;
}

}  // namespace hostdoc
