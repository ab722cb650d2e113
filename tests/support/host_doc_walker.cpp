/*
 * Walks the bytes of a host document from front to back and notes where its parts lie, checking
 * that every length and count leads to the next part with no bytes left over. WalkHostDocument
 * takes the header, body blocks, fixed objects, document information and sections in turn, all
 * through one Reader that holds the position and the first failure message. Body and story blocks
 * go through WalkTextBlock, which measures a block's parts before it reads fields out of them.
 * Text frames hold small documents of their own, so block and frame walking call each other, with
 * a depth limit.
 */
#include "tests/support/host_doc_walker.h"

#include <cstdio>

namespace hostdoc {
namespace {

// Reads within [0, size) of the bytes given; every failed read leaves a message and stops the walk.
class Reader {
 public:
  // Keeps a reference to the caller's failure string, which must outlive the reader and should be
  // empty at the start, since Fail does not replace a message already there.
  Reader(const uint8_t* data, size_t size, std::string& failure) : data_(data), size_(size), failure_(failure) {}

  size_t pos = 0;

  // Returns false in every case, so that a caller can write "return r.Fail(...)". The first
  // message wins, because it is nearest to the cause; the position it gives counts from the start
  // of this reader's bytes, not of the whole document.
  bool Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what + " (at byte " + std::to_string(pos) + ")";
    return false;
  }
  // Compares with the bytes left instead of adding to pos, so a huge count cannot wrap round. With
  // size 10 and pos 8, 2 bytes pass and 3 do not.
  bool Has(uint64_t bytes) const { return pos <= size_ && bytes <= size_ - pos; }
  bool Skip(uint64_t bytes, const std::string& what) {
    if (!Has(bytes)) return Fail(what + ": needs " + std::to_string(bytes) + " bytes, " + std::to_string(size_ - pos) + " left");
    pos += static_cast<size_t>(bytes);
    return true;
  }
  bool U16(uint16_t& v, const std::string& what) {
    if (!Has(2)) return Fail(what + ": no room for a u16");
    v = static_cast<uint16_t>(data_[pos] | (data_[pos + 1] << 8));
    pos += 2;
    return true;
  }
  bool U32(uint32_t& v, const std::string& what) {
    if (!Has(4)) return Fail(what + ": no room for a u32");
    v = uint32_t(data_[pos]) | uint32_t(data_[pos + 1]) << 8 | uint32_t(data_[pos + 2]) << 16 | uint32_t(data_[pos + 3]) << 24;
    pos += 4;
    return true;
  }
  // A u32 at pos + at, without moving.
  bool PeekU32(size_t at, uint32_t& v, const std::string& what) {
    // The position is put back even when the read fails, so the caller still stands at the start
    // of the record and can skip it whole.
    size_t keep = pos;
    if (!Has(at)) return Fail(what + ": record head cut short");
    pos += at;
    bool ok = U32(v, what);
    pos = keep;
    return ok;
  }
  bool PeekU16(size_t at, uint16_t& v, const std::string& what) {
    size_t keep = pos;
    if (!Has(at)) return Fail(what + ": record head cut short");
    pos += at;
    bool ok = U16(v, what);
    pos = keep;
    return ok;
  }
  const uint8_t* Here() const { return data_ + pos; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  std::string& failure_;
};

// head bytes plus the u32 byte count at lengthAt, count times.
bool SkipRecordsWithLength(Reader& r, uint32_t count, size_t head, size_t lengthAt, const std::string& what) {
  // The stored length leaves out the head, so an object with a 20-byte head and 5 data bytes takes
  // 25. The length is peeked first because Skip needs the full size of the record, and the sum is
  // made in 64 bits so that a length near the u32 limit fails the check instead of wrapping.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t extra = 0;
    if (!r.PeekU32(lengthAt, extra, what + " " + std::to_string(i + 1))) return false;
    if (!r.Skip(uint64_t(head) + extra, what + " " + std::to_string(i + 1))) return false;
  }
  return true;
}

// Tables: 12 bytes led by u16 rows and u16 columns, then 18 bytes per cell.
bool SkipTables(Reader& r, uint32_t count, const std::string& what) {
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t rows = 0, columns = 0;
    if (!r.PeekU16(0, rows, what) || !r.PeekU16(2, columns, what)) return false;
    // A table of 2 rows and 3 columns takes 12 + 18 * 6 = 120 bytes. The 18ull comes first so that
    // the whole product is 64-bit; rows * columns alone could overflow an int.
    if (!r.Skip(12 + 18ull * rows * columns, what + " table " + std::to_string(i + 1))) return false;
  }
  return true;
}

