// The end of an RTF "object" group: an embedded object's OLE 1.0 data become the OLE 2 storage of
// an inline host item, carried by the object's result picture (or by a placeholder rectangle when
// there is none). A conversion that fails in any OLE call leaves the picture as it is.
#include <cstring>

#include "common/error.h"
#include "common/ole_stream.h"
#include "platform/global_memory.h"
#include "platform/ole_storage.h"
#include "platform/system_info.h"
#include "reader/content/object_item.h"
#include "reader/content/object_state.h"
#include "reader/content/picture_layout.h"
#include "reader/content/picture.h"
#include "reader/content/shape_record.h"
#include "reader/import.h"

namespace {

// Option bit of the host: embedded objects stay pictures.
constexpr uint32_t kOptionNoObjects = 0x10000;
// A metafile in the host's form has this header in front. It is skipped when the data already hold
// it, and counted into hostSize when they do not.
constexpr uint32_t kPlaceableHeaderSize = 22;

// The object's size and scales, as the object words gave them.
struct ObjectGeometry {
  int32_t width, height, scaleX, scaleY;
};

// Only positive values replace the picture's own. A width of -1, the default that "object" sets,
// therefore keeps the goal width of the result picture.
void TakeObjectGeometry(CFPicture& target, const ObjectGeometry& g) {
  if (g.width > 0) target.goalWidth = g.width;
  if (g.height > 0) target.goalHeight = g.height;
  if (g.scaleX > 0) target.scaleX = static_cast<uint32_t>(g.scaleX);
  if (g.scaleY > 0) target.scaleY = static_cast<uint32_t>(g.scaleY);
}

// Twips to 0.01 mm: 2540 / 1440 is 254 / 144, and 72 is half the divisor, for rounding. 1440 twips
// give (365760 + 72) / 144 = 2540. The product is taken in 64 bits and the result held to the
// 32-bit range.
int32_t MetafileExtent(int32_t twips) {
  const int64_t v = (int64_t(twips) * 254 + 72) / 144;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Owns what one conversion creates; everything is released on every path.
class CFObjectConversion {
 public:
  // Run can stop after any step, so the storage and the block are released only if they were made.
  // The block is freed here, so its bytes must be copied out while the conversion is still in
  // scope.
  ~CFObjectConversion() {
    plat::ReleasePresentation(&presentation_);
    if (storage_ != nullptr) plat::StorageRelease(storage_);
    if (storageBlock_ != nullptr) plat::GlobFree(storageBlock_);
  }

  // Steps 4 to 7 without the picture: the OLE 1.0 bytes into a compound file with the given
  // metafile (or the object's own) as its presentation. False when any call fails.
  bool Run(CFStreamSource& source, CFBuffer& objectData, const uint8_t* classId, const CFBuffer* metafile,
           uint32_t metafileSkip, int32_t goalWidth, int32_t goalHeight) {
    plat::GlobalHandle block = plat::GlobAlloc(plat::kGmemMoveable, objectData.Length());
    if (block == nullptr) return false;
    std::memcpy(plat::GlobLock(block), objectData.Data(), objectData.Length());
    plat::GlobUnlock(block);
    // The bytes now live in the block. Emptying the buffer avoids holding them twice, but it also
    // means Run consumes the object data even when a later call fails.
    objectData.Resize(0);
    plat::ByteStream* stream = nullptr;
    // Once the stream exists it owns the block, which is why only this failure branch frees it.
    if (plat::CreateStreamOnGlobal(block, true, &stream) < 0) {
      plat::GlobFree(block);
      return false;
    }
    source.SetStream(stream);
    plat::StreamRelease(stream);  // the source holds its own reference
    if (plat::CreateObjectStorage(&storage_) < 0) return false;
    CFOleStream adapter(&source);
    if (plat::ConvertOle1ToStorage(adapter.AsOle1Stream(), storage_, &presentation_) < 0) return false;
    // Without a valid "oleclsid" the class pointer is null and the storage keeps the class that
    // the conversion gave it.
    if (classId != nullptr && plat::StorageSetClass(storage_, classId) < 0) return false;

    const uint8_t* bits = nullptr;
    uint64_t bitsSize = 0;
    // This copies the record, not the bits behind its handle. The bits go into ownBits before the
    // presentation is released below, and ownBits stays in scope until the metafile has been
    // cached.
    plat::Ole1Presentation own = presentation_;
    FVector<uint8_t> ownBits;
    // The result picture's metafile comes before the object's own. It must be longer than the part
    // skipped: 80 bytes with a 22-byte header leave 58, while 22 bytes leave nothing and the
    // object's own metafile is tried.
    if (metafile != nullptr && metafile->Length() > metafileSkip) {
      bits = metafile->Data() + metafileSkip;
      bitsSize = metafile->Length() - metafileSkip;
    } else if (own.format == plat::kClipMetafilePict && own.bits != nullptr) {
      // The smaller of the two sizes, so that a declared size larger than the block does not read
      // past it, and spare bytes at the block's end are not taken.
      const uint64_t size = plat::GlobSize(own.bits) < own.size ? plat::GlobSize(own.bits) : own.size;
      const uint8_t* locked = static_cast<const uint8_t*>(plat::GlobLock(own.bits));
      if (locked != nullptr) ownBits.assign(locked, locked + size);
      plat::GlobUnlock(own.bits);
      bits = ownBits.data();
      bitsSize = ownBits.size();
    }
    plat::ReleasePresentation(&presentation_);
    // With no metafile from either side the storage is finished without a cached presentation,
    // which is not a failure.
    if (bits != nullptr && bitsSize != 0) {
      if (bitsSize > UINT32_MAX) return false;
      if (plat::StorageCacheMetafile(storage_, bits, static_cast<uint32_t>(bitsSize), MetafileExtent(goalWidth),
                                     MetafileExtent(goalHeight)) < 0)
        return false;
    }
    uint64_t size = 0;
    // The item adds kOleItemOverhead bytes, so the sum must still fit 32 bits. The block must
    // really hold size bytes because WriteOleObjectData copies that many.
    if (plat::StorageFinish(storage_, &storageBlock_, &size) < 0 || size == 0 || size > UINT32_MAX - kOleItemOverhead ||
        storageBlock_ == nullptr || plat::GlobSize(storageBlock_) < size)
      return false;
    storageSize_ = static_cast<uint32_t>(size);
    return true;
  }

  // Both accessors have meaning only after Run has returned true. The block stays the property of
  // the conversion.
  uint32_t StorageSize() const { return storageSize_; }
  plat::GlobalHandle StorageBlock() const { return storageBlock_; }

 private:
  plat::ObjectStorage* storage_ = nullptr;
  plat::Ole1Presentation presentation_;
  plat::GlobalHandle storageBlock_ = nullptr;
  uint32_t storageSize_ = 0;
};

}  // namespace

// The item is the header, the storage and a 16-byte tail; with the 42-byte header, a storage of
// 1000 bytes puts the tail at 1042. The caller must keep storageSize + kOleItemOverhead within 32
// bits, as Run does.
void WriteOleObjectData(CFBuffer& out, const uint8_t* storage, uint32_t storageSize, uint32_t itemNumber,
                        int32_t pixelWidth, int32_t pixelHeight) {
  uint8_t* p = out.Resize(storageSize + kOleItemOverhead);
  // The template goes down first, since the stores after it fill in the values that differ from
  // item to item.
  std::memcpy(p, kOleItemHeaderTemplate, kOleItemHeaderSize);
  StoreU32(p + kOleItemSizeOffset, storageSize + kOleItemOverhead - 4);
  StoreU32(p + kOleItemNumberOffset, itemNumber);
  StoreU32(p + kOleItemStorageSizeOffset, storageSize);
  if (storageSize != 0) std::memcpy(p + kOleItemHeaderSize, storage, storageSize);
  uint8_t* tail = p + kOleItemHeaderSize + storageSize;
  StoreU32(tail + 0, 0);
  StoreU32(tail + 4, 0);
  StoreI32(tail + 8, pixelWidth);
  StoreI32(tail + 12, pixelHeight);
}

void CFImport::FinishObject() {
  const GroupStateRec& s = curState_;
  CFStreamSource source;
  // "object" presets the type to kCwObjemb, so a group without a type word counts as embedded. For
  // other types and for self links the data are dropped unread.
  const bool embedded = objectData_.Length() != 0 && s.objectFields[kObjectType] == kCwObjemb &&
                        (s.objectFields[kObjectBits] & kObjectLinkSelf) == 0;
  if (embedded) ConvertObject(source);
  // Clean-up on every path.
  objectData_.Resize(0);
  objectResultSeen_ = false;
  source.Commit();
}

// Picks the picture that carries the object, converts the data into it, then ties it to the shape.
// A failed conversion returns before the object's sizes are applied and before the shape is
// touched.
void CFImport::ConvertObject(CFStreamSource& source) {
  const GroupStateRec& s = curState_;
  const ObjectGeometry geometry{ObjectField(s, kObjectWidth), ObjectField(s, kObjectHeight),
                                ObjectField(s, kObjectScaleX), ObjectField(s, kObjectScaleY)};
  CFTextBlock& block = CurrentBlock();
  // The number of pictures in the block when the object data were read. A result picture that came
  // after them is at this index: with 3 pictures before, it is pictures_[3].
  const uint32_t mark = objectPictureMark_;

  // The picture that carries the object.
  enum { kNoShape, kShapePicture, kNewShapePicture } shapeMode = kNoShape;
  CFShape* shape = nullptr;
  if (parent_ != nullptr && (storyKind_ == kStoryShapeText || storyKind_ == kStoryShapeTextInHeader))
    shape = parent_->CurrentShape();
  // The shape's pictures are kept in the parent's block, not in the block of the shape's text.
  FVector<CFPicture>* parentShapePictures = shape != nullptr ? &parent_->CurrentBlock().shapePictures_ : nullptr;
  CFPicture* target = nullptr;
  bool placeholder = false;
  // pictureIndex counts from 1 and 0 means no picture, so both ends are tested before 1 is
  // subtracted.
  if (shape != nullptr && shape->pictureIndex != 0 && shape->pictureIndex <= parentShapePictures->size()) {
    target = &(*parentShapePictures)[shape->pictureIndex - 1];
    shapeMode = kShapePicture;
  } else {
    if (block.pictures_.size() > mark) {
      target = &block.pictures_[mark];
    } else {
      CFPicture p;
      p.type = kPicturePlaceholderWmf;
      p.typeParam = 8;
      // At 1440 units per inch one metafile unit is one twip, so the goal sizes serve directly as
      // the rectangle's extent.
      p.unitsPerInch = 1440;
      p.goalWidth = geometry.width >= 1 ? geometry.width : twipsPer100PixelsX_;
      p.goalHeight = geometry.height >= 1 ? geometry.height : twipsPer100PixelsY_;
      p.scaleX = static_cast<uint32_t>(geometry.scaleX);
      p.scaleY = static_cast<uint32_t>(geometry.scaleY);
      MakeRectangleMetafile(p.data, static_cast<uint16_t>(p.goalWidth), static_cast<uint16_t>(p.goalHeight));
      // The data hold no placeable header but the host size counts one: 58 + 22 = 80.
      p.hostSize = p.data.Length() + kPlaceableHeaderSize;
      p.SetExtension("wmf");
      block.pictures_.push_back(p);
      InsertPictureAnchor();
      // Taken only after the insertion, because push_back stores a copy and may move the elements.
      target = &block.pictures_.back();
      placeholder = true;
    }
    const size_t storyText = block.text_.size();
    // The shape takes the object as its own picture only if the object is all its text holds: no
    // pictures before it, and either no text or the single anchor character. The length is read
    // after a placeholder's anchor has been inserted.
    if (shape != nullptr && (shape->flags & CFShape::kFlagDrawing) && shape->pictureIndex == 0 &&
        shape->textBlockCount == 0 && mark == 0 &&
        (storyText == 0 || (storyText == 1 && !block.pictures_.empty())))
      shapeMode = kNewShapePicture;
  }

  bool converted = false;
  if ((optionBits_ & kOptionNoObjects) != 0 || htmlFormObject_) {
    // The flag applies to one object and is cleared here, or the next one would stay a picture
    // too.
    htmlFormObject_ = false;
    TakeObjectGeometry(*target, geometry);
  } else {
    const CFBuffer* metafile = nullptr;
    uint32_t skip = 0;
    // Only a result picture of this type lends its metafile. For other types, including metafiles
    // that ConvertWindowsMetafile retyped as kPicturePlaceholderWmf, Run falls back on the
    // object's own.
    if (!placeholder && target->type == kPictureWmetafile && target->data.Length() != 0) {
      metafile = &target->data;
      // The storage takes the records of the metafile, not the placeable header before them.
      if (target->flags & kPicturePlaceableHeader) skip = kPlaceableHeaderSize;
    }
    CFObjectConversion conversion;
    if (!conversion.Run(source, objectData_, objectClassIdValid_ ? objectClassId_ : nullptr, metafile, skip,
                        target->goalWidth, target->goalHeight))
      return;
    // Run was given the picture's goal size. The object's sizes are applied afterwards and decide
    // the pixel size below.
    TakeObjectGeometry(*target, geometry);
    // Items are numbered in the outermost import, so that objects in nested stories share one
    // sequence.
    CFImport* main = this;
    while (main->parent_ != nullptr) main = main->parent_;
    const uint32_t item = ++main->objectItemCounter_;
    CFBuffer data;
    const uint8_t* storage = static_cast<const uint8_t*>(plat::GlobLock(conversion.StorageBlock()));
    if (storage == nullptr) return;
    // Twips to screen pixels: 2880 twips at 96 dpi are 2880 * 96 / 1440 = 192. The scales are not
    // applied.
    WriteOleObjectData(data, storage, conversion.StorageSize(), item,
                       plat::MulDiv(target->goalWidth, static_cast<int32_t>(dpi_.horizontal), 1440),
                       plat::MulDiv(target->goalHeight, static_cast<int32_t>(dpi_.vertical), 1440));
    plat::GlobUnlock(conversion.StorageBlock());
    target->type = kPictureObject;
    target->objectKind = host_item::kHostObjectOle;
    target->objectFlags = kOleObjectFlags;
    target->data = data;
    target->hostSize = conversion.StorageSize() + kOleItemOverhead;
    converted = true;
  }

  if (shapeMode == kShapePicture) {
    shape->kind = converted ? 2 : 1;
  } else if (shapeMode == kNewShapePicture) {
    // The copy is made last so that it carries the final type, data and sizes. The new size of the
    // list is also its 1-based index.
    parentShapePictures->push_back(*target);
    shape->pictureIndex = static_cast<uint32_t>(parentShapePictures->size());
  }
}
