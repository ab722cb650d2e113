// The token loop: the handler table, group scope, where text goes, the Unicode skip, text after
// the document, block splits and their limits, nesting depth and the closing of an "info" group.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <string>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/control_words.h"
#include "platform/fault_injection.h"
#include "reader/import.h"
#include "reader/keyword_handlers.h"
#include "tests/support/reader_driver.h"

namespace {

struct Parsed {
  int32_t error = 0;
  std::vector<std::string> texts;  // every body block, as ReaderRun::Text
};

Parsed Parse(const std::string& rtf) {
  ReaderRun run(rtf);
  Parsed p;
  p.error = run.Parse();
  for (const CFTextBlock& b : run.blocks()) p.texts.push_back(ReaderRun::Text(b));
  return p;
}

std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : " / ") + t;
  return out;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// n characters of c in text runs of at most 10000 bytes, so that no run is cut by the lexer.
std::string Chars(char c, size_t n) {
  std::string out;
  while (n > 0) {
    size_t part = n < 10000 ? n : 10000;
    out += std::string(part, c) + "{}";
    n -= part;
  }
  return out;
}

TEST(KeywordHandlerTable, MatchesItsSource) {
  // Member pointers have no order: count them by comparison.
  std::vector<std::pair<KeywordHandler, int>> counts;
  int withHandler = 0;
  for (int id = 0; id < kTokenIdCount; ++id) {
    KeywordHandler h = KeywordHandlerTable[static_cast<size_t>(id)];
    if (h == nullptr) continue;
    EXPECT_LT(id, kTokenWordCount) << "entries above the words are empty";
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == h; });
    if (it == counts.end()) {
      counts.emplace_back(h, 1);
    } else {
      ++it->second;
    }
    ++withHandler;
  }
  auto countOf = [&](KeywordHandler h) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == h; });
    return it == counts.end() ? 0 : it->second;
  };
  // The word counts the table of handlers states, for a sample of handlers, and the total.
  EXPECT_EQ(withHandler, 592);
  EXPECT_EQ(counts.size(), 42u);
  EXPECT_EQ(countOf(&CFImport::SkipGroup), 10);
  EXPECT_EQ(countOf(&CFImport::HandleSymbolWord), 24);
  EXPECT_EQ(countOf(&CFImport::HandlePnWord), 70);
  EXPECT_EQ(countOf(&CFImport::HandleSectionWord), 57);
  EXPECT_EQ(countOf(&CFImport::HandleDrawObjectWord), 36);
  EXPECT_EQ(countOf(&CFImport::HandlePard), 1);

  struct Entry {
    uint16_t id;
    KeywordHandler handler;
  } entries[] = {
      {kCwBkmkend, &CFImport::HandleBkmkEnd},   {kCwB, &CFImport::HandleCharacterWord},
      {kCwU, &CFImport::HandleEncodingWord},    {kCwSymTilde, &CFImport::HandleSymbolWord},
      {kCwFldinst, &CFImport::HandleFieldWord}, {kCwQvObjectNoImage, &CFImport::HandleQvObjectWord},
      {kCwSect, &CFImport::HandleSectionWord},  {kCwPichGoal, &CFImport::HandlePictWord},
      {kCwPar, nullptr},                        {kCwSymAsterisk, nullptr},
      {kCwAnsi, nullptr},                       {kCwTrftsWidthB, nullptr},
  };
  for (const Entry& e : entries) EXPECT_TRUE(KeywordHandlerTable[e.id] == e.handler) << ControlWordTable[e.id];
}

TEST(TokenLoop, GroupsScopeTheirState) {
  ReaderRun run(R"({\rtf1 a{\b x}y{\b\i z}w})");
  ASSERT_EQ(run.Parse(), 0);
  ASSERT_EQ(run.blocks().size(), 1u);
  const CFTextBlock& b = run.blocks()[0];
  EXPECT_EQ(ReaderRun::Text(b), "axyzw$");
  // The closing brace gives the plain format back: "y" and "w" share "a"'s run format.
  EXPECT_EQ(ReaderRun::Runs(b), "1+1/1 2+1/2 3+1/1 4+1/3 5+1/1");
  ASSERT_EQ(b.charFormats_.size(), 3u);
  EXPECT_EQ(b.charFormats_[0].Weight(), 400);
  EXPECT_EQ(b.charFormats_[1].Weight(), 700);
  EXPECT_EQ(b.charFormats_[2].Italic(), 1);
}

