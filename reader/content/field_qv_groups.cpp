// The host's own field groups: "qvfieldstart" with its type, flags and data definitions, the
// "qvfielddef" form with its "qvfieldtext" group, "qvfieldend", and the "qvlink" groups.
#include <cstring>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/import.h"
#include "reader/lexer.h"

using fieldrd::HostFieldType;

namespace {

// The word becomes both the destination, which later words of the group test, and the destination
// to finish, while the group's plain text goes to the dropped slot.
void DropGroupText(GroupStateRec& s, uint32_t word) {
  s.destination = word;
  s.destinationToFinish = word;
  s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
  s.textSlot = kSlotDropped;
}

// The field types that need kOptionHostLinks. With that option off, HandleQvFieldWord drops a
// field of such a type.
bool IsLinkType(int32_t type) {
  return type == static_cast<int32_t>(HostFieldType::Hyperlink) ||
         type == static_cast<int32_t>(HostFieldType::AnchorLink) ||
         type == static_cast<int32_t>(HostFieldType::LinkTarget);
}

}  // namespace

// qvParse carries the state from group to group: 0 when nothing is pending, kQvAcceptsData while a
// start or definition may still take its data, kQvTypedTaken once a typed record is accepted,
// kQvDropped while the rest of a refused field is passed over.
void CFImport::HandleQvFieldWord() {
  using namespace fieldrd;
  GroupStateRec& s = curState_;
  uint32_t& parse = fields_.qvParse;
  const bool accepts = (parse & kQvAcceptsData) && !(parse & kQvDropped);
  switch (tokenId_) {
    case kCwQvfieldstart:
      // The start word only resets the field's state. The id is given out in EndQvFieldGroup, when
      // the type, flags and data of the group are known.
      if (parse != 0) ThrowFilterError(FilterErrorCode::BadStructure);
      fields_.record = HostFieldRec{};
      openFieldFlags_ = 0;
      openFieldType_ = 0;
      parse = kQvAcceptsData;
      DropGroupText(s, kCwQvfieldstart);
      break;
    case kCwQvfieldtype:
      if (s.destination != kCwQvfieldstart) break;
      if (!(optionBits_ & kOptionHostLinks) && IsLinkType(parameter_)) {
        // The refusal outlasts this group: later data definitions are skipped until a text, end or
        // definition group finishes and sets qvParse back to 0.
        parse = kQvDropped;
        SkipGroup();
        return;
      }
      openFieldType_ = static_cast<uint8_t>(parameter_);
      break;
    case kCwQvfieldflags:
      if (s.destination == kCwQvfieldstart && !(parse & kQvDropped))
        openFieldFlags_ = static_cast<uint8_t>(parameter_);
      break;
    case kCwQvfielddatadef:
      if (parse & kQvDropped) {
        SkipGroup();
        return;
      }
      // A record takes its id from openFieldId_, so a definition without an open field is an error
      // unless the state is exactly kQvTypedTaken.
      if (openFieldId_ == 0 && parse != kQvTypedTaken) ThrowFilterError(FilterErrorCode::BadStructure);
      fields_.record = HostFieldRec{};
      // kQvTypedTaken survives from one definition to the next so that a field gets only its first
      // typed record.
      parse = (parse & kQvTypedTaken) | kQvAcceptsData;
      DropGroupText(s, kCwQvfielddatadef);
      break;
    case kCwQvfielddatatype:
      if (s.destination == kCwQvfielddatadef) fields_.record.type = static_cast<uint8_t>(parameter_);
      break;
    case kCwQvfielddataval:
      // Reading the data withdraws kQvAcceptsData, so a value that follows the data in its group
      // is ignored.
      if (accepts) fields_.record.value = static_cast<uint32_t>(parameter_);
      break;
    case kCwQvfieldbin:
      if (accepts) parse |= kQvBinary;
      break;
    case kCwQvfielddata:
      // A start or definition takes one data group; a second one finds kQvAcceptsData gone and is
      // skipped.
      if (!(parse & kQvAcceptsData)) {
        SkipGroup();
        return;
      }
      ReadQvFieldData();
      break;
    case kCwQvfielddef:
      if (parse != 0) ThrowFilterError(FilterErrorCode::BadStructure);
      DropGroupText(s, kCwQvfielddef);
      break;
    case kCwQvfieldend:
      DropGroupText(s, kCwQvfieldend);
      break;
    case kCwQvfieldtext:
      // Unlike the groups around it, this one holds document text, so dropping is turned off and
      // the text goes to the body slot.
      s.destination = kCwQvfieldtext;
      s.destinationToFinish = kCwQvfieldtext;
      s.stateFlags &= ~(kStateDropText | kStateCollectText);
      s.textSlot = kSlotBody;
      // A declared type holds only when a typed record was taken for it. Otherwise the field stays
      // open under its id with type 0.
      if (openFieldType_ != 0 && !(parse & kQvTypedTaken)) openFieldType_ = 0;
      break;
    default:
      break;
  }
  tokenId_ = kTokenNothing;
}

