// Gathering the document-level data before anything is written: the options record against the
// document's own values, the document information with its styles and strings, the section records.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "common/location.h"
#include "common/pointer_checks.h"
#include "common/strings.h"
#include "hostdoc/host_format.h"
#include "platform/global_memory.h"
#include "writer/export.h"
#include "writer/export_host_bytes.h"

namespace {

// HostOptionsRec fields the export reads.
constexpr uint32_t kOptBasePath = 12;
constexpr uint32_t kOptPageWidth = 20;
constexpr uint32_t kOptPageHeight = 24;
constexpr uint32_t kOptMargins = 28;
constexpr uint32_t kOptTitle = 36;
constexpr uint32_t kOptBackground = 44;
constexpr uint32_t kOptBits = 194;
constexpr uint32_t kOptTitleBlock = 0x80;

// DocInfoHeaderRec fields.
constexpr uint32_t kInfoPageWidth = 4;
constexpr uint32_t kInfoPageHeight = 8;
constexpr uint32_t kInfoMargins = 12;
constexpr uint32_t kInfoBackground = 20;
constexpr uint32_t kInfoTitleBytes = 28;
constexpr uint32_t kInfoBasePathBytes = 30;
constexpr uint32_t kInfoStyleCount = 32;
constexpr uint32_t kInfoStringCount = 36;
constexpr uint32_t kInfoStringBytes = 38;

constexpr uint32_t kNoBackground = 0x80000000u;
constexpr uint32_t kDefaultMargins[4] = {1800, 1440, 1800, 1440};

// The text of bytes declared bytes at p, when its 0 lies inside them and it is not empty.
bool ReadDeclaredText(const uint8_t* p, uint32_t bytes, FWString& out) {
  const uint32_t units = bytes / 2;
  for (uint32_t i = 0; i < units; ++i) {
    if (LoadU16(p + 2 * uint64_t(i)) != 0) continue;
    if (i == 0) return false;
    out.resize(i);
    for (uint32_t k = 0; k < i; ++k) out[k] = static_cast<char16_t>(LoadU16(p + 2 * uint64_t(k)));
    return true;
  }
  return false;
}

bool IsMarkerBackground(uint32_t c) {
  return c == 0x40000000u || c == 0x50000000u || c == kNoBackground || c == 0xFF000000u;
}

}  // namespace

bool IsValidDocInfoBlock(const uint8_t* header, uint64_t total) {
  if (header == nullptr || total < CFExport::kInfoHeaderSize) return false;
  const uint64_t headerSize = LoadU16(header + 0);
  if (headerSize < CFExport::kInfoHeaderSize) return false;
  const uint64_t texts = headerSize + LoadU16(header + kInfoTitleBytes) + LoadU16(header + kInfoBasePathBytes);
  const uint64_t stringBytes = LoadU32(header + kInfoStringBytes);
  if (texts + stringBytes > total) return false;
  const uint32_t styles = LoadU16(header + kInfoStyleCount);
  uint64_t rest = total - stringBytes - texts;
  uint64_t at = texts;
  for (uint32_t i = 0; i < styles; ++i) {
    if (rest < 4) return false;
    const uint64_t size = LoadU32(header + at);
    if (rest < size) return false;
    rest -= size;
    at += size;
  }
  return true;
}