TEST(TokenLoop, AGroupInsideAFieldInstructionCarriesItsFormatOver) {
  ReaderRun run("");
  CFImport& im = run.im();
  for (uint32_t outer : {uint32_t(kCwFldinst), uint32_t(kCwRtf)}) {
    GroupStateRec body = im.defaultState_;
    GroupStateRec instruction = im.defaultState_;
    instruction.destination = outer;
    im.stateStack_ = {body, instruction};
    im.curState_ = instruction;
    im.curState_.charFormat.SetWeight(700);
    im.curState_.textColor = 0x0000FF;
    im.PopGroupState();
    EXPECT_EQ(im.curState_.charFormat.Weight(), outer == kCwFldinst ? 700 : 400) << outer;
    EXPECT_EQ(im.curState_.textColor, outer == kCwFldinst ? 0x0000FFu : im.defaultState_.textColor) << outer;
  }
}

TEST(TokenLoop, TextGoesWhereItsGroupSendsIt) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string expected;
  } cases[] = {
      {"text before the document is dropped", R"(ab{\rtf1 cd})", "cd$"},
      {"text after the document's closing brace is dropped", R"({\rtf1 cd}ef)", "cd$"},
      {"a word after the document takes a paragraph-ended body back", R"({\rtf1 cd\par}\b ef)", "cd|ef$"},
      {"without a paragraph mark it does not", R"({\rtf1 cd}\b ef)", "cd$"},
      // The default state is the body's.
      {"surplus closing braces restore the default state", R"({\rtf1 cd}}ef)", "cdef$"},
      {"missing closing braces end with the input", R"({\rtf1 {{cd)", "cd$"},
      {"an unknown word is read and ignored", R"({\rtf1 c\foo12 d\'e9})", "cd\\u00E9$"},
      {"an unknown ignorable destination is skipped", R"({\rtf1 c{\*\foo x}d})", "cd$"},
      {"control characters become blanks", "{\\rtf1 a\\'01b\\'1fc\\tab d}", "a b\\u001Fc\\u0009d$"},
      {"a caps group upper-cases", R"({\rtf1 a{\caps bc\u228 ?}d})", "aBC\\u00C4d$"},
      // Data and instructions of content the reader does not model yet never show as text.
      {"a field keeps its result, not its instruction",
       R"({\rtf1 a{\field{\*\fldinst HYPERLINK "x"}{\fldrslt b}}c})", "abc$"},
      {"picture bytes are no text: the picture's anchor stands for them",
       R"({\rtf1 a{\pict\wmetafile8 0102{\x}0304}{\*\nonshppict{\pict 05}}b})", "a\\u0001b$"},
      {"list tables and bookmarks are skipped",
       R"({\rtf1{\*\listtable{\list{\listlevel{\leveltext \'01x;}}}}{\*\listoverridetable{\listoverride\ls1}}a{\*\bkmkstart m}b})",
       "ab$"},
      {"object data and shape properties are skipped",
       R"({\rtf1 a{\object\objlink{\*\objclass P}{\*\objdata 0102}{\result b}}{\shp{\*\shpinst{\sp{\sn t}{\sv 1}}}}c})",
       "abc$"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.rtf);
    EXPECT_EQ(p.error, 0) << c.name;
    EXPECT_EQ(Join(p.texts), c.expected) << c.name;
  }
}

TEST(TokenLoop, CapsUpperCasesCharactersNotBytes) {
  if (!IsSupportedCodePage(932)) GTEST_SKIP() << "code page 932 is not available";
  // 82 61 is the full-width B and 82 81 the full-width small a: upper-casing the bytes would turn
  // the trail byte 61 into 41 and the first character into another one.
  Parsed p = Parse(R"({\rtf1\ansicpg932 {\caps \'82a\'82\'81}})");
  EXPECT_EQ(p.error, 0);
  EXPECT_EQ(Join(p.texts), "\\uFF22\\uFF21$");
}

