// Pictures as RTF: the "pict" group of an embedded picture (hexadecimal or "bin" data with the sizes
// the picture's own header gives), the INCLUDEPICTURE field of a linked one, and the inline objects
// of a block that carry a picture: plain pictures, control objects with their preview, OLE objects.
#include <cstring>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/little_endian.h"
#include "platform/codepage.h"
#include "platform/system_info.h"
#include "writer/export.h"
#include "writer/picture_records.h"

namespace {

// An inch is 1440 twips or 2540 hundredths of a millimetre, so a width of 2880 twips becomes 5080.
constexpr int32_t kTwipsPerInch = 1440;
constexpr int32_t kHundredthMmPerInch = 2540;
constexpr uint32_t kPlaceableSize = 22;
constexpr uint32_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kLinkEntryHead = 12;
constexpr uint32_t kLinkEntryUtf16 = 1;
constexpr uint32_t kShapeTypePicture = 75;

[[noreturn]] void Malformed() { ThrowFilterError(FilterErrorCode::BadInput); }

// Compares exactly three bytes, case included. WritePictureData has checked that the kPicBytes in
// front of the picture exist before this reads them.
bool IsExtension(const uint8_t* picture, const char* ext) { return std::memcmp(picture + kPicExtension, ext, 3) == 0; }

// What the picture's own data say about how it is written.
struct PictureForm {
  // The control word that names the kind. typeHasNumber decides whether typeNumber is written
  // after it; a bitmap sets the flag and keeps the number 0.
  int32_t typeWord = -1;
  bool typeHasNumber = false;
  int32_t typeNumber = 0;
  // Hundredths of a millimetre for metafiles, PNG and JPEG, but pixels for a bitmap.
  int32_t width = 0;  // "picw", "pich"
  int32_t height = 0;
  uint32_t unitsPerInch = 0;  // "blipupi" when not 0
  bool bitmap = false;
  uint32_t bitsPerPixel = 0;
  uint32_t widthBytes = 0;
  // Not owned: points into the picture data or into the caller's conversion buffer, which must
  // outlive the form.
  const uint8_t* bytes = nullptr;
  uint32_t count = 0;
};

// The form of an embedded picture of count bytes at body; false for a kind that is not written.
bool ReadPictureForm(const uint8_t* picture, const uint8_t* body, uint32_t count, const uint8_t* positionRecord,
                     CFBuffer& converted, PictureForm& form) {
  const int32_t width = LoadI32(positionRecord + kPosWidth);
  const int32_t height = LoadI32(positionRecord + kPosHeight);
  form.bytes = body;
  form.count = count;
  if (IsExtension(picture, "emf") || IsExtension(picture, "png") || IsExtension(picture, "jpg")) {
    form.typeWord = IsExtension(picture, "emf") ? kCwEmfblip : IsExtension(picture, "png") ? kCwPngblip : kCwJpegblip;
    form.width = plat::MulDiv(width, kHundredthMmPerInch, kTwipsPerInch);
    form.height = plat::MulDiv(height, kHundredthMmPerInch, kTwipsPerInch);
    return true;
  }
  if (IsExtension(picture, "wmf")) {
    // Without this check the count below, less the placeable header, would wrap to a huge value.
    if (count < kPlaceableSize) return false;
    // The box is left, top, right, bottom from offset 6. The edges are signed 16-bit values, so
    // they are widened before the subtraction.
    const int32_t boxWidth = int32_t(LoadI16(body + 10)) - LoadI16(body + 6);
    const int32_t boxHeight = int32_t(LoadI16(body + 12)) - LoadI16(body + 8);
    uint32_t units = LoadU16(body + 14);
    // A header without units would give sizes of -1; the host's own unit is the twip.
    if (units == 0) units = kTwipsPerInch;
    form.typeWord = kCwWmetafile;
    form.typeHasNumber = true;
    form.typeNumber = 8;
    // A box 2880 wide at 1440 units per inch gives 2540 * 2880 / 1440 = 5080.
    form.width = plat::MulDiv(kHundredthMmPerInch, boxWidth, static_cast<int32_t>(units));
    form.height = plat::MulDiv(kHundredthMmPerInch, boxHeight, static_cast<int32_t>(units));
    // Units of 2540 per inch already match the written sizes, so "blipupi" is left out for them,
    // as for the pictures of MakePresentationPicture.
    if (units != uint32_t(kHundredthMmPerInch)) form.unitsPerInch = units;
    // The RTF data start at the metafile's own header, behind the placeable one.
    form.bytes = body + kPlaceableSize;
    form.count = count - kPlaceableSize;
    return true;
  }
  if (IsExtension(picture, "bmp")) {
    if (count < kBitmapFileHeaderSize + kInfoHeaderSize) return false;
    const uint8_t* dib = body + kBitmapFileHeaderSize;
    uint32_t dibSize = count - kBitmapFileHeaderSize;
    uint32_t bits = LoadU16(dib + 14);
    if (bits == 32) {
      // The 24-bit copy lives in the caller's buffer. From here on the pointer, size and bit count
      // must all describe the copy, or the row width below would not match its rows.
      if (!ConvertDib32To24(converted, dib, dibSize)) return false;
      dib = converted.Data();
      dibSize = converted.Length();
      bits = 24;
    }
    const int32_t biWidth = LoadI32(dib + 4);
    const int32_t biHeight = LoadI32(dib + 8);
    form.typeWord = kCwDibitmap;
    form.typeHasNumber = true;
    form.width = biWidth;
    form.height = biHeight < 0 ? -biHeight : biHeight;
    form.bitmap = true;
    form.bitsPerPixel = bits;
    // Rows are padded to four bytes: 5 pixels of 24 bits give (120 + 31) / 8 = 18, cut to 16. The
    // product is taken in 64 bits because biWidth comes from the file.
    form.widthBytes = static_cast<uint32_t>(((int64_t(biWidth) * bits + 31) / 8) & ~int64_t(3));
    form.bytes = dib;
    form.count = dibSize;
    return true;
  }
  return false;  // "pct" and anything else
}

}  // namespace

