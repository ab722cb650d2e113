// The picture words: the "pict" group and the words that describe its picture, "shppict",
// "nonshppict", "picprop" and the "bin" word of raw data.
#include <cstring>

#include "common/control_word_ids.h"
#include "reader/content/shape_prop_ids.h"
#include "reader/import.h"

static_assert(sizeof(PictureFieldsRec) <= sizeof(GroupStateRec::pictureFields), "the picture fields fit the group state");

namespace {

constexpr uint32_t kFieldLinkedPictureInPlace = 0x2;  // the field's linked picture is already in place

// "blipupi" from another writer: the usual screen resolutions as they are meant, others within reason.
bool TakeUnitsPerInch(int32_t value, bool ownWriter, uint32_t& unitsPerInch) {
  if (value < 1) return false;
  if (ownWriter) {
    unitsPerInch = static_cast<uint32_t>(value);
    return true;
  }
  switch (value) {
    case 71: unitsPerInch = 72; return true;
    case 95: unitsPerInch = 96; return true;
    case 119: unitsPerInch = 120; return true;
    case 299: unitsPerInch = 300; return true;
    default: break;
  }
  if (value < 10 || value > 2540) return false;
  unitsPerInch = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

PictureFieldsRec CFImport::PictureFields() const {
  PictureFieldsRec fields;
  std::memcpy(&fields, curState_.pictureFields, sizeof fields);
  return fields;
}

void CFImport::SetPictureFields(const PictureFieldsRec& fields) {
  std::memcpy(curState_.pictureFields, &fields, sizeof fields);
}

void CFImport::HandlePictWord() {
  const int32_t word = tokenId_;
  GroupStateRec& s = curState_;
  const uint32_t destination = s.destination;
  PictureFieldsRec f = PictureFields();

  // The group is dropped: hidden, deleted or dropped text, or a field result whose linked picture
  // is already in place.
  auto groupIsDropped = [&] {
    if (s.stateFlags & (kStateHiddenOrDeleted | kStateDropText)) return true;
    return destination == kCwFldrslt && (FieldEntryFlags(s.fieldLevel) & kFieldLinkedPictureInPlace) != 0;
  };
  auto isShapePictureSlot = [&] {
    return s.textSlot == kSlotShapePropValue && destination == kCwSv && shapePropId_ == kShapePropPib;
  };
  auto dropText = [&] { s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText; };

  switch (word) {
    case kCwPict:
      picturePropsPending_ = false;
      if (destination != kCwShppict && destination != kCwNonshppict && groupIsDropped()) {
        SkipGroup();
        return;
      }
      if (s.textSlot == kSlotBody) {
        s.secondFlags &= ~kSecondShapePicture;
      } else if (isShapePictureSlot() || destination == kCwShppict) {
        s.secondFlags |= kSecondShapePicture;
      } else {
        SkipGroup();
        return;
      }
      SetPictureFields(PictureFieldsRec());
      tokenId_ = kTokenNothing;
      s.destination = kCwPict;
      dropText();
      return;
    case kCwShppict:
      if (groupIsDropped() || (s.textSlot != kSlotBody && !isShapePictureSlot())) {
        SkipGroup();
        return;
      }
      s.destination = kCwShppict;
      dropText();
      return;
    case kCwNonshppict:
      SkipGroup();
      return;
    case kCwPicprop:
      if (destination != kCwPict || picturePropsPending_ || (s.secondFlags & (kSecondPicprop | kSecondShapePicture))) {
        SkipGroup();
        return;
      }
      // The group's shape properties go into the picture's own shape until the group ends.
      shapeBeforePicprop_ = propertyShape_;
      pictureShape_.Init();
      propertyShape_ = &pictureShape_;
      picturePropsPending_ = true;
      s.secondFlags |= kSecondPicprop;
      s.destination = kCwPicprop;
      s.destinationToFinish = kCwPicprop;
      return;
    case kCwBin:
      if (destination == kCwPict) {
        f.binLength = parameterNonNeg_;
        SetPictureFields(f);
        // Raw bytes are read here: left to the token loop, a first byte that is a brace, a
        // backslash, a line break or a NUL would be taken for RTF.
        if (f.binLength != 0) ReadPicture();
      } else if (!TakeObjectBinLength(parameterNonNeg_)) {
        SkipBytes(parameterNonNeg_);
      }
      return;
    case kCwWbitmap:
    case kCwDibitmap:
    case kCwPmmetafile:
      f.type = static_cast<uint32_t>(word);
      f.typeParam = parameter_;
      break;
    case kCwWmetafile:
      f.type = kCwWmetafile;
      f.typeParam = HasParameterText() ? parameter_ : 1;
      break;
    case kCwEmfblip:
    case kCwJpegblip:
    case kCwMacpict:
    case kCwPngblip:
      f.type = static_cast<uint32_t>(word);
      f.typeParam = 0;
      break;
    case kCwWbmbitspixel: f.bitsPerPixel = parameterNonNeg_; break;
    case kCwWbmplanes: f.planes = parameterNonNeg_; break;
    case kCwWbmwidthbytes: f.widthBytes = parameterNonNeg_; break;
    case kCwPicw: f.width = static_cast<int32_t>(parameterNonNeg_); break;
    case kCwPich: f.height = static_cast<int32_t>(parameterNonNeg_); break;
    case kCwPicwgoal:
    case kCwPicwGoal: f.goalWidth = static_cast<int32_t>(parameterNonNeg_); break;
    case kCwPichgoal:
    case kCwPichGoal: f.goalHeight = static_cast<int32_t>(parameterNonNeg_); break;
    case kCwPicscalex:
      if (parameter_ >= 1) f.scaleX = static_cast<uint32_t>(parameter_);
      break;
    case kCwPicscaley:
      if (parameter_ >= 1) f.scaleY = static_cast<uint32_t>(parameter_);
      break;
    case kCwBlipupi:
      TakeUnitsPerInch(parameter_, ownWriter_, f.unitsPerInch);
      break;
    default:
      return;
  }
  SetPictureFields(f);
}

void CFImport::RestorePicturePointers() { propertyShape_ = shapeBeforePicprop_; }