TEST(TokenLoop, UnicodeSkipCount) {
  struct Case {
    const char* rtf;
    const char* expected;
  } cases[] = {
      {R"({\rtf1 \uc1\u8364?x})", "\\u20ACx$"},
      {R"({\rtf1 \uc0\u8364?x})", "\\u20AC?x$"},
      {R"({\rtf1 \u8364?x})", "\\u20ACx$"},                     // the default count is 1
      {R"({\rtf1 \uc2\u8364ab c})", "\\u20AC c$"},               // characters of a text run one by one
      {R"({\rtf1 \uc1\u8364\'80x})", "\\u20ACx$"},               // an escape is one character
      {R"({\rtf1 \uc1\u8364\emdash x})", "\\u20ACx$"},           // so is a symbol word
      {R"({\rtf1 \uc3\u8364}x)", "\\u20AC$"},                    // a brace ends the replacement
      {R"({\rtf1 {\uc3\u8364}x})", "\\u20ACx$"},
      {R"({\rtf1 \uc2\u8364\par x})", "\\u20AC|x$"},             // a paragraph mark ends it too
      {R"({\rtf1 \uc1\u-3998?x})", "\\uF062x$"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.rtf);
    EXPECT_EQ(p.error, 0) << c.rtf;
    EXPECT_EQ(Join(p.texts), c.expected) << c.rtf;
  }
}

TEST(TokenLoop, BlocksSplitAtTheirLimits) {
  const std::string a6 = Chars('a', 6000), b5 = Chars('b', 5000);
  struct Case {
    const char* name;
    std::string rtf;
    int32_t error;
    std::vector<size_t> lengths;  // text length of every block, its final 0 included
  } cases[] = {
      {"a paragraph end after 10000 characters", "{\\rtf1 " + a6 + "\\par " + b5 + "\\par c\\par}", 0,
       {11003, 3}},
      {"not before", "{\\rtf1 " + a6 + "\\par c\\par}", 0, {6004}},
      {"the empty block at the end is dropped", "{\\rtf1 " + Chars('a', 10000) + "\\par}", 0, {10002}},
      {"no paragraph end splits in a table", "{\\rtf1 \\intbl " + a6 + "\\par " + b5 + "\\par c\\par}", 0,
       {11005}},
      {"a table row once the block holds 2048", "{\\rtf1 " + Chars('a', 3000) + "\\par\\trowd\\trowd x\\par}", 0,
       {3002, 3}},
      {"not before", "{\\rtf1 " + Chars('a', 2000) + "\\par\\trowd x\\par}", 0, {2004}},
      {"a run longer than a token stays in its paragraph", "{\\rtf1 " + Repeat('a', 20000) + "}", 0, {20001}},
      {"and so does one of several tokens", "{\\rtf1 " + Repeat('a', 45000) + "\\par b\\par}", 0, {45002, 3}},
      {"a run that takes the block past 65000 characters fails", "{\\rtf1 " + Repeat('a', 65001) + "}", 9, {}},
      {"a line break near the limit ends the paragraph",
       "{\\rtf1 " + Chars('a', 15000) + "\\line b\\par}", 0, {15002, 3}},
      {"a line break below it does not", "{\\rtf1 " + Chars('a', 14000) + "\\line b\\par}", 0, {14004}},
      {"65000 characters in one paragraph", "{\\rtf1 " + Chars('a', 65000) + "}", 0, {65001}},
      {"65001 fail", "{\\rtf1 " + Chars('a', 65001) + "}", 9, {}},
      {"so does a paragraph mark after 65000", "{\\rtf1 " + Chars('a', 65000) + "\\par}", 9, {}},
      {"a run longer than a token in a table fails", "{\\rtf1 \\intbl " + Repeat('a', 20000) + "}", 9, {}},
      {"and in a destination", "{\\rtf1 {\\fonttbl{\\f0 " + Repeat('a', 20000) + ";}}}", 9, {}},
  };
  for (const Case& c : cases) {
    ReaderRun run(c.rtf);
    EXPECT_EQ(run.Parse(), c.error) << c.name;
    if (c.error != 0) continue;
    std::vector<size_t> lengths;
    for (const CFTextBlock& b : run.blocks()) lengths.push_back(b.text_.size());
    EXPECT_EQ(lengths, c.lengths) << c.name;
    EXPECT_EQ(run.im().bodyBlocksWritten_, c.lengths.size()) << c.name;
  }
}

