/*
 * Makes one call to the filter's import or export entry point and checks what it returns, hands
 * over and leaves behind. Import and Export both build their inputs, fill the output slots with
 * marker values, call between two counts of live global blocks, then test and free what remains.
 * The violation string keeps the first broken rule: later checks are skipped once it is set, but
 * the frees still run. Block counts are compared only where the back end can supply them.
 */
#include "tests/support/entry_contract.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/support/guarded_memory.h"
#include "tests/support/host_doc_walker.h"
#include "tools/host_memory.h"

namespace contract {
namespace {

constexpr uint32_t kMoveable = 0x0002;
constexpr uint32_t kZeroInit = 0x0040;
constexpr uint32_t kInvalidHandleFlag = 0x8000;
constexpr uint32_t kLockCountMask = 0xFF;
// Stands in the byte count before an export; finding it afterwards means that no count was stored.
constexpr uint32_t kByteCountUnset = 0xA5A5A5A5u;
// A made-up handle that is only compared, never locked or freed. Null would not do as a marker,
// because a stored null could not be told from an untouched slot.
const RtfGlobalHandle kResultUnset = reinterpret_cast<RtfGlobalHandle>(uintptr_t(0x5EA1ED00));
const char kFileKeep[] = "keep";  // bytes before the export's cut that must survive it

uint32_t BlockFlags(RtfGlobalHandle block) {
#ifdef _WIN32
  return GlobalFlags(block);
#else
  return RtfGlobalFlags(block);
#endif
}

RtfFileHandle HandleOf(FILE* f) {
#ifdef _WIN32
  return HostFileHandle(_fileno(f));
#else
  return HostFileHandle(fileno(f));
#endif
}

// The flags query also answers for a freed handle, by setting the invalid flag, so a handle can be
// tested after the call may have freed it.
bool IsLive(RtfGlobalHandle block) { return block != nullptr && !(BlockFlags(block) & kInvalidHandleFlag); }

// An empty block and one that cannot be locked both give an empty vector. The lock is undone, so
// reading a block does not alter its lock count.
std::vector<uint8_t> BlockBytes(RtfGlobalHandle block) {
  std::vector<uint8_t> bytes(static_cast<size_t>(HOST_GLOBAL_SIZE(block)));
  if (bytes.empty()) return bytes;
  const void* p = HOST_GLOBAL_LOCK(block);
  if (p == nullptr) return {};
  std::memcpy(bytes.data(), p, bytes.size());
  HOST_GLOBAL_UNLOCK(block);
  return bytes;
}

// The lock lasts only for the copy; one left here would later be reported by CheckInputBlock as
// left by the filter.
RtfGlobalHandle NewBlock(const uint8_t* data, size_t size) {
  RtfGlobalHandle block = HOST_GLOBAL_ALLOC(kMoveable, size);
  if (block != nullptr && size != 0) {
    void* p = HOST_GLOBAL_LOCK(block);
    std::memcpy(p, data, size);
    HOST_GLOBAL_UNLOCK(block);
  }
  return block;
}

// The caller's input block after the call: alive, unlocked and unchanged.
void CheckInputBlock(RtfGlobalHandle block, const uint8_t* data, size_t size, std::string& violation,
                     const std::string& what = "input block") {
  if (!violation.empty()) return;
  // Liveness comes first, since the lock count and the bytes mean something only for a live block.
  if (!IsLive(block)) {
    violation = "the caller's " + what + " was freed";
  } else if (BlockFlags(block) & kLockCountMask) {
    violation = "the caller's " + what + " was left locked";
  } else if (size != 0 && BlockBytes(block) != std::vector<uint8_t>(data, data + size)) {
    violation = "the caller's " + what + " was changed";
  }
}

// A temporary file holding bytes, positioned at position. Null when it cannot be made.
FILE* TempFile(const void* bytes, size_t size, long position) {
  FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  // The filter works on the system handle below the stream, so the bytes must leave the stream's
  // buffer before the call, and the seek sets the position the filter starts from.
  if ((size != 0 && std::fwrite(bytes, 1, size, f) != size) || std::fflush(f) != 0 ||
      std::fseek(f, position, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// Reads from the start, wherever the filter left the position. A failed seek gives an empty
// vector.
std::vector<uint8_t> FileBytes(FILE* f) {
  std::vector<uint8_t> bytes;
  if (std::fseek(f, 0, SEEK_SET) != 0) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

bool EndsRtf(const std::vector<uint8_t>& rtf) {
  // Five opening bytes and the closing brace make six, and the size test also keeps memcmp and
  // back() within the data.
  return rtf.size() >= 6 && std::memcmp(rtf.data(), "{\\rtf", 5) == 0 && rtf.back() == '}';
}

std::string Code(int result) { return std::to_string(result); }

}  // namespace

// The accepted codes have a gap: 6, 7 and 8 count as violations, as does anything negative or
// above 10.
bool IsResultCode(int result) {
  switch (result) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 9: case 10:
      return true;
    default:
      return false;
  }
}

size_t LiveBlocks() {
#ifdef _WIN32
  // A constant, not a real count, so comparisons must also depend on kBlocksCanBeCounted.
  return 0;
#else
  return RtfGlobalLiveBlocks();
#endif
}

namespace {
// Only the POSIX back end can say how many blocks are alive.
#ifdef _WIN32
constexpr bool kBlocksCanBeCounted = false;
#else
constexpr bool kBlocksCanBeCounted = true;
#endif
}  // namespace

ImportOutcome Import(const uint8_t* data, size_t size, Source source, const ImportOptions& options) {
  ImportOutcome out;
  std::string& v = out.violation;
  const bool countBlocks = options.countBlocks && kBlocksCanBeCounted;
  // Taken before anything is allocated, for the balance check after all frees at the end.
  const size_t liveAtStart = countBlocks ? LiveBlocks() : 0;

  RtfGlobalHandle block = nullptr;
  std::unique_ptr<GuardedMemory> text;
  FILE* file = nullptr;
  RtfFileHandle fileHandle = RTF_INVALID_FILE_HANDLE;
  const char* textPointer = nullptr;
  switch (source) {
    case Source::Block:
      block = NewBlock(data, size);
      break;
    case Source::Text:
      text = std::make_unique<GuardedMemory>(size);
      if (size != 0) std::memcpy(text->Data(), data, size);
      // Must follow the copy, as the memory takes no writes from here on.
      text->MakeReadOnly();
      textPointer = reinterpret_cast<const char*>(text->Data());
      break;
    case Source::File:
      file = TempFile(data, size, 0);
      if (file == nullptr) {
        out.violation = "no temporary file";
        return out;
      }
      fileHandle = HandleOf(file);
      break;
  }

  HostOptionsRec record;
  // Clears padding as well as fields, because the whole record is compared with memcmp after the
  // call.
  std::memset(&record, 0, sizeof record);
  record.version = RTF_HOST_FORMAT_VERSION;
  record.optionBits = options.optionBits;
  RtfGlobalHandle oldTitle = nullptr;
  if (options.withOptionsRecord) {
    // Eight zero bytes, the same content the failure branch expects to find unchanged.
    oldTitle = HOST_GLOBAL_ALLOC(kMoveable | kZeroInit, 8);
    record.title = oldTitle;
  }
  HostOptionsRec recordBefore = record;

  ImportIoRec io;
  // The fill makes the output handle non-null before the call. A failure may then leave the record
  // untouched or set the handle to null; anything else is reported.
  std::memset(&io, 0xCC, sizeof io);
  io.version = RTF_HOST_FORMAT_VERSION;
  const ImportIoRec ioBefore = io;

  // Counted once the inputs exist, so the difference after the call is the filter's own doing.
  const size_t liveBefore = countBlocks ? LiveBlocks() : 0;
  if (options.beforeCall) options.beforeCall();
  out.result = VA_Vovuri(block, fileHandle, textPointer, &io, options.withOptionsRecord ? &record : nullptr, 0);
  if (options.afterCall) options.afterCall();
  const size_t liveAfter = countBlocks ? LiveBlocks() : 0;

  if (!IsResultCode(out.result)) v = "result " + Code(out.result) + " is not a result code";
  if (block != nullptr) CheckInputBlock(block, data, size, v);

  RtfGlobalHandle newTitle = nullptr;
  if (out.result != 0) {
    // Nothing handed over: the in/out record reads 0 (or was never reached), no block is left.
    if (v.empty() && io.output != nullptr && std::memcmp(&io, &ioBefore, sizeof io) != 0)
      v = "failure " + Code(out.result) + " left a handle in the in/out record";
    if (v.empty() && countBlocks && liveAfter != liveBefore)
      v = "failure " + Code(out.result) + " left " + std::to_string(liveAfter - liveBefore) + " global block(s) alive";
    if (v.empty() && std::memcmp(&record, &recordBefore, sizeof record) != 0)
      v = "failure " + Code(out.result) + " changed the options record";
    static const uint8_t kEmptyTitle[8] = {};
    if (oldTitle != nullptr) CheckInputBlock(oldTitle, kEmptyTitle, sizeof kEmptyTitle, v, "title block");
  } else {
    RtfGlobalHandle output = io.output;
    if (v.empty() && !IsLive(output)) v = "success without a live output block";
    if (v.empty() && (BlockFlags(output) & kLockCountMask)) v = "the output block was handed over locked";
    if (options.withOptionsRecord) {
      // With the title bit the import may replace the title and must then free the old block;
      // without it the handle must stay the same.
      bool replaced = (options.optionBits & RTF_OPT_TITLE_BLOCK) != 0;
      if (replaced) {
        newTitle = record.title;
        // A freed handle may be reused at once by another thread on Windows; the POSIX back end never reuses one.
        const bool handlesStayUnique = kBlocksCanBeCounted || options.countBlocks;
        if (v.empty() && handlesStayUnique && newTitle != oldTitle && IsLive(oldTitle))
          v = "the title block in the options record was not freed on replacement";
        if (v.empty() && newTitle != nullptr && !IsLive(newTitle)) v = "the new title block is not alive";
        // A dead handle must not reach the free at the end.
        if (!IsLive(newTitle)) newTitle = nullptr;
        // The old block is now either freed by the import or the same as newTitle, so the cleanup
        // must not free it again.
        oldTitle = nullptr;
      } else if (v.empty() && record.title != oldTitle) {
        v = "the title block was replaced without its option bit";
      }
    }
    if (v.empty() && countBlocks) {
      // With an input block and a title, two blocks are alive before the call. The output makes
      // three, and a replaced title adds one and removes one, so three remain; a title replaced by
      // null leaves two.
      size_t expected = liveBefore + 1 + (newTitle != nullptr ? 1 : 0) -
                        (options.withOptionsRecord && oldTitle == nullptr ? 1 : 0);
      if (liveAfter != expected)
        v = std::to_string(liveAfter) + " global blocks alive after success, " + std::to_string(expected) + " expected";
    }
    // Runs even after a violation, so the output is still freed and its bytes still reach the
    // caller.
    if (IsLive(output)) {
      out.document = BlockBytes(output);
      HOST_GLOBAL_FREE(output);
      if (v.empty()) {
        hostdoc::WalkedDocument walked = hostdoc::WalkHostDocument(out.document);
        if (!walked.ok) v = "the host document does not walk: " + walked.failure;
        else if (walked.version != RTF_HOST_FORMAT_VERSION) v = "the host document's version is " + Code(walked.version);
      }
    }
  }

  if (newTitle != nullptr) HOST_GLOBAL_FREE(newTitle);
  if (oldTitle != nullptr && IsLive(oldTitle)) HOST_GLOBAL_FREE(oldTitle);
  if (block != nullptr) HOST_GLOBAL_FREE(block);
  if (file != nullptr) std::fclose(file);
  // Has to come after the frees above, when the count must be back at its starting value.
  if (v.empty() && countBlocks && LiveBlocks() != liveAtStart)
    v = "the global blocks do not balance after the call";
  return out;
}

ExportOutcome Export(const uint8_t* data, size_t size, Sink sink, const ExportOptions& options) {
  const bool countBlocks = options.countBlocks && kBlocksCanBeCounted;
  ExportOutcome out;
  std::string& v = out.violation;
  const size_t liveAtStart = countBlocks ? LiveBlocks() : 0;

  RtfGlobalHandle document = NewBlock(data, size);
  FILE* file = nullptr;
  RtfFileHandle fileHandle = RTF_INVALID_FILE_HANDLE;
  // Leaves out the terminating zero, so keep is 4. The file starts with 8 bytes and its position
  // at 4; an export of 100 bytes must leave 104.
  const size_t keep = sizeof kFileKeep - 1;
  if (sink == Sink::File) {
    // The export cuts the file at its position: the bytes before it stay, those after it go.
    static const char kFileStart[] = "keepgone";
    file = TempFile(kFileStart, sizeof kFileStart - 1, static_cast<long>(keep));
    if (file == nullptr) {
      // The document block already exists here, so this early return has to free it.
      HOST_GLOBAL_FREE(document);
      v = "no temporary file";
      return out;
    }
    fileHandle = HandleOf(file);
  }

  HostOptionsRec record;
  std::memset(&record, 0, sizeof record);
  record.version = RTF_HOST_FORMAT_VERSION;
  record.optionBits = options.optionBits;
  record.marginLeft = record.marginTop = record.marginRight = record.marginBottom = -1;
  record.backgroundColor = 0x80000000u;
  static const char16_t kTitle[] = u"A title";
  RtfGlobalHandle title = nullptr;
  if (options.withOptionsRecord) {
    // The size is in bytes and includes the terminator: 8 units of 2 bytes give 16.
    title = NewBlock(reinterpret_cast<const uint8_t*>(kTitle), sizeof kTitle);
    record.title = title;
  }
  const HostOptionsRec recordBefore = record;

  // Both slots start with markers so that a failed call can be shown to have stored nothing, not
  // even a zero.
  RtfGlobalHandle result = kResultUnset;
  uint32_t count = kByteCountUnset;
  const size_t liveBefore = countBlocks ? LiveBlocks() : 0;
  if (options.beforeCall) options.beforeCall();
  out.result = QV_Export(document, fileHandle, &result, options.withOptionsRecord ? &record : nullptr, &count);
  if (options.afterCall) options.afterCall();
  const size_t liveAfter = countBlocks ? LiveBlocks() : 0;

  if (!IsResultCode(out.result)) v = "result " + Code(out.result) + " is not a result code";
  CheckInputBlock(document, data, size, v);
  if (title != nullptr) CheckInputBlock(title, reinterpret_cast<const uint8_t*>(kTitle), sizeof kTitle, v, "title block");
  // Holds for success and failure alike: unlike the import, the export may not touch the record at
  // all.
  if (v.empty() && std::memcmp(&record, &recordBefore, sizeof record) != 0) v = "the export changed the options record";

  if (out.result != 0) {
    if (v.empty() && result != kResultUnset) v = "failure " + Code(out.result) + " stored a result handle";
    if (v.empty() && count != kByteCountUnset) v = "failure " + Code(out.result) + " stored a byte count";
    if (v.empty() && countBlocks && liveAfter != liveBefore)
      v = "failure " + Code(out.result) + " left " + std::to_string(liveAfter - liveBefore) + " global block(s) alive";
    if (v.empty() && file != nullptr) {
      std::vector<uint8_t> bytes = FileBytes(file);
      // After a failure only the first four bytes are fixed; what follows the position may be cut
      // or partly written.
      if (bytes.size() < keep || std::memcmp(bytes.data(), kFileKeep, keep) != 0)
        v = "a failed export changed the file before its position";
    }
  } else if (sink == Sink::Memory) {
    if (v.empty() && !IsLive(result)) v = "success without a live result block";
    if (v.empty() && (BlockFlags(result) & kLockCountMask)) v = "the result block was handed over locked";
    if (v.empty() && countBlocks && liveAfter != liveBefore + 1)
      v = std::to_string(liveAfter - liveBefore) + " global blocks made by a successful export, 1 expected";
    if (IsLive(result)) {
      std::vector<uint8_t> bytes = BlockBytes(result);
      HOST_GLOBAL_FREE(result);
      // The block holds one byte more than the count, the closing zero: a count of 100 needs 101
      // bytes. The 64-bit sum cannot wrap at the largest count.
      if (v.empty() && (count == kByteCountUnset || bytes.size() != uint64_t(count) + 1))
        v = "the result block holds " + std::to_string(bytes.size()) + " bytes for a count of " + std::to_string(count);
      // The size check above has ensured at least one byte, so back() is valid.
      if (v.empty() && bytes.back() != 0) v = "the result block does not end with a zero byte";
      if (v.empty()) {
        // The zero goes first because EndsRtf expects the brace as the last byte. After an earlier
        // violation the bytes are returned with whatever ending they had.
        bytes.pop_back();
        if (!EndsRtf(bytes)) v = "the result is not RTF from \"{\\rtf\" to \"}\"";
      }
      out.rtf = std::move(bytes);
    }
  } else {
    if (v.empty() && result != kResultUnset) v = "file output stored a result handle";
    if (v.empty() && countBlocks && liveAfter != liveBefore) v = "file output left a global block alive";
    std::vector<uint8_t> bytes = FileBytes(file);
    if (v.empty() && (bytes.size() < keep || std::memcmp(bytes.data(), kFileKeep, keep) != 0))
      v = "the export changed the file before its position";
    // The check before this one has ruled out a file shorter than keep, so the subtraction in the
    // message cannot wrap.
    if (v.empty() && (count == kByteCountUnset || bytes.size() != keep + uint64_t(count)))
      v = "the file holds " + std::to_string(bytes.size() - keep) + " bytes after its cut for a count of " +
          std::to_string(count);
    if (v.empty()) {
      // Drops the kept bytes so that the caller gets the RTF alone, as with memory output. Here it
      // is filled only when no rule was broken.
      out.rtf.assign(bytes.begin() + static_cast<std::ptrdiff_t>(keep), bytes.end());
      if (!EndsRtf(out.rtf)) v = "the file is not RTF from \"{\\rtf\" to \"}\" after its cut";
    }
  }

  HOST_GLOBAL_FREE(document);
  if (title != nullptr) HOST_GLOBAL_FREE(title);
  if (file != nullptr) std::fclose(file);
  if (v.empty() && countBlocks && LiveBlocks() != liveAtStart) v = "the global blocks do not balance after the call";
  return out;
}

// A file that cannot be opened gives an empty vector, just like an empty file, so callers cannot
// tell the two apart.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  bytes = FileBytes(f);
  std::fclose(f);
  return bytes;
}

}  // namespace contract
