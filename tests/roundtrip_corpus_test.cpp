// The round trip of real documents: every document of the shared corpus and every fixture that
// imports with 0 is exported and imported again, and the second host document must hold what the
// first holds, story by story (the body, each header and footer, each text frame): the same
// paragraphs with the same text and paragraph format, and every character in the same character
// format and run attributes. How the text is cut into blocks and runs is left out: only what a
// reader of the document sees counts.
//
// The documents that still come back different, each for a reason of its own, are listed below; a
// document on the list that comes back the same fails too, so that the list only ever shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/corpus_files.h"
#include "tests/support/entry_contract.h"
#include "tests/support/host_doc_walker.h"
#include "tests/support/writer_harness.h"

namespace {

namespace fs = std::filesystem;

// Documents that do not come back the same yet, and why.
const std::map<std::string, std::string> kKnownDifferences = {
};

// A stretch of a paragraph's characters in one character format and with the same run attributes.
struct Stretch {
  size_t offset = 0, length = 0;
  std::string attributes;  // the character format's bytes, then the run's from its baseline offset on
  bool operator==(const Stretch& o) const {
    return offset == o.offset && length == o.length && attributes == o.attributes;
  }
};

struct Paragraph {
  std::u16string text;  // without its mark
  std::string format;   // the paragraph format's bytes (numbering part included) and the style id
  std::vector<Stretch> stretches;
};

using Story = std::vector<Paragraph>;
using Stories = std::vector<std::pair<std::string, Story>>;

std::string Bytes(const uint8_t* at, size_t length) { return std::string(reinterpret_cast<const char*>(at), length); }

// The bytes of element i of a main part and of its optional second part (zeros when absent).
std::string Element(const uint8_t* block, const hostdoc::WalkedBlock& b, int mainPart, size_t mainSize, int optional,
                    size_t optionalSize, size_t i) {
  std::string bytes = Bytes(block + b.mainPart[mainPart] + i * mainSize, mainSize);
  if (b.optionalPart[optional] != SIZE_MAX)
    bytes += Bytes(block + b.optionalPart[optional] + i * optionalSize, optionalSize);
  else
    bytes += std::string(optionalSize, '\0');
  return bytes;
}

uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t U32(const uint8_t* at) { return U16(at) | uint32_t(U16(at + 2)) << 16; }

// The names of the document's styles by host id (1-based): runs and paragraphs name their style by
// its place in the style block, which the round trip may change.
std::vector<std::string> StyleNames(const std::vector<uint8_t>& info) {
  std::vector<std::string> names;
  if (info.size() < 48) return names;
  const uint8_t* p = info.data();
  size_t at = 48 + U16(p + 28) + U16(p + 30);
  for (uint16_t i = 0; i < U16(p + 32) && at + 274 <= info.size(); ++i) {
    const uint32_t size = U32(p + at);
    if (size < 274 || at + size > info.size()) break;
    names.push_back(Bytes(p + at + 274, size - 274));
    at += size;
  }
  return names;
}

// A style id as the name of its style.
std::string StyleName(const std::vector<std::string>& names, uint16_t id) {
  if (id == 0) return std::string(1, '\0');
  return id <= names.size() ? names[id - 1] : "style " + std::to_string(id);
}

// The paragraphs of one block, appended to its story. The empty paragraph after the last mark of a
// block that is not its story's last is no paragraph of its own.
void AddBlock(const uint8_t* document, const hostdoc::WalkedBlock& b, const std::vector<std::string>& styles,
              bool lastOfStory, Story& story) {
  const uint8_t* block = document + b.offset;
  const size_t n = b.text.size();
  std::vector<std::string> charFormats;
  for (size_t i = 0; i < b.charFormatCount(); ++i) charFormats.push_back(Element(block, b, 1, 50, 0, 80, i));
  // The attributes of every character: its run's format and the run's bytes from offset 6 on.
  std::vector<const std::string*> formatOf(n, nullptr);
  std::vector<std::string> runAttributes;
  runAttributes.reserve(b.runCount());
  for (size_t i = 0; i < b.runCount(); ++i) {
    const std::string run = Element(block, b, 0, 20, 3, 18, i);
    const uint16_t format = U16(reinterpret_cast<const uint8_t*>(run.data()));
    runAttributes.push_back((format >= 1 && format <= charFormats.size() ? charFormats[format - 1] : "?") +
                            run.substr(6, 14) + StyleName(styles, U16(reinterpret_cast<const uint8_t*>(run.data()) + 20)) +
                            run.substr(22));
    const size_t start = U16(reinterpret_cast<const uint8_t*>(run.data()) + 2);
    const size_t length = U16(reinterpret_cast<const uint8_t*>(run.data()) + 4);
    for (size_t k = start; k < start + length && k >= 1 && k <= n; ++k) formatOf[k - 1] = &runAttributes.back();
  }
  for (size_t i = 0; i < b.paraRunCount(); ++i) {
    const std::string run = Element(block, b, 2, 6, 4, 18, i);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(run.data());
    const size_t format = U16(r), start = U16(r + 2), end = U16(r + 4);
    if (i + 1 == b.paraRunCount() && !lastOfStory && start == n + 1) break;
    Paragraph p;
    const size_t last = end <= n ? end - 1 : n;  // the mark, or the final 0, is not text
    if (start >= 1 && start <= last + 1) p.text = b.text.substr(start - 1, last + 1 - start);
    if (format >= 1 && format <= b.paraFormatCount()) {
      std::string bytes = Element(block, b, 3, 62, 2, 32, format - 1);
      if (b.optionalPart[2] == SIZE_MAX) bytes[62] = 1;  // no numbering part: not numbered
      p.format = bytes;
    }
    p.format += StyleName(styles, U16(r + 6));
    for (size_t k = start; k <= last && k >= 1; ++k) {
      const std::string attributes = formatOf[k - 1] != nullptr ? *formatOf[k - 1] : "none";
      if (!p.stretches.empty() && p.stretches.back().attributes == attributes) {
        ++p.stretches.back().length;
      } else {
        p.stretches.push_back({k - start, 1, attributes});
      }
    }
    story.push_back(std::move(p));
  }
}

void AddFrames(const uint8_t* document, const hostdoc::WalkedBlock& b, const std::vector<std::string>& styles,
               Stories& stories);

// The blocks of one story in order. A block that does not end with a mark ends its paragraph all the
// same; a block of a single mark after it is nothing but that end.
Story MakeStory(const uint8_t* document, const std::vector<const hostdoc::WalkedBlock*>& blocks,
                const std::vector<std::string>& styles, Stories& frames) {
  Story story;
  bool joinArmed = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const hostdoc::WalkedBlock& b = *blocks[i];
    const bool last = i + 1 == blocks.size();
    const bool joined = joinArmed && b.text == u"\n";
    joinArmed = !last && !b.text.empty() && b.text.back() != u'\n';
    if (!joined) AddBlock(document, b, styles, last, story);
    AddFrames(document, b, styles, frames);
  }
  return story;
}

