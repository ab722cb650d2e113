// Host fields: the records of the field whose runs the body writer reaches, written in the host's own
// field groups so that the import reads back their kind, flags and records, and, for the kinds that
// other readers should see too, followed by a copy in Word's form.
#include "common/control_word_ids.h"
#include "writer/export.h"

namespace {

// The field-text copy is cut back once it has grown this large, so one long field does not keep the
// memory for the rest of the export.
constexpr uint32_t kFieldTextKeepLimit = 0x40000;
constexpr uint32_t kFieldTextCutSize = 0x10000;
// The open field's flags when it has a record of type 0.
constexpr uint8_t kFlagHasRawRecord = 0x80;
// Data shorter than this that are not marked binary are read back as the record's value.
constexpr uint32_t kFoldedDataLimit = 5;

uint32_t EndModeOfKind(uint32_t kind) {
  switch (kind) {
    case uint32_t(fieldrd::HostFieldType::Hyperlink):
    case uint32_t(fieldrd::HostFieldType::AnchorLink):
    case uint32_t(fieldrd::HostFieldType::PageNumber):
    case uint32_t(fieldrd::HostFieldType::LinkTarget):
    case uint32_t(fieldrd::HostFieldType::PageCount):
      return 2;
    default:
      return 1;
  }
}

}  // namespace

void CFExport::WriteFieldStart() {
  out_.FieldText().Clear();
  fieldRecord0_ = ExportFieldRec{};
  fieldTypedRecord_ = ExportFieldRec{};
  fieldEndMode_ = 0;
  if (openFieldKind_ == 0) fieldEndMode_ = 2;  // the raw copy is always written (kRepeatFieldText)

  const BlockDirectoryRec& dir = stream_.Directory();
  FieldRecordWalker walk(dir.fields, dir.fieldsLength, dir.fieldCount);
  bool typed = false;
  for (ExportFieldRec r; walk.Next(r);) {
    if (r.id != openFieldId_) continue;
    if (r.type == 0 && !fieldRecord0_) {
      fieldRecord0_ = r;
      openFieldFlags_ |= kFlagHasRawRecord;
      if (openFieldKind_ == 0) break;
      continue;
    }
    if (r.type != (openFieldKind_ & 0xFF)) continue;
    typed = true;
    if (openFieldKind_ > kHighestFieldType) {
      openFieldKind_ = 0;
      fieldEndMode_ = 1;
    } else if (openFieldKind_ == uint32_t(fieldrd::HostFieldType::WordField)) {
      fieldTypedRecord_ = r;
      WriteWordFieldStart(r);
    } else if (openFieldKind_ == uint32_t(fieldrd::HostFieldType::TextField)) {
      fieldTypedRecord_ = r;
      fieldEndMode_ = 3;
      BeginField(r);
    } else {
      fieldTypedRecord_ = r;
      fieldEndMode_ = EndModeOfKind(openFieldKind_);
    }
    break;
  }
  if (!typed && openFieldKind_ != 0) {
    // Records missing or not matching the kind: the field goes back as one of the host's own.
    openFieldKind_ = 0;
    fieldEndMode_ = 1;
  }

  if (fieldEndMode_ == 0 || fieldEndMode_ == 3) {
    out_.CheckThreshold();
    return;
  }
  // The outer group is not ignorable: other readers read what follows outside the ignorable groups.
  if (fieldEndMode_ == 2) out_.PutGroupKeyword(kCwQvfielddef);
  out_.PutIgnorableGroup(kCwQvfieldstart);
  out_.PutKeywordUInt(kCwQvfieldtype, openFieldKind_);
  out_.PutKeywordUInt(kCwQvfieldflags, openFieldFlags_);

  const ExportFieldRec& first = fieldRecord0_ ? fieldRecord0_ : fieldTypedRecord_;
  if (first) {
    FieldRecordWalker records(dir.fields, dir.fieldsLength, dir.fieldCount);
    ExportFieldRec r;
    bool found = false;
    while (!found && records.Next(r)) found = r.record == first.record;
    uint32_t index = 0;
    for (bool more = found; more; more = records.Next(r)) {
      if (r.id != openFieldId_) continue;
      if (index != 0 || r.type != 0) {
        out_.PutLiteral("}");
        out_.PutIgnorableGroup(kCwQvfielddatadef);
        out_.PutKeywordUInt(kCwQvfielddatatype, r.type);
      }
      if (r.length > 0) {
        if (r.value != 0) out_.PutKeywordInt(kCwQvfielddataval, static_cast<int32_t>(r.value));
        if (r.length < kFoldedDataLimit) out_.PutKeyword(kCwQvfieldbin);
        out_.PutKeyword(kCwQvfielddata);
        out_.PutBinary(r.data, r.length);
      } else {
        // The digits stand for the value; the group's brace follows them at once.
        out_.PutKeyword(kCwQvfielddata);
        out_.PutFormat("%.8x", static_cast<unsigned>(r.value));
      }
      out_.CheckThreshold();
      ++index;
    }
  }
  out_.PutLiteral("}");

  if (fieldEndMode_ == 2) {
    out_.PutIgnorableGroup(kCwQvfieldtext);
    out_.FlushAndTell();
    out_.Flags() |= ExportFlags::kFieldTextCopy;
  }
  out_.CheckThreshold();
}

