// The form-field record: reset and type rules, the FFDATA bit word, and the reader of the Unicode layout over
// whole, malformed and truncated blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/field_names.h"
#include "common/form_field.h"
#include "common/little_endian.h"
#include "tests/support/guarded_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the form-field record itself: setting it up from a field code, normalizing it by type,
// packing and unpacking its bit word, and reading a binary block. Samples supplies one consistent
// record of each type, and BuildUnicode writes such a record as bytes through the Put helpers.
// Those bytes go whole, altered or cut short into ParseUnicodeFFData, and the record read is
// compared with the one written. The offsets noted while building tell the tests where to damage a
// block and how much of a cut one can be read.
FWString W(const char16_t* s) { return FWString(s); }

// Low byte first, so 0x1234 is stored as 34 12.
void PutU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, which keeps the four bytes in little-endian order: 3 becomes 03 00 00 00.
void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
void PutUnits(Bytes& out, const FWString& s) {
  for (char16_t u : s) PutU16(out, u);
}
// The count leaves out the closing 0, so an empty string takes four bytes.
void PutString(Bytes& out, const FWString& s) {
  PutU16(out, static_cast<uint16_t>(s.size()));
  PutUnits(out, s);
  PutU16(out, 0);
}

// The Unicode layout of a record; ends[k] is the offset just past its k-th piece.
struct Layout {
  Bytes bytes;
  std::vector<size_t> ends;
};
// The head of ten bytes comes before the first piece and has no place in ends. A text field has
// seven pieces: name, default, format and four more texts. The other types have six, so a
// drop-down's list starts at ends[5]. The tests use these indexes, so a change of order here has
// to be carried over to them.
Layout BuildUnicode(const CFFormField& f) {
  Layout l;
  Bytes& b = l.bytes;
  PutU32(b, 0xFFFFFFFF);
  PutU16(b, f.EncodeFFDataBits());
  PutU16(b, static_cast<uint16_t>(f.maxLength));
  PutU16(b, static_cast<uint16_t>(f.size));
  PutString(b, f.name);
  l.ends.push_back(b.size());
  if (f.type == CFFormField::kTypeText) {
    PutString(b, f.defaultText);
    l.ends.push_back(b.size());
    PutString(b, f.format);
  } else {
    // One byte of value and five zeros stand where a text field has two strings.
    b.push_back(static_cast<uint8_t>(f.defaultValue));
    b.insert(b.end(), 5, 0);
  }
  l.ends.push_back(b.size());
  for (const FWString* s : {&f.helpText, &f.statusText, &f.entryMacro, &f.exitMacro}) {
    PutString(b, *s);
    l.ends.push_back(b.size());
  }
  // The same flag also goes into the bit word, so the bits announce a list exactly when the bytes
  // hold one.
  if (f.type == CFFormField::kTypeDropDown && (f.flags & CFFormField::kListBox)) {
    PutU16(b, 0xFFFF);
    PutU32(b, static_cast<uint32_t>(f.entries.size()));
    for (const auto& e : f.entries) {
      // Entries have a count but no closing 0, unlike PutString, so an empty one takes two bytes.
      PutU16(b, static_cast<uint16_t>(e.size()));
      PutUnits(b, e);
      l.ends.push_back(b.size());
    }
  }
  return l;
}

// Numbers are compared one by one, so a failure names the field that differs. codePage and
// entryCount stay outside the comparison.
void ExpectSameRecord(const CFFormField& a, const CFFormField& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.result, b.result);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.textType, b.textType);
  EXPECT_EQ(a.maxLength, b.maxLength);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.defaultValue, b.defaultValue);
  EXPECT_TRUE(a.name == b.name && a.defaultText == b.defaultText && a.format == b.format);
  EXPECT_TRUE(a.helpText == b.helpText && a.statusText == b.statusText);
  EXPECT_TRUE(a.entryMacro == b.entryMacro && a.exitMacro == b.exitMacro);
  EXPECT_TRUE(a.entries == b.entries);
}

