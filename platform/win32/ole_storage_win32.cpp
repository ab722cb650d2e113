// OLE storage on Win32: thin calls into OLE and COM.
#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "common/error.h"
#include "common/heap.h"
#include "platform/faults.h"
#include "platform/ole_storage.h"

namespace plat {

// Carries streams, compound storages and cached presentations between the filter and OLE, mostly
// as HRESULT values. An ObjectStorage is made empty by CreateObjectStorage or from bytes by
// OpenObjectStorage, filled or read by the calls between, and ended by StorageRelease;
// StorageFinish before that hands its memory block to the caller. Both OLE 1 conversions run under
// the fault guard and throw callback errors again afterwards. ByteStream is never a real object,
// only a typed face for an IStream pointer.
struct ByteStream {};  // an IStream
// Holds one reference to each interface. The lock bytes are created with delete-on-release off, so
// the global block beneath them belongs to this record until handedOut is set.
struct ObjectStorage {
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
  bool handedOut = false;  // StorageFinish gave the block to the caller
};

namespace {
IStream* AsStream(ByteStream* s) { return reinterpret_cast<IStream*>(s); }
}  // namespace

int32_t CreateStreamOnGlobal(GlobalHandle block, bool deleteOnRelease, ByteStream** stream) {
  IStream* s = nullptr;
  HRESULT hr = ::CreateStreamOnHGlobal(static_cast<HGLOBAL>(block), deleteOnRelease ? TRUE : FALSE, &s);
  *stream = reinterpret_cast<ByteStream*>(s);
  return hr;
}

void StreamAddRef(ByteStream* stream) { AsStream(stream)->AddRef(); }
void StreamRelease(ByteStream* stream) { AsStream(stream)->Release(); }

// The count goes through a local, so read may be null; it is reported even when the call fails.
int32_t StreamRead(ByteStream* stream, void* buffer, uint32_t count, uint32_t* read) {
  ULONG done = 0;
  HRESULT hr = AsStream(stream)->Read(buffer, count, &done);
  if (read != nullptr) *read = done;
  return hr;
}

int32_t StreamWrite(ByteStream* stream, const void* buffer, uint32_t count, uint32_t* written) {
  ULONG done = 0;
  HRESULT hr = AsStream(stream)->Write(buffer, count, &done);
  if (written != nullptr) *written = done;
  return hr;
}

// STATFLAG_NONAME leaves the name out of the answer, so there is no string to free.
int32_t StreamSize(ByteStream* stream, uint64_t* size) {
  STATSTG stat;
  std::memset(&stat, 0, sizeof stat);
  HRESULT hr = AsStream(stream)->Stat(&stat, STATFLAG_NONAME);
  *size = stat.cbSize.QuadPart;
  return hr;
}

int32_t StreamCommit(ByteStream* stream) { return AsStream(stream)->Commit(STGC_DEFAULT); }

// The handle is only lent: the stream goes on using the block, and a stream created with
// deleteOnRelease frees it at its last release.
int32_t StreamGlobal(ByteStream* stream, GlobalHandle* block) {
  HGLOBAL h = nullptr;
  HRESULT hr = ::GetHGlobalFromStream(AsStream(stream), &h);
  *block = h;
  return hr;
}

int32_t CreateObjectStorage(ObjectStorage** storage) {
  *storage = nullptr;
  ObjectStorage* s = nullptr;
  try {
    s = FilterNew<ObjectStorage>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // With a null handle OLE allocates the block itself, and it grows as the storage is written.
  HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, FALSE, &s->bytes);
  if (SUCCEEDED(hr))
    hr = ::StgCreateDocfileOnILockBytes(s->bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                        &s->storage);
  if (FAILED(hr)) {
    // StorageRelease copes with a half-built record: without lock bytes it deletes just the
    // record, and with them it also releases them and frees their block.
    StorageRelease(s);
    return hr;
  }
  *storage = s;
  return S_OK;
}

namespace {
// One conversion call, run under its own fault guard: a conversion that faults inside OLE (or that
// the system does not implement) is a failed call, not the end of the import. The stream's
// callbacks may throw; the exception is carried out of the guard and thrown again.
struct ConvertCall {
  LPOLESTREAM stream;
  IStorage* storage;
  CLIPFORMAT format;
  LONG width, height;
  DWORD size;
  STGMEDIUM medium;
  HRESULT hr;
  int32_t errorCode;  // of a CFError thrown by a callback; 0 none
  bool outOfMemory;
};

// Returns 0 even when a callback threw, so a nonzero answer from RunWithFaultTranslation can only
// mean a fault. The outcome itself travels in the ConvertCall: hr when OLE returned, errorCode or
// outOfMemory when an exception ended the call.
int32_t RunConversion(void* argument) {
  ConvertCall& c = *static_cast<ConvertCall*>(argument);
  try {
    c.hr = ::OleConvertOLESTREAMToIStorageEx(c.stream, c.storage, &c.format, &c.width, &c.height, &c.size, &c.medium);
  } catch (const CFError& e) {
    c.errorCode = e.Code();
  } catch (const std::bad_alloc&) {
    c.outOfMemory = true;
  } catch (...) {
    c.errorCode = static_cast<int32_t>(FilterErrorCode::Internal);
  }
  return 0;
}
}  // namespace

// Returns OLE's own result, which may be a success code other than S_OK. On success presentation
// tells the format; it gets extents, size and bits only for a metafile picture in global memory,
// and the caller then ends it with ReleasePresentation.
int32_t ConvertOle1ToStorage(Ole1Stream* stream, ObjectStorage* storage, Ole1Presentation* presentation) {
  *presentation = Ole1Presentation();
  ConvertCall call;
  // Zeroing also sets medium to TYMED_NULL, so a conversion that delivers no presentation leaves
  // nothing for ReleaseStgMedium to free.
  std::memset(&call, 0, sizeof call);
  call.stream = reinterpret_cast<LPOLESTREAM>(stream);
  call.storage = storage->storage;
  call.hr = E_FAIL;
  if (RunWithFaultTranslation(&RunConversion, &call) != 0) return E_FAIL;
  // The exceptions are raised anew here, outside the guard, because they must not cross the
  // assembly frame of the guarded call. Only the error code of a CFError survives the trip.
  if (call.outOfMemory) throw FilterBadAlloc();
  if (call.errorCode != 0) ThrowFilterError(static_cast<FilterErrorCode>(call.errorCode));
  const HRESULT hr = call.hr;
  if (FAILED(hr)) return hr;
  const CLIPFORMAT format = call.format;
  const LONG width = call.width, height = call.height;
  const DWORD size = call.size;
  STGMEDIUM& medium = call.medium;
  if (format == CF_METAFILEPICT && medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    presentation->format = kClipMetafilePict;
    presentation->width = width;
    presentation->height = height;
    presentation->size = size;
    // Ownership of the block moves to presentation, so this branch must not release the medium as
    // the other one does.
    presentation->bits = medium.hGlobal;
  } else {
    presentation->format = format;
    ::ReleaseStgMedium(&medium);
  }
  return hr;
}

void ReleasePresentation(Ole1Presentation* presentation) {
  if (presentation->bits != nullptr) {
    STGMEDIUM medium;
    // Zeroing leaves pUnkForRelease null, which makes ReleaseStgMedium free the handle itself. For
    // a metafile picture the block came from ConvertOle1ToStorage.
    std::memset(&medium, 0, sizeof medium);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = static_cast<HGLOBAL>(presentation->bits);
    ::ReleaseStgMedium(&medium);
  }
  *presentation = Ole1Presentation();
}

// The sixteen bytes are taken in the memory layout of a CLSID, not in the order of its text form:
// leading bytes 01 02 03 04 give a first field of 0x04030201.
int32_t StorageSetClass(ObjectStorage* storage, const uint8_t classId[16]) {
  CLSID id;
  std::memcpy(&id, classId, sizeof id);
  return storage->storage->SetClass(id);
}

// Rebuilds a metafile from its bits, gives it to a fresh data cache and lets the cache save itself
// into the storage. Each step runs only while hr is a success, so the first failure falls through
// to the common cleanup at the end.
int32_t StorageCacheMetafile(ObjectStorage* storage, const uint8_t* bits, uint32_t size, int32_t xExt,
                             int32_t yExt) {
  HMETAFILE metafile = ::SetMetaFileBitsEx(size, bits);
  if (metafile == nullptr) return E_FAIL;
  IUnknown* unknown = nullptr;
  IOleCache* cache = nullptr;
  IPersistStorage* persist = nullptr;
  HGLOBAL pictBlock = nullptr;
  HRESULT hr = ::CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache));
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
  FORMATETC fmt = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  DWORD connection = 0;
  // The cache entry is made before SetData, which fills the entry that matches the same FORMATETC.
  if (SUCCEEDED(hr)) hr = cache->Cache(&fmt, ADVFCACHE_FORCEBUILTIN, &connection);
  if (SUCCEEDED(hr)) {
    pictBlock = ::GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
    if (pictBlock == nullptr) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    METAFILEPICT* pict = static_cast<METAFILEPICT*>(::GlobalLock(pictBlock));
    // In this mapping mode the extents count hundredths of a millimetre, so an xExt of 2540 is one
    // inch.
    pict->mm = MM_ANISOTROPIC;
    pict->xExt = xExt;
    pict->yExt = yExt;
    pict->hMF = metafile;
    ::GlobalUnlock(pictBlock);
    STGMEDIUM medium;
    std::memset(&medium, 0, sizeof medium);
    medium.tymed = TYMED_MFPICT;
    medium.hMetaFilePict = pictBlock;
    // The cache does not take the medium: the metafile and its block stay ours.
    hr = cache->SetData(&fmt, &medium, FALSE);
  }
  // InitNew ties the cache to the storage before Save writes into it. SaveCompleted then ends the
  // state in which the object may not write, and its result does not affect the answer.
  if (SUCCEEDED(hr)) hr = persist->InitNew(storage->storage);
  if (SUCCEEDED(hr)) hr = persist->Save(storage->storage, FALSE);
  if (SUCCEEDED(hr)) persist->SaveCompleted(nullptr);
  // The interfaces go first, so that no cache is left that could still refer to the block and the
  // metafile freed after them.
  if (persist != nullptr) persist->Release();
  if (cache != nullptr) cache->Release();
  if (unknown != nullptr) unknown->Release();
  if (pictBlock != nullptr) ::GlobalFree(pictBlock);
  ::DeleteMetaFile(metafile);
  return SUCCEEDED(hr) ? S_OK : hr;
}

