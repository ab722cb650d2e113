// Hyperlinks written as Word "HYPERLINK" fields: the target made relative to the document's base
// folder where possible, the anchor as the "\l" switch, and the field's visible text as the result.
#include "common/control_word_ids.h"
#include "common/field_names.h"
#include "writer/export.h"

void CFExport::WriteHyperlinkField(const ExportFieldRec* record) {
  if (record == nullptr) return;
  const FWString data = record->Units();
  if (data.size() < 2 || data[0] == 0) return;

  out_.PutGroupKeyword(kCwField);
  PutFieldInstName(static_cast<uint32_t>(GetFieldCode(u"HYPERLINK")));
  // Inside a quoted argument a backslash stands doubled.
  auto putQuoted = [this](const char16_t* text, size_t n) {
    for (size_t i = 0; i < n && text[i] != 0; ++i) {
      out_.PutWChar(text[i]);
      if (text[i] == u'\\') out_.PutWChar(text[i]);
      out_.CheckThreshold();
    }
  };
  const char16_t* anchor = nullptr;
  size_t anchorLength = 0;
  if (openFieldKind_ == uint32_t(fieldrd::HostFieldType::AnchorLink)) {
    anchor = data.data();
    anchorLength = data.size();
  } else {
    linkTarget_.assign(data.c_str());
    const uint32_t length = MakeRelativeLink(linkTarget_, 0);
    size_t main = 0;
    while (main < length && linkTarget_[main] != u'#') ++main;
    out_.PutWChar(u'"');
    putQuoted(linkTarget_.data(), main);
    out_.PutWChar(u'"');
    out_.PutWChar(u' ');
    if (main + 1 < length) {
      anchor = linkTarget_.data() + main + 1;
      anchorLength = length - main - 1;
    }
  }
  if (anchor != nullptr) {
    out_.PutRawBytes(reinterpret_cast<const uint8_t*>("\\\\l \""), 5);
    putQuoted(anchor, anchorLength);
    out_.PutWChar(u'"');
  }
  out_.KeepSpace();
  out_.PutLiteral("}}");
  out_.PutGroupKeyword(kCwFldrslt);
  out_.PutLiteral("{");
  const CFCaptureBuffer& copy = out_.FieldText();
  out_.PutRawBytes(copy.Data(), copy.Length());
  out_.PutLiteral("}}}");
  out_.CheckThreshold();
}