// Comparing with a new record shows that a refused block leaves no value of an earlier read
// behind.
void ExpectReset(const CFFormField& f) {
  CFFormField fresh(f.codePage);
  ExpectSameRecord(f, fresh);
}

// Three consistent records, one of each type, with every piece non-empty.
std::vector<CFFormField> Samples() {
  // The values must already satisfy Normalize, or a round trip would change them. The names and
  // macros are not empty, so the truncation test can tell a piece that was read from one that was
  // cut off.
  std::vector<CFFormField> out;
  CFFormField text(1252);
  text.InitFromFieldCode(kFieldFormText);
  text.name = W(u"Text1");
  text.defaultText = W(u"d\u00e9faut");
  text.format = W(u"Uppercase");
  text.maxLength = 40;
  // kAutoSize has to be set because Normalize forces it on a text field. kEnabled is absent, which
  // makes the field a protected one.
  text.flags = CFFormField::kAutoSize | CFFormField::kOwnHelp | CFFormField::kCalcOnExit;
  out.push_back(text);

  CFFormField box(1252);
  box.InitFromFieldCode(kFieldFormCheckBox);
  box.name = W(u"Check1");
  box.result = 1;
  box.defaultValue = 1;
  box.size = 24;
  box.flags = CFFormField::kEnabled | CFFormField::kOwnStatus;  // fixed size
  out.push_back(box);

  CFFormField list(1252);
  list.InitFromFieldCode(kFieldFormDropDown);
  list.name = W(u"Drop1");
  list.result = 2;
  list.defaultValue = 1;
  // The empty entry in the middle still counts, so the list must come back with three.
  list.entries = {W(u"one"), W(u""), W(u"three")};
  out.push_back(list);
  for (auto& f : out) {
    f.helpText = W(u"help");
    f.statusText = W(u"status");
    f.entryMacro = W(u"In");
    f.exitMacro = W(u"Out");
  }
  return out;
}

TEST(FormField, ResetAndFieldCodes) {
  // Result 25 means none, and a text field starts with 0 instead. Flags 0x21 are kEnabled and
  // kAutoSize; the drop-down adds kListBox, 0x04. Code 88 gives type -1, as 0 does.
  struct Case {
    int32_t code;
    int32_t type;
    uint32_t result;
    uint32_t flags;
  } cases[] = {
      {0, -1, 25, 0x21}, {kFieldFormText, 0, 0, 0x21}, {kFieldFormCheckBox, 1, 25, 0x21},
      {kFieldFormDropDown, 2, 25, 0x25}, {88, -1, 25, 0x21},
  };
  for (const auto& c : cases) {
    CFFormField f(1252);
    // Filling the record first makes the empty fields checked below the work of the reset.
    f.name = W(u"x");
    f.entries.push_back(W(u"e"));
    f.entryCount = 3;
    f.InitFromFieldCode(c.code);
    EXPECT_EQ(f.type, c.type) << c.code;
    EXPECT_EQ(f.result, c.result) << c.code;
    EXPECT_EQ(f.flags, c.flags) << c.code;
    EXPECT_TRUE(f.name.empty() && f.entries.empty() && f.entryCount == 0);
    EXPECT_EQ(f.codePage, 1252u);
  }
}

