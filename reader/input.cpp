// Where the RTF comes from: the caller's block, an open file or a text pointer; and the options record.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "common/pointer_checks.h"
#include "hostdoc/host_format.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "platform/host_window.h"
#include "reader/import.h"

namespace {
constexpr uint32_t kTokenBufferSize = 20000;
// FileRead takes a 32-bit count, so a larger file has to be read in pieces.
constexpr uint32_t kFileChunk = 1u << 30;

// The field holds a pointer to the text, not the text itself. When the measured length is not
// positive, out keeps its old value.
void CopyHostString(const uint8_t* field, FWString& out) {
  const char16_t* text = LoadPointer<const char16_t>(field);
  int32_t length = SafeWcsLen(text);
  if (length > 0) out.assign(text, static_cast<size_t>(length));
}
}  // namespace

void CFImport::OpenInput() {
  // The in/out record is the caller's; without it there is nowhere to report to.
  if (io_ == nullptr) ThrowFilterError(FilterErrorCode::Internal);
  // Read before the next line clears the same bytes. A usable options record replaces this value
  // in ReadImportOptions, so the version checks wait until after that call.
  version_ = LoadU16(io_);
  StoreU64(io_, 0);

  ReadImportOptions();
  if (version_ > kHostFormatVersion) version_ = kHostFormatVersion;
  if (version_ < kHostFormatVersion) ThrowFilterError(FilterErrorCode::VersionMismatch);

  outputSize_ = kHostDocHeaderSize;

  // The sources have a fixed priority: the block, then the file, then the text pointer.
  if (hadInputBlock_) {
    inputLength_ = input_.Size();
    if (inputLength_ == 0) ThrowFilterError(FilterErrorCode::BadInput);
    inputStart_ = input_.Lock();
  } else if (file_ != plat::InvalidFileHandle()) {
    ReadInputFile();
  } else {
    if (text_ == nullptr) ThrowFilterError(FilterErrorCode::ReadFailure);
    TakeInputText();
  }

  const uint8_t* in = inputStart_;
  // The length test comes first, so a shorter input is refused without reading past its end.
  bool signed_ = inputLength_ >= 5 && in[0] == '{' && in[1] == '\\' &&
                 ((in[2] == 'r' && in[3] == 't' && in[4] == 'f') || (in[2] == 'p' && in[3] == 'w' && in[4] == 'd'));
  if (!signed_) ThrowFilterError(FilterErrorCode::BadInput);
  readPos_ = 0;

  output_.Alloc(kHostDocHeaderSize, plat::kGmemMoveable | plat::kGmemZeroInit);
  outputRoom_ = kHostDocHeaderSize;
  tokenBuffer_.Resize(kTokenBufferSize, CFBuffer::kZeroFill);
  OpenTableBuilder();
  ResetNumbering(0);
  StartTextBlock();
}

void CFImport::ReadImportOptions() {
  if (options_ == nullptr) return;
  if (IsBadWriteRange(options_, kOptionsSize)) {
    options_ = nullptr;  // unusable: no options and no write-back for the whole call
    return;
  }
  version_ = LoadU16(options_ + 0);
  plat::WindowHandle window = LoadPointer<void>(options_ + 260);
  if (window != nullptr && plat::IsHostWindow(window)) ownerWindow_ = window;
  CopyHostString(options_ + 4, documentLocation_);
  CopyHostString(options_ + 12, linkBase_);
  CopyHostString(options_ + 210, furtherLinkBase_);
  optionBits_ = LoadU32(options_ + 194);
  InitKeptFields();
}

// Reads from the file's current position to its end: at position 100 in a file of 350 bytes it
// takes 250. The extra byte allocated holds a NUL and is not counted in inputLength_.
void CFImport::ReadInputFile() {
  uint64_t position = 0, size = 0;
  if (!plat::FileTell(file_, position) || !plat::FileSize(file_, size)) ThrowFilterError(FilterErrorCode::ReadFailure);
  if (position >= size) ThrowFilterError(FilterErrorCode::BadInput);
  uint64_t count = size - position;
  input_.Alloc(count + 1, plat::kGmemMoveable);
  uint8_t* bytes = input_.Lock();
  bytes[count] = 0;
  uint64_t done = 0;
  while (done < count) {
    uint32_t want = count - done > kFileChunk ? kFileChunk : static_cast<uint32_t>(count - done);
    uint32_t got = 0;
    // A short read counts as a failure even when the call itself succeeds.
    if (!plat::FileRead(file_, bytes + done, want, got) || got != want) ThrowFilterError(FilterErrorCode::ReadFailure);
    done += got;
  }
  inputStart_ = bytes;
  inputLength_ = count;
}

// The text is used in place, so the caller's memory must stay valid while it is parsed. Only the
// length is worked out here, first by a plain measurement, then by a scan that steps over "bin"
// data.
void CFImport::TakeInputText() {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(text_);
  inputStart_ = text;
  int32_t measured = SafeStrLen(text_);
  if (measured == 0) {
    inputLength_ = 0;
    return;
  }
  if (measured > 0) {
    // Trailing blanks and line breaks are left out: "{\rtf1}" followed by CR LF measures 9 and
    // ends at 7. If no "}" is found there, the NUL may lie inside raw data, so the scan below
    // decides.
    int64_t end = measured;
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
    if (end > 0 && text[end - 1] == '}') {
      inputLength_ = static_cast<uint64_t>(end);
      return;
    }
  }

  // The text has NUL bytes inside "bin" data, or no terminating NUL before its memory ends.
  uint64_t readable = GetReadableSize(text);
  if (readable == 0) {
    inputLength_ = 0;
    return;
  }
  uint64_t pos = 0;
  while (pos < readable) {
    uint8_t c = text[pos];
    if (c == 0) {
      inputLength_ = pos;
      return;
    }
    if (c == '\\' && readable - pos > 4 && text[pos + 1] == 'b' && text[pos + 2] == 'i' && text[pos + 3] == 'n') {
      uint64_t at = pos + 4;
      uint64_t count = 0;
      while (at < readable && text[at] >= '0' && text[at] <= '9') {
        // Once count exceeds readable it stops growing, so a long row of digits cannot wrap round
        // to a small number; the remaining digits are still stepped over.
        if (count <= readable) count = count * 10 + uint64_t(text[at] - '0');
        ++at;
      }
      while (at < readable && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
      if (at >= readable) break;
      if (text[at] == 0) {
        inputLength_ = at;
        return;
      }
      if (count >= readable - at) break;  // the data would run past the readable memory
      // With "\bin3 " at position 10, at is 16 and the scan resumes at 19, so NUL bytes at 16 to
      // 18 do not end the text.
      pos = at + count;
      continue;
    }
    ++pos;
  }
  // The readable memory ended without a NUL byte: the text ends after its last "}".
  uint64_t last = readable;
  while (last > 0 && text[last - 1] != '}') --last;
  // Here last is one past the final "}"; zero means there was none, and then all readable bytes
  // count.
  inputLength_ = last == 0 ? readable : last;
}
