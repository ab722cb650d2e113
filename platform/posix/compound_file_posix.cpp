// Compound files: sectors chained through the allocation table, a directory of 128-byte entries
// whose siblings form a red-black tree, and a mini stream for streams under 4096 bytes. Reading
// checks every sector number, chain and length against the bytes there; writing produces the
// version 3 form with 512-byte sectors.
#include "platform/posix/compound_file_posix.h"

#include <algorithm>
#include <cstring>

#include "common/little_endian.h"

namespace plat::cfb {
namespace {

// Values from here up to 0xFFFFFFFF are marks and not sector numbers. ReadFat stops following its
// list at the first value not below kDifatSector, and the bounds checks on sector numbers turn
// these marks away.
constexpr uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSector = 0xFFFFFFFDu;
constexpr uint32_t kDifatSector = 0xFFFFFFFCu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
// A stream of exactly 4096 bytes counts as large: both reading and writing test with a strict
// less-than, and the two must agree or a stream would be looked up in the wrong table.
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kMaxTreeDepth = 64;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// ---- Reading ----

class Reader {
 public:
  Reader(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}

  // Must succeed before ReadTree is called, because it loads the tables that ReadTree follows. The
  // first test demands 512 bytes, which covers every header field read later: the last of the 109
  // list slots ends at 76 + 4 * 109 = 512.
  bool Open() {
    if (size_ < 512 || !HasSignature(bytes_, size_)) return false;
    if (LoadU16(bytes_ + 28) != 0xFFFE) return false;
    // The sector size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096.
    const uint16_t shift = LoadU16(bytes_ + 30);
    if (shift != 9 && shift != 12) return false;
    if (LoadU16(bytes_ + 32) != 6) return false;
    version_ = LoadU16(bytes_ + 26);
    sectorSize_ = 1u << shift;
    // Without this test the subtraction on the next line could wrap around for a short file with
    // 4096-byte sectors.
    if (size_ < sectorSize_) return false;
    // The header takes up one whole sector and is not counted; a partial last sector is. With 1300
    // bytes and 512-byte sectors, 1299 / 512 gives 2: one full sector and one of 276 bytes.
    sectorCount_ = (size_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    sectorUsed_.assign(sectorCount_, 0);
    // The order matters: ReadChainBytes follows fat_, so the table has to be complete before the
    // directory and the mini stream's table can be read.
    return ReadFat() && ReadChainBytes(LoadU32(bytes_ + 48), UINT64_MAX, directory_) &&
           ReadChainBytes(LoadU32(bytes_ + 60), UINT64_MAX, miniFatBytes_);
  }

  // Entries from the directory's root, depth first; false on a malformed tree.
  bool ReadTree(FVector<Entry>& out) {
    const uint64_t entryCount = directory_.size() / kDirEntrySize;
    if (entryCount == 0 || directory_[66] != Entry::kRoot) return false;
    visited_.assign(entryCount, 0);
    // The root counts as visited from the start, so a link that leads back to it is refused as a
    // cycle.
    visited_[0] = 1;
    out.clear();
    out.emplace_back();
    if (!FillEntry(0, out[0])) return false;
    // The root's stream is the mini stream.
    const uint8_t* root = directory_.data();
    // This has to come before ReadChildren, which cuts the small streams out of miniStream_.
    if (!ReadChainBytes(LoadU32(root + 116), StreamSizeAt(root), miniStream_)) return false;
    return ReadChildren(LoadU32(root + 76), 0, out, 1);
  }

 private:
  // Sector 0 starts right after the header sector. The widening comes before the multiplication,
  // so that a large sector number cannot overflow 32 bits.
  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) * sectorSize_; }

