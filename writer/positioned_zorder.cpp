// The drawing order of the positioned objects: "shpz" numbers each object's place among the objects
// of the body, or among those of the headers and footers, from its z value in the host document.
#include <algorithm>

#include "common/little_endian.h"
#include "writer/export.h"
#include "writer/picture_records.h"

namespace {

struct ZEntry {
  CFExpObject* object;
  int32_t z;
};

int32_t ZOf(const CFExpObject& o) { return LoadI32(o.framePos + kPosZ); }

// Zero first, then the positive values ascending, then the negative ones ascending; stable.
int ZClass(int32_t z) { return z == 0 ? 0 : z > 0 ? 1 : 2; }
bool BodyBefore(const ZEntry& a, const ZEntry& b) {
  if (ZClass(a.z) != ZClass(b.z)) return ZClass(a.z) < ZClass(b.z);
  return a.z < b.z;
}

void Number(FVector<ZEntry>& region) {
  for (size_t i = 0; i < region.size(); ++i) region[i].object->zOrder = static_cast<uint32_t>(i);
}

bool SameStory(const CFExpObject& a, const CFExpObject& b) { return a.section == b.section && a.story == b.story; }
bool StoryBefore(const CFExpObject& a, const CFExpObject& b) {
  return a.section != b.section ? a.section < b.section : a.story < b.story;
}

}  // namespace

void CFExport::OrderObjectsByZ() {
  if (!out_.HasFlag(ExportFlags::kZOrder)) return;
  if (anchoredObjects_.size() + fixedObjects_.size() < 2) return;

  // Region H: the headers' and footers' anchored objects merged with their fixed objects by story.
  FVector<ZEntry> headers;
  const size_t anchoredHeaders = std::min<size_t>(headerObjectCount_, anchoredObjects_.size());
  const size_t sectionObjects = std::min<size_t>(mainFixedObjectFirst_, fixedObjects_.size());
  size_t a = 0, f = 0;
  while (a < anchoredHeaders || f < sectionObjects) {
    const bool takeAnchored =
        f >= sectionObjects ||
        (a < anchoredHeaders && !StoryBefore(fixedObjects_[f], anchoredObjects_[a]));
    CFExpObject& o = takeAnchored ? anchoredObjects_[a++] : fixedObjects_[f++];
    if (!o.inFrame) headers.push_back(ZEntry{&o, ZOf(o)});
  }
  // The objects inside a text frame keep the order they have among each other.
  for (CFExpObject& o : anchoredObjects_) {
    if (o.inFrame) o.zOrder = ZOf(o) > 0 ? static_cast<uint32_t>(ZOf(o)) : 0;
  }
  // Region B: the body's anchored objects, then the document's fixed-position objects.
  FVector<ZEntry> body;
  for (size_t i = anchoredHeaders; i < anchoredObjects_.size(); ++i) {
    if (!anchoredObjects_[i].inFrame) body.push_back(ZEntry{&anchoredObjects_[i], ZOf(anchoredObjects_[i])});
  }
  for (size_t i = sectionObjects; i < fixedObjects_.size(); ++i)
    body.push_back(ZEntry{&fixedObjects_[i], ZOf(fixedObjects_[i])});

  if (body.size() >= 2) std::stable_sort(body.begin(), body.end(), BodyBefore);
  if (headers.size() >= 2) {
    std::stable_partition(headers.begin(), headers.end(), [](const ZEntry& e) { return e.z == 0; });
    auto run = std::find_if(headers.begin(), headers.end(), [](const ZEntry& e) { return e.z != 0; });
    while (run != headers.end()) {
      auto runEnd = run + 1;
      while (runEnd != headers.end() && SameStory(*runEnd->object, *run->object)) ++runEnd;
      std::stable_sort(run, runEnd, BodyBefore);
      run = runEnd;
    }
  }
  Number(headers);
  Number(body);
}