// The upper bound for reading a picture: up to the end of the input for a pointer into it, and 0
// for null, which makes WritePictureData return at once.
uint64_t CFExport::PictureBytesAvailable(const uint8_t* pictureData) const {
  if (pictureData >= inputData_ && pictureData < InputEnd()) return uint64_t(InputEnd() - pictureData);
  // The writer's own placeholders and presentations: as long as their picture data say.
  return pictureData == nullptr ? 0 : LoadU32(pictureData + kPicDataBytes);
}

// With a mode other than 0 the caller supplies the position record and picture. With mode 0 both
// are built here from the open block's object number index, counted from 0, and the two pointers
// are ignored.
void CFExport::WritePicture(uint32_t mode, const uint8_t* positionRecord, const uint8_t* pictureData, uint32_t index) {
  if (mode != 0) {
    if (positionRecord == nullptr || pictureData == nullptr) return;
    WritePictureData(mode, positionRecord, pictureData, PictureBytesAvailable(pictureData), 0, nullptr, 0);
    return;
  }

  // The index-th inline object of the block open in the stream.
  const BlockDirectoryRec& dir = stream_.Directory();
  // An index beyond the block's objects writes nothing, while a record that overruns the object
  // list is malformed.
  if (index >= dir.objectCount || dir.objects == nullptr) return;
  const uint64_t length = dir.objectsLength;
  uint64_t at = 0;
  for (uint32_t i = 0;; ++i) {
    // The records vary in length, so the index-th is reached by stepping over those before it. The
    // size check below keeps at within length, so this subtraction cannot wrap.
    if (length - at < kObjectHeadSize) Malformed();
    const uint64_t size = kObjectHeadSize + uint64_t(LoadU32(dir.objects + at + kObjectLengthOffset));
    if (size > length - at) Malformed();
    if (i == index) break;
    at += size;
  }
  const uint8_t* record = dir.objects + at;
  const uint8_t* data = record + kObjectHeadSize;
  const uint32_t n = LoadU32(record + kObjectLengthOffset);
  uint8_t pos[kFramePosSize];
  // Without the extension record the name number stays 0; it is filled in further down, once the
  // name is registered.
  FillFramePosFromObject(pos, record, nullptr);
  const uint32_t kind = LoadU16(pos + kPosKind);

  const uint8_t* picture = nullptr;
  uint64_t available = 0;
  CFBuffer placeholder;
  if (kind == kObjectKindPicture) {
    // The length test comes first so that the header fields can be read. The data must also claim
    // more than kPicBytes, which leaves at least one byte of picture.
    if (n >= kPicInfoSize && LoadU16(data) == 0 &&
        (LoadU16(data + kPicRecordType) == kPicTypeCurrent || LoadU16(data + kPicRecordType) == kPicTypeOlder) &&
        LoadU32(data + kPicDataBytes) > kPicBytes && LoadU32(data + kPicDataBytes) <= n) {
      picture = data;
      available = n;
    }
  } else if (kind == kObjectKindChart || kind == kObjectKindNetControl) {
    if (n >= kControlMinSize) {
      const uint64_t h = LoadU32(data + kControlHeaderSize);
      // The preview follows the header and the XML. With n = 1000, a header of 16 and XML of 900
      // it starts at 916 and has 84 bytes; with XML of 970 it would start at 986, within the
      // 24-byte tail, and the placeholder is used.
      const uint64_t preview = h + LoadU32(data + kControlXmlSize);
      if (h >= kControlMinSize && preview <= n) {
        if (preview + kControlPreviewTail > n) {
          MakePlaceholderPicture(placeholder, kWhite, LoadI32(pos + kPosWidth), LoadI32(pos + kPosHeight),
                                 LoadU16(pos + kPosScaleX), LoadU16(pos + kPosScaleY));
          picture = placeholder.Data() + kPlaceholderPictureOffset;
          // 184 - 60 = 124 bytes, just what the placeholder's picture data claim: 26 + 22 + 76.
          available = kPlaceholderSize - kPlaceholderPictureOffset;
        } else {
          picture = data + preview;
          available = n - preview;
        }
      }
    }
  } else if (kind != kObjectKindOle) {
    return;
  }
  // A picture or control whose data failed the checks is dropped here, before its name is
  // registered.
  if (picture == nullptr && kind != kObjectKindOle) return;

  // The object's name, made unique among the shapes of the document.
  StoreU16(pos + kPosName, 0);
  if (dir.objectExts != nullptr) {
    const FWString name = ObjectNameString(LoadU16(dir.objectExts + uint64_t(index) * kObjectExtRecSize + 8));
    if (!name.empty()) {
      uint32_t number = 0;
      RegisterShapeName(number, name);
      StoreU16(pos + kPosName, static_cast<uint16_t>(number));
    }
  }

  if (kind == kObjectKindOle) {
    WriteOleObject(pos, data, 0);
    return;
  }
  WritePictureData(0, pos, picture, available, kind, kind == kObjectKindPicture ? nullptr : data, n);
}

