// OLE structured storage for embedded objects: byte streams on global memory, the OLE 1.0 stream
// layout, and the conversion of an OLE 1.0 object into a compound file with its presentation.
// Results are HRESULT values: 0 S_OK, 1 S_FALSE, negative a failure. Nothing here loads, runs or
// instantiates the code that a class id names; the POSIX back end only moves bytes.
#pragma once
#include <cstdint>

#include "platform/types.h"

#if defined(_WIN32) && !defined(_WIN64)
#define PLAT_OLE_CALLBACK __stdcall
#else
#define PLAT_OLE_CALLBACK
#endif

namespace plat {

constexpr int32_t kOleOk = 0;
constexpr int32_t kOleFalse = 1;
constexpr int32_t kOleFail = static_cast<int32_t>(0x80004005u);         // E_FAIL
constexpr int32_t kOleOutOfMemory = static_cast<int32_t>(0x8007000Eu);  // E_OUTOFMEMORY
constexpr int32_t kOleInvalidArg = static_cast<int32_t>(0x80070057u);   // E_INVALIDARG
constexpr int32_t kOleBadFormat = static_cast<int32_t>(0x80030103u);    // the data are no OLE 1.0 object
constexpr int32_t kOleClassNotRegistered = static_cast<int32_t>(0x80040154u);  // REGDB_E_CLASSNOTREG

constexpr uint32_t kClipMetafilePict = 3;  // CF_METAFILEPICT
constexpr uint32_t kClipDib = 8;           // CF_DIB

// ---- Byte streams on a movable global memory block (a COM IStream on Win32). ----
struct ByteStream;

// A stream over block (null: a new empty block); with deleteOnRelease the last release frees it.
int32_t CreateStreamOnGlobal(GlobalHandle block, bool deleteOnRelease, ByteStream** stream);
void StreamAddRef(ByteStream* stream);
void StreamRelease(ByteStream* stream);
// Reads up to count bytes at the position; read receives the number read.
int32_t StreamRead(ByteStream* stream, void* buffer, uint32_t count, uint32_t* read);
int32_t StreamWrite(ByteStream* stream, const void* buffer, uint32_t count, uint32_t* written);
int32_t StreamSize(ByteStream* stream, uint64_t* size);
int32_t StreamCommit(ByteStream* stream);
// The block that holds the stream's bytes (still owned by the stream).
int32_t StreamGlobal(ByteStream* stream, GlobalHandle* block);

// ---- The OLE 1.0 stream as the conversion reads it (the layout of OLESTREAM). ----
struct Ole1Stream;
struct Ole1StreamTable {
  uint32_t(PLAT_OLE_CALLBACK* get)(Ole1Stream* stream, void* buffer, uint32_t count);
  uint32_t(PLAT_OLE_CALLBACK* put)(Ole1Stream* stream, const void* buffer, uint32_t count);
};
struct Ole1Stream {
  const Ole1StreamTable* table;
};

// ---- The storage of one object: a compound file in global memory. ----
struct ObjectStorage;

// The presentation that an OLE 1.0 object carries: a clipboard format (kClipMetafilePict for a
// metafile), its size in 0.01 mm and a block with its bits (a metafile's records), or none.
struct Ole1Presentation {
  uint32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t size = 0;
  GlobalHandle bits = nullptr;  // the caller frees it with ReleasePresentation
};

// An empty compound file, then the OLE 1.0 object read through stream converted into it.
int32_t CreateObjectStorage(ObjectStorage** storage);
int32_t ConvertOle1ToStorage(Ole1Stream* stream, ObjectStorage* storage, Ole1Presentation* presentation);
void ReleasePresentation(Ole1Presentation* presentation);
int32_t StorageSetClass(ObjectStorage* storage, const uint8_t classId[16]);
// Caches a metafile (its records, size bytes) as the storage's content presentation, with the
// extents of its picture in 0.01 mm.
int32_t StorageCacheMetafile(ObjectStorage* storage, const uint8_t* bits, uint32_t size, int32_t xExt,
                             int32_t yExt);
// Commits the storage; block receives the global block that holds the compound file (the caller
// frees it) and size its byte count.
int32_t StorageFinish(ObjectStorage* storage, GlobalHandle* block, uint64_t* size);
void StorageRelease(ObjectStorage* storage);

// The reverse road, for the writer: the compound file of size bytes opened as an object storage
// (kOleBadFormat when the bytes are not one), then the object in it written through stream's Put
// callback as an embedded OLE 1.0 object. A failed conversion may have put part of the object.
int32_t OpenObjectStorage(const uint8_t* bytes, uint64_t size, ObjectStorage** storage);
int32_t ConvertStorageToOle1(ObjectStorage* storage, Ole1Stream* stream);
// The program id of the storage's class into buffer (capacity characters with the terminator);
// a failure, or a name that does not fit, leaves buffer empty.
int32_t StorageProgId(ObjectStorage* storage, char16_t* buffer, uint32_t capacity);
// The storage's class id in its registry form "{xxxxxxxx-...}" (39 characters with the terminator).
int32_t StorageClassIdText(ObjectStorage* storage, char16_t* buffer, uint32_t capacity);
// The storage's content presentation as a Windows metafile: bits receives a new block with its
// records (the caller frees it) and size their count. kOleFalse: the presentation could be loaded
// but holds no metafile; a failure: no presentation could be loaded at all.
int32_t StorageMetafile(ObjectStorage* storage, GlobalHandle* bits, uint32_t* size);
// The storage's content presentation as a device-independent bitmap, packed as the clipboard holds
// it (BITMAPINFOHEADER, colour entries or masks, bits): dib receives a new block with those bytes
// (the caller frees it) and size their count. kOleFalse: the cache holds no such bitmap.
int32_t StorageDib(ObjectStorage* storage, GlobalHandle* dib, uint64_t* size);

// A class id in its registry form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" into its 16 bytes (the
// first three groups little-endian). The POSIX back end accepts only that form.
int32_t ClassIdFromString(const char16_t* text, uint8_t classId[16]);

}  // namespace plat
