// Objects of whole imports, read back from the host document by the independent walker: embedded
// OLE objects (converted, or left as their result picture), control objects of the host and fixed
// objects, with truncated and absurd data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "platform/global_memory.h"
#ifndef _WIN32
#include "platform/posix/compound_file_posix.h"
#endif
#include "reader/content/fixed_objects.h"
#include "rtffilter/rtffilter.h"
#include "tests/object_test_data.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/reader_driver.h"
#include "reader/content/picture.h"
#include "tools/host_memory.h"

namespace {

using objtest::Hex;

// Every item starts with a 20-byte head, its values stored low byte first: kind at 0, flags at 4,
// width at 10, height at 12, and at 16 the count of the bytes that follow the head.
struct Item {
  uint16_t kind = 0, flags = 0;
  int16_t width = 0, height = 0;
  std::vector<uint8_t> data;  // the bytes after the 20-byte head
};

// When the import hands back no document or the walker rejects it, the text and the items stay
// empty, so a test checks result and doc.ok before it trusts them.
struct Imported {
  int16_t result = -1;
  hostdoc::WalkedDocument doc;
  std::vector<uint8_t> bytes;
  std::u16string text;
  std::vector<Item> items;
};

// Offsets and lengths are followed as they stand, so call this only for a block of a document the
// walker has accepted.
std::vector<Item> ItemsOf(const std::vector<uint8_t>& bytes, const hostdoc::WalkedBlock& b) {
  std::vector<Item> items;
  if (b.counts[4] == 0) return items;
  // The part's position is relative to its block, while the block's offset counts from the start
  // of the document.
  size_t at = b.offset + b.mainPart[4];
  for (uint16_t i = 0; i < b.counts[4]; ++i) {
    const uint8_t* p = bytes.data() + at;
    Item item;
    item.kind = LoadU16(p);
    item.flags = LoadU16(p + 4);
    item.width = LoadI16(p + 10);
    item.height = LoadI16(p + 12);
    const uint32_t n = LoadU32(p + 16);
    item.data.assign(p + 20, p + 20 + n);
    items.push_back(item);
    // Items have no fixed size and no padding between them: one with 6 data bytes puts the next
    // item 26 bytes further on.
    at += 20 + n;
  }
  return items;
}

// Runs the public entry point on RTF held in memory and walks the document it returns. Only the
// first block's text and items are collected; a test that wants a header's items calls ItemsOf
// itself on that story's block.
Imported Import(const std::string& rtf) {
  Imported out;
  ImportIoRec io{};
  io.version = 1800;
  // The length is passed explicitly because the raw \bin data of some tests may hold zero bytes.
  HostBlock block(rtf.data(), rtf.size());
  out.result = VA_Vovuri(block.Handle(), RTF_INVALID_FILE_HANDLE, nullptr, &io, nullptr, 0);
  if (io.output == nullptr) return out;
  // The adopted block is released when Import returns, which the live block count in
  // WhatStaysThePicture depends on. The bytes are therefore copied out first, and ItemsOf can
  // still use them afterwards.
  HostBlock doc = HostBlock::Adopt(io.output);
  out.bytes.assign(doc.Data(), doc.Data() + doc.Size());
  out.doc = hostdoc::WalkHostDocument(out.bytes);
  if (!out.doc.ok || out.doc.blocks.empty()) return out;
  out.text = out.doc.blocks[0].text;
  out.items = ItemsOf(out.bytes, out.doc.blocks[0]);
  return out;
}

[[maybe_unused]] const std::vector<uint8_t> kNative = {'n', 'a', 't', 'i', 'v', 'e'};

[[maybe_unused]] std::string ObjData(const std::vector<uint8_t>& ole1) { return "{\\*\\objdata " + Hex(ole1) + "}"; }
// The metafile's extent of 2540 x 1270 hundredths of a millimetre is 1 x 0.5 inch, the same as its
// goal of 1440 x 720 twips. Tests that give the object another size can thus tell which of the two
// was used.
[[maybe_unused]] std::string ResultPicture() {
  return "{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " +
         Hex(objtest::SmallMetafile()) + "}}";
}
// The words follow \object directly, so they must begin with a backslash, and the inner part with
// a brace, or they would run into the control word before them.
[[maybe_unused]] std::string Object(const std::string& words, const std::string& inside) {
  return "{\\object" + words + inside + "}";
}
std::string Doc(const std::string& body) { return "{\\rtf1\\ansi a" + body + "b\\par}"; }

// Converted objects are read back with our own compound files: the POSIX back end.
#ifndef _WIN32
// The storage of a converted object's item, checked field by field.
plat::cfb::CompoundFile StorageOf(const Item& item, uint32_t itemNumber) {
  // The checks on the fields do not end the test, since a fatal assertion needs a function
  // returning void; a short item is reported and gives an empty compound file instead.
  plat::cfb::CompoundFile file;
  EXPECT_EQ(item.kind, 0x8001);
  EXPECT_EQ(item.flags, 0x4000);
  // 58 is what surrounds the storage: 42 bytes before it and 16 after it. Anything shorter would
  // make the reads below run past the data.
  if (item.data.size() < 58) {
    ADD_FAILURE() << "item too short";
    return file;
  }
  const uint8_t* d = item.data.data();
  // The storage's length, from which every later position follows. A storage of 1536 bytes makes
  // the item's data 1594 bytes long, and the first field 1590, as it does not count its own four
  // bytes.
  const uint32_t s = LoadU32(d + 38);
  EXPECT_EQ(item.data.size(), size_t(s) + 58);
  EXPECT_EQ(LoadU32(d + 0), s + 54);
  EXPECT_EQ(LoadU16(d + 4), 0xFFFF);
  EXPECT_EQ(LoadU16(d + 8), 10);
  EXPECT_EQ(std::string(d + 10, d + 20), "ROzedaZuvu");
  EXPECT_EQ(LoadU32(d + 20), 0x100u);
  EXPECT_EQ(LoadU32(d + 24), itemNumber);
  EXPECT_EQ(LoadU32(d + 28), 1u);
  EXPECT_EQ(LoadU32(d + 34), 1u);
  // Pixels on the tests' 96 x 96 screen.
  EXPECT_EQ(LoadI32(d + 50 + s), item.width * 96 / 1440);
  // The size after the storage is in pixels while the item's head has twips: a height of 1440
  // twips gives 96.
  EXPECT_EQ(LoadI32(d + 54 + s), item.height * 96 / 1440);
  EXPECT_TRUE(file.Read(d + 42, s));
  return file;
}

// A stream that is absent and one that is empty both give an empty vector, so a test that needs a
// stream's contents checks the size before it skips a head.
std::vector<uint8_t> StreamOf(const plat::cfb::CompoundFile& file, const char16_t* name) {
  int64_t at = file.Find(0, name);
  if (at < 0) return {};
  const auto& d = file.At(static_cast<uint32_t>(at)).data;
  return std::vector<uint8_t>(d.begin(), d.end());
}

TEST(Objects, EmbeddedObjectBecomesAnOleItem) {
  std::vector<uint8_t> ole1 = objtest::Ole1Object("Package", kNative);
  // The braces of the class id are written as \'7b and \'7d, since plain ones would open and close
  // a group.
  Imported im = Import(Doc(Object("\\objemb\\objw2880\\objh1440",
                                  "{\\*\\objclass Package}{\\*\\oleclsid \\'7b0003000c-0000-0000-c000-000000000046\\'7d}" +
                                      ObjData(ole1) + ResultPicture())));
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(im.text, u"a\u0001b\n");
  ASSERT_EQ(im.items.size(), 1u);
  const Item& item = im.items[0];
  EXPECT_EQ(item.width, 2880);  // the object's size wins over the picture's
  EXPECT_EQ(item.height, 1440);
  plat::cfb::CompoundFile file = StorageOf(item, 1);
  // The first three fields of a class id are stored low byte first, so 0003000c becomes 0C 00 03
  // 00; the last eight bytes keep the order in which they are written.
  const uint8_t classId[16] = {0x0C, 0, 0x03, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};  // from "oleclsid"
  EXPECT_EQ(std::memcmp(file.Root().classId, classId, 16), 0);
  // The stream puts a four-byte length before the native data, here 6 for the letters of "native".
  std::vector<uint8_t> native = {6, 0, 0, 0};
  native.insert(native.end(), kNative.begin(), kNative.end());
  EXPECT_EQ(StreamOf(file, u"\u0001Ole10Native"), native);
  // The result picture's metafile is the cached presentation.
  std::vector<uint8_t> pres = StreamOf(file, u"\u0002OlePres000");
  // The metafile follows a 40-byte head; the test must stop here on a shorter stream, or the range
  // below would start past its end.
  ASSERT_GT(pres.size(), 40u);
  EXPECT_EQ(LoadU32(pres.data() + 4), 3u);
  EXPECT_EQ(std::vector<uint8_t>(pres.begin() + 40, pres.end()), objtest::SmallMetafile());
}

TEST(Objects, WhatStaysThePicture) {
  std::vector<uint8_t> ole1 = objtest::Ole1Object("Package", kNative);
  // The native data's length starts at byte 30: 8 bytes of version and format, 12 for the class
  // name with its length, 5 for each of two empty names. Keeping 33 bytes cuts through that
  // four-byte length.
  std::vector<uint8_t> cut(ole1.begin(), ole1.begin() + 33);
  std::vector<uint8_t> absurd = ole1;
  // Only the announced length changes; the six bytes of data behind it stay, so the reader has to
  // notice that the stream ends too early.
  StoreU32(absurd.data() + 30, 0x7FFFFFF0u);  // native data of 2 GB announced
  struct Case {
    const char* what;
    std::string object;
    uint16_t kind;  // of the one item
  };
  // Kind 0x8001 is an object converted to a storage, 0x8000 its plain result picture. Data that
  // cannot be converted are no error: the import succeeds and the picture takes the object's
  // place. The class name test is case-sensitive, which is why the two HTML rows differ.
  const Case cases[] = {
      {"embedded", Object("\\objemb", ObjData(ole1) + ResultPicture()), 0x8001},
      {"raw data", Object("\\objemb", "{\\*\\objdata\\bin" + std::to_string(ole1.size()) + " " +
                                          std::string(ole1.begin(), ole1.end()) + "}" + ResultPicture()),
       0x8001},
      {"linked", Object("\\objlink", ObjData(ole1) + ResultPicture()), 0x8000},
      {"link to itself", Object("\\objemb\\linkself", ObjData(ole1) + ResultPicture()), 0x8000},
      {"control", Object("\\objocx", ObjData(ole1) + ResultPicture()), 0x8000},
      {"no data", Object("\\objemb", ResultPicture()), 0x8000},
      {"HTML form", Object("\\objemb", "{\\*\\objclass Forms.HTML:Text.1}" + ObjData(ole1) + ResultPicture()),
       0x8000},
      {"html form in lower case", Object("\\objemb", "{\\*\\objclass forms.html:Text.1}" + ObjData(ole1) +
                                                         ResultPicture()),
       0x8001},
      {"truncated data", Object("\\objemb", ObjData(cut) + ResultPicture()), 0x8000},
      {"absurd native length", Object("\\objemb", ObjData(absurd) + ResultPicture()), 0x8000},
      {"data that are no object", Object("\\objemb", "{\\*\\objdata 0102030405}" + ResultPicture()), 0x8000},
      {"second result skipped", Object("\\objemb", ObjData(ole1) + ResultPicture() + ResultPicture()), 0x8001},
  };
  for (const Case& c : cases) {
    // Counted anew for each case. The result still alive at the comparison holds its bytes in
    // vectors, not in global blocks, so it does not disturb the count.
    const size_t live = plat::GlobLiveBlocks();
    Imported im = Import(Doc(c.object));
    // Checked before the fatal assertions, so a leak is also reported for a case whose import
    // fails.
    EXPECT_EQ(plat::GlobLiveBlocks(), live) << c.what << ": every block of the conversion is freed";
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_TRUE(im.doc.ok) << c.what << ": " << im.doc.failure;
    EXPECT_EQ(im.text, u"a\u0001b\n") << c.what;
    ASSERT_EQ(im.items.size(), 1u) << c.what;
    EXPECT_EQ(im.items[0].kind, c.kind) << c.what;
  }
}

TEST(Objects, ObjectsTheHostKeepsAsPictures) {
  // The host's option 0x10000 keeps every object as its picture, with the object's size; objects in
  // hidden text, or inside another object, are skipped whole.
  std::vector<uint8_t> ole1 = objtest::Ole1Object("Package", kNative);
  // The width of 2000 differs from the picture's own goal of 1440, so the expected goal width
  // shows that the object's size replaced it, and the scale of 50 must arrive beside it unapplied.
  const std::string object = Object("\\objemb\\objw2000\\objscalex50", ObjData(ole1) + ResultPicture());
  struct Case {
    const char* what;
    std::string rtf;
    uint32_t optionBits;
    size_t pictures;
    uint32_t type;  // of the first picture
    int32_t goalWidth;
    uint32_t scaleX;
  };
  // The type tells a converted object from one kept as its picture. The last three values of a row
  // without pictures are never compared.
  const Case cases[] = {
      {"converted", "{\\rtf1 " + object + "}", 0, 1, 299, 2000, 50},
      {"kept by the option", "{\\rtf1 " + object + "}", 0x10000, 1, 599, 2000, 50},
      {"hidden", "{\\rtf1 {\\v " + object + "}}", 0, 0, 0, 0, 0},
      {"inside another object's result",
       "{\\rtf1 {\\object\\objemb{\\result " + object + "}}}", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The option has to be set on the importer before Parse, as it decides the type while the
    // object is read.
    ReaderRun run(c.rtf, [&](CFImport& im) { im.optionBits_ = c.optionBits; });
    ASSERT_EQ(run.Parse(), 0) << c.what;
    // Looks at the reader's own list instead of the finished document, because the type and the
    // scale are checked as the reader holds them.
    const FVector<CFPicture>& pictures = run.im().CurrentBlock().pictures_;
    ASSERT_EQ(pictures.size(), c.pictures) << c.what;
    if (c.pictures == 0) continue;
    EXPECT_EQ(pictures[0].type, c.type) << c.what;
    EXPECT_EQ(pictures[0].goalWidth, c.goalWidth) << c.what;
    EXPECT_EQ(pictures[0].scaleX, c.scaleX) << c.what;
  }
}

TEST(Objects, WithoutResultAPlaceholderCarriesTheObject) {
  std::vector<uint8_t> ole1 = objtest::Ole1Object("Package", kNative);
  // With no picture to take a size from, the item's size can only come from \objw and \objh.
  Imported im = Import(Doc(Object("\\objemb\\objw720\\objh360", ObjData(ole1))));
  ASSERT_EQ(im.result, 0);
  EXPECT_EQ(im.text, u"a\u0001b\n");
  ASSERT_EQ(im.items.size(), 1u);
  EXPECT_EQ(im.items[0].width, 720);
  EXPECT_EQ(im.items[0].height, 360);
  plat::cfb::CompoundFile file = StorageOf(im.items[0], 1);
  // It is no presentation: the storage has none, unless the object brings its own.
  EXPECT_TRUE(StreamOf(file, u"\u0002OlePres000").empty());
  // This object brings its metafile inside its OLE 1.0 data, so the storage gets a presentation
  // although the RTF has no result group.
  Imported own = Import(Doc(Object("\\objemb", ObjData(objtest::Ole1Object("Package", kNative,
                                                                            objtest::SmallMetafile())))));
  ASSERT_EQ(own.items.size(), 1u);
  // The number is 1 again: every import starts its own count.
  std::vector<uint8_t> pres = StreamOf(StorageOf(own.items[0], 1), u"\u0002OlePres000");
  ASSERT_GT(pres.size(), 40u);
  EXPECT_EQ(std::vector<uint8_t>(pres.begin() + 40, pres.end()), objtest::SmallMetafile());

  // A linked object without a result leaves nothing.
  Imported linked = Import(Doc(Object("\\objlink", ObjData(ole1))));
  ASSERT_EQ(linked.result, 0);
  // Not even the placeholder's character stays between the two letters.
  EXPECT_EQ(linked.text, u"ab\n");
  EXPECT_TRUE(linked.items.empty());
}

TEST(Objects, ItemNumbersCountAcrossStories) {
  std::vector<uint8_t> ole1 = objtest::Ole1Object("Package", kNative);
  const std::string object = Object("\\objemb", ObjData(ole1) + ResultPicture());
  // Three copies of one object, the first in the header and two in the body; they are numbered in
  // the order they are read, so the header's gets 1 and the body's get 2 and 3.
  Imported im = Import("{\\rtf1\\ansi{\\header " + object + "h\\par}" + object + "x" + object + "\\par}");
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  ASSERT_EQ(im.items.size(), 2u);
  // The returned storages are dropped: the calls are made for the checks inside, above all that of
  // the item number.
  StorageOf(im.items[0], 2);
  StorageOf(im.items[1], 3);
  ASSERT_EQ(im.doc.sections.size(), 1u);
  ASSERT_FALSE(im.doc.sections[0].stories.empty());
  // The header's block lies in the same document bytes, so its items are read from there with that
  // block's own offset.
  std::vector<Item> header = ItemsOf(im.bytes, im.doc.sections[0].stories[0].second);
  ASSERT_EQ(header.size(), 1u);
  StorageOf(header[0], 1);
}

#endif  // !_WIN32

// ---- Control objects ----

std::string Png() { return "{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a010203}"; }

// The group of a control object gives no item by itself: it waits for the next picture, which
// completes it. If the group is refused, that picture is imported as if the group were not there.
TEST(ControlObjects, XmlAndPictureBecomeOneItem) {
  const std::string xml = "<c>chart</c>";  // 12 bytes
  const std::vector<uint8_t> xmlBytes(xml.begin(), xml.end());
  // Importing the picture alone gives the bytes to expect wherever it is kept, so the test need
  // not know how a picture is stored.
  Imported plain = Import(Doc(Png()));
  ASSERT_EQ(plain.items.size(), 1u);
  const std::vector<uint8_t>& image = plain.items[0].data;

  struct Case {
    const char* what;
    std::string group;
    uint16_t kind;   // of the item
    bool withImage;  // the picture's data follow the XML
  };
  const std::string hexXml = Hex(xmlBytes);
  // The number in the group is the item's kind in decimal: 32777 is 0x8009, which takes chart XML,
  // and 32784 is 0x8010, which takes net control XML. The number after the XML word declares its
  // length in bytes; it may be left out, but a wrong one refuses the object, also when the XML is
  // raw.
  const Case cases[] = {
      {"chart", "{\\*\\qvObject32777\\qvChartVersion100{\\qvChartXML12 " + hexXml + "}}", 0x8009, true},
      {"net control", "{\\*\\qvObject32784\\qvNetCntlVersion100{\\qvNetCntlXML12 " + hexXml + "}}", 0x8010, true},
      {"no image", "{\\*\\qvObject32784{\\qvNetCntlXML12 " + hexXml + "}\\qvObjectNoImage}", 0x8010, false},
      {"raw XML", "{\\*\\qvObject32777{\\qvChartXML12\\bin12 " + xml + "}}", 0x8009, true},
      {"length not declared", "{\\*\\qvObject32777{\\qvChartXML " + hexXml + "}}", 0x8009, true},
      {"XML shorter than declared", "{\\*\\qvObject32784{\\qvNetCntlXML13 " + hexXml + "}}", 0x8000, false},
      {"raw XML of another length", "{\\*\\qvObject32777{\\qvChartXML11\\bin12 " + xml + "}}", 0x8000, false},
      {"other kind", "{\\*\\qvObject32778{\\qvChartXML12 " + hexXml + "}}", 0x8000, false},
      {"chart XML in a net control", "{\\*\\qvObject32784{\\qvChartXML12 " + hexXml + "}}", 0x8000, false},
      {"other version", "{\\*\\qvObject32784\\qvNetCntlVersion101{\\qvNetCntlXML12 " + hexXml + "}}", 0x8000,
       false},
  };
  for (const Case& c : cases) {
    // The second picture shows that the control object is used up by the first one, even when
    // \qvObjectNoImage drops that picture's data.
    Imported im = Import(Doc(c.group + Png() + Png()));
    ASSERT_EQ(im.result, 0) << c.what;
    ASSERT_TRUE(im.doc.ok) << c.what << ": " << im.doc.failure;
    ASSERT_EQ(im.items.size(), 2u) << c.what;
    EXPECT_EQ(im.items[1].kind, 0x8000) << c.what << ": only the first picture completes it";
    const Item& item = im.items[0];
    EXPECT_EQ(item.kind, c.kind) << c.what;
    if (c.kind == 0x8000) {
      EXPECT_EQ(item.data, image) << c.what;
      continue;
    }
    EXPECT_EQ(item.flags, 0) << c.what;
    // Four 32-bit values, low byte first, stand before the XML: 100, 16, 12 and 0. The 12 is the
    // XML's length, and it is the same in the case that declares none, so it comes from the data
    // read.
    std::vector<uint8_t> expected = {100, 0, 0, 0, 16, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), xmlBytes.begin(), xmlBytes.end());
    if (c.withImage) expected.insert(expected.end(), image.begin(), image.end());
    EXPECT_EQ(item.data, expected) << c.what;
  }
}

// ---- Fixed objects ----

// A FixedObjectRec of the given kind with data bytes (and an extension block of e bytes at their end).
std::vector<uint8_t> Fixed(uint16_t kind, uint32_t dataBytes, uint32_t e = 0) {
  // The head takes 36 bytes and the data follow. An extension adds nothing to the size, as it is
  // counted within the data: 60 bytes with an extension of 44 still make a record of 96.
  std::vector<uint8_t> r(36 + dataBytes, 0);
  StoreU32(r.data() + 0, e);
  StoreU16(r.data() + 4, kind);
  StoreU16(r.data() + 8, 100);
  StoreU32(r.data() + 22, dataBytes);
  // The pattern starts at the low byte of the kind, 5 for kind 0x0005 and 8 for 0x8008, so
  // exchanged or shifted records do not compare equal.
  for (uint32_t i = 0; i < dataBytes; ++i) r[36 + i] = static_cast<uint8_t>(i + kind);
  return r;
}

// Writes the whole record as hex digits, so a record whose length field was changed reaches the
// reader unaltered.
std::string FixedGroup(const std::vector<uint8_t>& record) { return "{\\*\\qvfixedobj " + Hex(record) + "}"; }

TEST(FixedObjects, RecordsFollowTheBodyBlocks) {
  const std::vector<uint8_t> host = Fixed(0x0005, 8), picture = Fixed(0x8000, 60, 44), frame = Fixed(0x8008, 4);
  std::vector<uint8_t> longer = Fixed(0x8001, 2);
  longer.push_back(0xEE);  // a byte past its data
  std::vector<uint8_t> truncated = Fixed(0x8001, 10);
  // Announces 11 bytes where 10 are present. Missing data refuse the record, while surplus data
  // are merely cut off.
  StoreU32(truncated.data() + 22, 11);
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    bool kept;
  };
  const Case cases[] = {
      {"a host kind", host, true},
      {"a picture with an extension", picture, true},
      {"a text frame of the list", frame, true},
      {"bytes past its data are cut", longer, true},
      {"a kind between the shared ones", Fixed(0x8002, 8), false},
      {"a kind above them", Fixed(0x8011, 8), false},
      {"the head only", Fixed(0x0005, 0), false},
      {"data shorter than announced", truncated, false},
  };
  std::string body;
  std::vector<uint8_t> expected;
  std::vector<size_t> zValues;  // renumbered with the document's z-order, not compared
  uint16_t expectedCount = 0;
  for (const Case& c : cases) {
    body += FixedGroup(c.record);
    if (!c.kept) continue;
    ++expectedCount;
    const uint32_t d = LoadU32(c.record.data() + 22);
    const uint64_t z = FixedObjectView{c.record.data(), c.record.size()}.ZValueOffset();
    // The position counts from the start of all expected records, so it must be taken before this
    // record is appended.
    if (z != 0) zValues.push_back(expected.size() + z);
    // Copies the head and the announced data only: of the longer record's 39 bytes, 38 are
    // expected.
    expected.insert(expected.end(), c.record.begin(), c.record.begin() + 36 + d);
  }
  // The first record once more, now as raw bytes. A repeated record is kept and counted again.
  body += "{\\*\\qvfixedobj\\bin" + std::to_string(host.size()) + " " + std::string(host.begin(), host.end()) + "}";
  expected.insert(expected.end(), host.begin(), host.end());
  ++expectedCount;