// Writes a linked picture as a field and an embedded one as a "pict" group. Every check that can
// refuse the picture comes before the first output, so a refusal leaves no open group behind.
void CFExport::WritePictureData(uint32_t mode, const uint8_t* positionRecord, const uint8_t* picture, uint64_t available,
                                uint32_t controlKind, const uint8_t* controlData, uint64_t controlSize) {
  if (available < kPicBytes) return;
  // The picture's own length must cover its header and stay within what the caller can vouch for;
  // later reads rely on this value.
  const uint32_t bytes = LoadU32(picture + kPicDataBytes);
  if (bytes < kPicBytes || bytes > available) return;

  if (LoadU16(picture + kPicNameLength) != 0) {
    // A linked picture: a field that includes the file, with an empty result.
    FWString name;
    if (WriteObjectName(picture, bytes, name) == 0) return;
    out_.PutGroupKeyword(kCwField);
    if (mode == 0) WriteControlObject(controlKind, controlData, controlSize, false);
    out_.PutIgnorableGroup(kCwFldinst);
    out_.PutString("INCLUDEPICTURE \"");
    out_.PutWStringFieldArg(name.c_str());
    // Ends the quoted name, adds the \d switch, closes the instruction group, writes a result
    // holding an empty group and closes the field.
    out_.PutFormat("\" \\\\d}{\\%s {}}}", "fldrslt");
    out_.CheckThreshold();
    return;
  }

  // Declared here because form.bytes may point into it until PutBinary has run.
  CFBuffer converted;
  PictureForm form;
  if (!ReadPictureForm(picture, picture + kPicBytes, bytes - kPicBytes, positionRecord, converted, form)) return;

  out_.PutGroupKeyword(kCwPict);
  if (mode == 0) WriteControlObject(controlKind, controlData, controlSize, false);
  const uint32_t nameNumber = LoadU16(positionRecord + kPosName);
  if ((mode == 0 || mode == 3) && nameNumber != 0 && nameNumber <= shapeNames_.Count()) {
    out_.PutIgnorableGroup(kCwPicprop);
    WriteShapePropUInt("shapeType", kShapeTypePicture);
    WriteShapePropUInt("fFlipH", 0);
    WriteShapePropUInt("fFlipV", 0);
    if (mode == 3) {
      WriteShapePropUInt("pibFlags", 64);
      WriteShapePropUInt("fLine", 0);
    }
    WriteShapePropText("wzName", shapeNames_.Name(nameNumber).c_str(), 0);
    WriteShapePropUInt("fLayoutInCell", 1);
    out_.PutLiteral("}");
  } else if (mode == 2) {
    const CFExpObject* object = CurrentObject();
    out_.PutIgnorableGroup(kCwPicprop);
    out_.PutKeyword(kCwDefshp);
    // One above the current object's id. AssignShapeIds leaves that number unused after an inline
    // object.
    out_.PutKeywordUInt(kCwShplid, (object != nullptr ? object->shapeId : 0) + 1);
    WriteShapePropUInt("shapeType", kShapeTypePicture);
    WriteShapePropUInt("fFlipH", 0);
    WriteShapePropUInt("fFlipV", 0);
    WriteShapePropUInt("fPseudoInline", 1);
    WriteShapePropUInt("fLayoutInCell", 1);
    WriteShapePropUInt("fLockPosition", 1);
    WriteShapePropUInt("fLockRotation", 1);
    out_.PutLiteral("}");
  }

  if (form.typeHasNumber) {
    out_.PutKeywordInt(form.typeWord, form.typeNumber);
  } else {
    out_.PutKeyword(form.typeWord);
  }
  out_.PutKeywordInt(kCwPicw, form.width);
  out_.PutKeywordInt(kCwPich, form.height);
  // The goal sizes are the unscaled twips of the position record; the scales follow as words of
  // their own.
  out_.PutKeywordInt(kCwPicwgoal, LoadI32(positionRecord + kPosWidth));
  out_.PutKeywordInt(kCwPichgoal, LoadI32(positionRecord + kPosHeight));
  out_.PutKeywordUInt(kCwPicscalex, LoadU16(positionRecord + kPosScaleX));
  out_.PutKeywordUInt(kCwPicscaley, LoadU16(positionRecord + kPosScaleY));
  if (form.unitsPerInch != 0) out_.PutKeywordUInt(kCwBlipupi, form.unitsPerInch);
  if (form.bitmap) {
    out_.PutKeywordUInt(kCwWbmbitspixel, form.bitsPerPixel);
    out_.PutKeywordUInt(kCwWbmplanes, 1);
    out_.PutKeywordUInt(kCwWbmwidthbytes, form.widthBytes);
  }
  out_.PutBinary(form.bytes, form.count);
  out_.PutLiteral("}");
  out_.CheckThreshold();
}