// On success the caller owns the block and must free it; on failure it stays with the storage and
// StorageRelease frees it. The lock bytes still use the block until StorageRelease, so that call
// should come before the caller frees it.
int32_t StorageFinish(ObjectStorage* storage, GlobalHandle* block, uint64_t* size) {
  *block = nullptr;
  *size = 0;
  // Commit comes first so that pending changes reach the lock bytes before their size is read.
  HRESULT hr = storage->storage->Commit(STGC_DEFAULT);
  if (FAILED(hr)) return hr;
  STATSTG stat;
  std::memset(&stat, 0, sizeof stat);
  // The size is asked of the lock bytes because the global block may be larger than the data in
  // it.
  hr = storage->bytes->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  HGLOBAL h = nullptr;
  hr = ::GetHGlobalFromILockBytes(storage->bytes, &h);
  if (FAILED(hr)) return hr;
  *block = h;
  *size = stat.cbSize.QuadPart;
  storage->handedOut = true;
  return S_OK;
}

void StorageRelease(ObjectStorage* storage) {
  if (storage == nullptr) return;
  // The storage goes before the lock bytes it is built on.
  if (storage->storage != nullptr) storage->storage->Release();
  // The lock bytes do not free their block: StorageFinish handed it to the caller. Before that, the
  // block is freed here.
  HGLOBAL h = nullptr;
  bool handedOut = storage->bytes != nullptr && storage->handedOut;
  // The handle has to be fetched while the lock bytes still exist, and the block is freed only
  // after they are gone.
  if (storage->bytes != nullptr && !handedOut && SUCCEEDED(::GetHGlobalFromILockBytes(storage->bytes, &h))) {
    storage->bytes->Release();
    ::GlobalFree(h);
  } else if (storage->bytes != nullptr) {
    storage->bytes->Release();
  }
  FilterDelete(storage);
}

