// The host document in readable form. A tree of entries is built from the bytes and then printed
// in one of two forms: indented "key: value" lines, or JSON.
#include "tools/dump_format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/doc_stream.h"

namespace {

// ---- The tree of entries ----

class Entry {
 public:
  // The kind decides the layout in both printers. Number, Hex and Text are scalars, and Record,
  // Inline and List hold members. Record and Inline carry the same data and differ only in whether
  // the members get lines of their own.
  enum class Kind { Record, Inline, List, Number, Hex, Text };

  static Entry Record() { return Entry(Kind::Record); }
  static Entry Inline() { return Entry(Kind::Inline); }  // a record shown on one line
  // The item name is used by the text form alone, which numbers the items with it ("run 1", "run
  // 2"). JSON prints a bare array.
  static Entry List(std::string itemName) {
    Entry e(Kind::List);
    e.text_ = std::move(itemName);
    return e;
  }

  // The returned reference points into members_, so it holds only until the next member is added
  // to the same parent, which may move the vector's storage. Callers therefore finish filling one
  // child before they add its sibling.
  Entry& Add(const std::string& key, Entry value) {
    members_.emplace_back(key, std::move(value));
    return members_.back().second;
  }
  Entry& Num(const std::string& key, int64_t v) {
    Entry e(Kind::Number);
    e.number_ = v;
    Add(key, std::move(e));
    return *this;
  }
  // digits is a minimum width: 5 with 4 digits gives 0x0005, while a longer value is printed in
  // full. The buffer has room for the prefix and all 16 digits of a 64-bit value.
  Entry& Hex(const std::string& key, uint64_t v, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    Entry e(Kind::Hex);
    e.text_ = buffer;
    Add(key, std::move(e));
    return *this;
  }
  // A quoted, escaped text (UTF-8).
  Entry& Str(const std::string& key, const std::string& escaped) {
    Entry e(Kind::Text);
    e.text_ = escaped;
    Add(key, std::move(e));
    return *this;
  }
  bool Empty() const { return members_.empty(); }  // text frames
  // List items have an empty key. The reference is subject to the same limit as the one from Add.
  Entry& Push(Entry item) {
    members_.emplace_back(std::string(), std::move(item));
    return members_.back().second;
  }

  void PrintText(std::string& out, int indent) const;
  void PrintJson(std::string& out, int indent) const;

 private:
  explicit Entry(Kind kind) : kind_(kind) {}
  // Scalars are the kinds whose value lies in number_ or text_; for them members_ stays empty.
  bool IsScalar() const { return kind_ == Kind::Number || kind_ == Kind::Hex || kind_ == Kind::Text; }
  std::string ScalarText() const;
  std::string ScalarJson() const;
  void PrintMemberText(std::string& out, int indent, const std::string& label) const;