  // Collects the numbers of the table's sectors, first from the header's 109 slots and then from
  // the linked list sectors, and loads those sectors in that order into fat_. The entry for sector
  // s is then simply fat_[s].
  bool ReadFat() {
    FVector<uint32_t> fatSectors;
    const uint32_t declared = LoadU32(bytes_ + 44);
    for (uint32_t i = 0; i < 109 && fatSectors.size() < declared; ++i) fatSectors.push_back(LoadU32(bytes_ + 76 + 4 * i));
    uint32_t difat = LoadU32(bytes_ + 68);
    uint64_t steps = 0;
    // The last slot of a list sector holds the number of the next one, which leaves 127 slots for
    // table sectors when sectors are 512 bytes.
    const uint32_t perSector = sectorSize_ / 4 - 1;
    while (fatSectors.size() < declared && difat < kDifatSector) {
      // A list that loops would take more steps than the file has sectors, so counting the steps
      // ends it.
      if (difat >= sectorCount_ || ++steps > sectorCount_) return false;
      const uint64_t at = SectorOffset(difat);
      if (at + sectorSize_ > size_) return false;
      for (uint32_t i = 0; i < perSector && fatSectors.size() < declared; ++i)
        fatSectors.push_back(LoadU32(bytes_ + at + 4 * i));
      difat = LoadU32(bytes_ + at + 4 * perSector);
    }
    // Checked before the allocation below, so that a made-up count cannot ask for more table than
    // the file has sectors.
    if (fatSectors.size() < declared || declared > sectorCount_) return false;
    // Slots that a cut-off table sector does not supply stay free, and a chain that runs into one
    // fails in ReadChainBytes.
    fat_.assign(uint64_t(declared) * (sectorSize_ / 4), kFreeSector);
    for (size_t k = 0; k < fatSectors.size(); ++k) {
      const uint32_t s = fatSectors[k];
      if (s >= sectorCount_) return false;
      const uint64_t at = SectorOffset(s);
      const uint64_t room = at < size_ ? std::min<uint64_t>(sectorSize_, size_ - at) : 0;
      for (uint64_t i = 0; i + 4 <= room; i += 4) fat_[k * (sectorSize_ / 4) + i / 4] = LoadU32(bytes_ + at + i);
    }
    return true;
  }

  // The bytes of a chain of sectors, cut to limit; false on a bad or circular chain, or when the
  // chain holds fewer bytes than limit (UINT64_MAX: the whole chain). No sector belongs to two
  // chains, so that the bytes read never exceed the file's.
  bool ReadChainBytes(uint32_t start, uint64_t limit, FVector<uint8_t>& out) {
    out.clear();
    for (uint32_t s = start; s != kEndOfChain && out.size() < limit;) {
      // Free and other special marks fail here too, being far above any sector number. The used
      // flag catches loops as well as sectors shared with a chain read earlier, so each chain can
      // be read once per Reader.
      if (s >= fat_.size() || s >= sectorCount_ || sectorUsed_[s]) return false;
      sectorUsed_[s] = 1;
      const uint64_t at = SectorOffset(s);
      // The last sector may be cut off by the end of the file; the bytes it lacks remain the zeros
      // that resize put there.
      const uint64_t room = at < size_ ? std::min<uint64_t>(sectorSize_, size_ - at) : 0;
      const uint64_t take = std::min<uint64_t>(sectorSize_, limit - out.size());
      const size_t old = out.size();
      out.resize(old + take, 0);
      std::memcpy(out.data() + old, bytes_ + at, std::min(room, take));
      s = fat_[s];
    }
    // With a limit of 0 the loop never runs, so the start sector is not even looked at and the
    // result is an empty success.
    return limit == UINT64_MAX || out.size() == limit;
  }

  // Works like ReadChainBytes, but with 64-byte pieces of miniStream_ linked through
  // miniFatBytes_. It stops as soon as size bytes are gathered, without asking for an end mark; an
  // end mark met earlier is no valid index and fails.
  bool ReadMiniChain(uint32_t start, uint64_t size, FVector<uint8_t>& out) {
    out.clear();
    const uint64_t miniCount = miniFatBytes_.size() / 4;
    // The flags are set up at the first small stream and then kept for the whole Reader, so two
    // streams cannot claim the same piece.
    if (miniUsed_.size() != miniCount) miniUsed_.assign(miniCount, 0);
    for (uint32_t s = start; out.size() < size;) {
      if (s >= miniCount || miniUsed_[s]) return false;
      miniUsed_[s] = 1;
      const uint64_t at = uint64_t(s) * kMiniSectorSize;
      if (at + kMiniSectorSize > miniStream_.size()) return false;
      const uint64_t take = std::min<uint64_t>(kMiniSectorSize, size - out.size());
      out.insert(out.end(), miniStream_.begin() + at, miniStream_.begin() + at + take);
      s = LoadU32(miniFatBytes_.data() + 4 * uint64_t(s));
    }
    return true;
  }