void AddFrames(const uint8_t* document, const hostdoc::WalkedBlock& b, const std::vector<std::string>& styles,
               Stories& stories) {
  for (const hostdoc::WalkedTextFrame& f : b.textFrames) {
    const std::string name = "text frame " + std::to_string(stories.size() + 1);
    if (!f.ok) {
      stories.push_back({name + " (" + f.failure + ")", {}});
      continue;
    }
    const uint8_t* frameDocument = document + b.offset + f.offset;
    std::vector<const hostdoc::WalkedBlock*> blocks;
    for (const hostdoc::WalkedBlock& fb : f.blocks) blocks.push_back(&fb);
    const size_t at = stories.size();
    stories.push_back({name, {}});
    Stories inner;
    Story story = MakeStory(frameDocument, blocks, styles, inner);
    stories[at].second = std::move(story);
    for (auto& s : inner) stories.push_back({"text frame " + std::to_string(stories.size() + 1), std::move(s.second)});
  }
}

Stories StoriesOf(const std::vector<uint8_t>& document) {
  const hostdoc::WalkedDocument d = hostdoc::WalkHostDocument(document);
  Stories stories, frames;
  if (!d.ok) return {{"not walkable: " + d.failure, {}}};
  const std::vector<std::string> styles = StyleNames(d.docInfo);
  std::vector<const hostdoc::WalkedBlock*> body;
  for (const hostdoc::WalkedBlock& b : d.blocks) body.push_back(&b);
  stories.push_back({"body", MakeStory(document.data(), body, styles, frames)});
  for (size_t s = 0; s < d.sections.size(); ++s) {
    for (const auto& [flag, block] : d.sections[s].stories) {
      char name[64];
      std::snprintf(name, sizeof name, "section %zu story 0x%X", s + 1, unsigned(flag));
      stories.push_back({name, MakeStory(document.data(), {&block}, styles, frames)});
    }
  }
  for (auto& f : frames) stories.push_back(std::move(f));
  return stories;
}