  Kind kind_;
  int64_t number_ = 0;
  std::string text_;  // the value of a scalar; the item name of a list
  // Members are printed in the order they were added, and nothing checks for a repeated key, so
  // callers must keep the keys of one record distinct for the JSON form.
  std::vector<std::pair<std::string, Entry>> members_;
};

// Keys are written for JSON, with underscores; the text form shows "first_header_story" as "first
// header story".
std::string Label(const std::string& key) {
  std::string label = key;
  for (char& c : label)
    if (c == '_') c = ' ';
  return label;
}

// Text gets its quotes here but no escaping, so text_ must already be escaped when it is stored.
// Hex stays bare, unlike in the JSON form.
std::string Entry::ScalarText() const {
  if (kind_ == Kind::Number) return std::to_string(number_);
  if (kind_ == Kind::Text) return "\"" + text_ + "\"";
  return text_;
}

// JSON has no hexadecimal numbers, so a Hex value becomes a quoted string such as "0x8007".
std::string Entry::ScalarJson() const {
  if (kind_ == Kind::Number) return std::to_string(number_);
  return "\"" + text_ + "\"";
}

// The label is passed in because it isn't always the member's key: a list hands its items a name
// and number instead. This method and PrintText call each other to walk down the tree.
void Entry::PrintMemberText(std::string& out, int indent, const std::string& label) const {
  const std::string pad(2 * indent, ' ');
  if (IsScalar()) {
    out += pad + label + ": " + ScalarText() + "\n";
  } else if (kind_ == Kind::Inline) {
    out += pad + label + ":";
    bool first = true;
    for (const auto& [key, value] : members_) {
      out += first ? " " : ", ";
      first = false;
      // A nested entry that is not a scalar would break the single line, so the text form shows it
      // as "..."; JSON prints it in full.
      out += Label(key) + " " + (value.IsScalar() ? value.ScalarText() : std::string("..."));
    }
    out += "\n";
  } else if (kind_ == Kind::List) {
    // An empty list leaves no trace in the text form, whereas JSON shows it as [].
    if (members_.empty()) return;
    size_t n = 0;
    // A list has no heading and adds no indentation. Its items stand at the list's own level,
    // numbered from 1, so the list's key doesn't appear in the text form.
    for (const auto& item : members_) item.second.PrintMemberText(out, indent, text_ + " " + std::to_string(++n));
  } else {
    out += pad + label + ":\n";
    PrintText(out, indent + 1);
  }
}

// Prints the members without a line for the entry itself, which is why the root document appears
// without a label.
void Entry::PrintText(std::string& out, int indent) const {
  for (const auto& [key, value] : members_) value.PrintMemberText(out, indent, Label(key));
}

// Writes no leading indentation and no final newline, because the caller has already placed the
// key on the line and will add the comma. indent is the depth of that line; members go one level
// deeper and the closing bracket returns to it.
void Entry::PrintJson(std::string& out, int indent) const {
  if (IsScalar()) {
    out += ScalarJson();
    return;
  }
  const bool list = kind_ == Kind::List;
  const char open = list ? '[' : '{', close = list ? ']' : '}';
  // Handled before the layouts below, so an empty entry is [] or {} on one line instead of
  // brackets around an empty line.
  if (members_.empty()) {
    out += open;
    out += close;
    return;
  }
  if (kind_ == Kind::Inline) {
    out += open;
    bool first = true;
    for (const auto& [key, value] : members_) {
      if (!first) out += ", ";
      first = false;
      out += "\"" + key + "\": ";
      value.PrintJson(out, indent);
    }
    out += close;
    return;
  }
  const std::string pad(2 * (indent + 1), ' ');
  out += open;
  out += "\n";
  for (size_t i = 0; i < members_.size(); ++i) {
    out += pad;
    if (!list) out += "\"" + members_[i].first + "\": ";
    members_[i].second.PrintJson(out, indent + 1);
    // JSON allows no comma after the last member, so that one ends with a newline only.
    out += i + 1 < members_.size() ? ",\n" : "\n";
  }
  out += std::string(2 * indent, ' ');
  out += close;
}

// ---- Values ----

void AppendUtf8(std::string& out, uint32_t cp) {
  // The number of bytes follows from the size of the code point. The caller must pass a valid one:
  // Escape sends no lone surrogates here, and its pairs cannot exceed 0x10FFFF.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // The lead byte carries the high bits and each further byte carries six: 0xE9 becomes C3 A9,
    // since 0xE9 >> 6 is 3 and the low six bits are 0x29.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 as UTF-8 between quotes: control characters, the quote, the backslash and unpaired
// surrogates are escaped (the same escapes are valid JSON).
std::string Escape(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = text[i];
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 10) {
      out += "\\n";
    } else if (c == 9) {
      out += "\\t";
    } else if (c == 13) {
      out += "\\r";
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Each half of the pair supplies ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600. The extra step of i keeps the second half from being read again as an
      // unpaired surrogate.
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000)) {
      char buffer[8];
      // c came from a 16-bit unit, so four digits always suffice: backslash, u, four digits and
      // the terminator take seven of the eight bytes.
      std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
      out += buffer;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Items longer than this show their first bytes and how many more there are.
constexpr size_t kHexShown = 256;

std::string HexBytes(const uint8_t* p, size_t n) {
  std::string out;
  const size_t shown = n < kHexShown ? n : kHexShown;
  char buffer[4];
  for (size_t i = 0; i < shown; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", p[i]);
    if (i != 0) out += ' ';
    out += buffer;
  }
  // The number given is the whole length, not the remainder: 300 bytes are shown as the first 256
  // followed by "... (300 bytes)".
  if (shown < n) out += " ... (" + std::to_string(n) + " bytes)";
  return out;
}

// Stored as Text, so the bytes are quoted in both output forms. Hex digits, spaces and the length
// note need no escaping.
Entry& Bytes(Entry& e, const std::string& key, const uint8_t* p, size_t n) { return e.Str(key, HexBytes(p, n)); }

// Lets the format and run entries leave out reserved ranges that hold nothing. An empty range
// counts as zero.
bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// A zero-terminated text of at most units characters.
std::u16string Utf16Z(const uint8_t* p, size_t units) {
  // A text that fills its field completely needs no terminator, because the loop ends at units.
  // The caller must make sure that 2 * units bytes are readable.
  std::u16string s;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(LoadU16(p + 2 * i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Each byte becomes the UTF-16 unit of the same value, so 0xE9 is shown as U+00E9. No code page or
// charset is applied.
std::u16string Latin8Z(const uint8_t* p, size_t bytes) {
  std::u16string s;
  for (size_t i = 0; i < bytes && p[i] != 0; ++i) s.push_back(p[i]);
  return s;
}

// ---- Bounded reading of the document ----

struct Malformed {
  // The message ends up as an "error" entry in the dump, so it names the part being read and,
  // where it is known, the offset.
  std::string what;
};

// A read position over bytes the cursor doesn't own. Take, and U16 and U32 through it, check the
// bounds before they move pos; At and Here compute a pointer without a check. Since pos is public,
// a caller may set it to an offset read from the document, and the next Need rejects it if it lies
// past the end.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t pos = 0;
  size_t Size() const { return size_; }
  const uint8_t* At(size_t offset) const { return data_ + offset; }
  const uint8_t* Here() const { return data_ + pos; }
  void Need(uint64_t bytes, const std::string& what) const {
    // pos is compared first because size_ - pos would wrap to a huge value for a position past the
    // end. With size 100 and pos 96, 4 bytes pass and 5 throw. The 64-bit argument keeps a large
    // length from being cut down before the test.
    if (pos > size_ || bytes > size_ - pos)
      throw Malformed{what + " needs " + std::to_string(bytes) + " bytes at offset " + std::to_string(pos) + ", " +
                      std::to_string(pos > size_ ? 0 : size_ - pos) + " are left"};
  }
  const uint8_t* Take(uint64_t bytes, const std::string& what) {
    Need(bytes, what);
    const uint8_t* p = data_ + pos;
    pos += static_cast<size_t>(bytes);
    return p;
  }
  uint16_t U16(const std::string& what) { return LoadU16(Take(2, what)); }
  uint32_t U32(const std::string& what) { return LoadU32(Take(4, what)); }
  // Works on a copy, so the cursor itself stays where it is. at counts from the current position,
  // not from the start of the data, and at + 4 bytes must be left.
  uint32_t PeekU32(size_t at, const std::string& what) const {
    Cursor c = *this;
    c.Take(at, what);
    return c.U32(what);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// ---- Text blocks ----

const char* const kFlagNames[12] = {"faces",     "code_page", "numbering", "run_styles", "para_styles", "tables_2",
                                    "frames",    "marks",     "names",     "object_ext", "cell_ext",    "tables_3"};

// Bit i selects kFlagNames[i], so 0x0009 gives "faces run_styles".
std::string FlagNames(uint16_t flags) {
  std::string names;
  for (int bit = 0; bit < 12; ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (!names.empty()) names += ' ';
    names += kFlagNames[bit];
  }
  // The four bits above the table share one word, so 0x1001 gives "faces other".
  if (flags & 0xF000) names += names.empty() ? "other" : " other";
  return names;
}

// Records of head bytes plus the u32 byte count at lengthAt, inside [p, p + length).
std::vector<std::pair<const uint8_t*, size_t>> SizedRecords(const uint8_t* p, size_t length, uint32_t count,
                                                            size_t head, size_t lengthAt) {
  // Returns fewer than count records when one doesn't fit, since the start of the next can't be
  // known without its size. Each record returned holds at least head bytes, and the readers below
  // rely on that when they load head fields without a check.
  std::vector<std::pair<const uint8_t*, size_t>> records;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + lengthAt + 4 > length) break;
    // The stored count excludes the head: a 20-byte head with a count of 100 makes a 120-byte
    // record. The sum is 64 bits wide so that a count near the 32-bit limit can't wrap and pass
    // the next test.
    const uint64_t size = head + uint64_t(LoadU32(p + at + lengthAt));
    if (size > length - at) break;
    records.emplace_back(p + at, static_cast<size_t>(size));
    at += static_cast<size_t>(size);
  }
  return records;
}

// A table is a 12-byte head followed by 18 bytes for each cell, so 2 rows by 3 columns take 12 +
// 18 * 6 = 120 bytes. The next table starts directly behind, and reading stops at the first one
// that doesn't fit.
Entry Tables(const uint8_t* p, size_t length, uint32_t count) {
  Entry list = Entry::List("table");
  size_t at = 0;
  for (uint32_t i = 0; i < count && at + 12 <= length; ++i) {
    const uint16_t rows = LoadU16(p + at), columns = LoadU16(p + at + 2);
    // Two 16-bit counts can multiply to nearly 2^32 cells, and 18 bytes for each would overflow 32
    // bits, so the sizes are computed in 64.
    const uint64_t cells = uint64_t(rows) * columns;
    if (12 + 18 * cells > length - at) break;
    Entry& table = list.Push(Entry::Record());
    table.Num("rows", rows).Num("columns", columns);
    Bytes(table, "head", p + at + 4, 8);
    Entry& cellList = table.Add("cells", Entry::List("cell"));
    for (uint64_t c = 0; c < cells; ++c) {
      Entry cell = Entry::Inline();
      Bytes(cell, "bytes", p + at + 12 + 18 * c, 18);
      cellList.Push(std::move(cell));
    }
    at += static_cast<size_t>(12 + 18 * cells);
  }
  return list;
}

// For records whose inner layout isn't broken down here; the size includes the record's head.
Entry RecordList(const char* itemName, const std::vector<std::pair<const uint8_t*, size_t>>& records) {
  Entry list = Entry::List(itemName);
  for (const auto& [p, n] : records) {
    Entry item = Entry::Inline();
    item.Num("size", static_cast<int64_t>(n));
    Bytes(item, "bytes", p, n);
    list.Push(std::move(item));
  }
  return list;
}

// Pictures and host object items: what the head of each inline item says, and for a picture what
// its information record says (the linked form has a name length, the empty form no extension).
Entry PictureItems(const std::vector<std::pair<const uint8_t*, size_t>>& records) {
  // Every record gets an item, whatever its kind, so item 3 here is the same record as object 3 in
  // the "objects" list.
  Entry list = Entry::List("item");
  for (const auto& [p, n] : records) {
    Entry item = Entry::Inline();
    const uint16_t kind = LoadU16(p);
    item.Hex("kind", kind, 4).Hex("flags", LoadU16(p + 4), 4).Num("scale_x", LoadU16(p + 6));
    item.Num("scale_y", LoadU16(p + 8)).Num("width", LoadI16(p + 10)).Num("height", LoadI16(p + 12));
    item.Num("uniform_scale", LoadU16(p + 14)).Num("data_size", LoadU32(p + 16));
    // The information record follows the 20-byte head. At least 26 bytes of it must be present,
    // which covers each fixed field read below, up to byte 22 of the record.
    if ((kind == 0x8000 || LoadU32(p) == 0) && n >= 20 + 26) {
      const uint8_t* info = p + 20;
      std::string extension;
      // At most three characters, ended early by a zero byte, so a shorter extension needs no
      // padding rule.
      for (int k = 20; k < 23 && info[k] != 0; ++k) extension.push_back(static_cast<char>(info[k]));
      const uint16_t nameLength = LoadU16(info + 16);
      item.Num("record_type", LoadU16(info + 2));
      // The order of the tests matters: an item with a name length counts as linked even when it
      // also has an extension.
      item.Str("form", nameLength != 0 || LoadU16(p + 14) != 0 ? "linked" : extension.empty() ? "empty" : "embedded");
      if (!extension.empty()) item.Str("extension", extension);
      if (nameLength != 0 && 46 + size_t(nameLength) <= n)
        item.Str("file", Escape(Latin8Z(info + 24, nameLength)));
    }
    list.Push(std::move(item));
  }
  return list;
}

// OLE and control objects: inline items, with what their data hold before their bytes.
Entry ObjectItemList(const std::vector<std::pair<const uint8_t*, size_t>>& records) {
  // Records of other kinds, or ones too short for the fields of their kind, still appear with
  // their size and bytes. The length tests come before the loads because SizedRecords vouches for
  // the 20-byte head only.
  Entry list = Entry::List("object");
  for (const auto& [p, n] : records) {
    Entry item = Entry::Inline();
    item.Num("size", static_cast<int64_t>(n));
    const uint16_t kind = LoadU16(p);
    if (kind == 0x8001 && n >= 20 + 58) {
      const uint32_t storage = LoadU32(p + 20 + 38);
      item.Str("kind", "ole object").Num("item_number", LoadU32(p + 20 + 24)).Num("storage_bytes", storage);
    } else if ((kind == 0x8009 || kind == 0x8010) && n >= 20 + 16) {
      item.Str("kind", kind == 0x8009 ? "chart" : "net control").Num("xml_bytes", LoadU32(p + 20 + 8));
    }
    Bytes(item, "bytes", p, n);
    list.Push(std::move(item));
  }
  return list;
}

// Fields reader: a field record as its bytes, then its id, type and value, and the data of the text
// types as text (the items of a Word field separated by "|").
Entry FieldList(const std::vector<std::pair<const uint8_t*, size_t>>& records) {
  Entry list = Entry::List("field");
  for (const auto& [p, n] : records) {
    Entry item = Entry::Inline();
    const uint8_t type = p[2];
    item.Num("size", static_cast<int64_t>(n));
    Bytes(item, "bytes", p, n);
    item.Num("id", LoadU16(p)).Num("type", type).Hex("value", LoadU32(p + 6), 8);
    // For the remaining types the data after the head are shown as bytes only, not as text.
    const bool text = type == 1 || type == 2 || type == 4 || type == 7 || type == 8;
    if (text) {
      std::u16string units;
      // The data start behind the 14-byte head. Testing at + 1 keeps an odd last byte from being
      // read as half a unit.
      for (size_t at = 14; at + 1 < n; at += 2) {
        const char16_t unit = static_cast<char16_t>(LoadU16(p + at));
        // In type 7 a single zero separates items and a second zero, or the end of the data,
        // closes the list: A 0 B 0 0 gives "A|B". In the other text types the first zero ends the
        // text.
        const bool listEnd = unit == 0 && (type != 7 || at + 3 >= n || LoadU16(p + at + 2) == 0);
        if (listEnd) break;
        units.push_back(unit == 0 ? u'|' : unit);
      }
      item.Str("text", Escape(units));
    }
    list.Push(std::move(item));
  }
  return list;
}

// Only a null p is handled, giving an empty list. Otherwise the caller must guarantee count * size
// readable bytes, because nothing is checked here.
Entry FixedList(const char* itemName, const uint8_t* p, uint32_t count, size_t size) {
  Entry list = Entry::List(itemName);
  for (uint32_t i = 0; p != nullptr && i < count; ++i) {
    Entry item = Entry::Inline();
    Bytes(item, "bytes", p + size_t(i) * size, size);
    list.Push(std::move(item));
  }
  return list;
}

// r is a 20-byte run record and style the 18-byte record with the same index in a parallel array,
// or null when the block has no such array. The "rest" bytes are shown only if one of them is not
// zero.
Entry RunEntry(const uint8_t* r, const uint8_t* style) {
  Entry e = Entry::Inline();
  e.Num("format", LoadU16(r)).Num("start", LoadU16(r + 2)).Num("length", LoadU16(r + 4));
  e.Num("baseline", LoadI16(r + 6)).Hex("color", LoadU32(r + 8), 8);
  e.Num("field", LoadU16(r + 12)).Hex("field_flags", r[14], 2).Num("field_type", r[15]);
  e.Hex("background", LoadU32(r + 16), 8);
  if (style != nullptr) {
    e.Num("style", LoadU16(style));
    if (!AllZero(style + 2, 16)) Bytes(e, "rest", style + 2, 16);
  }
  return e;
}

// f is a 50-byte record ending in a 32-byte face name of 8-bit characters. second, when present,
// is an 80-byte record: 16 reserved bytes and a face name of 32 UTF-16 units. Both names can
// appear, as "face8" and "face".
Entry CharFormatEntry(const uint8_t* f, const uint8_t* second) {
  Entry e = Entry::Inline();
  e.Num("height", LoadI16(f)).Num("width", LoadI16(f + 2)).Num("escapement", LoadI16(f + 4));
  e.Num("orientation", LoadI16(f + 6)).Num("weight", LoadI16(f + 8)).Num("italic", f[10]);
  e.Hex("underline", f[11], 2).Num("strike_out", f[12]).Num("charset", f[13]);
  e.Num("out_precision", f[14]).Num("clip_precision", f[15]).Num("quality", f[16]);
  e.Hex("pitch_family", f[17], 2);
  if (!AllZero(f + 18, 32)) e.Str("face8", Escape(Latin8Z(f + 18, 32)));
  if (second != nullptr) {
    if (!AllZero(second, 16)) Bytes(e, "reserved", second, 16);
    e.Str("face", Escape(Utf16Z(second + 16, 32)));
  }
  return e;
}

// A paragraph record is 6 bytes and gives an end position, whereas a character run gives a length.
// The style record has the same 18-byte layout as for runs.
Entry ParaRunEntry(const uint8_t* r, const uint8_t* style) {
  Entry e = Entry::Inline();
  e.Num("format", LoadU16(r)).Num("start", LoadU16(r + 2)).Num("end", LoadU16(r + 4));
  if (style != nullptr) {
    e.Num("style", LoadU16(style));
    if (!AllZero(style + 2, 16)) Bytes(e, "rest", style + 2, 16);
  }
  return e;
}

// f is a 62-byte record: 20 bytes of fixed fields and 14 tab slots of 3 bytes. numbering is null
// or a parallel 32-byte record, of which the first two bytes are shown as a number.
Entry ParaFormatEntry(const uint8_t* f, const uint8_t* numbering) {
  Entry e = Entry::Inline();
  e.Hex("flags", LoadU16(f), 4).Num("left", LoadI16(f + 2)).Num("right", LoadI16(f + 4));
  e.Num("first", LoadI16(f + 6)).Num("before", LoadU16(f + 8)).Num("after", LoadU16(f + 10));
  e.Hex("line_spacing", LoadU16(f + 12), 4).Hex("borders", LoadU16(f + 14), 4);
  e.Num("border_width", LoadU16(f + 16)).Num("border_spacing", LoadU16(f + 18));
  // Tab stops as kind@position up to the first unset one.
  std::string tabs;
  for (int i = 0; i < 14; ++i) {
    const uint8_t kind = f[20 + 3 * i];
    const uint16_t position = LoadU16(f + 21 + 3 * i);
    // A position of 32767 marks the first unused slot and ends the list. Slots (0, 720), (2,
    // 1440), (0, 32767) give "0@720 2@1440", and slots after the marker are not looked at.
    if (position == 32767) break;
    if (!tabs.empty()) tabs += ' ';
    tabs += std::to_string(kind) + "@" + std::to_string(position);
  }
  e.Str("tabs", tabs);
  if (numbering != nullptr) {
    e.Num("numbering", LoadU16(numbering));
    Bytes(e, "numbering_bytes", numbering + 2, 30);
  }
  return e;
}

// Text frames: the blocks of each TextFrameDocument of the block, shown like body blocks.
Entry TextFrames(const BlockDirectoryRec& d, int depth);

// One text block through the bounded view; the view is opened by the caller.
Entry BlockEntry(const CFDocStream& stream, size_t offset, int frameDepth = 0) {
  // The directory belongs to the stream, so the stream must stay open on this block until the
  // entry is finished. The entry copies what it shows, which lets TextFrameDocument reuse one
  // stream for block after block.
  const BlockDirectoryRec& d = stream.Directory();
  Entry block = Entry::Record();
  block.Num("offset", static_cast<int64_t>(offset));
  block.Num("size", static_cast<int64_t>(d.nextBlock - d.block));
  block.Num("characters", d.charCount);
  block.Str("encoding", d.charWidth == 2 ? "UTF-16" : "8-bit");
  block.Num("rest_length", d.restLength);
  block.Hex("flags", d.flags, 4);
  block.Str("parts", FlagNames(d.flags));
  // This reference is used up before the next Add on block, which may move the stored members. The
  // lists below follow the same pattern.
  Entry& counts = block.Add("counts", Entry::Inline());
  counts.Num("runs", d.runCount).Num("char_formats", d.charFormatCount).Num("para_runs", d.paraRunCount);
  counts.Num("para_formats", d.paraFormatCount).Num("objects", d.objectCount).Num("tables", d.tableCount);
  counts.Num("cell_formats", d.cellFormatCount).Num("fields", d.fieldCount);
  if (d.codePageRec != nullptr) block.Num("code_page", LoadU32(d.codePageRec + 16));
  std::u16string text;
  // All units are gathered before escaping because a surrogate pair spans two of them and Escape
  // has to see both.
  for (uint32_t i = 0; i < d.charCount; ++i) text.push_back(stream.TextUnit(i));
  block.Str("text", Escape(text));

  Entry& runs = block.Add("runs", Entry::List("run"));
  // Run i belongs to style i: the two arrays run in parallel with strides of 20 and 18 bytes.
  // Formats, paragraphs and numbering are paired in the same way.
  for (uint32_t i = 0; i < d.runCount; ++i)
    runs.Push(RunEntry(d.runs + 20 * size_t(i), d.runStyles ? d.runStyles + 18 * size_t(i) : nullptr));
  Entry& formats = block.Add("char_formats", Entry::List("char format"));
  for (uint32_t i = 0; i < d.charFormatCount; ++i)
    formats.Push(CharFormatEntry(d.charFormats + 50 * size_t(i), d.charFormatFaces ? d.charFormatFaces + 80 * size_t(i) : nullptr));
  Entry& paraRuns = block.Add("para_runs", Entry::List("paragraph"));
  for (uint32_t i = 0; i < d.paraRunCount; ++i)
    paraRuns.Push(ParaRunEntry(d.paraRuns + 6 * size_t(i), d.paraRunStyles ? d.paraRunStyles + 18 * size_t(i) : nullptr));
  Entry& paraFormats = block.Add("para_formats", Entry::List("para format"));
  for (uint32_t i = 0; i < d.paraFormatCount; ++i)
    paraFormats.Push(ParaFormatEntry(d.paraFormats + 62 * size_t(i), d.numbering ? d.numbering + 32 * size_t(i) : nullptr));

  // A null pointer means the block lacks the part, and then the key is absent from the JSON too.
  // The run and format lists above are always added, and appear there as [] when empty.
  if (d.objects != nullptr)
    block.Add("objects", ObjectItemList(SizedRecords(d.objects, d.objectsLength, d.objectCount, 20, 16)));
  // The same records are walked a second time: "objects" shows their raw bytes, "pictures" the
  // fields of their heads.
  if (d.objects != nullptr)
    block.Add("pictures", PictureItems(SizedRecords(d.objects, d.objectsLength, d.objectCount, 20, 16)));
  if (d.tables != nullptr) block.Add("tables_1", Tables(d.tables, d.tablesLength, d.tableCount));
  if (d.cellFormats != nullptr) {
    Entry& cells = block.Add("cell_formats", Entry::List("cell format"));
    for (uint32_t i = 0; i < d.cellFormatCount; ++i) {
      Entry cell = Entry::Inline();
      Bytes(cell, "bytes", d.cellFormats + 28 * size_t(i), 28);
      if (d.cellFormatExts != nullptr) Bytes(cell, "ext", d.cellFormatExts + 52 * size_t(i), 52);
      cells.Push(std::move(cell));
    }
  }
  if (d.fields != nullptr)
    block.Add("fields", FieldList(SizedRecords(d.fields, d.fieldsLength, d.fieldCount, 14, 10)));
  if (d.tables2 != nullptr) block.Add("tables_2", Tables(d.tables2, d.table2Length, d.table2Count));
  if (d.frames != nullptr)
    block.Add("frames", RecordList("frame", SizedRecords(d.frames, d.framesLength, d.frameCount, 60, 56)));
  if (d.sectionMarks != nullptr) {
    Entry& marks = block.Add("section_marks", Entry::List("mark"));
    for (uint32_t i = 0; i < d.sectionMarkCount; ++i) {
      const uint8_t* m = d.sectionMarks + 22 * size_t(i);
      Entry mark = Entry::Inline();
      mark.Num("section", LoadU16(m)).Num("start", LoadU16(m + 2)).Num("end", LoadU16(m + 4));
      Bytes(mark, "rest", m + 6, 16);
      marks.Push(std::move(mark));
    }
  }
  // Bit 8 is "names" in kFlagNames. The list is read from the stream's Names(), and both places
  // that open a stream here pass kDocStreamCopyNames.
  if (d.flags & 0x100) {
    Entry& names = block.Add("names", Entry::List("name"));
    for (const FWString& name : stream.Names()) {
      Entry item = Entry::Inline();
      item.Str("text", Escape(std::u16string(name.begin(), name.end())));
      names.Push(std::move(item));
    }
  }
  // There is no count of their own for these 42-byte records; there is one for each object.
  if (d.objectExts != nullptr) block.Add("object_exts", FixedList("object ext", d.objectExts, d.objectCount, 42));
  if (d.tables3 != nullptr) block.Add("tables_3", Tables(d.tables3, d.table3Length, d.table3Count));
  {  // text frames
    // Nested documents go through TextFrameDocument and back into BlockEntry one level deeper. The
    // list is tested before it is added so that blocks without frames don't carry an empty array
    // in the JSON.
    Entry frames = TextFrames(d, frameDepth);
    if (!frames.Empty()) block.Add("text_frames", std::move(frames));
  }
  // The block's extent can be larger than the length its known parts add up to; the difference is
  // shown as bytes instead of being dropped.
  const size_t unwalked = static_cast<size_t>(d.nextBlock - d.block) - d.totalLength;
  if (unwalked != 0) Bytes(block, "unwalked", d.block + d.totalLength, unwalked);
  return block;
}

// Text frames: a frame's document holds a 14-byte head (u16 version, u16 block count, u32 offset of
// the first block), its blocks, and the frame's document information, which is not shown here.
constexpr int kMaxTextFrameDepth = 64;

// Problems are recorded as an "error" entry inside the frame instead of being thrown, so a damaged
// frame doesn't stop the dump of the block around it, and the dump can still count as complete.
Entry TextFrameDocument(const std::string& where, const uint8_t* p, size_t n, int depth) {
  Entry frame = Entry::Record();
  frame.Str("in", where);
  if (n < 14) {
    frame.Str("error", "the frame document is shorter than its head");
    return frame;
  }
  const uint16_t count = LoadU16(p + 2);
  const uint32_t first = LoadU32(p + 4);
  frame.Num("blocks", count).Num("first_block", first);
  // Frames can contain blocks with further frames, and each level uses more stack. Body blocks
  // start at depth 0, so blocks are shown for depths 0 to 63, and a frame at depth 64 gets the
  // error only.
  if (depth >= kMaxTextFrameDepth) {
    frame.Str("error", "text frames nested too deep to show");
    return frame;
  }
  Entry& blocks = frame.Add("frame_blocks", Entry::List("block"));
  CFDocStream stream;
  size_t at = first;
  for (uint16_t i = 0; i < count; ++i) {
    // Checked for every block, not just the first, because each start comes from the document or
    // from the end of the block before. Offsets below 14 would overlap the frame document's head.
    if (at < 14 || at >= n) {
      frame.Str("error", "frame block " + std::to_string(i + 1) + " begins outside the frame document");
      break;
    }
    try {
      stream.Open(p + at, p + n, kDocStreamCopyNames);
    } catch (const CFError& e) {
      // Adding to frame may move the list that blocks refers to, so the loop has to be left right
      // after this.
      frame.Str("error", "frame block " + std::to_string(i + 1) + " is malformed (" + std::to_string(e.Code()) + ")");
      break;
    }
    blocks.Push(BlockEntry(stream, at, depth + 1));
    at += static_cast<size_t>(stream.Directory().nextBlock - stream.Directory().block);
  }
  return frame;
}

Entry TextFrames(const BlockDirectoryRec& d, int depth) {
  Entry list = Entry::List("text frame");
  if (d.objects != nullptr) {
    // Every item from SizedRecords is at least as long as its head, so the subtraction of 20 here,
    // and of 60 for frames below, cannot wrap. The data behind the head form the nested document.
    const auto items = SizedRecords(d.objects, d.objectsLength, d.objectCount, 20, 16);
    for (size_t i = 0; i < items.size(); ++i)
      if (LoadU32(items[i].first) == 0x8007)
        list.Push(TextFrameDocument("object " + std::to_string(i + 1), items[i].first + 20, items[i].second - 20, depth));
  }
  if (d.frames != nullptr) {
    const auto items = SizedRecords(d.frames, d.framesLength, d.frameCount, 60, 56);
    for (size_t i = 0; i < items.size(); ++i)
      if (LoadU16(items[i].first + 4) == 0x8007)
        list.Push(TextFrameDocument("frame " + std::to_string(i + 1), items[i].first + 60, items[i].second - 60, depth));
  }
  return list;
}

// Opens and shows the block at the cursor, which must end by end; the cursor moves past it.
Entry ReadBlock(Cursor& c, size_t end, const std::string& what) {
  // Confirms that the position lies inside the data before Here turns it into a pointer; the first
  // block's position comes straight from the document header.
  c.Need(4, what);
  CFDocStream stream;
  try {
    stream.Open(c.Here(), c.At(end), kDocStreamCopyNames);
  } catch (const CFError& e) {
    // Turned into Malformed so that callers need to catch one type only, and the message gains the
    // block's name and offset.
    throw Malformed{what + " at offset " + std::to_string(c.pos) + " is malformed (" + std::to_string(e.Code()) + ")"};
  }
  Entry block = BlockEntry(stream, c.pos);
  // Blocks lie end to end, so the cursor now stands at the next block or at whatever follows the
  // last one.
  c.pos += static_cast<size_t>(stream.Directory().nextBlock - stream.Directory().block);
  return block;
}

// ---- Fixed-position objects, document information, sections ----

// The list's items are named after what they are ("fixed object", "header object", ...).
Entry FixedObjects(Cursor& c, uint32_t count, const std::string& what) {
  // The plural key becomes the label of one item: "first_header_objects" gives "first header
  // object", numbered from 1 in the list and in error messages.
  std::string itemName = Label(what);
  if (!itemName.empty() && itemName.back() == 's') itemName.pop_back();
  Entry list = Entry::List(itemName);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string label = itemName + " " + std::to_string(i + 1);
    // The data size stands at byte 22 of the 36-byte head and doesn't include the head. An object
    // with a size of 64 therefore moves the cursor by 100 bytes.
    const uint64_t data = c.PeekU32(22, label);
    Entry object = Entry::Inline();
    object.Num("offset", static_cast<int64_t>(c.pos));
    const uint8_t* head = c.Take(36, label);
    object.Num("kind", LoadU16(head + 4)).Num("x", LoadI16(head + 8)).Num("width", LoadI16(head + 14));
    object.Num("height", LoadI16(head + 16));
    Bytes(object, "head", head, 36);
    object.Num("data_size", static_cast<int64_t>(data));
    Bytes(object, "data", c.Take(data, label + " data"), static_cast<size_t>(data));
    list.Push(std::move(object));
  }
  return list;
}

// Has its own cursor over its own bytes, so a wrong length inside can't lead it into the sections
// that follow.
Entry DocInfo(const uint8_t* p, size_t size) {
  Entry info = Entry::Record();
  info.Num("size", static_cast<int64_t>(size));
  if (size < 48) {
    Bytes(info, "bytes", p, size);
    return info;
  }
  Entry& header = info.Add("header", Entry::Inline());
  header.Num("header_size", LoadU16(p)).Num("page_width", LoadU32(p + 4)).Num("page_height", LoadU32(p + 8));
  header.Num("left", LoadI16(p + 12)).Num("top", LoadI16(p + 14)).Num("right", LoadI16(p + 16));
  header.Num("bottom", LoadI16(p + 18)).Hex("background", LoadU32(p + 20), 8);
  header.Num("title_bytes", LoadU16(p + 28)).Num("base_path_bytes", LoadU16(p + 30));
  header.Num("styles", LoadU16(p + 32)).Num("line_width", LoadU16(p + 34)).Num("strings", LoadU16(p + 36));
  header.Num("string_bytes", LoadU32(p + 38));
  // The header states its own length, and a longer one is skipped whole. Smaller values are raised
  // to 48, so the title is never looked for inside the fields just read.
  const uint16_t headerSize = LoadU16(p) < 48 ? 48 : LoadU16(p);
  Cursor c(p, size);
  try {
    c.Take(headerSize, "document information header");
    // The lengths at 28 and 30 are in bytes, hence the halving for Utf16Z. A length of zero means
    // that no bytes are stored, and no entry is added.
    for (int i = 0; i < 2; ++i) {
      const uint16_t bytes = LoadU16(p + 28 + 2 * i);
      if (bytes == 0) continue;
      const uint8_t* text = c.Take(bytes, i == 0 ? "title" : "base path");
      info.Str(i == 0 ? "title" : "base_path", Escape(Utf16Z(text, bytes / 2)));
    }
    Entry& styles = info.Add("styles", Entry::List("style"));
    for (uint16_t i = 0; i < LoadU16(p + 32); ++i) {
      const std::string label = "style " + std::to_string(i + 1);
      const uint32_t recordSize = c.PeekU32(0, label);
      // The size includes its own four bytes. A size of zero would leave the cursor in place and
      // repeat the same record for each remaining style.
      if (recordSize < 4) throw Malformed{label + " has a size below 4"};
      Entry style = Entry::Inline();
      style.Num("size", recordSize);
      Bytes(style, "bytes", c.Take(recordSize, label), recordSize);
      styles.Push(std::move(style));
    }
    const uint32_t stringBytes = LoadU32(p + 38);
    const uint8_t* strings = c.Take(stringBytes, "string block");
    Entry& list = info.Add("strings", Entry::List("string"));
    size_t at = 0;
    // The strings follow one another, each ended by a zero unit: "ab" and "c" take 10 bytes and
    // start at 0 and 6. An empty string still gets an item, so the numbering matches the order in
    // the block.
    for (uint16_t i = 0; i < LoadU16(p + 36) && at + 2 <= stringBytes; ++i) {
      std::u16string s;
      while (at + 2 <= stringBytes && LoadU16(strings + at) != 0) {
        s.push_back(static_cast<char16_t>(LoadU16(strings + at)));
        at += 2;
      }
      at += 2;
      Entry item = Entry::Inline();
      item.Str("text", Escape(s));
      list.Push(std::move(item));
    }
    if (c.pos != size) Bytes(info, "unwalked", c.Here(), size - c.pos);
  } catch (const Malformed& m) {
    // Caught here so that what was read so far is kept. The caller's cursor has already moved past
    // the whole information block, so the sections are still found.
    info.Str("error", m.what);
  }
  return info;
}

Entry Section(Cursor& c) {
  Entry section = Entry::Record();
  const size_t start = c.pos;
  const uint32_t recordLength = c.PeekU32(0, "section record");
  c.Need(recordLength, "section record");
  // Checked before the header is read because the flags end at byte 10 of the record; the length
  // includes its own four bytes.
  if (recordLength < 10) throw Malformed{"section record at offset " + std::to_string(start) + " is shorter than 10 bytes"};
  const size_t end = start + recordLength;
  // This cursor shares the document's start but ends where the record does. Offsets in messages
  // thus remain document offsets, while no read can run into the next section.
  Cursor r(c.At(0), end);
  r.pos = start;
  const uint32_t headerLength = r.PeekU32(4, "section header");
  // At least 10 bytes are taken even if the header claims fewer, because the flags at byte 8 are
  // needed in either case.
  const uint8_t* h = r.Take(headerLength < 10 ? 10 : headerLength, "section header");
  const uint16_t flags = LoadU16(h + 8);
  section.Num("offset", static_cast<int64_t>(start)).Num("size", recordLength).Num("header_size", headerLength);
  section.Hex("record_flags", flags, 4);
  if (headerLength >= 50) {
    Entry& head = section.Add("header", Entry::Inline());
    head.Num("header_distance", LoadU16(h + 14)).Num("footer_distance", LoadU16(h + 18));
    head.Num("page_width", LoadU32(h + 22)).Num("page_height", LoadU32(h + 26));
    head.Num("left", LoadU16(h + 30)).Num("top", LoadU16(h + 32)).Num("right", LoadU16(h + 34));
    head.Num("bottom", LoadU16(h + 36)).Hex("section_flags", LoadU32(h + 38), 8);
    head.Num("header_source", LoadU16(h + 42)).Num("first_header_source", LoadU16(h + 44));
    head.Num("footer_source", LoadU16(h + 46)).Num("first_footer_source", LoadU16(h + 48));
    if (headerLength > 50) Bytes(section, "header_rest", h + 50, headerLength - 50);
  } else {
    Bytes(section, "header_bytes", h, headerLength);
  }
  static const std::pair<uint16_t, const char*> kStories[] = {
      {0x1, "header_story"}, {0x2, "first_header_story"}, {0x4, "footer_story"}, {0x8, "first_footer_story"}};
  // Stories lie one after another without offsets, so the order of the table is the order of
  // reading. A set flag means that a block is present at the cursor.
  for (const auto& [flag, name] : kStories)
    if (flags & flag) section.Add(name, ReadBlock(r, end, name));
  static const std::pair<uint16_t, const char*> kObjects[] = {{0x100, "header_objects"},
                                                              {0x200, "first_header_objects"},
                                                              {0x400, "footer_objects"},
                                                              {0x800, "first_footer_objects"}};
  // Each object list begins with a 16-bit count. It is read as an argument, so the cursor already
  // stands on the first object when FixedObjects starts.
  for (const auto& [flag, name] : kObjects)
    if (flags & flag) section.Add(name, FixedObjects(r, r.U16(name), name));
  // A record may end after the objects; it then has no columns and none of the parts that come
  // after them.
  if (r.pos != end) {
    const uint8_t* columns = r.Take(28, "section columns");
    const uint16_t count = LoadU16(columns);
    Entry& cols = section.Add("columns", Entry::Inline());
    cols.Num("count", count).Num("line_width", LoadU16(columns + 2)).Num("gap", LoadU32(columns + 8));
    if (flags & 0x1000) {
      std::string widths;
      // One 32-bit width is read for each column, and the gaps below are one fewer: 3 columns have
      // 3 widths and 2 gaps.
      for (uint16_t i = 0; i < count; ++i) widths += (i ? " " : "") + std::to_string(r.U32("column widths"));
      section.Str("column_widths", widths);
    }
    if ((flags & 0x2000) && count > 1) {
      std::string gaps;
      for (uint16_t i = 0; i + 1 < count; ++i) gaps += (i ? " " : "") + std::to_string(r.U32("column gaps"));
      section.Str("column_gaps", gaps);
    }
    if (flags & 0x4000) Bytes(section, "page_border", r.Take(44, "page border"), 44);
    static const std::pair<uint16_t, const char*> kLeft[] = {{0x80, "left_header_story"}, {0x8000, "left_footer_story"}};
    for (const auto& [flag, name] : kLeft) {
      if (!(flags & flag)) continue;
      const uint16_t source = r.U16(name);
      // Unlike the stories above, these begin with a 16-bit source. A nonzero source stands in
      // place of the block, so no block may be read after it.
      if (source != 0) {
        section.Num(std::string(name) + "_source", source);
        continue;
      }
      section.Add(name, ReadBlock(r, end, name));
    }
    static const std::pair<uint16_t, const char*> kLeftObjects[] = {{0x10, "left_header_objects"},
                                                                    {0x20, "left_footer_objects"}};
    for (const auto& [flag, name] : kLeftObjects)
      if (flags & flag) section.Add(name, FixedObjects(r, r.U16(name), name));
  }
  if (r.pos != end) Bytes(section, "unwalked", r.Here(), end - r.pos);
  // The next section starts at this record's stated end, however far the reading inside it got.
  c.pos = end;
  return section;
}

}  // namespace

// Builds the whole tree first and prints it once at the end, so the reading code is the same for
// both forms. The cursor passes through the header, the body blocks, the fixed objects, the
// document information and the sections in that order, and each part starts where the one before
// it ended.
HostDumpResult FormatHostDocument(const uint8_t* data, size_t size, bool json) {
  Entry doc = Entry::Record();
  HostDumpResult result;
  doc.Num("size", static_cast<int64_t>(size));
  Cursor c(data, size);
  try {
    const uint8_t* h = c.Take(14, "document header");
    const uint16_t blockCount = LoadU16(h + 2);
    const uint16_t objectCount = LoadU16(h + 8);
    const uint32_t objectOffset = LoadU32(h + 10);
    Entry& header = doc.Add("header", Entry::Inline());
    header.Num("version", LoadU16(h)).Num("blocks", blockCount).Num("first_block", LoadU32(h + 4));
    header.Num("fixed_objects", objectCount).Num("fixed_object_offset", objectOffset);
    // Set without a check; if the offset lies past the end, the next read throws with that offset
    // in its message.
    c.pos = LoadU32(h + 4);
    Entry& blocks = doc.Add("blocks", Entry::List("block"));
    for (uint16_t i = 0; i < blockCount; ++i) blocks.Push(ReadBlock(c, size, "body block " + std::to_string(i + 1)));
    if (objectCount != 0) {
      // The blocks carry the cursor to where the objects must begin, so the stored offset serves
      // as a check. With no objects the offset is shown but not compared.
      if (c.pos != objectOffset)
        throw Malformed{"the body blocks end at " + std::to_string(c.pos) + ", the fixed objects begin at " +
                        std::to_string(objectOffset)};
      doc.Add("fixed_objects", FixedObjects(c, objectCount, "fixed_objects"));
    }
    doc.Num("reserved", c.U32("reserved word"));
    const uint32_t infoSize = c.U32("document information length");
    doc.Add("doc_info", DocInfo(c.Take(infoSize, "document information"), infoSize));
    const uint16_t sectionCount = c.U16("section count");
    Entry& sections = doc.Add("sections", Entry::List("section"));
    for (uint16_t i = 0; i < sectionCount; ++i) sections.Push(Section(c));
    // Bytes after the last section are shown and don't make the dump incomplete.
    if (c.pos != size) Bytes(doc, "trailing", c.Here(), size - c.pos);
    // Reached only if no Malformed left the block above. RunDumpCommand turns an incomplete dump
    // into its malformed status.
    result.complete = true;
  } catch (const Malformed& m) {
    // Parts already added to doc stay in the dump. The block or section being built when the error
    // was thrown is lost, and the message tells where it stood.
    doc.Str("error", m.what);
  }
  if (json) {
    doc.PrintJson(result.text, 0);
    result.text += "\n";
  } else {
    doc.PrintText(result.text, 0);
  }
  return result;
}
