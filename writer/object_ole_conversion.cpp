// The storage conversion of OLE objects: the stored compound file is opened and written out as an
// OLE 1.0 object through the stream adapter, and its cached presentation read as a metafile. A
// storage that cannot be opened leaves the object out; one that cannot be converted keeps only its
// presentation. The rest of the document is written either way.
#include "writer/object_ole_conversion.h"

#include <cstring>

#include "common/error.h"
#include "common/global_mem.h"
#include "common/ole_stream.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#include "writer/picture_records.h"

namespace {

// {88D969EC-8B8B-4C3D-859E-AF6CD158BE0F}, as stored.
constexpr uint8_t kUnregisteredClass[16] = {0xEC, 0x69, 0xD9, 0x88, 0x8B, 0x8B, 0x3D, 0x4C,
                                            0x85, 0x9E, 0xAF, 0x6C, 0xD1, 0x58, 0xBE, 0x0F};

// Releases the storage on every path.
class StorageHolder {
 public:
  StorageHolder() = default;
  ~StorageHolder() {
    if (storage_ != nullptr) plat::StorageRelease(storage_);
  }
  StorageHolder(const StorageHolder&) = delete;
  StorageHolder& operator=(const StorageHolder&) = delete;
  plat::ObjectStorage** Out() { return &storage_; }
  plat::ObjectStorage* Get() const { return storage_; }

 private:
  plat::ObjectStorage* storage_ = nullptr;
};

// The OLE 1.0 bytes of the storage into out; left empty when any call fails. Errors thrown by the
// adapter's stream end the export.
void ConvertToOle1(plat::ObjectStorage* storage, CFBuffer& out) {
  plat::ByteStream* stream = nullptr;
  if (plat::CreateStreamOnGlobal(nullptr, true, &stream) < 0 || stream == nullptr) return;
  CFStreamSource source;
  source.SetStream(stream);
  plat::StreamRelease(stream);  // the source holds its own reference
  CFOleStream adapter(&source);
  if (plat::ConvertStorageToOle1(storage, adapter.AsOle1Stream()) < 0) return;
  const uint64_t size = source.GetSize();
  plat::GlobalHandle block = nullptr;
  if (size == 0 || size > UINT32_MAX || plat::StreamGlobal(source.Stream(), &block) < 0 || block == nullptr ||
      plat::GlobSize(block) < size)
    return;
  const uint8_t* bytes = static_cast<const uint8_t*>(plat::GlobLock(block));
  if (bytes == nullptr) return;
  std::memcpy(out.Resize(static_cast<uint32_t>(size)), bytes, static_cast<size_t>(size));
  plat::GlobUnlock(block);
  source.Commit();
}

// A metafile drawn from the cache's bitmap into out; 0 bytes when it holds none we can draw.
uint32_t MetafileFromCachedDib(plat::ObjectStorage* storage, CFBuffer& out) {
  plat::GlobalHandle dib = nullptr;
  uint64_t size = 0;
  const int32_t result = plat::StorageDib(storage, &dib, &size);
  CFGlobalMem block;  // the block handed over is freed on every path
  block.Attach(dib, true);
  if (result == plat::kOleOutOfMemory) throw FilterBadAlloc();
  if (result != plat::kOleOk || dib == nullptr) return 0;
  const uint64_t have = block.Size() < size ? block.Size() : size;
  return MakeMetafileFromObjectDib(block.Lock(), have, out);
}

// The presentation as metafile records: the cached metafile; a loaded presentation without one
// gets a metafile that draws the cached bitmap, else a plain rectangle of the object's size; none
// that loads leaves it empty.
void ReadPresentation(plat::ObjectStorage* storage, int32_t width, int32_t height, CFBuffer& out) {
  plat::GlobalHandle bits = nullptr;
  uint32_t size = 0;
  const int32_t result = plat::StorageMetafile(storage, &bits, &size);
  if (result == plat::kOleOutOfMemory) throw FilterBadAlloc();
  if (result == plat::kOleOk && bits != nullptr) {
    const uint8_t* p = static_cast<const uint8_t*>(plat::GlobLock(bits));
    const uint64_t have = plat::GlobSize(bits) < size ? plat::GlobSize(bits) : size;
    if (p != nullptr && have != 0) std::memcpy(out.Resize(static_cast<uint32_t>(have)), p, static_cast<size_t>(have));
    plat::GlobUnlock(bits);
    plat::GlobFree(bits);
    return;
  }
  if (bits != nullptr) plat::GlobFree(bits);
  if (result == plat::kOleFalse && MetafileFromCachedDib(storage, out) == 0) {
    auto clamp = [](int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
    fltexp::MakeRectangleMetafile(out, clamp(width), clamp(height));
  }
}

}  // namespace

bool ConvertOleStorage(const uint8_t* storage, uint32_t size, int32_t width, int32_t height, OleConversionRec& out) {
  StorageHolder holder;
  const int32_t result = plat::OpenObjectStorage(storage, size, holder.Out());
  if (result == plat::kOleOutOfMemory) throw FilterBadAlloc();
  if (result < 0 || holder.Get() == nullptr) return false;
  char16_t progId[256];
  const int32_t named = plat::StorageProgId(holder.Get(), progId, 256);
  if (named >= 0) {
    out.className = progId;
  } else if (named == plat::kOleClassNotRegistered) {
    // The class id travels as text beside the data, whose own class is the stand-in for classes
    // unknown here.
    char16_t text[64];
    if (plat::StorageClassIdText(holder.Get(), text, 64) >= 0) {
      for (const char16_t* p = text; *p != 0; ++p) out.classIdText.push_back(static_cast<char>(*p));
      if (plat::StorageSetClass(holder.Get(), kUnregisteredClass) < 0) out.classIdText.clear();
    }
  }
  ConvertToOle1(holder.Get(), out.ole1);
  ReadPresentation(holder.Get(), width, height, out.metafile);
  return true;
}