TEST(FormField, NormalizeByType) {
  CFFormField box(0);
  box.InitFromFieldCode(kFieldFormCheckBox);
  // A check box knows the results 0, 1 and 25, so 7 turns into 25. The default 3 becomes 1.
  box.result = 7;
  box.defaultValue = 3;
  box.flags |= CFFormField::kListBox;
  box.textType = 2;
  box.defaultText = W(u"t");
  box.format = W(u"f");
  box.entries.push_back(W(u"e"));
  box.Normalize();
  EXPECT_EQ(box.result, 25u);
  EXPECT_EQ(box.defaultValue, 1u);
  EXPECT_EQ(box.flags & CFFormField::kListBox, 0u);
  EXPECT_EQ(box.textType, 0u);
  EXPECT_TRUE(box.defaultText.empty() && box.format.empty() && box.entries.empty());
  for (uint32_t r : {0u, 1u, 25u}) {
    box.result = r;
    box.Normalize();
    EXPECT_EQ(box.result, r);
  }

  CFFormField list(0);
  list.InitFromFieldCode(kFieldFormDropDown);
  // Both numbers are out of range but fall back differently, the default to 0 and the result to
  // 25. The 26 entries are not cut.
  list.defaultValue = 30;
  list.result = 26;
  for (int i = 0; i < 26; ++i) list.entries.push_back(W(u"e"));
  list.Normalize();
  EXPECT_EQ(list.defaultValue, 0u);
  EXPECT_EQ(list.result, 25u);
  EXPECT_EQ(list.entries.size(), 26u);
  EXPECT_NE(list.flags & CFFormField::kListBox, 0u);

  CFFormField text(0);
  text.InitFromFieldCode(kFieldFormText);
  // For a text field the list-box flag is taken away and the missing kAutoSize added, whatever the
  // caller had set.
  text.flags = CFFormField::kEnabled | CFFormField::kListBox;
  text.result = 4;
  text.defaultValue = 1;
  text.entries.push_back(W(u"e"));
  text.Normalize();
  EXPECT_EQ(text.flags, CFFormField::kEnabled | CFFormField::kAutoSize);
  EXPECT_EQ(text.result, 0u);
  EXPECT_EQ(text.defaultValue, 0u);
  EXPECT_TRUE(text.entries.empty());

  // Without a type there are no rules to apply, so even a result of 99 stays.
  CFFormField none(0);
  none.result = 99;
  none.Normalize();
  EXPECT_EQ(none.result, 99u);
}

TEST(FormField, TextFormatCaseNames) {
  // With text type 0, the German and English names of a letter case become one English spelling,
  // whatever their capitals. Other formats such as #,##0 pass unchanged.
  struct Case {
    const char16_t* format;
    uint32_t textType;
    const char16_t* expected;
  } cases[] = {
      {u"Grossbuchstaben", 0, u"Uppercase"},  {u"kleinbuchstaben", 0, u"Lowercase"},
      {u"SATZANFANG GROSS", 0, u"Title case"}, {u"Erster Buchstabe gross", 0, u"First capital"},
      {u"Title case", 0, u"Title case"},      {u"uppercase", 0, u"Uppercase"},
      {u"#,##0", 0, u"#,##0"},               {u"", 0, u""},
      {u"Grossbuchstaben", 1, u"Grossbuchstaben"},  // a number format is no case name
  };
  for (const auto& c : cases) {
    CFFormField f(0);
    f.InitFromFieldCode(kFieldFormText);
    f.format = W(c.format);
    f.textType = c.textType;
    f.Normalize();
    EXPECT_TRUE(f.format == W(c.expected)) << std::string(f.format.begin(), f.format.end());
  }
}

