// OLE 1.0 streams and RTF object groups built by the object tests.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace objtest {

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutName(std::vector<uint8_t>& out, const std::string& name) {
  PutU32(out, static_cast<uint32_t>(name.size() + 1));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

// An embedded OLE 1.0 object: header, class, topic and item names, native data, then a metafile
// presentation (when metafile is not empty) or the end of the presentations.
inline std::vector<uint8_t> Ole1Object(const std::string& className, const std::vector<uint8_t>& native,
                                       const std::vector<uint8_t>& metafile = {}) {
  std::vector<uint8_t> s;
  PutU32(s, 0x0501);
  PutU32(s, 2);
  PutName(s, className);
  PutName(s, "");
  PutName(s, "");
  PutU32(s, static_cast<uint32_t>(native.size()));
  s.insert(s.end(), native.begin(), native.end());
  PutU32(s, 0x0501);
  if (metafile.empty()) {
    PutU32(s, 0);
    return s;
  }
  PutU32(s, 5);
  PutName(s, "METAFILEPICT");
  PutU32(s, 2540);
  PutU32(s, static_cast<uint32_t>(-1270));
  PutU32(s, static_cast<uint32_t>(metafile.size() + 8));
  const uint8_t pict[8] = {8, 0, 0xEC, 0x09, 0x0A, 0xFB, 0, 0};  // anisotropic, 2540 x -1270
  s.insert(s.end(), pict, pict + 8);
  s.insert(s.end(), metafile.begin(), metafile.end());
  return s;
}

// A small Windows metafile: header, one rectangle, the end record.
inline std::vector<uint8_t> SmallMetafile() {
  return {1, 0, 9, 0, 0, 3, 19, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0,  // header: 19 words
          7, 0, 0, 0, 0x1B, 4, 50, 0, 50, 0, 0, 0, 0, 0,            // RECTANGLE
          3, 0, 0, 0, 0, 0};                                        // end
}

// OLE object data of the host's own item class around a storage.
inline std::vector<uint8_t> OwnItem(const std::vector<uint8_t>& storage) {
  const uint32_t size = static_cast<uint32_t>(storage.size());
  std::vector<uint8_t> s;
  s.reserve(size + 64);
  PutU32(s, size + 54);
  const uint8_t head[] = {0xFF, 0xFF, 0, 0, 10, 0, 'R', 'O', 'z', 'e', 'd', 'a', 'Z', 'u', 'v', 'u', 0, 1, 0, 0};
  s.insert(s.end(), head, head + sizeof head);
  PutU32(s, 1);  // item number
  PutU32(s, 1);
  s.push_back(0);
  s.push_back(0);
  PutU32(s, 1);
  PutU32(s, size);
  s.insert(s.end(), storage.begin(), storage.end());
  s.insert(s.end(), 16, 0);  // two zeros and the pixel size
  return s;
}

#ifdef _WIN32
// The bytes of a storage on global memory, committed; empty when a call fails.
inline std::vector<uint8_t> CommittedStorageBytes(ILockBytes* bytes, IStorage* storage) {
  std::vector<uint8_t> out;
  STATSTG stat;
  std::memset(&stat, 0, sizeof stat);
  HGLOBAL whole = nullptr;
  HRESULT hr = storage->Commit(STGC_DEFAULT);
  if (SUCCEEDED(hr)) hr = bytes->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) hr = ::GetHGlobalFromILockBytes(bytes, &whole);
  if (SUCCEEDED(hr)) {
    const uint8_t* p = static_cast<const uint8_t*>(::GlobalLock(whole));
    out.assign(p, p + stat.cbSize.QuadPart);
    ::GlobalUnlock(whole);
  }
  return out;
}
#endif

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

}  // namespace objtest