  Imported im = Import(Doc(body));
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(im.text, u"ab\n");
  EXPECT_EQ(im.doc.fixedObjectCount, expectedCount);
  // The blocks start after the first 14 bytes of the document and follow each other without gaps,
  // so their sizes add up to the place of the first fixed object.
  size_t blocksEnd = 14;
  for (const auto& b : im.doc.blocks) blocksEnd += b.size;
  ASSERT_EQ(im.doc.fixedObjectOffset, blocksEnd);
  ASSERT_GE(im.bytes.size(), blocksEnd + expected.size());
  std::vector<uint8_t> actual(im.bytes.begin() + blocksEnd, im.bytes.begin() + blocksEnd + expected.size());
  // Of the kept records only the picture with the extension has a z-value. Checking the count
  // keeps the copying below from hiding differences elsewhere.
  ASSERT_EQ(zValues.size(), 1u);
  // Takes over the four bytes the import wrote as z-value, so that the comparison covers
  // everything except them.
  for (size_t at : zValues) std::memcpy(expected.data() + at, actual.data() + at, 4);
  EXPECT_EQ(actual, expected);

  // Without fixed objects the header says none.
  Imported none = Import(Doc(""));
  EXPECT_EQ(none.doc.fixedObjectCount, 0);
  EXPECT_EQ(none.doc.fixedObjectOffset, 0u);
}