// Works on a copy of the bytes, so changes to the storage never reach the caller's buffer, which
// may be freed once this returns.
int32_t OpenObjectStorage(const uint8_t* bytes, uint64_t size, ObjectStorage** storage) {
  *storage = nullptr;
  // The double cast refuses a size that SIZE_T cannot hold: with 32 bits, 0x100000001 would shrink
  // to 1 and the block would be far too small.
  if (bytes == nullptr || size == 0 || static_cast<uint64_t>(static_cast<SIZE_T>(size)) != size) return E_INVALIDARG;
  ObjectStorage* s = nullptr;
  try {
    s = FilterNew<ObjectStorage>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (block == nullptr) {
    FilterDelete(s);
    return E_OUTOFMEMORY;
  }
  void* p = ::GlobalLock(block);
  if (p != nullptr) std::memcpy(p, bytes, static_cast<size_t>(size));
  ::GlobalUnlock(block);
  // The lock bytes do not own the block: StorageRelease frees it.
  HRESULT hr = p != nullptr ? ::CreateILockBytesOnHGlobal(block, FALSE, &s->bytes) : E_OUTOFMEMORY;
  // Without lock bytes StorageRelease could not find the block, so it is freed by hand here. Once
  // they exist, as in the next failure, StorageRelease does it all.
  if (FAILED(hr)) {
    ::GlobalFree(block);
    FilterDelete(s);
    return hr;
  }
  hr = ::StgOpenStorageOnILockBytes(s->bytes, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &s->storage);
  if (FAILED(hr)) {
    StorageRelease(s);
    return hr;
  }
  *storage = s;
  return S_OK;
}

namespace {
struct ExportCall {
  LPOLESTREAM stream;
  IStorage* storage;
  HRESULT hr;
  int32_t errorCode;
  bool outOfMemory;
};

// Follows the same contract as RunConversion: always 0, with the outcome left in the ExportCall.
int32_t RunExportConversion(void* argument) {
  ExportCall& c = *static_cast<ExportCall*>(argument);
  try {
    c.hr = ::OleConvertIStorageToOLESTREAM(c.storage, c.stream);
  } catch (const CFError& e) {
    c.errorCode = e.Code();
  } catch (const std::bad_alloc&) {
    c.outOfMemory = true;
  } catch (...) {
    c.errorCode = static_cast<int32_t>(FilterErrorCode::Internal);
  }
  return 0;
}
}  // namespace

// Handles faults and callback exceptions as ConvertOle1ToStorage does, but folds every success
// code into S_OK.
int32_t ConvertStorageToOle1(ObjectStorage* storage, Ole1Stream* stream) {
  ExportCall call;
  std::memset(&call, 0, sizeof call);
  call.stream = reinterpret_cast<LPOLESTREAM>(stream);
  call.storage = storage->storage;
  call.hr = E_FAIL;
  if (RunWithFaultTranslation(&RunExportConversion, &call) != 0) return E_FAIL;
  if (call.outOfMemory) throw FilterBadAlloc();
  if (call.errorCode != 0) ThrowFilterError(static_cast<FilterErrorCode>(call.errorCode));
  return SUCCEEDED(call.hr) ? S_OK : call.hr;
}

namespace {

// A data cache loaded from an object's storage, its interfaces released with it.
class LoadedDataCache {
 public:
  // hr_ keeps the first failure and the later steps are skipped, so their pointers stay null and
  // the destructor releases just what was obtained. The data object is asked for only after Load
  // has filled the cache.
  explicit LoadedDataCache(IStorage* storage) {
    hr_ = ::CreateDataCache(nullptr, CLSID_NULL, IID_IUnknown, reinterpret_cast<void**>(&unknown_));
    if (SUCCEEDED(hr_)) hr_ = unknown_->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist_));
    if (SUCCEEDED(hr_)) hr_ = persist_->Load(storage);
    if (SUCCEEDED(hr_)) hr_ = unknown_->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data_));
  }
  ~LoadedDataCache() {
    if (data_ != nullptr) data_->Release();
    if (persist_ != nullptr) persist_->Release();
    if (unknown_ != nullptr) unknown_->Release();
  }
  // A copy would release the same references a second time.
  LoadedDataCache(const LoadedDataCache&) = delete;
  LoadedDataCache& operator=(const LoadedDataCache&) = delete;

  // The result of creating and loading it; on success Data() is there.
  HRESULT Result() const { return hr_; }
  // The pointer is borrowed: it is valid only while this object lives, and callers do not release
  // it.
  IDataObject* Data() const { return data_; }

 private:
  HRESULT hr_ = E_FAIL;
  IUnknown* unknown_ = nullptr;
  IPersistStorage* persist_ = nullptr;
  IDataObject* data_ = nullptr;
};

}  // namespace