TEST(FormField, BitWord) {
  CFFormField text(0);
  text.InitFromFieldCode(kFieldFormText);
  EXPECT_EQ(text.EncodeFFDataBits(), 0);

  CFFormField box(0);
  box.InitFromFieldCode(kFieldFormCheckBox);
  box.result = 1;
  box.flags = 0;  // protected, fixed size
  // The word is type 1, result 1 << 2, protected 0x0200 and fixed size 0x0400, together 0x0605.
  // The last two bits are set where kEnabled and kAutoSize are missing.
  EXPECT_EQ(box.EncodeFFDataBits(), 0x0605);

  // Result 25 or more is written as 25; a text type too wide for its three bits leaves the flags alone.
  text.result = 40;
  // 9 is 1001 in binary, and its low three bits leave 1 for bit 11. Unmasked, 9 << 11 would also
  // set 0x4000, which is calculate on exit.
  text.textType = 9;
  EXPECT_EQ(text.EncodeFFDataBits(), (25 << 2) | (1 << 11));

  // The result lies in bits 2 to 6 and the text type in bits 11 to 13. In 0x8062, 0x60 >> 2 gives
  // 24, while 0x0066 gives 25. 0x2800 >> 11 is 5, but 0x3000 >> 11 is 6, which falls back to 0.
  struct Case {
    uint16_t bits;
    int32_t type;
    uint32_t result, flags, textType;
  } cases[] = {
      {0x0000, 0, 0, 0x21, 0},
      {0x0605, 1, 1, 0x00, 0},
      {0x0009, 1, 25, 0x21, 0},          // check-box result 2 is no state
      {0x8062, 2, 24, 0x25, 0},          // drop-down result 24 and list box
      {0x0066, 2, 25, 0x21, 0},          // drop-down result 25 is none; no list-box bit
      {0x8400 | 0x0180, 0, 0, 0x39, 0},  // text: fixed size ignored, list box cleared, own texts
      {0x4000 | 0x2800, 0, 0, 0x23, 5},  // text type 5, calculate on exit
      {0x3000, 0, 0, 0x21, 0},           // text type 6 is invalid
      {0x1001, 1, 0, 0x21, 0},           // a text type on a check box is dropped
  };
  for (const auto& c : cases) {
    CFFormField f(0);
    EXPECT_EQ(f.DecodeFFDataBits(c.bits), c.type) << std::hex << c.bits;
    EXPECT_EQ(f.result, c.result) << std::hex << c.bits;
    EXPECT_EQ(f.flags, c.flags) << std::hex << c.bits;
    EXPECT_EQ(f.textType, c.textType) << std::hex << c.bits;
  }

  CFFormField bad(0);
  bad.InitFromFieldCode(kFieldFormDropDown);
  bad.result = 3;
  // Type bits 3 end the decoding: the type becomes -1 while result and flags keep their earlier
  // values.
  EXPECT_EQ(bad.DecodeFFDataBits(0xFFFF), -1);
  EXPECT_EQ(bad.type, -1);
  EXPECT_EQ(bad.result, 3u);
  EXPECT_EQ(bad.flags, 0x25u);

  for (const auto& f : Samples()) {
    CFFormField back(0);
    EXPECT_EQ(back.DecodeFFDataBits(f.EncodeFFDataBits()), f.type);
    EXPECT_EQ(back.result, f.result);
    EXPECT_EQ(back.flags, f.flags);
  }
}

TEST(FormField, UnicodeLayoutRoundTrip) {
  for (const auto& f : Samples()) {
    const Layout l = BuildUnicode(f);
    CFBuffer buffer;
    // This pass takes the CFBuffer overload; the pointer and length overload is used further down.
    std::memcpy(buffer.Resize(static_cast<uint32_t>(l.bytes.size())), l.bytes.data(), l.bytes.size());
    CFFormField back(0);
    ASSERT_TRUE(back.ParseUnicodeFFData(buffer)) << f.type;
    back.codePage = f.codePage;
    ExpectSameRecord(back, f);
  }
  // A text field's format in another spelling comes back canonical.
  CFFormField f = Samples()[0];
  f.format = W(u"Kleinbuchstaben");
  CFFormField back(0);
  const Layout l = BuildUnicode(f);
  ASSERT_TRUE(back.ParseUnicodeFFData(l.bytes.data(), l.bytes.size()));
  EXPECT_TRUE(back.format == W(u"Lowercase"));
}