// Points the record into fields_.qvData instead of copying, so that buffer must live until
// CommitQvFieldRecord has passed the record to AddFieldRecord, which copies the bytes.
void CFImport::ReadQvFieldData() {
  using namespace fieldrd;
  uint32_t& parse = fields_.qvParse;
  if (parse & kQvDataRead) {
    fields_.record.data = nullptr;
    fields_.record.length = 0;
    fields_.qvData.Release();
    parse &= ~kQvDataRead;
  }
  if (parse & kQvDropped) {
    parse &= ~kQvAcceptsData;
    SkipGroup();
    return;
  }
  uint32_t count = 0;
  uint32_t c;
  do c = GetChar();
  while (c == ' ');
  // A bin word gives the number of raw bytes that follow. For hex text count stays 0 and the
  // character just read is put back, as it belongs to the data.
  if (c == kCharControl) {
    ReadControlWord();
    if (tokenId_ != kCwBin) ThrowFilterError(FilterErrorCode::BadStructure);
    ReadParameter();
    count = parameterNonNeg_;
  } else {
    PushBackChar();
  }
  const uint32_t length = ReadHexData(fields_.qvData, count);
  if (length != 0) {
    fields_.record.data = fields_.qvData.Data();
    fields_.record.length = length;
    parse |= kQvDataRead;
  }
  // Acceptance ends even if no byte was read; kQvDataRead is then unset and the commit stores
  // nothing.
  parse &= ~kQvAcceptsData;
}

// Stores the pending data as a record of the open field, then clears the state of this definition.
// A type or value given without data leaves no record.
void CFImport::CommitQvFieldRecord() {
  using namespace fieldrd;
  uint32_t& parse = fields_.qvParse;
  HostFieldRec& record = fields_.record;
  if (parse & kQvDataRead) {
    bool take = true;
    if (record.type != 0) {
      take = !(parse & kQvTypedTaken);
      if (take) parse |= kQvTypedTaken;
    } else if (openFieldType_ != 0) {
      take = !(parse & kQvUntypedTaken);
      if (take) {
        parse |= kQvUntypedTaken;
        openFieldFlags_ |= kRunHasRawRecord;
      }
    }
    if (take) {
      // Bytes 01 02 on a value of 0 give 1, then 1 * 256 + 2 = 258. A value already set is shifted
      // up in front of them. The number then lives in the record head, so the data is detached;
      // data marked kQvBinary stays as bytes.
      if (record.length <= 4 && !(parse & kQvBinary) && record.data != nullptr) {
        // A short text datum is a number, most significant byte first.
        for (uint32_t i = 0; i < record.length; ++i) record.value = record.value * 256 + record.data[i];
        record.data = nullptr;
        record.length = 0;
      }
      record.id = openFieldId_;
      AddFieldRecord(record);
    }
  }
  fields_.qvData.Release();
  parse &= kQvDropped | kQvTypedTaken;
  record = HostFieldRec{};
}

