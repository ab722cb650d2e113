// Construction and destruction of the export context, and the bounded lookups into the host data.
#include "common/error.h"
#include "hostdoc/doc_info_layout.h"
#include "platform/codepage.h"
#include "writer/export.h"

CFExport::CFExport(plat::GlobalHandle document, plat::FileHandle file, void* result, void* options, void* byteCount)
    : file_(file),
      result_(static_cast<uint8_t*>(result)),
      options_(static_cast<uint8_t*>(options)),
      byteCount_(static_cast<uint8_t*>(byteCount)) {
  if (document != nullptr) input_.Attach(document, false);
  out_.Flags() = ExportFlags::kInitial;
  pageLayout_ = PageLayoutRec{12240, 15840, 1800, 1440, 1800, 1440};
  SetDefaultTabs(kDefaultTabWidth);
  InitDocInfoHeader(docInfoHeader_);
  basePathLocation_.schemeIndex = -1;
  documentCodePage_ = plat::AnsiCodePage();
}

// The output block is freed by the output layer unless it was handed over; the input block is only
// unlocked, since it stays the host's.
CFExport::~CFExport() = default;

const ExportStyleRec& CFExport::StyleAt(uint32_t index) const {
  if (index == 0 || index > styles_.size()) ThrowFilterError(FilterErrorCode::BadInput);
  return styles_[index - 1];
}

const FWString& CFExport::DocumentString(uint32_t index) const {
  if (index == 0 || index > docStrings_.size()) ThrowFilterError(FilterErrorCode::BadInput);
  return docStrings_[index - 1];
}

const uint8_t* CFExport::CharFormatAt(uint32_t index) const {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (index == 0 || index > dir.charFormatCount) ThrowFilterError(FilterErrorCode::BadInput);
  return dir.charFormats + uint64_t(index - 1) * kCharFormatPartSize;
}

const uint8_t* CFExport::ParaFormatAt(uint32_t index) const {
  const BlockDirectoryRec& dir = stream_.Directory();
  if (index == 0 || index > dir.paraFormatCount) ThrowFilterError(FilterErrorCode::BadInput);
  return dir.paraFormats + uint64_t(index - 1) * kParaFormatPartSize;
}