TEST(FormField, UnicodeLayoutMalformed) {
  const CFFormField box = Samples()[1];
  const Bytes good = BuildUnicode(box).bytes;
  // One record takes the blocks in turn, so values of an earlier read would show if a parse did
  // not start afresh.
  CFFormField f(0);

  Bytes b = good;
  b[0] = 0xFE;  // not the marker
  EXPECT_FALSE(f.ParseUnicodeFFData(b.data(), b.size()));
  ExpectReset(f);
  b = good;
  // Byte 4 is the low byte of the bit word, right after the four marker bytes.
  b[4] |= 3;  // type bits 3
  EXPECT_FALSE(f.ParseUnicodeFFData(b.data(), b.size()));
  ExpectReset(f);
  EXPECT_FALSE(f.ParseUnicodeFFData(nullptr, 100));
  CFBuffer empty;
  EXPECT_FALSE(f.ParseUnicodeFFData(empty));

  // The check-box bytes: only byte 0 may be set; otherwise reading stops there.
  const size_t at = BuildUnicode(box).ends[0];
  b = good;
  b[at] = 1;
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_EQ(f.defaultValue, 1u);
  EXPECT_TRUE(f.helpText == W(u"help"));
  // Reading now stops inside this piece yet still reports success. The name, read before it,
  // stays; the help text of the previous parse must be gone.
  b[at + 1] = 2;
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_TRUE(f.name == W(u"Check1"));
  EXPECT_EQ(f.defaultValue, 0u);
  EXPECT_TRUE(f.helpText.empty() && f.statusText.empty());

  // A text field's negative maximum length counts as none.
  CFFormField text = Samples()[0];
  b = BuildUnicode(text).bytes;
  // Offset 6 skips the marker of four bytes and the bit word of two.
  StoreI16(b.data() + 6, -5);
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_EQ(f.maxLength, 0u);

  // The list: a wrong marker clears the list-box flag; a count past the bytes reads what is there.
  const CFFormField list = Samples()[2];
  const Layout l = BuildUnicode(list);
  const size_t listAt = l.ends[5];
  b = l.bytes;
  // The list marker starts where the exit macro ends; clearing its low byte leaves 0xFF00. The
  // block as a whole is still accepted.
  b[listAt] = 0;
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_EQ(f.flags & CFFormField::kListBox, 0u);
  EXPECT_TRUE(f.entries.empty());
  b = l.bytes;
  // The count follows the two marker bytes. Three entries are present, so three are read.
  StoreU32(b.data() + listAt + 2, 0xFFFFFFFF);
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_EQ(f.entries.size(), 3u);
  // ends[7] closes the second entry, so the length of the third lies there. That entry is dropped
  // whole.
  StoreU16(b.data() + l.ends[7], 0xFFFF);  // the last entry claims more units than there are
  ASSERT_TRUE(f.ParseUnicodeFFData(b.data(), b.size()));
  EXPECT_EQ(f.entries.size(), 2u);
}

// Every prefix of a block is read up to the last piece it holds whole and never past its end.
TEST(FormField, UnicodeLayoutTruncatedAtEveryLength) {
  for (const auto& full : Samples()) {
    const Layout l = BuildUnicode(full);
    for (size_t length = 0; length <= l.bytes.size(); ++length) {
      GuardedMemory memory(length);
      // memcpy needs valid pointers even for zero bytes, so an empty block copies nothing.
      if (length > 0) std::memcpy(memory.Data(), l.bytes.data(), length);
      CFFormField f(0);
      const bool ok = f.ParseUnicodeFFData(memory.Data(), length);
      // The head is 4 + 2 + 2 + 2 = 10 bytes and is refused when nothing follows it. From 11 bytes
      // on the parse succeeds, even with the name still incomplete.
      if (length <= 10) {
        EXPECT_FALSE(ok) << length;
        ExpectReset(f);
        continue;
      }
      ASSERT_TRUE(ok) << length;
      size_t pieces = 0;
      while (pieces < l.ends.size() && l.ends[pieces] <= length) ++pieces;
      EXPECT_EQ(f.type, full.type);
      // A piece cut in the middle is dropped whole, so the name matches from its last byte on and
      // not before.
      EXPECT_EQ(f.name == full.name, pieces >= 1) << length;
      const size_t fixedPieces = full.type == CFFormField::kTypeText ? 7 : 6;
      EXPECT_EQ(f.exitMacro == full.exitMacro, pieces >= fixedPieces) << length;
      // Pieces beyond the fixed ones are list entries: 8 pieces of a drop-down leave 8 - 6 = 2.
      EXPECT_EQ(f.entries.size(), pieces > fixedPieces ? pieces - fixedPieces : 0) << length;
      if (length == l.bytes.size()) {
        f.codePage = full.codePage;
        ExpectSameRecord(f, full);
      }
    }
  }
}

}  // namespace
