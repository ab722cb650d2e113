// OLE storage on POSIX: streams over our global memory blocks, and our own conversion of an OLE 1.0
// object into a compound file. An object whose native data are already a compound file (how OLE 2
// objects travel in OLE 1.0 form) becomes that file; any other keeps its native data in the
// "\1Ole10Native" stream beside a "\1CompObj" stream that names its class. Every length read from
// the OLE 1.0 stream is checked by reading: data that end early fail the conversion.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/heap.h"
#include "common/little_endian.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#include "platform/posix/compound_file_posix.h"

namespace plat {

struct ByteStream {
  uint32_t references = 1;
  GlobalHandle block = nullptr;
  bool deleteOnRelease = false;
  uint64_t size = 0;
  uint64_t position = 0;
};

struct ObjectStorage {
  cfb::CompoundFile file;
};

namespace {

constexpr int32_t kClassStringError = static_cast<int32_t>(0x800401F3u);  // CO_E_CLASSSTRING
constexpr uint32_t kFormatEmbedded = 2;
constexpr uint32_t kPresentationStandard = 5;
constexpr uint32_t kPresentationGeneric = 6;
constexpr uint32_t kMaxNameLength = 0x10000;  // class, topic and item names
constexpr uint32_t kChunk = 0x10000;          // native data are read in steps, never sized by the header
constexpr uint32_t kAdviseForceBuiltin = 0x10;

// Pulls exact byte counts through the OLE 1.0 stream's Get callback.
class Ole1Reader {
 public:
  explicit Ole1Reader(Ole1Stream* stream) : stream_(stream) {}

  bool Bytes(void* out, uint32_t count) {
    if (count == 0) return true;
    return stream_->table->get(stream_, out, count) == count;
  }
  bool U32(uint32_t& value) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    value = LoadU32(b);
    return true;
  }
  // A length-prefixed ANSI string (its length counts the terminator).
  bool Name(FString& out) {
    uint32_t length = 0;
    if (!U32(length) || length > kMaxNameLength) return false;
    out.assign(length, '\0');
    if (!Bytes(out.data(), length)) return false;
    out.resize(std::strlen(out.c_str()));
    return true;
  }
  bool Data(FVector<uint8_t>& out, uint32_t count) {
    out.clear();
    while (out.size() < count) {
      const uint32_t step = std::min<uint32_t>(kChunk, count - static_cast<uint32_t>(out.size()));
      const size_t old = out.size();
      out.resize(old + step);
      if (!Bytes(out.data() + old, step)) return false;
    }
    return true;
  }