// Text frames: frames inside frames are walked this deep at most.
constexpr int kMaxFrameDepth = 64;
// Declared ahead because a frame document contains text blocks and a text block can contain frame
// documents.
bool WalkTextBlockAt(const uint8_t* data, size_t size, WalkedBlock& b, std::string& failure, int depth);

// Walks the document inside a text frame, which must fill its size bytes exactly. It has the
// layout of a host document, but fixed objects and sections must be absent. Offsets and failure
// positions count from the frame's first byte; ok is set only after the last check passes.
bool WalkFrameDocument(const uint8_t* data, size_t size, WalkedTextFrame& f, int depth) {
  Reader r(data, size, f.failure);
  uint16_t version = 0, objects = 0;
  uint32_t objectOffset = 0, reserved = 0, infoLength = 0;
  if (!r.U16(version, "frame version") || !r.U16(f.blockCount, "frame block count") ||
      !r.U32(f.firstBlockOffset, "frame first block") || !r.U16(objects, "frame object count") ||
      !r.U32(objectOffset, "frame object offset"))
    return false;
  // The head is 2 + 2 + 4 + 2 + 4 = 14 bytes, so 14 means that the blocks follow it directly.
  if (f.firstBlockOffset != 14) return r.Fail("frame's first block offset is " + std::to_string(f.firstBlockOffset));
  if (objects != 0 || objectOffset != 0) return r.Fail("a frame document has no fixed objects");
  // Checked before any inner block is walked, which bounds the recursion. The outermost frames
  // have depth 0, so depths 0 to 63 are walked and a frame at depth 64 is refused.
  if (depth >= kMaxFrameDepth) return r.Fail("text frames nested too deep");
  for (uint16_t i = 0; i < f.blockCount; ++i) {
    WalkedBlock block;
    std::string inner;
    if (!WalkTextBlockAt(data + r.pos, size - r.pos, block, inner, depth + 1))
      return r.Fail("frame block " + std::to_string(i + 1) + ": " + inner);
    // Set after the walk, because WalkTextBlockAt begins by resetting the block.
    block.offset = r.pos;
    r.pos += block.size;
    f.blocks.push_back(std::move(block));
  }
  if (!r.U32(reserved, "frame reserved u32")) return false;
  if (reserved != 0) return r.Fail("frame reserved u32 is " + std::to_string(reserved));
  if (!r.U32(infoLength, "frame document information length") || !r.Skip(infoLength, "frame document information"))
    return false;
  uint16_t sections = 1;
  if (!r.U16(sections, "frame section count")) return false;
  if (sections != 0) return r.Fail("a frame document has no sections");
  if (r.pos != size) return r.Fail("frame document ends " + std::to_string(size - r.pos) + " bytes before its data");
  f.ok = true;
  return true;
}

}  // namespace

// Entry point for a block outside any frame, hence depth 0. The size may reach past the block: the
// walk finds the block's own end and reports it in b.size.
bool WalkTextBlock(const uint8_t* data, size_t size, WalkedBlock& b, std::string& failure) {
  return WalkTextBlockAt(data, size, b, failure, 0);
}