// Answers S_OK with a new block the caller must free, S_FALSE when the cache loaded but gave no
// metafile bits, or the error that stopped the loading. Failing to allocate the copy also counts
// as S_FALSE.
int32_t StorageMetafile(ObjectStorage* storage, GlobalHandle* bits, uint32_t* size) {
  *bits = nullptr;
  *size = 0;
  const LoadedDataCache cache(storage->storage);
  IDataObject* const data = cache.Data();
  HRESULT hr = cache.Result();
  if (SUCCEEDED(hr)) {
    // Loaded: from here on a failure means no metafile, not no presentation.
    FORMATETC format = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    STGMEDIUM medium;
    std::memset(&medium, 0, sizeof medium);
    hr = S_FALSE;
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      const METAFILEPICT* pict = static_cast<const METAFILEPICT*>(::GlobalLock(medium.hMetaFilePict));
      const HMETAFILE metafile = pict != nullptr ? pict->hMF : nullptr;
      // With a null buffer the call returns the size needed; the copy below counts only if it
      // delivers exactly that many bytes.
      const UINT count = metafile != nullptr ? ::GetMetaFileBitsEx(metafile, 0, nullptr) : 0;
      if (count != 0) {
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, count);
        void* p = block != nullptr ? ::GlobalLock(block) : nullptr;
        if (p != nullptr && ::GetMetaFileBitsEx(metafile, count, p) == count) {
          ::GlobalUnlock(block);
          *bits = block;
          *size = count;
          hr = S_OK;
        } else if (block != nullptr) {
          ::GlobalUnlock(block);
          ::GlobalFree(block);
        }
      }
      // The metafile belongs to the medium, so its bits are copied out before the medium is
      // unlocked and released.
      if (pict != nullptr) ::GlobalUnlock(medium.hMetaFilePict);
      ::ReleaseStgMedium(&medium);
    }
  }
  return hr;
}