// Finds a linked picture's file name, the first non-empty UTF-16 entry before the ANSI name, and
// passes it to MakeRelativeLink. Returns 0 when neither gives a name.
uint32_t CFExport::WriteObjectName(const uint8_t* picture, uint64_t available, FWString& name) {
  name.clear();
  const uint32_t ansiLength = LoadU16(picture + kPicNameLength);
  if (available < kPicInfoSize || ansiLength > available - kPicInfoSize) return 0;
  const uint8_t* ansi = picture + kPicInfoSize;
  if (LoadU16(picture + kPicRecordType) == kPicTypeCurrent) {
    // The entries after the name, its two zero bytes and the extra bytes: the first UTF-16 name.
    const int64_t first = int64_t(kPicInfoSize) + ansiLength + 2 + LoadI16(picture + kPicNameExtra);
    // The extra count is signed and could lead back into the header, hence the lower bound. A name
    // of 10 bytes with 4 extra bytes gives 24 + 10 + 2 + 4 = 40.
    if (first >= int64_t(kPicInfoSize) && uint64_t(first) <= available) {
      uint64_t at = static_cast<uint64_t>(first);
      while (available - at >= kLinkEntryHead + 1) {
        const uint32_t type = LoadU32(picture + at);
        const uint64_t length = LoadU32(picture + at + 4);
        // Type 0 ends the list. The length test keeps at within available, which the subtraction
        // in the loop condition needs.
        if (type == 0 || length > available - at - kLinkEntryHead) break;
        if (type == kLinkEntryUtf16) {
          const uint8_t* text = picture + at + kLinkEntryHead;
          // Takes whole 16-bit units only, so an odd last byte is ignored, and stops at a zero
          // unit.
          for (uint64_t k = 0; k + 1 < length; k += 2) {
            const char16_t c = static_cast<char16_t>(LoadU16(text + k));
            if (c == 0) break;
            name.push_back(c);
          }
          if (!name.empty()) break;
        }
        at += kLinkEntryHead + length;
      }
    }
  }
  // Reached for the older record type too, whose data are not searched for UTF-16 entries.
  if (name.empty() && ansiLength != 0)
    MultiByteToWString(name, reinterpret_cast<const char*>(ansi), static_cast<int32_t>(ansiLength),
                       plat::AnsiCodePage());
  if (name.empty()) return 0;
  return MakeRelativeLink(name, 0x10);
}