void CFExport::LoadDocumentInfo() {
  // 1. The options record.
  if (options_ != nullptr) {
    pageWidth_ = LoadU32(options_ + kOptPageWidth);
    pageHeight_ = LoadU32(options_ + kOptPageHeight);
    for (int i = 0; i < 4; ++i) margins_[i] = LoadI16(options_ + kOptMargins + 2 * i);
    backgroundColor_ = LoadU32(options_ + kOptBackground);
    optionBits_ = LoadU32(options_ + kOptBits);
    LoadTitleText(LoadPointer<void>(options_ + kOptTitle));
    const char16_t* base = LoadPointer<const char16_t>(options_ + kOptBasePath);
    const int32_t length = SafeWcsLen(base);
    if (length > 0) basePath_.assign(base, static_cast<size_t>(length));
  }
  const bool titleFromOptions = !title_.empty();
  const bool basePathFromOptions = !basePath_.empty();

  // 2. The document information stands after the fixed-position objects, or after the body blocks
  // when there are none.
  const HostBytes doc(inputData_, inputSize_);
  uint64_t at = 0;
  const uint32_t fixedObjects = LoadU16(docHeader_ + kDocFixedObjectCountOffset);
  if (fixedObjects != 0) {
    at = LoadU32(docHeader_ + kDocFixedObjectOffset);
    for (uint32_t i = 0; i < fixedObjects; ++i) {
      const uint64_t extra = doc.U32(at + kFixedObjectLengthOffset);
      at += kFixedObjectHeadSize + extra;
      doc.Require(at, 0);
    }
  } else {
    const uint32_t blocks = LoadU16(docHeader_ + kDocBlockCountOffset);
    const uint8_t* first = doc.At(LoadU32(docHeader_ + kDocFirstBlockOffset));
    for (uint32_t i = 0; i < blocks; ++i) stream_.Open(i == 0 ? first : nullptr, InputEnd());
    at = doc.OffsetOf(stream_.Directory().nextBlock);
  }
  // The reserved u32, T, then T bytes of document information and the u16 number of sections.
  const uint64_t total = doc.U32(at + 4);
  const uint64_t headerAt = at + 8;
  doc.Require(headerAt, total + 2);
  const uint8_t* header = doc.At(headerAt);

  // 3. The document's own values, when its information holds together.
  if (IsValidDocInfoBlock(header, total)) {
    docInfo_ = header;
    docInfoTotal_ = static_cast<uint32_t>(total);
    docInfoHeaderSize_ = LoadU16(header + 0);
    docTitleBytes_ = LoadU16(header + kInfoTitleBytes);
    docBasePathBytes_ = LoadU16(header + kInfoBasePathBytes);
    docStyleCount_ = LoadU16(header + kInfoStyleCount);
    docStringCount_ = LoadU16(header + kInfoStringCount);
    docStringBytes_ = LoadU32(header + kInfoStringBytes);
    std::memcpy(docInfoHeader_, header, kInfoHeaderSize);

    const uint64_t titleAt = docInfoHeaderSize_;
    const uint64_t basePathAt = titleAt + docTitleBytes_;
    uint64_t position = basePathAt + docBasePathBytes_;
    if (docStyleCount_ != 0) {
      styleCount_ = docStyleCount_;
      styles_.assign(styleCount_, ExportStyleRec{});
      styleNumberMap_.resize(uint64_t(styleCount_) + 1);
      for (uint32_t i = 0; i <= styleCount_; ++i) styleNumberMap_[i] = i;
      position = LoadStyleTable(position);
    }
    if (docStringCount_ != 0) LoadStringList(position);

    if (pageWidth_ == 0) pageWidth_ = LoadU32(header + kInfoPageWidth);
    if (pageHeight_ == 0) pageHeight_ = LoadU32(header + kInfoPageHeight);
    for (int i = 0; i < 4; ++i)
      if (margins_[i] < 0) margins_[i] = LoadI16(header + kInfoMargins + 2 * i);
    if (backgroundColor_ == kNoBackground) backgroundColor_ = LoadU32(header + kInfoBackground);

    if (!titleFromOptions && docTitleBytes_ >= 3) ReadDeclaredText(header + titleAt, docTitleBytes_, title_);
    if (!basePathFromOptions && docBasePathBytes_ >= 3)
      ReadDeclaredText(header + basePathAt, docBasePathBytes_, basePath_);
  }

  // 4. The base path as a location (a folder).
  ParseLocation(basePath_, basePathLocation_, kParseFolder | kParseFolderAppend);

  // 5. The section records follow the document information.
  sectionCount_ = doc.U16(headerAt + total);
  if (sectionCount_ != 0)
    ParseSectionRecords(sectionDescs_, header + total + 2, InputEnd(), sectionCount_, stream_);

  // 6, 7. Defaults, and margins that would leave no room for the text.
  if (pageWidth_ == 0) pageWidth_ = 12240;
  if (pageHeight_ == 0) pageHeight_ = 15840;
  for (int i = 0; i < 4; ++i)
    if (margins_[i] < 0) margins_[i] = static_cast<int32_t>(kDefaultMargins[i]);
  if (int64_t(pageWidth_) - margins_[2] - margins_[0] < 1) margins_[0] = margins_[2] = 0;
  if (int64_t(pageHeight_) - margins_[1] - margins_[3] < 1) margins_[1] = margins_[3] = 0;

  // 8. The marker colours all mean no background.
  backgroundColor_ = IsMarkerBackground(backgroundColor_) ? kNoBackground : (backgroundColor_ & 0xFFFFFF);

  // 9.
  pageLayout_ = PageLayoutRec{pageWidth_,
                              pageHeight_,
                              static_cast<uint32_t>(margins_[0]),
                              static_cast<uint32_t>(margins_[1]),
                              static_cast<uint32_t>(margins_[2]),
                              static_cast<uint32_t>(margins_[3])};

  // 10. The link base: the base path, a local "file" URL as the path it names.
  if (basePathLocation_.kind != kLocationNone) {
    linkBase_ = basePath_;
    uint32_t kind = basePathLocation_.kind;
    const uint32_t form = basePathLocation_.fileForm;
    if (kind == kLocationUrl && (basePathLocation_.flags & kLocationFileScheme) &&
        (form == kFileFormDrive || form == kFileFormHost)) {
      linkBase_.erase(0, linkBase_.size() < 8 ? linkBase_.size() : 8);
      PercentDecode(linkBase_);
      kind = form;
    }
    if (kind == kLocationDrive || kind == kLocationUnc) ReplaceChar(linkBase_, u'/', u'\\');
  }
}