void CFExport::WriteFieldEnd() {
  uint32_t& flags = out_.Flags();
  switch (fieldEndMode_) {
    case 1:
      out_.PutIgnorableGroup(kCwQvfieldend);
      out_.PutLiteral("}");
      break;
    case 2: {
      out_.FlushAndTell();
      flags &= ~ExportFlags::kFieldTextCopy;
      out_.PutIgnorableGroup(kCwQvfieldend);
      out_.PutLiteral("}}");
      const ExportFieldRec* typed = fieldTypedRecord_ ? &fieldTypedRecord_ : nullptr;
      switch (openFieldKind_) {
        case uint32_t(fieldrd::HostFieldType::Type0):
          if (flags & ExportFlags::kRepeatFieldText) {
            const CFCaptureBuffer& copy = out_.FieldText();
            out_.PutRawBytes(copy.Data(), copy.Length());
          }
          break;
        case uint32_t(fieldrd::HostFieldType::Hyperlink):
        case uint32_t(fieldrd::HostFieldType::AnchorLink):
          WriteHyperlinkField(typed);
          break;
        case uint32_t(fieldrd::HostFieldType::PageNumber):
          WritePageNumberField(typed);
          break;
        case uint32_t(fieldrd::HostFieldType::LinkTarget):
          WriteLinkTargetField(typed);
          break;
        case uint32_t(fieldrd::HostFieldType::PageCount):
          WritePageCountField(typed);
          break;
        default:
          break;
      }
      out_.PutLiteral("}");
      if (openFieldKind_ == 0 && (flags & ExportFlags::kParaFormatInFieldCopy)) {
        // The copy repeated a paragraph format written inside the field; the paragraph after the
        // field is to be in its own format again.
        WriteParaFormat();
        if (ParagraphNumbered()) WriteListRef();
        flags &= ~ExportFlags::kParaFormatInFieldCopy;
      }
      break;
    }
    case 3:
      out_.PutLiteral("}}}");
      break;
    default:
      break;
  }
  flags &= ~ExportFlags::kFieldTextCopy;
  if (flags & ExportFlags::kFormFieldBookmarkOpen) {
    flags &= ~ExportFlags::kFormFieldBookmarkOpen;
    out_.PutIgnorableGroup(kCwBkmkend);
    out_.PutWString(formFieldBookmark_.c_str());
    out_.PutLiteral("}");
    formFieldBookmark_.clear();
  }
  out_.CheckThreshold();
  CFCaptureBuffer& copy = out_.FieldText();
  if (copy.Size() > kFieldTextKeepLimit) copy.Reset(kFieldTextCutSize);
  openFieldId_ = 0;
  openFieldKind_ = 0;
  openFieldCode_ = 0;
  openFieldFlags_ = 0;
  fieldEndMode_ = 0;
  fieldRecord0_ = ExportFieldRec{};
  fieldTypedRecord_ = ExportFieldRec{};
}