void CFImport::EndQvFieldGroup(uint32_t destination) {
  using namespace fieldrd;
  uint32_t& parse = fields_.qvParse;
  switch (destination) {
    case kCwQvfielddatadef:
      CommitQvFieldRecord();
      return;
    case kCwQvfieldstart: {
      const bool pageField = openFieldType_ == static_cast<uint32_t>(HostFieldType::PageNumber) ||
                             openFieldType_ == static_cast<uint32_t>(HostFieldType::PageCount);
      // Page fields are kept only in headers and footers, and a field also needs a free id. A
      // refused field leaves openFieldId_ untouched.
      if ((pageField && storyKind_ != kStoryHeaderFooter) || (parse & kQvDropped) || !FieldIdLeft()) {
        fields_.qvData.Release();
        fields_.record = HostFieldRec{};
        parse = kQvDropped;
        // A dropped field leaves its text as plain text.
        openFieldType_ = 0;
        openFieldFlags_ = 0;
        return;
      }
      // The id must be set before CommitQvFieldRecord, which stamps it on the record.
      ++fieldIdCounter_;
      openFieldId_ = fieldIdCounter_;
      fields_.openCode = 0;
      // This flag follows the data actually read and overrides the same bit given by qvfieldflags.
      if (parse & kQvDataRead) {
        openFieldFlags_ |= kRunHasRawRecord;
      } else {
        openFieldFlags_ &= static_cast<uint8_t>(~kRunHasRawRecord);
      }
      CommitQvFieldRecord();
      return;
    }
    case kCwQvfielddef:
      ClearOpenField();
      parse = 0;
      fields_.record = HostFieldRec{};
      return;
    case kCwQvfieldtext:
      // The rest of the enclosing group is the field's copy for other readers.
      SkipGroup();
      [[fallthrough]];
    case kCwQvfieldend: {
      // If the block's last run does not carry the field, a run is closed while the field is still
      // open, so that the id has a place in the text. Clearing first would lose it.
      if (openFieldId_ != 0) {
        const CFTextBlock& block = CurrentBlock();
        if (block.runs_.empty() || block.runs_.back().FieldId() != static_cast<uint16_t>(openFieldId_)) CloseRun();
      }
      ClearOpenField();
      parse = 0;
      fields_.record = HostFieldRec{};
      return;
    }
    default:
      return;
  }
}

// The collected text has the form "#display#target", and anything before the first mark is
// ignored. In "x#Home#top" the marks are at 1 and 6, so the display text is the 4 characters from
// 2 and the target is "top". Without a second mark the display text runs to the end and gets no
// link; an empty display text produces nothing.
void CFImport::EndQvLinkGroup() {
  fields_.record = HostFieldRec{};
  FWString text = textSlots_[kSlotLink];
  textSlots_[kSlotLink].clear();
  const size_t first = text.find(u'#');
  if (first == FWString::npos) return;
  const size_t second = text.find(u'#', first + 1);
  const size_t displayEnd = second == FWString::npos ? text.size() : second;
  if (displayEnd == first + 1) return;
  FWString target = second == FWString::npos ? FWString() : text.substr(second + 1);
  AppendBlockText(text.data() + first + 1, displayEnd - first - 1);
  if (!target.empty() && FieldIdLeft()) {
    // The field is opened after its text is appended but before CloseRun, so the run that ends
    // there carries the new id.
    const uint32_t id = NewOpenField(HostFieldType::Hyperlink);
    HostFieldRec record;
    record.id = id;
    record.type = static_cast<uint8_t>(HostFieldType::Hyperlink);
    const FVector<uint8_t> data = FieldTextBytes(target.data(), target.size(), 1);
    record.length = static_cast<uint32_t>(data.size());
    // The record borrows the bytes of the local vector, which outlives the AddFieldRecord call
    // that copies them.
    record.data = data.data();
    AddFieldRecord(record);
  }
  CloseRun();
  ClearOpenField();
}
