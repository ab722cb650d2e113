// Reading a picture's data, filing the picture in the current block (inline, or as a shape's
// picture) and placing its anchor character.
#include "common/error.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kFieldLinkedPictureMissing = 0x8000;  // the field's linked picture is missing
constexpr char16_t kAnchorCharacter = 1;

}  // namespace

void CFImport::ReadPicture() {
  CFPicture picture;
  PictureFieldsRec fields = PictureFields();
  picture.TakeFields(fields);
  picture.binLength = 0;
  const bool shapePicture = (curState_.secondFlags & kSecondShapePicture) != 0;
  tokenId_ = shapePicture ? kTokenNothing : kTokenPictureAnchor;

  bool ownPicprop = false;
  if (picturePropsPending_) {
    picturePropsPending_ = false;
    picture.nameRef = pictureShape_.nameRef;
    ownPicprop = true;
  }

  ReadHexData(picture.data, fields.binLength);
  fields.binLength = 0;
  SetPictureFields(fields);
  // Nothing read (no digits, a single one, raw data past the end of the input, or data the input
  // ends in): no picture and no anchor for it; the text around it stays. The rest of the group is
  // skipped, so that the same data are not met again and again.
  if (picture.data.Length() == 0) {
    SkipGroup();
    return;
  }

  const bool converted = ConvertPictureData(picture, DefaultPictureSize());
  if (!converted) {
    picture.data = CFBuffer();
    picture.hostSize = 0;
  }
  if (shapePicture) {
    FileShapePicture(picture, converted);
  } else {
    FileInlinePicture(picture, ownPicprop);
  }
}

void CFImport::FileInlinePicture(CFPicture& picture, bool ownPicprop) {
  FVector<CFPicture>& pictures = CurrentBlock().pictures_;
  // The result of a field whose linked picture is missing: this picture takes the place of the
  // link's, whose anchor character is already in the text.
  if (curState_.fieldLevel != 0 && (FieldEntryFlags(curState_.fieldLevel) & kFieldLinkedPictureMissing) &&
      !pictures.empty()) {
    picture.flags |= pictures.back().flags | kPictureAnchored;
    picture.textPosition = pictures.back().textPosition;
    pictures.pop_back();
  }
  // A picture linked by its own "picprop" group.
  if (picture.name.empty() && ownPicprop && !pictureShape_.pibName.empty()) picture.name = pictureShape_.pibName;
  pictures.push_back(picture);
  if (QvObjectWaiting()) FinishQvObject(pictures.back());
}

void CFImport::FileShapePicture(CFPicture& picture, bool converted) {
  CFShape* shape = CurrentShape();
  if (shape == nullptr) return;
  picture.name = shape->pibName;
  FVector<CFPicture>& pictures = CurrentBlock().shapePictures_;
  if (shape->pictureIndex == 0 || shape->pictureIndex > pictures.size()) {
    pictures.push_back(picture);
    shape->pictureIndex = static_cast<uint32_t>(pictures.size());
    if (QvObjectWaiting()) FinishQvObject(pictures.back());
    return;
  }
  // A second picture replaces the first unless it could not be converted.
  if (!converted) return;
  CFPicture& entry = pictures[shape->pictureIndex - 1];
  entry = picture;
  if (QvObjectWaiting()) FinishQvObject(entry);
}

void CFImport::InsertPictureAnchor() {
  FVector<CFPicture>& pictures = CurrentBlock().pictures_;
  if (pictures.empty()) ThrowFilterError(FilterErrorCode::Internal);
  CFPicture& last = pictures.back();
  if (last.flags & kPictureAnchored) return;
  AppendBlockChar(kAnchorCharacter);
  last.textPosition = GetBlockTextPos();
  last.flags |= kPictureAnchored;
  CloseRun();
}
