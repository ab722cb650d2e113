// The generator group, which names this writer and its version, and the information group with the
// title and the link base.
#include "common/control_word_ids.h"
#include "common/process.h"
#include "platform/string_resource.h"
#include "writer/export.h"

namespace {
constexpr unsigned kGeneratorString = 1;
constexpr int kGeneratorRoom = 64;
}  // namespace

void CFExport::WriteInfo() {
  char generator[kGeneratorRoom] = {};
  if (plat::LoadModuleString(FilterModuleHandle(), kGeneratorString, generator, kGeneratorRoom) > 0) {
    out_.PutLiteral("\r\n");
    out_.PutIgnorableGroup(kCwGenerator);
    out_.PutString(generator);
    out_.PutLiteral(";}");
    out_.CheckThreshold();
  }

  if (title_.empty() && linkBase_.empty()) return;
  out_.PutGroupKeyword(kCwInfo);
  if (!title_.empty()) {
    out_.PutGroupKeyword(kCwTitle);
    out_.PutWString(title_.c_str());
    out_.PutLiteral("}");
  }
  if (!linkBase_.empty()) {
    out_.PutIgnorableGroup(kCwHlinkbase);
    out_.PutWString(linkBase_.c_str());
    out_.PutLiteral("}");
  }
  out_.PutLiteral("}");
  out_.CheckThreshold();
}
