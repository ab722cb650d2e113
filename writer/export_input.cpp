// The first driver step: the checks of the host document and of the arguments, and the set-up of the
// output; and the default tab stops.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "common/pointer_checks.h"
#include "hostdoc/host_format.h"
#include "platform/files.h"
#include "writer/export.h"

namespace {
// The first tab stop of a paragraph format: u8 kind, u16 position.
constexpr uint32_t kFirstTabKindOffset = 20;
constexpr uint32_t kFirstTabPositionOffset = 21;
// A first stop of this kind at the filler position does not say that the paragraph has no tabs.
constexpr uint8_t kTabKindFillerOnly = 5;
}  // namespace

void CFExport::BeginExport() {
  OpenInput();
  out_.Flags() |= ExportFlags::kRepeatFieldText;
  if (out_.HasFlag(ExportFlags::kFileOutput)) {
    // The RTF replaces whatever follows the file's position. A handle without a position (a pipe)
    // has nothing to cut; a file that has one but cannot be cut is no usable target.
    uint64_t position = 0;
    if (plat::FileTell(file_, position) && !plat::FileSetEnd(file_)) ThrowFilterError(FilterErrorCode::WriteFailure);
    out_.BeginFileOutput(file_);
  } else {
    out_.BeginMemoryOutput();
  }
}

void CFExport::OpenInput() {
  inputSize_ = input_.Size();
  if (input_.Handle() == nullptr || inputSize_ <= kHostDocHeaderSize) ThrowFilterError(FilterErrorCode::BadInput);
  inputData_ = input_.Lock();
  std::memcpy(docHeader_, inputData_, kHostDocHeaderSize);

  hostVersion_ = LoadU16(docHeader_ + kDocVersionOffset);
  if (hostVersion_ != kHostFormatVersion) ThrowFilterError(FilterErrorCode::VersionMismatch);
  if (LoadU16(docHeader_ + kDocBlockCountOffset) == 0 || LoadU32(docHeader_ + kDocFirstBlockOffset) < kHostDocHeaderSize)
    ThrowFilterError(FilterErrorCode::BadInput);

  if (file_ == plat::InvalidFileHandle()) {
    if (result_ == nullptr || IsBadWriteRange(result_, 8)) ThrowFilterError(FilterErrorCode::WriteFailure);
  } else {
    out_.Flags() |= ExportFlags::kFileOutput;
  }
  if (options_ != nullptr && IsBadReadRange(options_, kOptionsSize)) options_ = nullptr;
  CheckDefaultTabs();
}

void CFExport::CheckDefaultTabs() {
  if (defaultTabWidth_ == 0) return;
  const uint64_t first = LoadU32(docHeader_ + kDocFirstBlockOffset);
  if (first >= inputSize_) ThrowFilterError(FilterErrorCode::BadInput);
  stream_.Open(inputData_ + first, InputEnd());
  const BlockDirectoryRec& dir = stream_.Directory();
  if (dir.paraFormatCount < 2) return;
  for (uint32_t i = 1; i <= dir.paraFormatCount; ++i) {
    const uint8_t* format = ParaFormatAt(i);
    const uint8_t kind = format[kFirstTabKindOffset];
    const uint16_t position = LoadU16(format + kFirstTabPositionOffset);
    if (position == kTabFillerPosition && kind != kTabKindFillerOnly) {
      SetDefaultTabs(0);
      return;
    }
  }
}

void CFExport::SetDefaultTabs(uint32_t width) {
  if (width >= kTabFillerPosition) width = 0;
  defaultTabWidth_ = width;
  for (uint32_t k = 1; k <= kDefaultTabStops; ++k) {
    const uint64_t position = uint64_t(k) * width;
    const bool stop = width != 0 && position < kTabFillerPosition;
    defaultTabs_[k - 1] = DefaultTabStop{kTabKindLeft, static_cast<uint16_t>(stop ? position : kTabFillerPosition)};
  }
}