namespace {

// Walks one block in three passes: text and header, then the main and optional parts in file
// order, then the frames inside objects. Reads of single fields come after the part holding them
// has been measured. On false, b may be partly filled and failure says why.
bool WalkTextBlockAt(const uint8_t* data, size_t size, WalkedBlock& b, std::string& failure, int depth) {
  b = WalkedBlock();
  Reader r(data, size, failure);
  uint32_t countWord = 0;
  if (!r.U32(countWord, "count word")) return false;
  // The low half is the character count without the final 0, the high half tells the text width:
  // 0x00020005 is five UTF-16 characters, and any high half other than 2 means 8-bit text.
  b.charCount = static_cast<uint16_t>(countWord & 0xFFFF);
  b.wide = (countWord >> 16) == 2;
  const size_t textAt = r.pos;
  // The 1 added is for the final 0. Five wide characters take 12 bytes and put that 0 at byte 14
  // of the block; five 8-bit ones take 6 bytes and put it at byte 9.
  if (!r.Skip((b.charCount + 1ull) * (b.wide ? 2 : 1), "text")) return false;
  const size_t finalAt = textAt + size_t(b.charCount) * (b.wide ? 2 : 1);
  if (data[finalAt] != 0 || (b.wide && data[finalAt + 1] != 0)) return r.Fail("the text does not end with a 0 character");
  for (size_t i = 0; i < b.charCount; ++i) {
    if (b.wide) {
      b.text.push_back(static_cast<char16_t>(data[textAt + 2 * i] | (data[textAt + 2 * i + 1] << 8)));
    } else {
      // 8-bit text is kept as it is and also widened byte by byte into text, without using the
      // code page, which is read only later from part 0x2.
      b.text8.push_back(static_cast<char>(data[textAt + i]));
      b.text.push_back(static_cast<char16_t>(data[textAt + i]));
    }
  }

  // HostBlockHeaderRec: u32 rest length, u16 counts A..H, u16 flags.
  uint32_t rest = 0;
  if (!r.U32(rest, "block header length")) return false;
  // The length counts from just after its own field. For "Hello" in wide text with one record in
  // each of A to D and flags 0x3, the field ends at byte 20 and holds 18 + 138 + 80 + 20 = 256, so
  // the block ends at 276.
  const uint64_t blockEnd = uint64_t(r.pos) + rest;
  static const char* const kCountNames[8] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (int i = 0; i < 8; ++i)
    if (!r.U16(b.counts[i], std::string("count ") + kCountNames[i])) return false;
  if (!r.U16(b.flags, "block flags")) return false;
  // Parts A to D must each have at least one record; E to H may be empty.
  for (int i = 0; i < 4; ++i)
    if (b.counts[i] == 0) return r.Fail(std::string("count ") + kCountNames[i] + " is 0");
  if (blockEnd > size) return r.Fail("block length field points " + std::to_string(blockEnd - size) + " bytes past the end");

  // Main parts, always in the order A to H.
  static const unsigned kFixedMain[4] = {20, 50, 6, 62};
  for (int i = 0; i < 8; ++i) {
    const size_t start = r.pos;
    bool ok = true;
    if (i < 4) ok = r.Skip(uint64_t(kFixedMain[i]) * b.counts[i], std::string("part ") + kCountNames[i]);
    if (i == 4) ok = SkipRecordsWithLength(r, b.counts[4], 20, 16, "object");
    if (i == 5) ok = SkipTables(r, b.counts[5], "table list 1");
    if (i == 6) ok = r.Skip(28ull * b.counts[6], "part G");
    if (i == 7) ok = SkipRecordsWithLength(r, b.counts[7], 14, 10, "field record");
    if (!ok) return false;
    // SIZE_MAX marks an empty part, so a start must not be used before its count is known to be
    // above 0. The loops below keep to this by running on the counts.
    b.mainPart[i] = b.counts[i] == 0 ? SIZE_MAX : start;
    b.mainLength[i] = r.pos - start;
  }
  // Fields reader: runs and field records, read from the parts just measured.
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  for (uint16_t i = 0; i < b.counts[0]; ++i) {
    const size_t at = b.mainPart[0] + 20 * size_t(i);
    b.runs.push_back({u16(at + 2), u16(at + 4), u16(at + 12), data[at + 14], data[at + 15]});
  }
  for (size_t i = 0, at = b.mainPart[7]; i < b.counts[7]; ++i) {
    WalkedField f;
    f.id = u16(at);
    f.type = data[at + 2];
    f.value = u32(at + 6);
    const uint32_t n = u32(at + 10);
    f.data.assign(data + at + 14, data + at + 14 + n);
    b.fields.push_back(std::move(f));
    // The step must match what SkipRecordsWithLength measured for part H: a 14-byte head plus the
    // data, so 17 bytes for 3 bytes of data.
    at += 14 + size_t(n);
  }

  // Pictures and host object items: each picture's information record agrees with its head.
  for (size_t at = b.mainPart[4], i = 0; i < b.counts[4]; ++i) {
    WalkedObject o;
    o.offset = at;
    o.kind = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
    // Together with the kind this tests that the whole u32 is 0, since a kind of 0 alone could
    // have a nonzero upper half.
    const bool zeroKind = o.kind == 0 && data[at + 2] == 0 && data[at + 3] == 0;
    o.dataLength = uint32_t(data[at + 16]) | (uint32_t(data[at + 17]) << 8) | (uint32_t(data[at + 18]) << 16) |
                   (uint32_t(data[at + 19]) << 24);
    if (o.kind == 0x8000 || zeroKind) {
      const uint8_t* info = data + at + 20;
      // Must come before the reads through info, which go as far as its byte 22. Without it a
      // short picture would be read beyond its own data.
      if (o.dataLength < 26) return r.Fail("picture " + std::to_string(i + 1) + " is shorter than its information record");
      o.recordType = static_cast<uint16_t>(info[2] | (info[3] << 8));
      const uint32_t length = uint32_t(info[4]) | (uint32_t(info[5]) << 8) | (uint32_t(info[6]) << 16) | (uint32_t(info[7]) << 24);
      if (o.recordType != 220 && o.recordType != 120)
        return r.Fail("picture " + std::to_string(i + 1) + " has record type " + std::to_string(o.recordType));
      // The length in the information record covers the picture's whole data, the record itself
      // included.
      if (length != o.dataLength)
        return r.Fail("picture " + std::to_string(i + 1) + ": its record says " + std::to_string(length) + " bytes, its head " +
                      std::to_string(o.dataLength));
      // Up to three characters, ending early at a 0.
      for (int k = 20; k < 23 && info[k] != 0; ++k) o.extension.push_back(static_cast<char>(info[k]));
    }
    b.objects.push_back(o);
    at += 20 + size_t(o.dataLength);
  }

  // Optional parts in the order of their flag bits.
  for (int bit = 0; bit < 12; ++bit) {
    b.optionalPart[bit] = SIZE_MAX;
    const uint16_t flag = static_cast<uint16_t>(1u << bit);
    if (!(b.flags & flag)) continue;
    char label[32];
    std::snprintf(label, sizeof label, "part 0x%X", flag);
    b.optionalPart[bit] = r.pos;
    uint16_t n = 0;
    switch (flag) {
      case 0x1:
        if (!r.Skip(80ull * b.counts[1], label)) return false;
        break;
      case 0x2:
        // Peeked before the skip, because the code page is the u32 at byte 16 of this 20-byte
        // part.
        if (!r.PeekU32(16, b.codePage, label) || !r.Skip(20, label)) return false;
        break;
      case 0x4:
        if (!r.Skip(32ull * b.counts[3], label)) return false;
        break;
      case 0x8:
        if (!r.Skip(18ull * b.counts[0], label)) return false;
        break;
      case 0x10:
        if (!r.Skip(18ull * b.counts[2], label)) return false;
        break;
      case 0x20:
        if (!r.U16(n, label) || !SkipTables(r, n, label)) return false;
        b.table2Count = n;
        break;
      case 0x40:
        if (!r.U16(n, label) || !SkipRecordsWithLength(r, n, 60, 56, "frame")) return false;
        b.frameCount = n;
        break;
      case 0x80:
        if (!r.U16(n, label) || !r.Skip(22ull * n, label)) return false;
        b.markCount = n;
        break;
      case 0x100:
        if (!r.U16(n, label)) return false;
        b.nameCount = n;
        for (uint16_t i = 0; i < n; ++i) {
          std::u16string name;
          for (uint16_t unit = 1; unit != 0;) {
            // Tested against the block's end, as the reader alone would let an unterminated name
            // run on into whatever follows the block.
            if (r.pos + 2 > blockEnd) return r.Fail("name " + std::to_string(i + 1) + " has no terminating 0 in the block");
            if (!r.U16(unit, "name")) return false;
            if (unit != 0) name.push_back(static_cast<char16_t>(unit));
          }
          b.names.push_back(name);
        }
        break;
      case 0x200:
        if (!r.Skip(42ull * b.counts[4], label)) return false;
        break;
      case 0x400:
        if (!r.Skip(52ull * b.counts[6], label)) return false;
        break;
      case 0x800:
        if (!r.U16(n, label) || !SkipTables(r, n, label)) return false;
        b.table3Count = n;
        break;
    }
    // For a counted list this includes the u16 count in front.
    b.optionalLength[bit] = r.pos - b.optionalPart[bit];
  }
  // The reader stops only at the end of the data, so this is what catches parts that overrun the
  // block or leave a gap before its end.
  if (r.pos != blockEnd)
    return r.Fail("parts end at " + std::to_string(r.pos) + " but the length field ends the block at " + std::to_string(blockEnd));
  // Text frames, walked now that every part is known to fit.
  for (size_t at = b.mainPart[4], i = 0; i < b.counts[4]; ++i) {
    const uint32_t n = u32(at + 16);
    if (u32(at) == 0x8007) {
      WalkedTextFrame f;
      f.inlineObject = true;
      f.index = i;
      f.offset = at + 20;
      // The result is not passed on: a frame that fails keeps its message in f.failure and leaves
      // f.ok unset, while the block around it still succeeds.
      WalkFrameDocument(data + at + 20, n, f, depth);
      b.textFrames.push_back(std::move(f));
    }
    at += 20 + size_t(n);
  }
  if (b.frameCount != 0) {
    // Part 0x40 is bit 6, and the 2 steps over its u16 count. A nonzero frameCount means that the
    // part is present, so its start is not SIZE_MAX.
    size_t at = b.optionalPart[6] + 2;
    for (uint16_t i = 0; i < b.frameCount; ++i) {
      const uint32_t n = u32(at + 56);
      b.frameKinds.push_back(u16(at + 4));  // drawing-object pictures
      if (u16(at + 4) == 0x8007) {
        WalkedTextFrame f;
        f.index = i;
        f.offset = at + 60;
        WalkFrameDocument(data + at + 60, n, f, depth);
        b.textFrames.push_back(std::move(f));
      }
      at += 60 + size_t(n);
    }
  }
  // Covers the count word to the last part, so callers add it to their position to reach the next
  // block.
  b.size = r.pos;
  return true;
}

}  // namespace