uint64_t CFExport::LoadStyleTable(uint64_t position) {
  // The records were measured by IsValidDocInfoBlock: each lies inside the document information.
  bool dropped = false;
  for (uint32_t i = 0; i < docStyleCount_; ++i) {
    const uint8_t* record = docInfo_ + position;
    const uint32_t size = LoadU32(record);
    if (!dropped) {
      // A record too short for its head or its name drops the whole table.
      if (size < kHostStyleHeadSize || size < kHostStyleHeadSize + uint32_t(LoadU16(record + kHostStyleNameBytesOffset))) {
        styles_.clear();
        styleNumberMap_.clear();
        styleCount_ = 0;
        dropped = true;
      } else {
        styles_[i].record = record;
        styles_[i].propertyMask = static_cast<uint16_t>(LoadU32(record + kHostStyleMaskOffset) & kStylePropertyMask);
      }
    }
    // Walked to the end even after a drop: the strings follow the last record.
    position += size;
  }
  return position;
}

void CFExport::LoadStringList(uint64_t position) {
  // The string block was measured by IsValidDocInfoBlock: its declared bytes lie inside the
  // document information from here. No string may reach past them.
  docStrings_.clear();
  const uint8_t* p = docInfo_ + position;
  const uint64_t bytes = docStringBytes_;
  uint64_t at = 0;
  for (uint32_t i = 0; i < docStringCount_; ++i) {
    FWString s;
    for (;;) {
      if (bytes - at < 2) ThrowFilterError(FilterErrorCode::BadInput);  // a string past its block
      const uint16_t unit = LoadU16(p + at);
      at += 2;
      if (unit == 0) break;
      s.push_back(static_cast<char16_t>(unit));
    }
    docStrings_.push_back(std::move(s));
  }
}

void CFExport::LoadTitleText(plat::GlobalHandle handle) {
  title_.clear();
  if (!(optionBits_ & kOptTitleBlock) || handle == nullptr) return;
  if (plat::GlobFlags(handle) & plat::kGmemInvalidHandle) return;
  const uint64_t size = plat::GlobSize(handle);
  if (size <= 2) return;
  const uint8_t* text = static_cast<const uint8_t*>(plat::GlobLock(handle));
  if (text == nullptr) return;
  try {
    // The text must end inside its block; one that does not is no title.
    const uint64_t units = size / 2;
    for (uint64_t i = 0; i < units; ++i) {
      if (LoadU16(text + 2 * i) != 0) continue;
      title_.resize(i);
      for (uint64_t k = 0; k < i; ++k) title_[k] = static_cast<char16_t>(LoadU16(text + 2 * k));
      break;
    }
  } catch (...) {
    // Only the copy can fail, for want of memory: that is the export's failure, not an empty title.
    title_.clear();
    plat::GlobUnlock(handle);
    throw;
  }
  plat::GlobUnlock(handle);
}
