// Objects as RTF: OLE objects as "object" groups (their OLE 1.0 form and their presentation as the
// result), the host's control objects as its own "qvObject" group, and the host's fixed-position
// objects as "qvfixedobj" groups that carry their records unchanged but for their place in the
// drawing order.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "writer/export.h"
#include "writer/object_ole_conversion.h"
#include "writer/picture_records.h"

namespace {

// Turns embedded objects into nested RTF groups through the shared output layer, which holds the
// pending blank, the group count and the mode flags. For an OLE object, WriteOleObject has
// FindNativeObject check the item and ConvertOleStorage convert its storage, then writes it inline
// or inside a shape; WriteObjectGroup serves both when there are OLE 1.0 bytes. Control objects
// and fixed objects need no conversion, and their bytes go out through PutBinary. An OLE item or
// control object that fails its checks leaves nothing in the output.
constexpr uint32_t kItemHeaderSize = 42;
constexpr uint32_t kItemClassLength = 8;   // u16
constexpr uint32_t kItemClassName = 10;    // 10 bytes
constexpr uint32_t kItemStorageSize = 38;  // u32 S
constexpr char kOwnItemClass[] = "ROzedaZuvu";
constexpr uint32_t kControlVersionPlain = 100;
constexpr uint32_t kExtensionMin = 44;
// Counted from the start of the extension, which is the tail of a fixed object's data. The minimum
// of 44 bytes keeps this four-byte field inside it.
constexpr uint32_t kExtensionZ = 12;
constexpr uint32_t kBehindText = 0x40;

}  // namespace

// Answers the byte count of the storage that follows the 42-byte header, or 0 when there is
// nothing to convert. kNativeObject afterwards reflects the latest item only.
uint32_t CFExport::FindNativeObject(const uint8_t* data, uint32_t size) {
  uint32_t& flags = out_.Flags();
  // The first field counts the bytes after itself: an item of 1000 bytes must hold 996 here, and
  // its storage may take at most 958. The loads run before the checks, so a short item reads as 0
  // instead of past its end.
  const uint32_t rest = size > 4 ? LoadU32(data) : 0;
  const uint32_t storage = size > kItemHeaderSize ? LoadU32(data + kItemStorageSize) : 0;
  // The storage must lie inside the data as well as below the header's own count.
  if (size <= kItemHeaderSize || uint64_t(rest) + 4 != size || storage >= rest || storage > size - kItemHeaderSize) {
    flags &= ~ExportFlags::kNativeObject;
    return 0;
  }
  // Each object is tested on its own: one object of a foreign class does not hide the ones after it.
  flags |= ExportFlags::kNativeObjectTested;
  // The stored name is compared by its length and 10 bytes, without a terminating zero.
  if (LoadU16(data + kItemClassLength) == 10 && std::memcmp(data + kItemClassName, kOwnItemClass, 10) == 0) {
    flags |= ExportFlags::kNativeObject;
    return storage;
  }
  flags &= ~ExportFlags::kNativeObject;
  return 0;
}