 private:
  Ole1Stream* stream_;
};

void AppendU32(FVector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  out.insert(out.end(), b, b + 4);
}

void AppendAnsi(FVector<uint8_t>& out, const FString& text) {
  AppendU32(out, static_cast<uint32_t>(text.size() + 1));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// The CompObj stream of an object known by its OLE 1.0 class name only.
FVector<uint8_t> CompObjStream(const FString& className) {
  FVector<uint8_t> s;
  AppendU32(s, 0xFFFE0001u);
  AppendU32(s, 0x00000A03u);
  AppendU32(s, 0xFFFFFFFFu);
  s.insert(s.end(), 16, 0);  // class id: none known
  AppendAnsi(s, className);  // user type
  AppendU32(s, 0);           // no clipboard format
  AppendAnsi(s, className);  // program id
  return s;
}

// Reads the presentation that follows the object; a stream that ends before it has none.
void ReadPresentation(Ole1Reader& in, Ole1Presentation& presentation) {
  uint32_t version = 0, format = 0;
  if (!in.U32(version) || !in.U32(format)) return;
  FString name;
  if (format == kPresentationStandard) {
    if (!in.Name(name)) return;
    uint32_t width = 0, height = 0, size = 0;
    if (!in.U32(width) || !in.U32(height) || !in.U32(size)) return;
    if (name == "METAFILEPICT") {
      uint8_t header[8];
      if (size < 8 || !in.Bytes(header, 8)) return;
      FVector<uint8_t> bits;
      if (!in.Data(bits, size - 8)) return;
      GlobalHandle block = GlobAlloc(kGmemMoveable, bits.size());
      if (block == nullptr) return;
      if (!bits.empty()) std::memcpy(GlobLock(block), bits.data(), bits.size());
      GlobUnlock(block);
      presentation.format = kClipMetafilePict;
      presentation.width = static_cast<int32_t>(width);
      presentation.height = static_cast<int32_t>(height);
      presentation.size = static_cast<uint32_t>(bits.size());
      presentation.bits = block;
    } else {
      presentation.format = name == "DIB" ? 8 : name == "BITMAP" ? 2 : 0;
    }
  } else if (format == kPresentationGeneric) {
    uint32_t clip = 0;
    if (in.U32(clip)) presentation.format = clip;
  }
}

}  // namespace

// ---- Streams ----

int32_t CreateStreamOnGlobal(GlobalHandle block, bool deleteOnRelease, ByteStream** stream) {
  *stream = nullptr;
  try {
    const bool own = block == nullptr;
    if (own) block = GlobAlloc(kGmemMoveable, 0);
    if (block == nullptr) return kOleOutOfMemory;
    if (!own && (GlobFlags(block) & kGmemInvalidHandle)) return kOleInvalidArg;
    ByteStream* s = FilterNew<ByteStream>();
    s->block = block;
    s->deleteOnRelease = deleteOnRelease;
    s->size = GlobSize(block);
    *stream = s;
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

void StreamAddRef(ByteStream* stream) { ++stream->references; }

void StreamRelease(ByteStream* stream) {
  if (--stream->references != 0) return;
  if (stream->deleteOnRelease) GlobFree(stream->block);
  FilterDelete(stream);
}

int32_t StreamRead(ByteStream* stream, void* buffer, uint32_t count, uint32_t* read) {
  const uint64_t take = std::min<uint64_t>(count, stream->size - std::min(stream->size, stream->position));
  if (take != 0) {
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobLock(stream->block));
    if (bytes == nullptr) return kOleFail;
    std::memcpy(buffer, bytes + stream->position, take);
    GlobUnlock(stream->block);
  }
  stream->position += take;
  if (read != nullptr) *read = static_cast<uint32_t>(take);
  return kOleOk;
}

int32_t StreamWrite(ByteStream* stream, const void* buffer, uint32_t count, uint32_t* written) {
  if (written != nullptr) *written = 0;
  const uint64_t end = stream->position + count;
  if (end > GlobSize(stream->block)) {
    GlobalHandle grown = GlobReAlloc(stream->block, end, kGmemMoveable);
    if (grown == nullptr) return kOleOutOfMemory;
    stream->block = grown;
  }
  if (count != 0) {
    uint8_t* bytes = static_cast<uint8_t*>(GlobLock(stream->block));
    if (bytes == nullptr) return kOleFail;
    std::memcpy(bytes + stream->position, buffer, count);
    GlobUnlock(stream->block);
  }
  stream->position = end;
  stream->size = std::max(stream->size, end);
  if (written != nullptr) *written = count;
  return kOleOk;
}

int32_t StreamSize(ByteStream* stream, uint64_t* size) {
  *size = stream->size;
  return kOleOk;
}

int32_t StreamCommit(ByteStream*) { return kOleOk; }

int32_t StreamGlobal(ByteStream* stream, GlobalHandle* block) {
  *block = stream->block;
  return kOleOk;
}

// ---- Storages ----

int32_t CreateObjectStorage(ObjectStorage** storage) {
  *storage = nullptr;
  try {
    *storage = FilterNew<ObjectStorage>();
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

int32_t ConvertOle1ToStorage(Ole1Stream* stream, ObjectStorage* storage, Ole1Presentation* presentation) {
  *presentation = Ole1Presentation();
  try {
    Ole1Reader in(stream);
    uint32_t version = 0, format = 0, nativeSize = 0;
    FString className, topic, item;
    if (!in.U32(version) || !in.U32(format) || format != kFormatEmbedded) return kOleBadFormat;
    if (!in.Name(className) || !in.Name(topic) || !in.Name(item) || !in.U32(nativeSize)) return kOleBadFormat;
    FVector<uint8_t> native;
    if (!in.Data(native, nativeSize)) return kOleBadFormat;
    ReadPresentation(in, *presentation);

    cfb::CompoundFile& file = storage->file;
    if (cfb::HasSignature(native.data(), native.size()) && file.Read(native.data(), native.size())) return kOleOk;
    file = cfb::CompoundFile();
    FVector<uint8_t> wrapped;
    AppendU32(wrapped, nativeSize);
    wrapped.insert(wrapped.end(), native.begin(), native.end());
    file.AddStream(0, u"\u0001Ole10Native", wrapped.data(), wrapped.size());
    FVector<uint8_t> compObj = CompObjStream(className);
    file.AddStream(0, u"\u0001CompObj", compObj.data(), compObj.size());
    uint8_t ole[20] = {};
    StoreU32(ole, 0x02000001u);
    file.AddStream(0, u"\u0001Ole", ole, sizeof ole);
    return kOleOk;
  } catch (const std::bad_alloc&) {
    ReleasePresentation(presentation);
    return kOleOutOfMemory;
  }
}

void ReleasePresentation(Ole1Presentation* presentation) {
  if (presentation->bits != nullptr) GlobFree(presentation->bits);
  *presentation = Ole1Presentation();
}

int32_t StorageSetClass(ObjectStorage* storage, const uint8_t classId[16]) {
  std::memcpy(storage->file.Root().classId, classId, 16);
  return kOleOk;
}

int32_t StorageCacheMetafile(ObjectStorage* storage, const uint8_t* bits, uint32_t size, int32_t xExt,
                             int32_t yExt) {
  try {
    // A presentation stream: clipboard format, no target device, content aspect, every index.
    FVector<uint8_t> s;
    AppendU32(s, 0xFFFFFFFFu);
    AppendU32(s, kClipMetafilePict);
    AppendU32(s, 4);
    AppendU32(s, 1);
    AppendU32(s, 0xFFFFFFFFu);
    AppendU32(s, kAdviseForceBuiltin);
    AppendU32(s, 0);
    AppendU32(s, static_cast<uint32_t>(xExt));
    AppendU32(s, static_cast<uint32_t>(yExt));
    AppendU32(s, size);
    s.insert(s.end(), bits, bits + size);
    storage->file.AddStream(0, u"\u0002OlePres000", s.data(), s.size());
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

int32_t StorageFinish(ObjectStorage* storage, GlobalHandle* block, uint64_t* size) {
  *block = nullptr;
  *size = 0;
  try {
    FVector<uint8_t> bytes = storage->file.Write();
    GlobalHandle out = GlobAlloc(kGmemMoveable, bytes.size());
    if (out == nullptr) return kOleOutOfMemory;
    std::memcpy(GlobLock(out), bytes.data(), bytes.size());
    GlobUnlock(out);
    *block = out;
    *size = bytes.size();
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

void StorageRelease(ObjectStorage* storage) { FilterDelete(storage); }

// ---- From a storage back to OLE 1.0 ----

namespace {

// Bounded reads over one stream's bytes: every length is checked against the bytes there.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}
  bool U32(uint32_t& value) {
    if (size_ - position_ < 4) return false;
    value = LoadU32(bytes_ + position_);
    position_ += 4;
    return true;
  }
  bool Skip(uint64_t count) {
    if (size_ - position_ < count) return false;
    position_ += count;
    return true;
  }
  // A length-prefixed ANSI string, cut at its first zero.
  bool Ansi(FString& out) {
    uint32_t length = 0;
    if (!U32(length) || length > kMaxNameLength || size_ - position_ < length) return false;
    const char* text = reinterpret_cast<const char*>(bytes_ + position_);
    out.assign(text, std::find(text, text + length, '\0'));
    position_ += length;
    return true;
  }
  const uint8_t* Here() const { return bytes_ + position_; }
  uint64_t Left() const { return size_ - position_; }

 private:
  const uint8_t* bytes_;
  uint64_t size_;
  uint64_t position_ = 0;
};

const cfb::Entry* RootStream(const cfb::CompoundFile& file, const char16_t* name) {
  const int64_t index = file.Find(0, name);
  if (index < 0) return nullptr;
  const cfb::Entry& entry = file.At(static_cast<uint32_t>(index));
  return entry.type == cfb::Entry::kStream ? &entry : nullptr;
}

// The OLE 1.0 class name of the object: the program id its CompObj stream names, else its user type.
FString ClassNameOf(const cfb::CompoundFile& file) {
  const cfb::Entry* compObj = RootStream(file, u"\u0001CompObj");
  if (compObj == nullptr) return FString();
  ByteCursor in(compObj->data.data(), compObj->data.size());
  FString userType, format, progId;
  uint32_t marker = 0;
  if (!in.Skip(28) || !in.Ansi(userType) || !in.U32(marker)) return FString();
  if (marker == 0xFFFFFFFFu || marker == 0xFFFFFFFEu) {
    if (!in.Skip(4)) return userType;
  } else if (marker != 0) {
    if (!in.Skip(marker)) return userType;
  }
  if (in.Ansi(progId) && !progId.empty()) return progId;
  return userType;
}

class Ole1Writer {
 public:
  explicit Ole1Writer(Ole1Stream* stream) : stream_(stream) {}
  bool Bytes(const void* bytes, uint64_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count != 0) {
      const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(kChunk, count));
      if (stream_->table->put(stream_, p, step) != step) return false;
      p += step;
      count -= step;
    }
    return true;
  }
  bool U32(uint32_t value) {
    uint8_t b[4];
    StoreU32(b, value);
    return Bytes(b, 4);
  }
  bool Name(const FString& text) { return U32(static_cast<uint32_t>(text.size() + 1)) && Bytes(text.c_str(), text.size() + 1); }

 private:
  Ole1Stream* stream_;
};

// One cached presentation as its stream holds it: clipboard format, extents and the data (pointing
// into the stream).
struct CachedPresentation {
  uint32_t format = 0;
  uint32_t width = 0, height = 0, size = 0;
  const uint8_t* bits = nullptr;
};

// The clipboard format that opens a presentation stream: a marker (0xFFFFFFFF or 0xFFFFFFFE) and a
// standard format; 0, no format (the cache of an enhanced metafile, whose picture Office keeps in a
// stream of its own); or the length and name of a registered format, which is none of the standard
// ones. False when the field runs past the stream.
bool ReadClipboardFormat(ByteCursor& in, uint32_t& format) {
  uint32_t marker = 0;
  if (!in.U32(marker)) return false;
  format = 0;
  if (marker == 0xFFFFFFFFu || marker == 0xFFFFFFFEu) return in.U32(format);
  return marker <= kMaxNameLength && in.Skip(marker);
}

// Reads a presentation stream: clipboard format, target device (its size counts itself), aspect,
// index, advise flags, reserved, width, height, the data's size and the data. False when any field or
// the data run past the stream.
bool ReadPresentationStream(const cfb::Entry& stream, CachedPresentation& found) {
  ByteCursor in(stream.data.data(), stream.data.size());
  uint32_t device = 0, skip = 0;
  const bool read = ReadClipboardFormat(in, found.format) && in.U32(device) && device >= 4 &&
                    in.Skip(device - 4) && in.U32(skip) && in.U32(skip) && in.U32(skip) && in.U32(skip) &&
                    in.U32(found.width) && in.U32(found.height) && in.U32(found.size) && found.size <= in.Left() &&
                    found.size <= 0xFFFFFFFFu - 8;
  if (!read) return false;
  found.bits = in.Here();
  return true;
}

// The first presentation stream, read; false when there is none or it cannot be read.
bool FirstPresentation(const cfb::CompoundFile& file, CachedPresentation& found) {
  const cfb::Entry* pres = RootStream(file, u"\u0002OlePres000");
  return pres != nullptr && ReadPresentationStream(*pres, found);
}

// The metafile cached as the content presentation, or false when there is none we can read.
bool FindCachedMetafile(const cfb::CompoundFile& file, CachedPresentation& found) {
  return FirstPresentation(file, found) && found.format == kClipMetafilePict;
}

// The first cached bitmap among the presentation streams "\2OlePres000", "\2OlePres001", ... as
// they follow each other; one we cannot read is passed over.
bool FindCachedDib(const cfb::CompoundFile& file, CachedPresentation& found) {
  char16_t name[] = u"\u0002OlePres000";
  for (uint32_t n = 0; n < 1000; ++n) {
    name[8] = static_cast<char16_t>(u'0' + n / 100);
    name[9] = static_cast<char16_t>(u'0' + n / 10 % 10);
    name[10] = static_cast<char16_t>(u'0' + n % 10);
    const cfb::Entry* pres = RootStream(file, name);
    if (pres == nullptr) return false;
    if (ReadPresentationStream(*pres, found) && found.format == kClipDib) return true;
  }
  return false;
}

// The presentation's data (not empty) in a new block for the caller; null when there is no memory.
GlobalHandle CopyIntoNewBlock(const CachedPresentation& cached) {
  GlobalHandle block = GlobAlloc(kGmemMoveable, cached.size);
  if (block == nullptr) return nullptr;
  std::memcpy(GlobLock(block), cached.bits, cached.size);
  GlobUnlock(block);
  return block;
}

// The cached metafile presentation as the OLE 1.0 presentation that follows the object; without
// one (or with one we cannot read) the end of the presentations.
bool WritePresentation(Ole1Writer& out, const cfb::CompoundFile& file) {
  CachedPresentation cached;
  if (FindCachedMetafile(file, cached)) {
    uint8_t pict[8] = {8, 0, 0, 0, 0, 0, 0, 0};  // anisotropic; extents as 16-bit values
    StoreU16(pict + 2, static_cast<uint16_t>(cached.width));
    StoreU16(pict + 4, static_cast<uint16_t>(cached.height));
    return out.U32(0x0501) && out.U32(kPresentationStandard) && out.Name(FString("METAFILEPICT")) &&
           out.U32(cached.width) && out.U32(cached.height) && out.U32(cached.size + 8) && out.Bytes(pict, 8) &&
           out.Bytes(cached.bits, cached.size);
  }
  return out.U32(0x0501) && out.U32(0);
}

}  // namespace

int32_t OpenObjectStorage(const uint8_t* bytes, uint64_t size, ObjectStorage** storage) {
  *storage = nullptr;
  try {
    if (bytes == nullptr || !cfb::HasSignature(bytes, size)) return kOleBadFormat;
    ObjectStorage* s = FilterNew<ObjectStorage>();
    if (!s->file.Read(bytes, size)) {
      FilterDelete(s);
      return kOleBadFormat;
    }
    *storage = s;
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

int32_t StorageMetafile(ObjectStorage* storage, GlobalHandle* bits, uint32_t* size) {
  *bits = nullptr;
  *size = 0;
  // No data cache here: only a metafile already cached in the storage is there to be had. A first
  // presentation of another format loads as a real cache would, without a metafile.
  CachedPresentation cached;
  if (!FirstPresentation(storage->file, cached)) return kOleFail;
  if (cached.format != kClipMetafilePict || cached.size == 0) return kOleFalse;
  GlobalHandle block = CopyIntoNewBlock(cached);
  if (block == nullptr) return kOleOutOfMemory;
  *bits = block;
  *size = cached.size;
  return kOleOk;
}

int32_t StorageDib(ObjectStorage* storage, GlobalHandle* dib, uint64_t* size) {
  *dib = nullptr;
  *size = 0;
  CachedPresentation cached;
  if (!FindCachedDib(storage->file, cached) || cached.size == 0) return kOleFalse;
  GlobalHandle block = CopyIntoNewBlock(cached);
  if (block == nullptr) return kOleOutOfMemory;
  *dib = block;
  *size = cached.size;
  return kOleOk;
}

int32_t StorageProgId(ObjectStorage* storage, char16_t* buffer, uint32_t capacity) {
  if (capacity == 0) return kOleInvalidArg;
  buffer[0] = 0;
  try {
    // No class registry here: the class is known by the name its CompObj stream gives.
    const FString name = ClassNameOf(storage->file);
    if (name.empty()) {
      // A class id that no name goes with is, for us, a class that is not registered.
      static const uint8_t kNone[16] = {};
      return std::memcmp(storage->file.Root().classId, kNone, 16) != 0 ? kOleClassNotRegistered : kOleFail;
    }
    if (name.size() >= capacity) return kOleInvalidArg;
    for (size_t i = 0; i < name.size(); ++i) buffer[i] = static_cast<unsigned char>(name[i]);
    buffer[name.size()] = 0;
    return kOleOk;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

int32_t StorageClassIdText(ObjectStorage* storage, char16_t* buffer, uint32_t capacity) {
  if (capacity == 0) return kOleInvalidArg;
  buffer[0] = 0;
  if (capacity < 39) return kOleInvalidArg;
  // The first three groups are stored little-endian.
  static const uint8_t kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char kDigits[] = "0123456789ABCDEF";
  const uint8_t* id = storage->file.Root().classId;
  uint32_t at = 0;
  buffer[at++] = u'{';
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) buffer[at++] = u'-';
    const uint8_t b = id[kOrder[i]];
    buffer[at++] = static_cast<char16_t>(kDigits[b >> 4]);
    buffer[at++] = static_cast<char16_t>(kDigits[b & 15]);
  }
  buffer[at++] = u'}';
  buffer[at] = 0;
  return kOleOk;
}

int32_t ConvertStorageToOle1(ObjectStorage* storage, Ole1Stream* stream) {
  try {
    const cfb::CompoundFile& file = storage->file;
    // An object that came as OLE 1.0 keeps its native data in one stream, behind their length; any
    // other storage travels whole, as a compound file, in the native data.
    FVector<uint8_t> whole;
    const uint8_t* native = nullptr;
    uint64_t nativeSize = 0;
    if (const cfb::Entry* wrapped = RootStream(file, u"\u0001Ole10Native")) {
      ByteCursor in(wrapped->data.data(), wrapped->data.size());
      uint32_t length = 0;
      if (!in.U32(length) || length > in.Left()) return kOleBadFormat;
      native = in.Here();
      nativeSize = length;
    } else {
      whole = file.Write();
      native = whole.data();
      nativeSize = whole.size();
    }
    if (nativeSize > 0xFFFFFFFFu) return kOleBadFormat;
    Ole1Writer out(stream);
    const bool written = out.U32(0x0501) && out.U32(kFormatEmbedded) && out.Name(ClassNameOf(file)) &&
                         out.Name(FString()) && out.Name(FString()) && out.U32(static_cast<uint32_t>(nativeSize)) &&
                         out.Bytes(native, nativeSize) && WritePresentation(out, file);
    return written ? kOleOk : kOleFail;
  } catch (const std::bad_alloc&) {
    return kOleOutOfMemory;
  }
}

int32_t ClassIdFromString(const char16_t* text, uint8_t classId[16]) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  static const uint8_t kGroups[] = {8, 4, 4, 4, 12};
  if (text == nullptr || text[0] != u'{') return kClassStringError;
  uint8_t digits[16] = {};
  const char16_t* p = text + 1;
  uint32_t nibble = 0;
  for (uint32_t g = 0; g < 5; ++g) {
    for (uint32_t k = 0; k < kGroups[g]; ++k, ++p, ++nibble) {
      const char16_t c = *p;
      uint32_t v;
      if (c >= u'0' && c <= u'9') {
        v = c - u'0';
      } else if (c >= u'a' && c <= u'f') {
        v = c - u'a' + 10;
      } else if (c >= u'A' && c <= u'F') {
        v = c - u'A' + 10;
      } else {
        return kClassStringError;
      }
      digits[nibble / 2] = static_cast<uint8_t>(digits[nibble / 2] << 4 | v);
    }
    if (*p != (g == 4 ? u'}' : u'-')) return kClassStringError;
    ++p;
  }
  if (*p != 0) return kClassStringError;
  // The first three groups are stored little-endian.
  const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (uint32_t i = 0; i < 16; ++i) classId[i] = digits[order[i]];
  return kOleOk;
}

}  // namespace plat
