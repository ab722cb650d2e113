// Link targets written as a bookmark pair around the field's visible text.
#include "common/control_word_ids.h"
#include "writer/export.h"

void CFExport::WriteLinkTargetField(const ExportFieldRec* record) {
  if (record == nullptr) return;
  const FWString data = record->Units();
  // The name is the first line of the data.
  size_t first = 0;
  while (first < data.size() && data[first] == u'\n') ++first;
  size_t last = first;
  while (last < data.size() && data[last] != u'\n' && data[last] != 0) ++last;
  if (last == first) return;
  const FWString name = data.substr(first, last - first);

  out_.PutIgnorableGroup(kCwBkmkstart);
  out_.PutWString(name.c_str());
  out_.PutLiteral("}");
  if (out_.HasFlag(ExportFlags::kRepeatFieldText)) {
    const CFCaptureBuffer& copy = out_.FieldText();
    out_.PutRawBytes(copy.Data(), copy.Length());
  }
  out_.PutIgnorableGroup(kCwBkmkend);
  out_.PutWString(name.c_str());
  out_.PutLiteral("}");
  out_.CheckThreshold();
}