std::string Shown(const std::u16string& text) {
  std::string s;
  for (char16_t c : text.substr(0, 60)) s += c == u'\n' ? '|' : (c >= 32 && c < 127 ? char(c) : '~');
  return "\"" + s + (text.size() > 60 ? "...\"" : "\"");
}

// Where two records first differ.
std::string Where(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i >= a.size() || i >= b.size()) return " (length)";
  char s[48];
  std::snprintf(s, sizeof s, " (byte %zu: %02x, then %02x)", i, unsigned(uint8_t(a[i])), unsigned(uint8_t(b[i])));
  return s;
}

// The first difference between two documents' stories, empty when there is none.
std::string FirstDifference(const Stories& before, const Stories& after) {
  for (size_t s = 0; s < before.size() || s < after.size(); ++s) {
    if (s >= before.size()) return "a story more: " + after[s].first;
    if (s >= after.size()) return "a story less: " + before[s].first;
    if (before[s].first != after[s].first) return "story " + before[s].first + " comes back as " + after[s].first;
    const Story &x = before[s].second, &y = after[s].second;
    for (size_t p = 0; p < x.size() || p < y.size(); ++p) {
      const std::string at = before[s].first + " paragraph " + std::to_string(p + 1) + ": ";
      if (p >= x.size()) return at + "one more, " + Shown(y[p].text);
      if (p >= y.size()) return at + "one less, " + Shown(x[p].text);
      if (x[p].text != y[p].text) return at + "text " + Shown(x[p].text) + " comes back as " + Shown(y[p].text);
      if (x[p].format != y[p].format) return at + "paragraph format" + Where(x[p].format, y[p].format) + ", " + Shown(x[p].text);
      if (!(x[p].stretches == y[p].stretches)) return at + "character formats, " + Shown(x[p].text);
    }
  }
  return "";
}

struct Source {
  std::string name;  // as the list of known differences names it
  fs::path path;
};

std::vector<Source> Documents() {
  std::vector<Source> sources;
  if (fs::is_regular_file(corpus::Directory() / "MANIFEST.tsv"))
    for (const std::string& file : corpus::Files()) sources.push_back({file, corpus::Directory() / file});
  std::vector<fs::path> fixtures;
  for (const auto& entry : fs::directory_iterator(fs::path(RTFFILTER_SOURCE_DIR) / "tests" / "fixtures"))
    if (entry.path().extension() == ".rtf") fixtures.push_back(entry.path());
  std::sort(fixtures.begin(), fixtures.end());
  for (const fs::path& f : fixtures) sources.push_back({"fixtures/" + f.filename().string(), f});
  return sources;
}

TEST(RoundTripCorpus, EveryDocumentComesBackAsItWasImported) {
  contract::ImportOptions options;
  options.countBlocks = false;
  std::string unexpected, stale;
  size_t compared = 0;
  std::map<std::string, std::string> listed = kKnownDifferences;
  for (const Source& source : Documents()) {
    const std::vector<uint8_t> bytes = contract::ReadFile(source.path.string());
    const contract::ImportOutcome first = contract::Import(bytes, contract::Source::Block, options);
    if (first.result != 0) continue;
    ++compared;
    const ExportedRtf exported = ExportToRtf(first.document);
    std::string difference;
    if (exported.code != 0) {
      difference = "export gives " + std::to_string(exported.code);
    } else {
      const std::vector<uint8_t> rtf(exported.rtf.begin(), exported.rtf.end());
      const contract::ImportOutcome second = contract::Import(rtf, contract::Source::Block, options);
      difference = second.result != 0 ? "the export imports with " + std::to_string(second.result)
                                       : FirstDifference(StoriesOf(first.document), StoriesOf(second.document));
    }
    const auto known = listed.find(source.name);
    if (known == listed.end()) {
      if (!difference.empty()) unexpected += "  " + source.name + ": " + difference + "\n";
    } else {
      if (difference.empty()) stale += "  " + source.name + " (" + known->second + ")\n";
      listed.erase(known);
    }
  }
  for (const auto& [name, reason] : listed) stale += "  " + name + " (" + reason + "): not among the documents\n";
  std::printf("round trip: %zu documents compared, %zu known to differ\n", compared, kKnownDifferences.size());
  EXPECT_GT(compared, 0u);
  EXPECT_EQ(unexpected, "") << "documents that come back different:\n" << unexpected;
  EXPECT_EQ(stale, "") << "listed as different, but the same now (or gone): take them off the list\n" << stale;
}

}  // namespace
