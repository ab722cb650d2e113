// Text frames fitted to their text and to the minimum size a host window asks for, and the one
// z-order over shapes and fixed-position objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/little_endian.h"
#include "platform/system_info.h"
#include "reader/content/text_frame.h"
#include "reader/import.h"
#include "rtffilter/rtffilter.h"
#include "tests/support/reader_driver.h"

namespace {

#ifndef _WIN32
// The first three fields are the answers a test case sets before the call. The counters and the
// copied request are what AnswerHost records for the checks afterwards.
struct HostAnswer {
  intptr_t fitAnswer = 0;
  int32_t minX = 0, minY = 0;
  int fitCalls = 0, minMaxCalls = 0;
  std::vector<uint8_t> request;
};

// Plays the host window's procedure. The context is the HostAnswer given at registration, so the
// case reads its results there. The fit message returns the prepared answer, and the min-max
// message returns 0 and replies through the structure that lParam points to.
intptr_t AnswerHost(RtfWindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam, void* context) {
  HostAnswer& a = *static_cast<HostAnswer*>(context);
  EXPECT_EQ(wParam, 0u);
  if (message == text_frame::kFitMessage) {
    ++a.fitCalls;
    const uint8_t* r = reinterpret_cast<const uint8_t*>(lParam);
    // The bytes are copied because the test inspects them only after FitTextFrame has returned.
    a.request.assign(r, r + text_frame::kRequestSize);
    return a.fitAnswer;
  }
  if (message == text_frame::kGetMinMaxInfo) {
    ++a.minMaxCalls;
    uint8_t* info = reinterpret_cast<uint8_t*>(lParam);
    // Only the minimum track size is written, x first and y four bytes on. The rest of the
    // structure stays as the caller filled it.
    StoreI32(info + text_frame::kMinTrackSizeOffset, a.minX);
    StoreI32(info + text_frame::kMinTrackSizeOffset + 4, a.minY);
  }
  return 0;
}

// Runs FitTextFrame on a bare shape, with and without a registered window. Expected widths follow
// from 15 twips a pixel at 96 dpi. The insets take 144 + 144 = 288, and 30 more is kept free, so a
// width of 200 grows by 118 to 318. That growth comes off the right wrap distance: 180 - 118 = 62.
TEST(TextFrame, FitsTheTextAndAsksTheHost) {
  // 201 * 15 = 3015 for a minimum of 200 pixels. A frame 2000 wide has 2000 - 318 = 1682 to offer,
  // so it grows by 3015 - 1682 + 1 = 1334 to 3334. That is more than the wrap distance of 180,
  // which ends at 0. A minimum of 10 pixels needs only 165, so nothing grows.
  const int32_t need200 = plat::MulDiv(201, 1440, 96);
  const struct Case {
    const char* what;
    int32_t width, height, inset;  // the same inset left and right, and top and bottom
    bool window;
    intptr_t fitAnswer;
    int32_t minX, minY;
    int32_t grownWidth, grownHeight, wrapRight;
  } cases[] = {
      {"room enough, the host answers 0", 2000, 1000, 144, true, 0, 500, 500, 2000, 1000, 180},
      {"too narrow for the insets", 200, 1000, 144, false, 0, 0, 0, 200 + 118, 1000, 62},
      {"the host wants 200 pixels", 2000, 1000, 144, true, 1, 200, 0, 2000 + need200 - 1682 + 1, 1000, 0},
      {"the host's minimum is smaller", 2000, 1000, 144, true, 1, 10, 0, 2000, 1000, 180},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 }");
    CFImport& im = run.im();
    im.dpi_ = ScreenDpi{96, 96};
    HostAnswer answer;
    answer.fitAnswer = c.fitAnswer;
    answer.minX = c.minX;
    answer.minY = c.minY;
    // Only the address of this variable matters: it serves as a window handle that is unique while
    // the case runs.
    int windowTag = 0;
    void* window = &windowTag;
    if (c.window) {
      ASSERT_EQ(RtfRegisterHostWindow(window, AnswerHost, &answer), 1);
      im.ownerWindow_ = window;
    }
    CFShape shape;
    shape.rel = ShapeRect{0, 0, c.width, c.height};
    shape.textInset = ShapeRect{c.inset, 72, c.inset, 72};
    const uint8_t document[24] = {};
    im.FitTextFrame(shape, document);
    if (c.window) RtfUnregisterHostWindow(window);
    // The tag is destroyed before run is, so the importer must not keep its address.
    im.ownerWindow_ = nullptr;

    EXPECT_EQ(shape.rel.right, c.grownWidth) << c.what;
    EXPECT_EQ(shape.rel.bottom, c.grownHeight) << c.what;
    EXPECT_EQ(shape.wrapDist.right, c.wrapRight) << c.what;
    EXPECT_EQ(answer.fitCalls, c.window ? 1 : 0) << c.what;
    EXPECT_EQ(answer.minMaxCalls, c.fitAnswer != 0 ? 1 : 0) << c.what << ": only a non-zero answer is followed up";
    // With no window no request was recorded, and the reads below would run past an empty vector.
    if (!c.window) continue;
    ASSERT_EQ(answer.request.size(), text_frame::kRequestSize);
    EXPECT_EQ(LoadU16(answer.request.data()), static_cast<uint16_t>(im.version_));
    for (int i = 2; i < 10; ++i) EXPECT_EQ(answer.request[i], 0xFF) << i;
    // The request carries the address of the document and not its bytes, widened to 64 bits.
    EXPECT_EQ(LoadU64(answer.request.data() + 18), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(document)));
    EXPECT_EQ(LoadU16(answer.request.data() + 34), 10);
  }
}
#endif

