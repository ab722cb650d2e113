// The document information of an import: page setup, title, base path, style block and strings.
// It becomes the HostDocInfoRec of the host document, preceded by its byte length.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "hostdoc/doc_info_layout.h"
#include "platform/types.h"

class CFDocInfo {
 public:
  CFDocInfo();

  void SetTitle(const char16_t* text, size_t length);
  void SetBasePath(const char16_t* text, size_t length);
  // Replaces the style block by count records of bytes total.
  void SetStyleBlock(const uint8_t* records, uint32_t bytes, uint16_t count);
  // Drops the style block; with both count and bytes non-zero makes room for a new one of that
  // many bytes and records, which the caller fills (null otherwise).
  uint8_t* SetStyleBlock(uint16_t count, uint32_t bytes);
  // Replaces the string block by count NUL-terminated strings; bytes 0 means count them.
  void SetStringList(const char16_t* strings, uint16_t count, uint32_t bytes);

  // T: the byte length of the record that Write puts after its u32 length.
  uint32_t ByteCount() const { return total_; }
  // Writes u32 T and the record at out; returns the position after it.
  uint8_t* Write(uint8_t* out) const;
  // The record of a text frame's document: no title and no base path, the header as the caller
  // left it (insets, colour, line width) with the counts of the style and string blocks.
  uint32_t TextBoxRecordSize() const;
  uint8_t* WriteTextBoxRecord(uint8_t* out) const;
  // Hands a copy of the title (with its 0) to the caller in a new global block; an empty title
  // gives a null handle. False when the block cannot be had (nothing is stored then).
  bool CopyTitleToGlobal(plat::GlobalHandle& out) const;

  uint8_t* Header() { return header_; }
  const uint8_t* Header() const { return header_; }
  const FWString& Title() const { return title_; }
  const FWString& BasePath() const { return basePath_; }
  uint32_t StyleBlockBytes() const { return styleBlock_.Length(); }
  uint32_t StringBlockBytes() const { return stringBlock_.Length(); }

  uint32_t PageWidth() const;
  uint32_t PageHeight() const;
  int16_t Margin(int which) const;  // 0 left, 1 top, 2 right, 3 bottom
  uint32_t BackgroundColor() const;
  void SetPageWidth(uint32_t v);
  void SetPageHeight(uint32_t v);
  void SetMargin(int which, int16_t v);
  void SetBackgroundColor(uint32_t v);

 private:
  void Recount();

  uint8_t header_[kDocInfoHeaderSize];
  uint32_t total_;
  FWString basePath_;
  FWString title_;
  CFBuffer styleBlock_;
  CFBuffer stringBlock_;
};