  // Relies on version_, which Open sets, to decide whether the upper 32 bits count.
  uint64_t StreamSizeAt(const uint8_t* e) const {
    // Version 3 files may leave garbage in the high half.
    return version_ == 3 ? LoadU32(e + 120) : (uint64_t(LoadU32(e + 124)) << 32 | LoadU32(e + 120));
  }

  bool FillEntry(uint32_t id, Entry& entry) const {
    const uint8_t* e = directory_.data() + uint64_t(id) * kDirEntrySize;
    uint32_t nameBytes = LoadU16(e + 64);
    // The name field has 64 bytes and holds two-byte units, so a longer or odd length marks a
    // broken entry.
    if (nameBytes > 64 || nameBytes % 2 != 0) return false;
    entry.name.clear();
    // The stored length includes the closing zero: a name of two units has length 6, and the loop
    // takes the units at 0 and 2 and stops at the zero at 4. At most 31 units are kept.
    for (uint32_t i = 0; i + 2 < nameBytes + 1 && i < 62; i += 2) {
      char16_t ch = static_cast<char16_t>(LoadU16(e + i));
      if (ch == 0) break;
      entry.name.push_back(ch);
    }
    entry.type = e[66];
    std::memcpy(entry.classId, e + 80, 16);
    return true;
  }

  // Walks the sibling tree in order: left subtree, the entry itself with its own children, then
  // right subtree. The children of a parent thus end up in the tree's sorted order. Sibling and
  // child links both add to depth, which bounds the recursion, and an entry reached twice makes
  // the whole read fail.
  bool ReadChildren(uint32_t id, uint32_t parent, FVector<Entry>& out, uint32_t depth) {
    if (id == kNoStream) return true;
    if (depth > kMaxTreeDepth || id >= visited_.size() || visited_[id]) return false;
    visited_[id] = 1;
    const uint8_t* e = directory_.data() + uint64_t(id) * kDirEntrySize;
    const uint32_t left = LoadU32(e + 68), right = LoadU32(e + 72), child = LoadU32(e + 76);
    if (!ReadChildren(left, parent, out, depth + 1)) return false;
    const uint8_t type = e[66];
    // An entry of another type is not added and its child link is ignored, but its siblings on
    // both sides are still visited.
    if (type == Entry::kStorage || type == Entry::kStream) {
      const uint32_t index = static_cast<uint32_t>(out.size());
      // Growing out may move its entries, so they are addressed by index from here on; a reference
      // kept across the recursive calls could dangle.
      out.emplace_back();
      if (!FillEntry(id, out[index])) return false;
      out[parent].children.push_back(index);
      if (type == Entry::kStream) {
        const uint64_t size = StreamSizeAt(e);
        const uint32_t start = LoadU32(e + 116);
        const bool ok = size < kMiniCutoff ? ReadMiniChain(start, size, out[index].data)
                                          : ReadChainBytes(start, size, out[index].data);
        if (!ok) return false;
      } else if (!ReadChildren(child, index, out, depth + 1)) {
        return false;
      }
    }
    return ReadChildren(right, parent, out, depth + 1);
  }

  const uint8_t* bytes_;
  uint64_t size_;
  uint16_t version_ = 3;
  uint32_t sectorSize_ = 512;
  uint64_t sectorCount_ = 0;
  FVector<uint32_t> fat_;
  FVector<uint8_t> directory_;
  FVector<uint8_t> miniFatBytes_;
  FVector<uint8_t> miniStream_;
  // One flag for each directory entry, set as ReadChildren reaches it.
  FVector<uint8_t> visited_;
  FVector<uint8_t> sectorUsed_;
  FVector<uint8_t> miniUsed_;
};

// ---- Writing ----

// Sibling order: shorter names first, then by upper-cased code units.
bool NameLess(const FWString& a, const FWString& b) {
  // Length decides before any letter does: "ZZ" comes before "AAA".
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Just the letters a to z are folded; other code units compare as they are.
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return x < y;
  }
  return false;
}