TEST(FixedObjects, OnlyAnExtensionGivesAZValue) {
  struct Case {
    uint32_t dataBytes, e;
    uint64_t zOffset;  // 0: none
  };
  // The extension is the last E bytes of the data and its z-value lies 12 bytes into it. With 60
  // data bytes and E 44 it starts 16 bytes into the data, giving 36 + 16 + 12 = 64; with E 60 it
  // starts at once, giving 48. An extension of 40 is too short, and one of 61 is longer than the
  // data.
  const Case cases[] = {{60, 44, 36 + 16 + 12}, {60, 60, 36 + 12}, {60, 40, 0}, {60, 61, 0}, {60, 0, 0}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> r = Fixed(0x8000, c.dataBytes, c.e);
    EXPECT_EQ((FixedObjectView{r.data(), r.size()}.ZValueOffset()), c.zOffset) << "E " << c.e;
  }
}

TEST(FixedObjects, HeaderRecordsGoWithTheirSection) {
  // The same kind of record is kept when it stands in the body; here only the place where it is
  // counted changes, from the document's header to the section.
  Imported im = Import("{\\rtf1\\ansi{\\header " + FixedGroup(Fixed(0x0005, 8)) + "h\\par}x\\par}");
  ASSERT_EQ(im.result, 0);
  ASSERT_TRUE(im.doc.ok) << im.doc.failure;
  EXPECT_EQ(im.doc.fixedObjectCount, 0);
  ASSERT_EQ(im.doc.sections.size(), 1u);
  EXPECT_EQ(im.doc.sections[0].fixedObjectCount, 1u);
}