namespace {

// Walks a block at the reader's position and moves past it. data must be the start of the same
// bytes that r reads. The inner message counts from the block's start, so the block's own offset
// is put in front of it.
bool WalkBlockAt(Reader& r, const uint8_t* data, WalkedBlock& block, const std::string& what) {
  std::string inner;
  if (!WalkTextBlock(data + r.pos, r.Size() - r.pos, block, inner))
    return r.Fail(what + " at offset " + std::to_string(r.pos) + ": " + inner);
  block.offset = r.pos;
  r.pos += block.size;
  return true;
}

bool SkipFixedObjects(Reader& r, uint32_t count, const std::string& what) {
  return SkipRecordsWithLength(r, count, 36, 22, what);
}

// Walks one section record. Its length counts from the record's first byte, its own field
// included, and the parts must end exactly there; s.size is set only when they do.
bool WalkSection(Reader& r, const uint8_t* data, WalkedSection& s) {
  s.offset = r.pos;
  uint32_t recordLength = 0, headerLength = 0;
  if (!r.PeekU32(0, recordLength, "section record length") || !r.PeekU32(4, headerLength, "section header length") ||
      !r.PeekU16(8, s.recordFlags, "section record flags"))
    return false;
  // The flags end at byte 10, so a shorter record or header could not hold the fields just read.
  if (recordLength < 10 || headerLength < 10) return r.Fail("section record or header length below 10");
  if (!r.Has(recordLength)) return r.Fail("section record runs past the end");
  const size_t end = r.pos + recordLength;
  if (!r.Skip(headerLength, "section header")) return false;
  const uint16_t f = s.recordFlags;
  for (uint16_t story : {0x1, 0x2, 0x4, 0x8}) {
    if (!(f & story)) continue;
    WalkedBlock block;
    if (!WalkBlockAt(r, data, block, "section story")) return false;
    s.stories.emplace_back(story, block);
  }
  for (uint16_t objects : {0x100, 0x200, 0x400, 0x800}) {
    if (!(f & objects)) continue;
    uint16_t n = 0;
    if (!r.U16(n, "section object count") || !SkipFixedObjects(r, n, "section fixed object")) return false;
    s.fixedObjectCount += n;
  }
  // Without this test, the columns of a record that stops here would be read from the bytes of the
  // next one.
  if (r.pos != end) {  // a record may end before its columns block
    uint16_t columns = 0;
    if (!r.PeekU16(0, columns, "section columns") || !r.Skip(28, "section columns")) return false;
    if ((f & 0x1000) && !r.Skip(4ull * columns, "column widths")) return false;
    // There is one gap fewer than columns: 3 columns have 12 bytes of widths and 8 of gaps. The
    // test for more than one also keeps a count of 0 from turning columns - 1 into a huge size.
    if ((f & 0x2000) && columns > 1 && !r.Skip(4ull * (columns - 1), "column gaps")) return false;
    if ((f & 0x4000) && !r.Skip(44, "page border")) return false;
    for (uint16_t story : {0x80, 0x8000}) {
      if (!(f & story)) continue;
      uint16_t source = 0;
      if (!r.U16(source, "left-page story source")) return false;
      // A nonzero source means that no block follows for this story, so walking one here would
      // misread the next part.
      if (source != 0) continue;
      WalkedBlock block;
      if (!WalkBlockAt(r, data, block, "left-page story")) return false;
      s.stories.emplace_back(story, block);
    }
    for (uint16_t objects : {0x10, 0x20}) {
      if (!(f & objects)) continue;
      uint16_t n = 0;
      if (!r.U16(n, "left-page object count") || !SkipFixedObjects(r, n, "section fixed object")) return false;
      s.fixedObjectCount += n;
    }
  }
  if (r.pos != end)
    return r.Fail("section parts end at " + std::to_string(r.pos) + ", its record length at " + std::to_string(end));
  s.size = recordLength;
  return true;
}

}  // namespace

