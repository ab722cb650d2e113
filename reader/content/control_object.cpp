// Control objects of the host (charts and net controls): the XML of a "qvObject" group and the
// picture that follows it become one inline item whose data are a ControlObjectDataRec.
#include <cstring>

#include "reader/content/object_layout.h"
#include "reader/content/picture.h"
#include "reader/content/picture_layout.h"
#include "reader/import.h"
#include "reader/record_writer.h"

namespace {
// The head of a host item, which the image of a control leaves out.
constexpr uint64_t kItemHeadSize = 20;
}  // namespace

bool CFImport::FinishQvObject(CFPicture& picture) {
  QvObjectState& q = qvObject_;
  bool done = false;
  if ((q.kind == host_item::kHostObjectChart || q.kind == host_item::kHostObjectNetControl) && q.version == kControlDataVersion && q.xmlSize != 0 &&
      q.xmlSize <= q.xml.Length()) {
    // The image: the picture's data as its host item carries them, without the item's head.
    CFBuffer image;
    if (!q.noImage) {
      bool anyName = false;
      const uint64_t packed = GetPictureListSize(&picture, &picture + 1, anyName, false);
      if (packed > kItemHeadSize) {
        if (packed > UINT32_MAX) ThrowFilterError(FilterErrorCode::OutOfMemory);
        CFBuffer scratch;
        CFRecordWriter out(scratch.Resize(static_cast<uint32_t>(packed)), packed);
        WritePictureList(out, &picture, &picture + 1, false);
        out.Finish();
        const uint32_t size = static_cast<uint32_t>(packed - kItemHeadSize);
        std::memcpy(image.Resize(size), scratch.Data() + kItemHeadSize, size);
      }
    }
    const uint64_t total = uint64_t(q.headerSize) + q.xmlSize + image.Length();
    if (total > UINT32_MAX) ThrowFilterError(FilterErrorCode::OutOfMemory);
    CFBuffer data;
    uint8_t* p = data.Resize(static_cast<uint32_t>(total));
    StoreU32(p + 0, q.version);
    StoreU32(p + 4, q.headerSize);
    StoreU32(p + 8, q.xmlSize);
    StoreU32(p + 12, 0);
    std::memcpy(p + q.headerSize, q.xml.Data(), q.xmlSize);
    if (image.Length() != 0) std::memcpy(p + q.headerSize + q.xmlSize, image.Data(), image.Length());
    picture.data = data;
    picture.hostSize = static_cast<uint32_t>(total);
    picture.type = kPictureObject;
    picture.objectKind = q.kind;
    picture.objectFlags = 0;
    picture.packedForm = 0;  // sized as a picture above; packed as the object it is now
    done = true;
  }
  ResetQvObject();
  return done;
}