// ---- Z-order ----

struct ZShape {
  // The defaults describe a plain top-level shape in front of the text, so a case spells out only
  // what differs.
  int32_t z;
  uint32_t flags = 0;
  uint32_t wrapMode = 3;
  uint32_t level = 1;
  bool text = false;
};

// One block whose top-level shapes are anchored in order; children follow their group.
CFTextBlock BlockOf(const std::vector<ZShape>& list) {
  CFTextBlock block;
  for (const ZShape& z : list) {
    CFShape& s = block.shapes_.emplace_back();
    s.z = z.z;
    // The flags are added to those a new shape already has.
    s.flags |= z.flags;
    s.wrapMode = z.wrapMode;
    s.level = z.level;
    if (z.text) {
      s.firstTextBlock = 1;
      s.textBlockCount = 1;
    }
    if (z.level == 1) {
      ShapeAnchorRec& a = block.shapeAnchors_.emplace_back();
      // Shape numbers count from 1, so the size just after the insertion is this shape's number.
      // Children get no anchor and are found only by following their group.
      a.shapeNumber = static_cast<uint32_t>(block.shapes_.size());
    }
  }
  return block;
}

// NormalizeZOrder rewrites the z values in place. Front entries are numbered upwards from 1, and
// back entries take negative numbers with -1 nearest the text. In the shared case the fixed -3
// becomes 2 and lies above the behind shape's 1, so they get -1 and -2, while the front values 5
// and 10 get 1 and 2.
TEST(ZOrder, FrontAndBackEntriesAreNumberedApart) {
  constexpr uint32_t behind = CFShape::kFlagBehindDocument, group = CFShape::kFlagGroup,
                     pseudo = CFShape::kFlagPseudoInline, skipped = CFShape::kFlagKept;
  const struct Case {
    const char* what;
    std::vector<ZShape> shapes;
    std::vector<int32_t> fixed;
    std::vector<int32_t> expected;  // the shapes' z values, then the fixed objects'
  } cases[] = {
      {"equal values keep their order", {{5}, {2}, {5}}, {}, {2, 1, 3}},
      {"behind without wrapping goes negative",
       {{7, behind, 3}, {4, behind, 2}, {0}},
       {},
       {-1, 1, 2}},
      {"a fixed object's negative z is complemented first", {{3}}, {-1}, {1, -1}},
      {"fixed objects and shapes share the order", {{10}, {1, behind, 3}}, {5, -3}, {2, -2, 1, -1}},
      {"an inline text box keeps its value", {{9, pseudo, 3, 1, true}, {4}}, {}, {9, 1}},
      {"a skipped shape keeps its value", {{9, skipped}, {4}}, {}, {9, 1}},
      {"a group's children sort by the group",
       {{1, group}, {50, 0, 3, 2}, {60, 0, 3, 2}, {0}},
       {},
       {1, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    ReaderRun run("{\\rtf1 }");
    CFTextBlock block = BlockOf(c.shapes);
    std::vector<std::vector<uint8_t>> fixed;
    FVector<uint8_t*> places;
    for (int32_t z : c.fixed) {
      // A fixed object is reduced to the four bytes of its z value.
      fixed.emplace_back(4);
      StoreI32(fixed.back().data(), z);
    }
    for (auto& f : fixed) places.push_back(f.data());
    // The blocks are passed as a half-open range, here of one block. The places point into the
    // buffers of fixed, so the new values can be read back from there.
    run.im().NormalizeZOrder(&block, &block + 1, places);
    std::vector<int32_t> actual;
    for (const CFShape& s : block.shapes_) actual.push_back(s.z);
    for (auto& f : fixed) actual.push_back(LoadI32(f.data()));
    EXPECT_EQ(actual, c.expected) << c.what;
  }
}

// The children start with wrap modes 3 and 1, so both ending at 2 shows that the group's mode
// replaces their own. Their z values 8 and 9 become 1 and 2, positive although the group is marked
// as behind.
TEST(ZOrder, BehindGroupsHandTheirWrapDown) {
  ReaderRun run("{\\rtf1 }");
  constexpr uint32_t behind = CFShape::kFlagBehindDocument, group = CFShape::kFlagGroup;
  // An inline-marked group without wrapping wraps above and below; its children follow, marked.
  CFTextBlock block = BlockOf({{1, group | behind | CFShape::kFlagPseudoInline, 3}, {8, 0, 3, 2}, {9, 0, 1, 2}});
  FVector<uint8_t*> none;
  run.im().NormalizeZOrder(&block, &block + 1, none);
  EXPECT_EQ(block.shapes_[0].wrapMode, 2u);
  EXPECT_EQ(block.shapes_[1].wrapMode, 2u);
  EXPECT_EQ(block.shapes_[2].wrapMode, 2u);
  EXPECT_EQ(block.shapes_[1].z, 1);
  EXPECT_EQ(block.shapes_[2].z, 2);
}

}  // namespace