// Copies the first cached DIB that is offered in global memory into a block the caller must free.
// S_FALSE means that the cache loaded but yielded no bitmap; unlike in StorageMetafile, failing to
// make the copy is reported as E_OUTOFMEMORY.
int32_t StorageDib(ObjectStorage* storage, GlobalHandle* dib, uint64_t* size) {
  *dib = nullptr;
  *size = 0;
  const LoadedDataCache cache(storage->storage);
  IDataObject* const data = cache.Data();
  IEnumFORMATETC* formats = nullptr;
  HRESULT hr = cache.Result();
  if (SUCCEEDED(hr)) {
    // Loaded: from here on a failure means no bitmap, not no presentation.
    hr = S_FALSE;
    if (data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK && formats != nullptr) {
      FORMATETC fetched[20];
      std::memset(fetched, 0, sizeof fetched);
      ULONG count = 0;
      // Next answers S_FALSE when it has fewer than 20 formats, which is still a success, so count
      // stands. Formats past the twentieth are not looked at.
      if (FAILED(formats->Next(20, fetched, &count))) count = 0;
      if (count > 20) count = 20;
      bool found = false;
      FORMATETC wanted = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      for (ULONG i = 0; i < count; ++i) {
        if (!found && fetched[i].cfFormat == CF_DIB && (fetched[i].tymed & TYMED_HGLOBAL) != 0) {
          // Aspect and index come from the entry found, so that GetData asks for that very
          // presentation; a DIB cached as an icon, say, would not answer to DVASPECT_CONTENT.
          wanted.dwAspect = fetched[i].dwAspect;
          wanted.lindex = fetched[i].lindex;
          found = true;
        }
        // The loop runs on after a match because each target device handed out by the enumerator
        // is the caller's to free.
        if (fetched[i].ptd != nullptr) ::CoTaskMemFree(fetched[i].ptd);
      }
      STGMEDIUM medium;
      std::memset(&medium, 0, sizeof medium);
      if (found && SUCCEEDED(data->GetData(&wanted, &medium))) {
        const bool global = medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr;
        // This is the size of the global block, which may be a little more than the DIB needs.
        const SIZE_T bytes = global ? ::GlobalSize(medium.hGlobal) : 0;
        const void* source = bytes != 0 ? ::GlobalLock(medium.hGlobal) : nullptr;
        if (source != nullptr) {
          HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
          void* target = block != nullptr ? ::GlobalLock(block) : nullptr;
          if (target != nullptr) {
            std::memcpy(target, source, bytes);
            ::GlobalUnlock(block);
            *dib = block;
            *size = bytes;
            hr = S_OK;
          } else {
            if (block != nullptr) ::GlobalFree(block);
            hr = E_OUTOFMEMORY;
          }
          ::GlobalUnlock(medium.hGlobal);
        }
        ::ReleaseStgMedium(&medium);
      }
    }
  }
  if (formats != nullptr) formats->Release();
  return hr;
}

