// The words of an RTF "object" group and of the host's control-object groups: they fill the object
// fields of the group state and the object state of the context; the object itself is completed
// at the end of its group (object_finish.cpp) or with the picture that follows it
// (control_object.cpp).
#include <algorithm>
#include <iterator>

#include "common/error.h"
#include "platform/ole_storage.h"
#include "reader/content/object_layout.h"
#include "reader/content/object_state.h"
#include "reader/content/picture_layout.h"
#include "reader/import.h"

namespace {
// The field-stack flag of a field result that is replaced (its picture is already in place).
constexpr uint32_t kFieldResultReplaced = 0x2;
}  // namespace

void CFImport::HandleObjectWord() {
  GroupStateRec& s = curState_;
  const bool inObject = s.destination == kCwObject;
  switch (tokenId_) {
    case kCwObject: {
      if ((s.stateFlags & (kStateHiddenOrDeleted | kStateDropText)) != 0 ||
          (s.destination == kCwFldrslt && (FieldEntryFlags(s.fieldLevel) & kFieldResultReplaced) != 0) ||
          (s.objectFields[kObjectBits] & kObjectOpen) != 0 || s.textSlot != kSlotBody) {
        SkipGroup();
        return;
      }
      objectResultSeen_ = false;
      s.objectFields[kObjectType] = kCwObjemb;
      s.objectFields[kObjectWidth] = static_cast<uint32_t>(-1);
      s.objectFields[kObjectHeight] = static_cast<uint32_t>(-1);
      s.objectFields[kObjectScaleX] = 100;
      s.objectFields[kObjectScaleY] = 100;
      s.objectFields[kObjectBits] = kObjectOpen;
      std::fill(std::begin(objectClassId_), std::end(objectClassId_), uint8_t(0));
      objectClassIdValid_ = false;
      s.destination = kCwObject;
      s.destinationToFinish = kCwObject;
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      s.textSlot = kSlotDropped;
      return;
    }
    case kCwObjautlink:
    case kCwObjemb:
    case kCwObjhtml:
    case kCwObjicemb:
    case kCwObjlink:
    case kCwObjocx:
    case kCwObjpub:
    case kCwObjsub:
      s.objectFields[kObjectType] = static_cast<uint32_t>(tokenId_);
      return;
    case kCwObjw:
      s.objectFields[kObjectWidth] = static_cast<uint32_t>(parameter_);
      return;
    case kCwObjh:
      s.objectFields[kObjectHeight] = static_cast<uint32_t>(parameter_);
      return;
    case kCwObjscalex:
      if (parameter_ >= 1) s.objectFields[kObjectScaleX] = static_cast<uint32_t>(parameter_);
      return;
    case kCwObjscaley:
      if (parameter_ >= 1) s.objectFields[kObjectScaleY] = static_cast<uint32_t>(parameter_);
      return;
    case kCwLinkself:
      s.objectFields[kObjectBits] |= kObjectLinkSelf;
      return;
    case kCwObjdata:
      if (!inObject) {
        SkipGroup();
        return;
      }
      objectBinLength_ = 0;
      s.destination = kCwObjdata;
      return;
    case kCwObjclass:
      s.destination = kCwObjclass;
      s.destinationToFinish = kCwObjclass;
      s.textSlot = kSlotObjectClass;
      s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
      return;
    case kCwOleclsid:
      if (!inObject) {
        SkipGroup();
        return;
      }
      textSlots_[kSlotObjectClassId].clear();
      s.destination = kCwOleclsid;
      s.destinationToFinish = kCwOleclsid;
      s.textSlot = kSlotObjectClassId;
      s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
      return;
    case kCwResult:
      if (!inObject || objectResultSeen_) {
        SkipGroup();
        return;
      }
      objectResultSeen_ = true;
      s.destination = kCwResult;
      s.stateFlags &= ~(kStateDropText | kStateCollectText);
      s.textSlot = kSlotBody;
      return;
    default:
      return;
  }
}

void CFImport::ParseObjectClsid() {
  FWString& text = textSlots_[kSlotObjectClassId];
  if (text.empty()) return;
  uint8_t id[16] = {};
  if (plat::ClassIdFromString(text.c_str(), id) >= 0) {
    std::copy(std::begin(id), std::end(id), std::begin(objectClassId_));
    objectClassIdValid_ = true;
  }
}

