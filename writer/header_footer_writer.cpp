// The capture of header and footer groups: RTF wants a section's headers and footers right after its
// formatting, while the host keeps them in blocks the body writer meets before the body. So their
// groups are rendered into the capture buffer, stored per section, and replayed when the body starts
// that section.
#include <cstring>

#include "writer/export.h"

void CFExport::BeginCapture() {
  savedPendingSpace_ = out_.WithdrawAndRememberSpace();
  out_.FlushAndTell();
  out_.ForgetDoubleByteGroup();
  out_.Flags() |= ExportFlags::kHeaderFooterCapture;
}

void CFExport::StoreCapture(uint16_t section) {
  out_.FlushAndTell();
  CFCaptureBuffer& capture = out_.HeaderFooterCapture();
  CapturedBlockRec block;
  block.section = section;
  if (capture.Length() != 0) {
    uint8_t* bytes = block.bytes.Resize(capture.Length());
    std::memcpy(bytes, capture.Data(), capture.Length());
  }
  // Sections are looked up by number when the body starts them: the first capture of each is noted.
  if (firstCaptureOfSection_.size() <= section) firstCaptureOfSection_.resize(size_t(section) + 1, 0);
  if (firstCaptureOfSection_[section] == 0) firstCaptureOfSection_[section] = static_cast<uint32_t>(capturedBlocks_.size() + 1);
  capturedBlocks_.push_back(block);
  capture.Clear();
}

void CFExport::EndCapture(uint16_t section) {
  StoreCapture(section);
  out_.Flags() &= ~ExportFlags::kHeaderFooterCapture;
  out_.RestoreSpace(savedPendingSpace_);
  out_.ForgetDoubleByteGroup();
}

void CFExport::WriteSectionCaptures(uint32_t section) {
  if (section >= firstCaptureOfSection_.size() || firstCaptureOfSection_[section] == 0) return;
  const CapturedBlockRec& block = capturedBlocks_[firstCaptureOfSection_[section] - 1];
  if (block.bytes.Length() != 0) out_.PutRawBytes(block.bytes.Data(), block.bytes.Length());
}