// What Write works out for each entry before it fills the directory. An entry's links have the
// same index as the entry, and that index is also its slot in the directory.
struct DirLinks {
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  uint8_t color = 1;  // black
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

// A balanced tree over sorted[first, end): the nodes of its deepest level are red, all others
// black, so every path has the same number of black nodes.
uint32_t BuildTree(const FVector<uint32_t>& sorted, size_t first, size_t end, uint32_t depth, uint32_t deepest,
                   FVector<DirLinks>& links) {
  if (first >= end) return kNoStream;
  // Taking the middle keeps the halves within one node of each other, so only the deepest level
  // can have gaps. Four entries give sorted[2] at the top, sorted[1] and sorted[3] below it, and
  // sorted[0] alone on level 2, the red one.
  const size_t mid = first + (end - first) / 2;
  const uint32_t id = sorted[mid];
  links[id].left = BuildTree(sorted, first, mid, depth + 1, deepest, links);
  links[id].right = BuildTree(sorted, mid + 1, end, depth + 1, deepest, links);
  // A tree of one node has deepest 0, and its root stays black.
  links[id].color = (depth == deepest && deepest > 0) ? 0 : 1;
  return id;
}

// The level of the deepest node, counted from 0: 1 entry gives 0, 3 give 1 and 4 give 2. A tree of
// depth d has room for 2^(d+1) - 1 nodes.
uint32_t TreeDepth(size_t count) {
  uint32_t depth = 0;
  while ((size_t(1) << (depth + 1)) - 1 < count) ++depth;
  return depth;
}

// Rounds up: 513 bytes need two sectors of 512, and 0 bytes need none.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

bool HasSignature(const uint8_t* bytes, uint64_t size) {
  return size >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

// The other methods count on entry 0 being there and being the root, so even an empty file starts
// with it.
CompoundFile::CompoundFile() {
  entries_.emplace_back();
  entries_[0].type = Entry::kRoot;
  entries_[0].name = u"Root Entry";
}

// The tree is built in a local list and moved over only after everything succeeded, so a failed
// read leaves the present contents as they were.
bool CompoundFile::Read(const uint8_t* bytes, uint64_t size) {
  Reader reader(bytes, size);
  FVector<Entry> entries;
  if (!reader.Open() || !reader.ReadTree(entries)) return false;
  entries[0].type = Entry::kRoot;
  entries_ = std::move(entries);
  return true;
}

int64_t CompoundFile::Find(uint32_t parent, const char16_t* name) const {
  // Names must match exactly, letter case included, although NameLess ignores the case of a to z
  // when it sorts.
  for (uint32_t child : entries_[parent].children)
    if (entries_[child].name == name) return child;
  return -1;
}

// The reference returned points into entries_, so a later call that adds an entry may leave it
// dangling; the index from Find stays valid.
Entry& CompoundFile::AddStream(uint32_t parent, const char16_t* name, const uint8_t* bytes, uint64_t size) {
  int64_t found = Find(parent, name);
  uint32_t index;
  if (found >= 0) {
    index = static_cast<uint32_t>(found);
  } else {
    index = static_cast<uint32_t>(entries_.size());
    entries_.emplace_back();
    // The parent is looked up again by index because the line above may have moved all entries.
    entries_[parent].children.push_back(index);
    entries_[index].name = name;
  }
  Entry& e = entries_[index];
  e.type = Entry::kStream;
  e.children.clear();
  e.data.assign(bytes, bytes + size);
  return e;
}

// Plans first and writes second: it links the sibling trees, counts the sectors of every part,
// allocates the output once, and then places the parts one after another. The counts and the later
// calls of chain must agree, or the parts would not fit the buffer.
FVector<uint8_t> CompoundFile::Write() const {
  const size_t count = entries_.size();
  FVector<DirLinks> links(count);
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    if (e.type == Entry::kStream || e.children.empty()) continue;
    FVector<uint32_t> sorted(e.children.begin(), e.children.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return NameLess(entries_[a].name, entries_[b].name); });
    links[i].child = BuildTree(sorted, 0, sorted.size(), 0, TreeDepth(sorted.size()), links);
  }