// Returns what was gathered up to the first failure, so a caller must look at ok before relying on
// the result; ok is set only when the last section ends at the last byte.
WalkedDocument WalkHostDocument(const uint8_t* data, size_t size) {
  WalkedDocument d;
  Reader r(data, size, d.failure);
  if (!r.U16(d.version, "header version") || !r.U16(d.blockCount, "header block count") ||
      !r.U32(d.firstBlockOffset, "header first block") || !r.U16(d.fixedObjectCount, "header object count") ||
      !r.U32(d.fixedObjectOffset, "header object offset"))
    return d;
  if (d.firstBlockOffset != 14) {
    r.Fail("first block offset is " + std::to_string(d.firstBlockOffset) + ", not 14");
    return d;
  }
  for (uint16_t i = 0; i < d.blockCount; ++i) {
    WalkedBlock block;
    if (!WalkBlockAt(r, data, block, "body block " + std::to_string(i + 1))) return d;
    d.blocks.push_back(block);
  }
  if (d.fixedObjectCount != 0) {
    // The stored offset must agree with where the blocks really ended. With no fixed objects it
    // must be 0 instead.
    if (r.pos != d.fixedObjectOffset) {
      r.Fail("blocks end at " + std::to_string(r.pos) + ", the fixed objects begin at " + std::to_string(d.fixedObjectOffset));
      return d;
    }
    if (!SkipFixedObjects(r, d.fixedObjectCount, "fixed object")) return d;
  } else if (d.fixedObjectOffset != 0) {
    r.Fail("no fixed objects but an object offset of " + std::to_string(d.fixedObjectOffset));
    return d;
  }
  d.reservedOffset = r.pos;
  uint32_t reserved = 0, infoLength = 0;
  if (!r.U32(reserved, "reserved u32")) return d;
  if (reserved != 0) {
    r.Fail("reserved u32 is " + std::to_string(reserved));
    return d;
  }
  if (!r.U32(infoLength, "document information length")) return d;
  // Taken before Skip moves the position, but read only after Skip has shown that the bytes are
  // there.
  const uint8_t* info = r.Here();
  if (!r.Skip(infoLength, "document information")) return d;
  d.docInfo.assign(info, info + infoLength);
  if (!r.U16(d.sectionCount, "section count")) return d;
  for (uint16_t i = 0; i < d.sectionCount; ++i) {
    WalkedSection section;
    if (!WalkSection(r, data, section)) {
      // Written directly, since Fail would leave the message already set by WalkSection unchanged.
      d.failure = "section " + std::to_string(i + 1) + ": " + d.failure;
      return d;
    }
    r.pos = section.offset + section.size;
    d.sections.push_back(section);
  }
  if (r.pos != size) {
    r.Fail("document ends " + std::to_string(size - r.pos) + " bytes after its last section record");
    return d;
  }
  d.ok = true;
  return d;
}

}  // namespace hostdoc