TEST(Objects, InputCutAnywhereEndsTheDocumentThere) {
  // Whatever group the input ends in (object data, a control object's XML, a fixed object, a shape's
  // property values or its picture), the document ends there with what was read.
  const std::string xml = "<c>chart</c>";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"embedded object",
       Object("\\objemb\\objw2880\\objh1440", "{\\*\\objclass Package}" +
                                                   ObjData(objtest::Ole1Object("Package", kNative)) + ResultPicture())},
      {"object data followed by a group", Object("\\objemb", "{\\*\\objdata 0102{\\*\\x 1}}" + ResultPicture())},
      {"raw object data", Object("\\objemb", "{\\*\\objdata\\bin4 }{\\}" + ResultPicture())},
      {"control object", "{\\*\\qvObject32777\\qvChartVersion100{\\qvChartXML12 " +
                             Hex(std::vector<uint8_t>(xml.begin(), xml.end())) + "}}" + Png()},
      {"fixed object", FixedGroup(Fixed(0x0005, 8))},
      {"shape", "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720{\\sp{\\sn shapeType}{\\sv 75}}"
                "{\\sp{\\sn wzName}{\\sv Picture 1}}{\\sp{\\sn pib}{\\sv " + Png() + "}}}{\\shprslt " + Png() + "}}"},
      {"shape text", "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt in " + Png() + "\\par}}}"},
      {"a header's shape holding a shape",
       "{\\header {\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + Png() + "}}{\\shp{\\*\\shpinst}}}}}"},
  };
  for (const Case& c : cases) {
    const std::string rtf = "{\\rtf1\\ansi x" + c.body + "y\\par}";
    // The uncut input must import first, so that a later failure can be put down to the cut.
    ASSERT_EQ(Import(rtf).result, 0) << c.what;
    // The first x is the one before the body, so even the shortest input contains it. Each length
    // up to one byte less than the whole is tried, which also cuts inside control words and
    // between the two digits of a hex byte.
    for (size_t n = rtf.find('x') + 1; n < rtf.size(); ++n) {
      Imported im = Import(rtf.substr(0, n));
      ASSERT_EQ(im.result, 0) << c.what << ", cut after " << n << ": " << rtf.substr(0, n);
      ASSERT_TRUE(im.doc.ok) << c.what << ", cut after " << n << ": " << im.doc.failure;
      // Stops before the first character is read from an empty text. What follows the x depends on
      // the cut and is left open.
      ASSERT_FALSE(im.text.empty());
      EXPECT_EQ(im.text[0], u'x') << c.what << ", cut after " << n;
    }
  }
}

}  // namespace