  // Sizes of the parts, in sectors.
  uint64_t largeSectors = 0, miniSectors = 0;
  for (const Entry& e : entries_) {
    if (e.type != Entry::kStream) continue;
    if (e.data.size() >= kMiniCutoff) {
      largeSectors += CeilDiv(e.data.size(), 512);
    } else {
      // Each small stream is rounded up on its own, since a 64-byte piece is never shared: two
      // streams of 10 bytes take two pieces.
      miniSectors += CeilDiv(e.data.size(), kMiniSectorSize);
    }
  }
  const uint64_t miniStreamBytes = miniSectors * kMiniSectorSize;
  const uint64_t containerSectors = CeilDiv(miniStreamBytes, 512);
  const uint64_t dirSectors = CeilDiv(count * kDirEntrySize, 512);
  const uint64_t miniFatSectors = CeilDiv(miniSectors * 4, 512);
  const uint64_t dataSectors = largeSectors + containerSectors + dirSectors + miniFatSectors;
  uint64_t fatSectors = CeilDiv(dataSectors, 128), difatSectors = 0;
  // The table must also describe its own sectors and those that list them, so adding one can call
  // for another. With 128 data sectors, one table sector has 128 slots but 129 are needed; two
  // give 256 for 130, and the loop ends.
  for (;;) {
    difatSectors = fatSectors > 109 ? CeilDiv(fatSectors - 109, 127) : 0;
    if (fatSectors * 128 >= dataSectors + fatSectors + difatSectors) break;
    ++fatSectors;
  }
  const uint64_t total = dataSectors + difatSectors + fatSectors;
  FVector<uint32_t> fat(fatSectors * 128, kFreeSector);
  FVector<uint8_t> out((total + 1) * 512, 0);
  uint32_t next = 0;
  // Takes the next sectors in a row and links them. With next at 5, chain(3) sets slot 5 to 6,
  // slot 6 to 7 and slot 7 to the end mark, returns 5 and leaves next at 8. As the sectors adjoin,
  // a whole part can be copied in one go.
  auto chain = [&](uint64_t sectors) {
    const uint32_t start = sectors == 0 ? kEndOfChain : next;
    for (uint64_t k = 0; k < sectors; ++k, ++next) fat[next] = k + 1 == sectors ? kEndOfChain : next + 1;
    return start;
  };
  auto sectorAt = [&](uint32_t sector) { return out.data() + (uint64_t(sector) + 1) * 512; };