void CFImport::CheckObjectClass() {
  static constexpr char16_t kHtmlForm[] = u"Forms.HTML:";
  FWString& text = textSlots_[kSlotObjectClass];
  if (text.compare(0, std::size(kHtmlForm) - 1, kHtmlForm) == 0) htmlFormObject_ = true;
  text.clear();
}

namespace {

// Raw data announced by "bin" are read at the word: left to the token loop, a first byte that is a
// brace, a backslash, a line break or a NUL would be taken for RTF. Data cut off by the end of the
// input are skipped to that end. The rest of the group is skipped either way.
uint32_t ReadRawData(CFImport& im, CFBuffer& buffer, uint32_t length) {
  const uint32_t read = im.ReadHexData(buffer, length);
  if (read == 0) im.SkipBytes(length);
  im.SkipGroup();
  return read;
}

void TakeXml(CFImport::QvObjectState& q, uint32_t read) {
  q.xmlSize = read;
  if (q.declaredLength != 0 && q.declaredLength != q.xmlSize) {
    q.xmlSize = 0;
    q.xml.Resize(0);
  }
}

}  // namespace

void CFImport::ReadObjectData(uint32_t destination) {
  PushBackChar();
  CFBuffer& data = destination == kCwObjdata ? objectData_ : qvObject_.xml;
  const uint32_t length = ReadHexData(data, 0);
  if (destination == kCwObjdata)
    objectPictureMark_ = static_cast<uint32_t>(CurrentBlock().pictures_.size());
  else
    TakeXml(qvObject_, length);
  // Nothing read: data that the input ends in leave the read position where it was, so the rest of
  // the group is skipped rather than met again and again.
  if (length == 0) SkipGroup();
  tokenId_ = kTokenNothing;
}

bool CFImport::TakeObjectBinLength(uint32_t length) {
  switch (curState_.destination) {
    case kCwObjdata:
      objectBinLength_ = length;
      if (length != 0) {
        ReadRawData(*this, objectData_, length);
        objectPictureMark_ = static_cast<uint32_t>(CurrentBlock().pictures_.size());
      }
      return true;
    case kCwQvfixedobj:
      fixedObjectBinLength_ = length;
      if (length != 0) ReadFixedObjectData(length);
      return true;
    case kCwQvNetCntlXML:
      qvObject_.binLength = length;
      if (qvObject_.declaredLength != 0 && qvObject_.declaredLength != length) {
        // Data of another length than declared are no control's XML.
        SkipBytes(length);
      } else if (length != 0) {
        TakeXml(qvObject_, ReadRawData(*this, qvObject_.xml, length));
      }
      return true;
    default:
      return false;
  }
}

void CFImport::ResetQvObject() { qvObject_ = QvObjectState(); }

void CFImport::HandleQvObjectWord() {
  GroupStateRec& s = curState_;
  const bool inQvObject = s.destination == kCwQvObject;
  QvObjectState& q = qvObject_;
  switch (tokenId_) {
    case kCwQvObject:
      if (parameter_ != int32_t(host_item::kHostObjectChart) && parameter_ != int32_t(host_item::kHostObjectNetControl)) {
        SkipGroup();
        return;
      }
      ResetQvObject();
      s.destination = kCwQvObject;
      q.kind = static_cast<uint32_t>(parameter_);
      return;
    case kCwQvChartVersion:
      if (inQvObject && !(q.kind == host_item::kHostObjectChart && parameter_ == int32_t(kControlDataVersion))) SkipGroup();
      return;
    case kCwQvNetCntlVersion:
      if (!inQvObject) return;
      q.version = static_cast<uint32_t>(parameter_);
      if (parameter_ != int32_t(kControlDataVersion)) SkipGroup();
      return;
    case kCwQvChartXML:
    case kCwQvNetCntlXML:
      if (!inQvObject || (tokenId_ == kCwQvChartXML && q.kind != host_item::kHostObjectChart)) {
        SkipGroup();
        return;
      }
      q.declaredLength = parameterNonNeg_;
      q.binLength = 0;
      s.destination = kCwQvNetCntlXML;
      return;
    case kCwQvObjectNoImage:
      if (inQvObject) q.noImage = 1;
      return;
    case kCwQvfixedobj:
      s.destination = kCwQvfixedobj;
      fixedObjectBinLength_ = 0;
      return;
    default:  // "qvfixedimage": accepted, nothing to do
      return;
  }
}