TEST(TokenLoop, DeepNestingPastTheCapIsSkippedAtNoCost) {
  // Groups nested past the depth cap are skipped whole, closed or left open: the text around them
  // stays, and a hundred times the depth asks for no allocation more and none larger (the state
  // stack stops growing at the cap, the skipped groups keep nothing).
  struct Cost {
    uint64_t allocations = 0;  // of the private heap and global blocks, where they are counted
    uint64_t largest = 0;
  };
  auto parse = [](const std::string& rtf, [[maybe_unused]] Cost& cost) {
#ifndef _WIN32
    plat::FailAllocationsOver(UINT64_MAX);  // nothing fails; every allocation is counted
#endif
    Parsed p = Parse(rtf);
#ifndef _WIN32
    const plat::AllocationFaultCounters seen = plat::AllocationFaults();
    cost = {seen.counted, seen.largest};
    plat::ResetAllocationFaults();
#endif
    return p;
  };
  const size_t depths[] = {10000, 1000000};
  Cost closed[2], open[2];
  for (int i = 0; i < 2; ++i) {
    const size_t depth = depths[i];
    Parsed p = parse("{\\rtf1 a" + Repeat('{', depth) + "x" + Repeat('}', depth) + "b}", closed[i]);
    EXPECT_EQ(p.error, 0) << depth;
    EXPECT_EQ(Join(p.texts), "ab$") << depth;
    Parsed unclosed = parse("{\\rtf1 a" + Repeat('{', depth) + "x", open[i]);
    EXPECT_EQ(unclosed.error, 0) << depth;
    EXPECT_EQ(Join(unclosed.texts), "a$") << depth;
  }
#ifndef _WIN32
  for (const Cost* cost : {closed, open}) {
    EXPECT_LE(cost[1].allocations, cost[0].allocations) << cost[0].allocations << " then " << cost[1].allocations;
    EXPECT_LE(cost[1].largest, cost[0].largest) << cost[0].largest << " then " << cost[1].largest << " bytes";
  }
#endif
  // A few hundred nested groups are read as usual.
  Parsed moderate = Parse("{\\rtf1 a" + Repeat('{', 500) + "x" + Repeat('}', 500) + "b}");
  EXPECT_EQ(Join(moderate.texts), "axb$");
}

// An "info" group that the document leaves open, closed by a document-format word.
TEST(TokenLoop, LeavingAnOpenInfoGroupStopsAtIt) {
  ReaderRun run("");
  CFImport& im = run.im();
  GroupStateRec body = im.defaultState_;  // the document's group
  GroupStateRec info = body;
  info.destination = info.destinationToFinish = kCwInfo;
  info.secondFlags |= kSecondInfoOpen;
  info.stateFlags |= kStateDropText;
  info.textSlot = kSlotDropped;
  GroupStateRec title = info;
  title.destination = title.destinationToFinish = kCwTitle;
  title.textSlot = kSlotTitle;
  GroupStateRec generator = info;  // "generator" written straight inside "{\info"
  generator.destination = generator.destinationToFinish = kCwGenerator;
  generator.textSlot = kSlotGenerator;

  struct Case {
    const char* name;
    std::vector<GroupStateRec> stack;
    GroupStateRec current;
    size_t depthAfter;
  } cases[] = {
      {"inside the info group", {im.defaultState_, body}, info, 2},
      {"inside a group in it", {im.defaultState_, body, info}, title, 2},
      {"inside a generator written straight in it", {im.defaultState_, body}, generator, 2},
      {"a generator group in it", {im.defaultState_, body, generator}, title, 2},
      {"an info word in the document's own group", {im.defaultState_}, info, 1},
      {"with an empty stack", {}, info, 0},
  };
  for (const Case& c : cases) {
    im.stateStack_.assign(c.stack.begin(), c.stack.end());
    im.curState_ = c.current;
    im.textSlots_[kSlotTitle] = u"  A title ";
    im.LeaveInfoGroup();
    EXPECT_EQ(im.stateStack_.size(), c.depthAfter) << c.name;
    EXPECT_EQ(im.curState_.destination, kCwRtf) << c.name;
    EXPECT_EQ(im.curState_.destinationToFinish, 0u) << c.name;
    EXPECT_EQ(im.curState_.textSlot, kSlotBody) << c.name;
    EXPECT_EQ(im.curState_.stateFlags & (kStateDropText | kStateCollectText), 0u) << c.name;
    EXPECT_EQ(im.curState_.secondFlags & kSecondInfoOpen, 0u) << c.name;
    // A second word finds nothing open.
    im.LeaveInfoGroup();
    EXPECT_EQ(im.stateStack_.size(), c.depthAfter) << c.name;
  }
  // The title group's end ran on the way out.
  EXPECT_EQ(std::u16string(im.docInfoInUse_->Title().c_str()), u"A title");
}

}  // namespace