  // Large streams.
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    links[i].size = e.type == Entry::kStream ? e.data.size() : 0;
    // An empty stream keeps the end mark as its start, as neither of the two passes over the
    // streams gives it a sector.
    links[i].start = e.type == Entry::kStream ? kEndOfChain : 0;
    if (e.type != Entry::kStream || e.data.size() < kMiniCutoff) continue;
    links[i].start = chain(CeilDiv(e.data.size(), 512));
    std::memcpy(sectorAt(links[i].start), e.data.data(), e.data.size());
  }
  // The mini stream, held by the root; its allocation table.
  FVector<uint32_t> miniFat(miniFatSectors * 128, kFreeSector);
  const uint32_t containerStart = chain(containerSectors);
  uint32_t nextMini = 0;
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = entries_[i];
    if (e.type != Entry::kStream || e.data.size() >= kMiniCutoff || e.data.empty()) continue;
    const uint64_t n = CeilDiv(e.data.size(), kMiniSectorSize);
    links[i].start = nextMini;
    // The pieces are numbered across the whole container, so a stream may run over a sector
    // boundary; this works because the container's sectors adjoin.
    std::memcpy(sectorAt(containerStart) + uint64_t(nextMini) * kMiniSectorSize, e.data.data(), e.data.size());
    for (uint64_t k = 0; k < n; ++k, ++nextMini) miniFat[nextMini] = k + 1 == n ? kEndOfChain : nextMini + 1;
  }
  // Set after the loop over large streams, which gave the root a start and size of 0 like any
  // other entry that is no stream.
  links[0].start = containerStart;
  links[0].size = miniStreamBytes;

  // The directory.
  const uint32_t dirStart = chain(dirSectors);
  // A directory sector has four slots. Those past the last entry keep their zeros except for the
  // three links, which must say "none", because 0 would point to the root.
  for (uint64_t slot = 0; slot < dirSectors * 4; ++slot) {
    uint8_t* d = sectorAt(dirStart) + slot * kDirEntrySize;
    StoreU32(d + 68, kNoStream);
    StoreU32(d + 72, kNoStream);
    StoreU32(d + 76, kNoStream);
    if (slot >= count) continue;
    const Entry& e = entries_[slot];
    // At most 31 units fit beside the closing zero in the 64-byte field. "Root Entry" has 10
    // units, so its stored length is 22.
    const size_t chars = std::min<size_t>(e.name.size(), 31);
    for (size_t k = 0; k < chars; ++k) StoreU16(d + 2 * k, e.name[k]);
    StoreU16(d + 64, static_cast<uint16_t>(2 * chars + 2));
    d[66] = e.type;
    d[67] = links[slot].color;
    StoreU32(d + 68, links[slot].left);
    StoreU32(d + 72, links[slot].right);
    StoreU32(d + 76, links[slot].child);
    std::memcpy(d + 80, e.classId, 16);
    StoreU32(d + 116, links[slot].start);
    StoreU32(d + 120, static_cast<uint32_t>(links[slot].size));
  }
  const uint32_t miniFatStart = chain(miniFatSectors);
  for (size_t k = 0; k < miniFat.size(); ++k) StoreU32(sectorAt(miniFatStart) + 4 * k, miniFat[k]);

  // The allocation table's own sectors, and the sectors that list them past the header's 109.
  const uint32_t difatStart = difatSectors == 0 ? kEndOfChain : next;
  for (uint64_t k = 0; k < difatSectors; ++k) fat[next++] = kDifatSector;
  const uint32_t fatStart = next;
  for (uint64_t k = 0; k < fatSectors; ++k) fat[next++] = kFatSector;
  // The table is stored last, because the lines above were still filling it in, including the
  // slots for its own sectors.
  for (uint64_t k = 0; k < fat.size(); ++k) StoreU32(sectorAt(fatStart + static_cast<uint32_t>(k / 128)) + 4 * (k % 128), fat[k]);

  // The header comes last because it needs the start of each part. Its offsets are the ones that
  // Open and ReadFat read.
  uint8_t* h = out.data();
  std::memcpy(h, kSignature, 8);
  StoreU16(h + 24, 0x3E);
  StoreU16(h + 26, 3);
  StoreU16(h + 28, 0xFFFE);
  StoreU16(h + 30, 9);
  StoreU16(h + 32, 6);
  StoreU32(h + 44, static_cast<uint32_t>(fatSectors));
  StoreU32(h + 48, dirStart);
  StoreU32(h + 56, kMiniCutoff);
  StoreU32(h + 60, miniFatSectors == 0 ? kEndOfChain : miniFatStart);
  StoreU32(h + 64, static_cast<uint32_t>(miniFatSectors));
  StoreU32(h + 68, difatStart);
  StoreU32(h + 72, static_cast<uint32_t>(difatSectors));
  for (uint32_t k = 0; k < 109; ++k) StoreU32(h + 76 + 4 * k, k < fatSectors ? fatStart + k : kFreeSector);
  for (uint64_t d = 0; d < difatSectors; ++d) {
    uint8_t* s = sectorAt(difatStart + static_cast<uint32_t>(d));
    for (uint64_t k = 0; k < 127; ++k) {
      // The header covers indexes 0 to 108, the first list sector 109 to 235, and the second
      // starts at 236.
      const uint64_t fatIndex = 109 + d * 127 + k;
      StoreU32(s + 4 * k, fatIndex < fatSectors ? fatStart + static_cast<uint32_t>(fatIndex) : kFreeSector);
    }
    StoreU32(s + 508, d + 1 < difatSectors ? difatStart + static_cast<uint32_t>(d) + 1 : kEndOfChain);
  }
  return out;
}

}  // namespace plat::cfb