namespace {

// The storage's class id turned into text by one of the system's naming calls (the class id in
// braces, or the class's program id), copied into buffer with its terminating 0.
int32_t ClassNameOf(ObjectStorage* storage, HRESULT(WINAPI* name)(REFCLSID, LPOLESTR*), char16_t* buffer,
                    uint32_t capacity) {
  // Checked first because even the empty string written next needs room for its 0.
  if (capacity == 0) return E_INVALIDARG;
  buffer[0] = 0;
  STATSTG stat;
  std::memset(&stat, 0, sizeof stat);
  HRESULT hr = storage->storage->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  LPOLESTR text = nullptr;
  hr = name(stat.clsid, &text);
  if (FAILED(hr)) return hr;
  const size_t length = text != nullptr ? std::wcslen(text) : 0;
  // The length must stay below capacity to leave room for the 0: a class id in braces has 38
  // characters and needs a capacity of 39. A longer text is not cut; the buffer stays empty and
  // the answer is E_INVALIDARG.
  if (length < capacity) {
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<char16_t>(text[i]);
    buffer[length] = 0;
  } else {
    hr = E_INVALIDARG;
  }
  ::CoTaskMemFree(text);
  return hr;
}

}  // namespace

int32_t StorageClassIdText(ObjectStorage* storage, char16_t* buffer, uint32_t capacity) {
  return ClassNameOf(storage, ::StringFromCLSID, buffer, capacity);
}

int32_t StorageProgId(ObjectStorage* storage, char16_t* buffer, uint32_t capacity) {
  return ClassNameOf(storage, ::ProgIDFromCLSID, buffer, capacity);
}

// The text must end with a 0. The result has the byte layout StorageSetClass takes, and classId is
// left untouched on failure.
int32_t ClassIdFromString(const char16_t* text, uint8_t classId[16]) {
  CLSID id;
  HRESULT hr = ::CLSIDFromString(reinterpret_cast<LPCOLESTR>(text), &id);
  if (SUCCEEDED(hr)) std::memcpy(classId, &id, 16);
  return hr;
}

}  // namespace plat
