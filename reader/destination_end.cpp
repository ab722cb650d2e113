// Destination ends: the action that runs when the group that opened a destination closes, and the
// closing of an "info" group that the document leaves open.
#include "common/control_word_ids.h"
#include "common/error.h"
#include "common/strings.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kListNumberingPn = 0x4;  // old-style numbering is pending for the paragraph

}  // namespace

bool CFImport::EndDestination() {
  const uint32_t destination = curState_.destinationToFinish;
  switch (destination) {
    case kCwBackground:
      TakeBackgroundShape(1);
      return false;
    case kCwBkmkstart:
      EndBookmarkName();
      return false;
    case kCwComment:
    case kCwGenerator:
      CheckGenerator();
      return false;
    case kCwDo:
      FinishDrawObject();
      return false;
    case kCwFfdeftext:
    case kCwFfentrymcr:
    case kCwFfexitmcr:
    case kCwFfformat:
    case kCwFfhelptext:
    case kCwFfl:
    case kCwFfname:
    case kCwFfstattext:
    case kCwFormfield:
      EndFormFieldText(destination);
      return false;
    case kCwField:
    case kCwFldrslt:
      EndField();
      return false;
    case kCwFldinst:
      // True when the instruction prepared a character that comes before the group closes.
      return EvalFieldInstruction();
    case kCwFooter:
    case kCwFooterf:
    case kCwFooterl:
    case kCwFooterr:
    case kCwHeader:
    case kCwHeaderf:
    case kCwHeaderl:
    case kCwHeaderr:
      // The story's own group closes: its reading ends. In the main document nothing happens.
      if (parent_ != nullptr) tokenId_ = kTokenEndOfInput;
      return false;
    case kCwShptxt:
      tokenId_ = kTokenEndOfInput;
      return false;
    case kCwHlinkbase: {
      FWString& text = textSlots_[kSlotLinkBase];
      TrimSpaces(text);
      hlinkBaseText_ = text;
      text.clear();
      return false;
    }
    case kCwInfo:
      EndInfoGroup();
      return false;
    case kCwTitle: {
      FWString& text = textSlots_[kSlotTitle];
      TrimSpaces(text);
      if (!text.empty()) docInfoInUse_->SetTitle(text.data(), text.size());
      text.clear();
      return false;
    }
    case kCwStylesheet:
      BuildHostStyles();
      contextFlags_ &= ~kContextStyleSheet;
      return false;
    case kDestStyleEntry:
      EndStyleEntry();
      return false;
    case kDestFontEntry:
      FinishFontEntry();
      return false;
    case kCwList:
      AddListUnderConstruction();
      return false;
    case kCwListoverride:
      AddOverrideUnderConstruction();
      return false;
    case kCwListlevel:
      EndListLevel();
      return false;
    case kCwLfolevel:
      EndLfoLevel();
      return false;
    case kCwListtable:
    case kCwListoverridetable:
      LinkListTables(destination);
      return false;
    case kCwPn:
      EndPnGroup();
      return false;
    case kCwPnseclvl:
      EndPnSectionLevel();
      return false;
    case kCwPntxta:
      EndPnTextAfter();
      textSlots_[kSlotPnTextAfter].clear();
      return false;
    case kCwPntxtb:
      EndPnTextBefore();
      textSlots_[kSlotPnTextBefore].clear();
      return false;
    case kCwNesttableprops:
      return false;
    case kCwObjclass:
      CheckObjectClass();
      return false;
    case kCwObject:
      FinishObject();
      return false;
    case kCwOleclsid:
      ParseObjectClsid();
      return false;
    case kCwPicprop:
      RestorePicturePointers();
      return false;
    case kCwShp:
      EndShape();
      return false;
    case kCwShpinst:
      EndShapeInstance();
      return false;
    case kCwSn:
      LookupShapePropName();
      return false;
    case kCwSp:
      if (ShapePropNameFound() && (onceOnlyFlags_ & kOnceShapeValueOpen)) SetShapeProp();
      return false;
    case kCwTc:
      EndTocEntry();
      return false;
    case kCwXe:
      EndIndexEntry();
      return false;
    case kCwQvfielddatadef:
    case kCwQvfielddef:
    case kCwQvfieldend:
    case kCwQvfieldstart:
    case kCwQvfieldtext:
      EndQvFieldGroup(destination);
      return false;
    case kCwQvlink:
      EndQvLinkGroup();
      return false;
    default:
      // A destination to finish that has no end action.
      ThrowFilterError(FilterErrorCode::Internal);
  }
}

void CFImport::EndInfoGroup() { SetLinkBasePath(); }

void CFImport::LeaveInfoGroup() {
  if (!(curState_.secondFlags & kSecondInfoOpen)) return;
  // Close the groups inside the "info" group: those whose enclosing group is inside it too. The
  // loop ends at the info group itself, however its own destination was changed since, and never
  // pops past the stack.
  while (curState_.destinationToFinish != kCwInfo && !stateStack_.empty() &&
         (stateStack_.back().secondFlags & kSecondInfoOpen)) {
    if (curState_.destinationToFinish != 0) EndDestination();
    PopGroupState();
  }
  // A destination written straight inside "{\info" took the place of the info group's own end.
  if (curState_.destinationToFinish != 0 && curState_.destinationToFinish != kCwInfo) EndDestination();
  EndInfoGroup();
  curState_.destinationToFinish = 0;
  curState_.destination = kCwRtf;
  curState_.stateFlags &= ~(kStateDropText | kStateCollectText);
  curState_.textSlot = kSlotBody;
  curState_.secondFlags &= ~kSecondInfoOpen;
}

void CFImport::EndPnGroup() {
  if (pnLevel_.level != 0) listNumberingState_ |= kListNumberingPn;
}

void CFImport::EndPnSectionLevel() {
  int32_t level = pnLevel_.level;
  if (level >= 1 && level <= 9) pnDefaultLevels_[level] = pnLevel_;
}