// Mode 0 writes the object inline, mode 1 inside a shape placed by the position record; higher
// modes write nothing.
void CFExport::WriteOleObject(const uint8_t* positionRecord, const uint8_t* data, uint32_t mode) {
  if (mode > 1) return;
  const uint32_t storageSize = FindNativeObject(data, LoadU32(positionRecord + kPosDataLength));
  if (storageSize == 0) return;
  OleConversionRec ole;
  if (!ConvertOleStorage(data + kItemHeaderSize, storageSize, LoadI32(positionRecord + kPosWidth),
                         LoadI32(positionRecord + kPosHeight), ole))
    return;

  // resultRecord and resultPicture point into this buffer, so it must stay alive and unresized
  // until the last write below.
  CFBuffer presentation;
  const bool hasPresentation = ole.metafile.Length() != 0;
  if (hasPresentation) MakePresentationPicture(presentation, positionRecord, ole.metafile.Data(), ole.metafile.Length());
  const uint8_t* resultRecord = hasPresentation ? presentation.Data() : nullptr;
  const uint8_t* resultPicture = hasPresentation ? presentation.Data() + kPlaceholderPictureOffset : nullptr;
  const bool hasOle1 = ole.ole1.Length() != 0;
  const char* classId = ole.classIdText.empty() ? nullptr : ole.classIdText.c_str();

  if (mode == 0) {
    // With no OLE 1.0 bytes to embed, the picture alone stands for the object.
    if (!hasOle1) {
      if (hasPresentation) WritePicture(3, resultRecord, resultPicture, 0);
    } else {
      WriteObjectGroup(positionRecord, ole.ole1.Data(), ole.ole1.Length(), ole.className, classId, resultRecord,
                       resultPicture, 3);
    }
    return;
  }

  // Tested before the shape header, because groups once opened have to be closed.
  if (!hasPresentation && !hasOle1) return;
  WriteShapeHeader(positionRecord);
  if (hasPresentation) {
    out_.PutGroupKeyword(kCwSp);
    WriteShapePropName("pib");
    out_.PutGroupKeyword(kCwSv);
    WritePicture(1, resultRecord, resultPicture, 0);
    out_.PutLiteral("}}");
  }
  WriteShapeLine();
  WriteWrapDistances(positionRecord);
  WriteShapePosition(positionRecord);
  if (LoadI32(positionRecord + kPosZ) < 0) WriteShapePropUInt("fBehindDocument", 1);
  WriteShapePropUInt("fLayoutInCell", 1);
  if (hasOle1) {
    out_.PutGroupKeyword(kCwShptxt);
    // Resets paragraph, table nesting and character formatting, so that none carries over into the
    // shape's text.
    out_.PutKeyword(kCwPard);
    out_.PutKeywordUInt(kCwItap, 0);
    out_.PutKeyword(kCwPlain);
    WriteObjectGroup(positionRecord, ole.ole1.Data(), ole.ole1.Length(), ole.className, classId, resultRecord,
                     resultPicture, 1);
    out_.PutLiteral("}");
  }
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

// A null classIdText or resultRecord, or an empty className, leaves out its subgroup; the object
// data is written regardless.
void CFExport::WriteObjectGroup(const uint8_t* positionRecord, const uint8_t* ole1, uint32_t ole1Size,
                                const FWString& className, const char* classIdText, const uint8_t* resultRecord,
                                const uint8_t* resultPicture, uint32_t pictureMode) {
  out_.PutGroupKeyword(kCwObject);
  out_.PutKeyword(kCwObjemb);
  out_.PutKeywordInt(kCwObjw, LoadI32(positionRecord + kPosWidth));
  out_.PutKeywordInt(kCwObjh, LoadI32(positionRecord + kPosHeight));
  const uint32_t scaleX = LoadU16(positionRecord + kPosScaleX);
  const uint32_t scaleY = LoadU16(positionRecord + kPosScaleY);
  // 100 percent is the RTF default and needs no word.
  if (scaleX != 100) out_.PutKeywordUInt(kCwObjscalex, scaleX);
  if (scaleY != 100) out_.PutKeywordUInt(kCwObjscaley, scaleY);
  if (!className.empty()) {
    out_.PutIgnorableGroup(kCwObjclass);
    // In code page mode PutWString writes bytes of the code page and no Unicode escapes. The flag
    // is cleared afterwards only if it was clear before, so a caller already in that mode stays in
    // it.
    const bool wasCodePage = out_.HasFlag(ExportFlags::kCodePageText);
    out_.Flags() |= ExportFlags::kCodePageText;
    out_.PutWString(className.c_str());
    if (!wasCodePage) out_.Flags() &= ~ExportFlags::kCodePageText;
    out_.PutLiteral("}");
  }
  if (classIdText != nullptr) {
    out_.PutIgnorableGroup(kCwOleclsid);
    out_.PutString(classIdText);
    out_.PutLiteral("}");
  }
  out_.PutIgnorableGroup(kCwObjdata);
  out_.PutBinary(ole1, ole1Size);
  out_.PutLiteral("}");
  if (resultRecord != nullptr) {
    out_.PutLiteral("\r\n");
    out_.PutGroupKeyword(kCwResult);
    WritePicture(pictureMode, resultRecord, resultPicture, 0);
    out_.PutLiteral("}");
  }
  out_.PutLiteral("}");
  out_.CheckThreshold();
}

void CFExport::WriteControlObject(uint32_t kind, const uint8_t* data, uint64_t size, bool noImage) {
  if (data == nullptr || (kind != kObjectKindChart && kind != kObjectKindNetControl)) return;
  if (size < kControlMinSize) return;
  const uint32_t version = LoadU32(data + kControlVersion);
  // Held in 64 bits so that the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would come to 0x10 in 32
  // bits and pass the test.
  const uint64_t h = LoadU32(data + kControlHeaderSize);
  const uint32_t x = LoadU32(data + kControlXmlSize);
  if (h + x > size) return;
  // Opened by hand because PutIgnorableGroup takes no number.
  out_.PutLiteral("{\\*");
  out_.PutKeywordUInt(kCwQvObject, kind);
  if (noImage) out_.PutKeyword(kCwQvObjectNoImage);
  if (kind == kObjectKindChart && version == kControlVersionPlain) {
    out_.PutGroupKeywordUInt(kCwQvChartXML, x);
  } else {
    // Version 100 of a net control is implied by the missing version word. A chart of another
    // version takes this branch too, with its version written.
    if (!(kind == kObjectKindNetControl && version == kControlVersionPlain))
      out_.PutKeywordUInt(kCwQvNetCntlVersion, version);
    out_.PutLiteral("{\\*");
    out_.PutKeywordUInt(kCwQvNetCntlXML, x);
  }
  out_.PutBinary(data + h, x);
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

void CFExport::WriteFixedObjects(uint32_t first, uint32_t count) {
  // An invalid range writes nothing at all, not even the part that exists.
  if (uint64_t(first) + count > fixedObjects_.size()) return;
  for (uint32_t i = first; i < first + count; ++i) {
    const CFExpObject& object = fixedObjects_[i];
    const uint8_t* record = object.hostRecord;
    // The collection measured every record inside the host document.
    const uint32_t dataSize = LoadU32(record + kFixedObjectLengthOffset);
    const uint32_t extension = LoadU32(record);
    const uint32_t size = kFixedObjectHeadSize + dataSize;
    out_.PutIgnorableGroup(kCwQvfixedobj);
    // Without the flag, or with an extension too short or longer than the data, the record goes
    // out unchanged.
    if (out_.HasFlag(ExportFlags::kZOrder) && extension >= kExtensionMin && extension <= dataSize) {
      // Patched in a copy, so the host's record keeps its own value.
      CFBuffer copy;
      uint8_t* p = copy.Resize(size);
      std::memcpy(p, record, size);
      // The complement makes every order behind the text negative as a signed number, even 0,
      // which becomes -1; 5 becomes -6.
      const uint32_t z = (object.flags & kBehindText) ? ~object.zOrder : object.zOrder;
      // With 200 data bytes and an extension of 60, the field lies at 140 + 12 = 152 bytes after
      // the head.
      StoreU32(p + kFixedObjectHeadSize + (dataSize - extension) + kExtensionZ, z);
      out_.PutBinary(p, size);
    } else {
      out_.PutBinary(record, size);
    }
    out_.PutLiteral("}");
    out_.CheckThreshold();
  }
}
