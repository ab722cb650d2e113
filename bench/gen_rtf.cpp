// gen_rtf: writes large RTF documents for the benchmarks, the same bytes on every run.
//
//   gen_rtf text SIZE_MB [--with tables,lists,fields,pictures] [-o FILE]
//       text-heavy: font, colour and style tables, headings, formatted runs, "\'xx" and "\u"
//       escapes, several sections with headers and footers; --with adds structured content.
//   gen_rtf uniform SIZE_MB [-o FILE]     long paragraphs of text in one format
//   gen_rtf formats [COUNT] [-o FILE]     COUNT (100000) distinct character formats
//   gen_rtf table [ROWS] [-o FILE]        one table of ROWS (3000) rows of five cells
//   gen_rtf sections [COUNT] [-o FILE]    COUNT (10000) sections, every tenth with a header and footer
//
// SIZE_MB may be fractional (0.5); the document stops at the first paragraph end past the size.
#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // The seed fixes the whole sequence. Each generator starts its own Random from a constant, which
  // is why a document comes out the same on each run.
  explicit Random(uint64_t seed) : state_(seed) {}
  // Advances the state by an odd constant, then mixes a copy of it with shifts and
  // multiplications. The state itself stays a plain counter modulo 2^64, so it takes 2^64 calls to
  // return to a value.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must not be 0, as it is the divisor. Each call uses up one number of the sequence, so
  // adding, dropping or reordering a draw in a generator changes the text after it.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// The document as it is written: a buffered file with a byte count and line breaks every so often,
// placed only where RTF ignores them (after a blank of text or before a group).
class Out {
 public:
  // Out borrows the FILE and does not close it. The reserve matches the flush threshold in Put, so
  // the buffer seldom has to grow.
  explicit Out(FILE* f) : f_(f) { buffer_.reserve(1 << 20); }
  // Writes what is still buffered, so an Out has to be destroyed before its FILE is closed; main
  // uses an inner block for that.
  ~Out() { Flush(); }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  // Appends first and flushes afterwards, so the buffer may pass 1 MB by the last piece. The line
  // count grows with everything put here, including line breaks inside the strings; only
  // MaybeBreak sets it back to 0.
  void Put(const char* s, size_t n) {
    buffer_.append(s, n);
    line_ += n;
    if (buffer_.size() >= (1 << 20)) Flush();
  }
  // The format is argument 2 because the hidden this pointer counts as argument 1.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A place where a line break may go: taken once the line is long enough.
  void MaybeBreak() {
    if (line_ >= 200) {
      Put("\r\n", 2);
      // Reset after the Put, which has itself just added the two bytes of the break to the count.
      line_ = 0;
    }
  }
  // A short write ends the program with status 1, so callers need not check for errors after each
  // Put.
  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) {
      std::fprintf(stderr, "gen_rtf: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    // Moved into the total before the buffer is cleared, so that Size() gives the same answer
    // before and after a flush.
    written_ += buffer_.size();
    buffer_.clear();
  }
  // Counts buffered bytes as well as written ones. The generators compare this with their target
  // size, so where a document ends does not depend on when flushes happen.
  uint64_t Size() const { return written_ + buffer_.size(); }

 private:
  FILE* f_;
  std::string buffer_;
  uint64_t written_ = 0;
  size_t line_ = 0;
};

// Formats into a fixed buffer, so one call yields at most 511 characters. vsnprintf returns the
// length the full text would have had, hence the cap before Put; a negative result writes nothing.
// Longer text has to go through Put.
void Out::Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n > 0) Put(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

// Words are picked by index, so reordering, adding or removing one changes the generated documents
// and makes timings taken with the old ones hard to compare.
const char* const kWords[] = {
    "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod",
    "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua", "enim", "ad", "minim", "veniam",
    "quis", "nostrud", "exercitation", "ullamco", "laboris", "nisi", "aliquip", "ex", "ea", "commodo",
    "consequat", "duis", "aute", "irure", "in", "reprehenderit", "voluptate", "velit", "esse", "cillum",
    "fugiat", "nulla", "pariatur", "excepteur", "sint", "occaecat", "cupidatat", "non", "proident", "sunt",
    "culpa", "qui", "officia", "deserunt", "mollit", "anim", "id", "est", "laborum", "the", "report", "of",
    "quarter", "shows", "that", "revenue", "grew", "while", "costs", "fell", "and", "our", "teams", "shipped",
    "three", "releases", "on", "time", "with", "fewer", "defects", "than", "before", "customers", "asked",
    "for", "better", "documents", "faster", "import", "export", "tables", "lists", "fields", "pictures",
    "sections", "headers", "footers", "styles", "fonts", "colours", "paragraph", "character", "format",
    "a", "an", "is", "are", "was", "were", "be", "been", "to", "from", "by", "at", "as", "it", "this", "which"};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// Words with escapes: bytes of the document's code page and UTF-16 characters.
const char* const kEscapedWords[] = {
    "caf\\'e9", "na\\'efve", "Stra\\'dfe", "\\'fcber", "r\\'e9sum\\'e9", "se\\'f1or", "fa\\'e7ade", "\\'c5ngstr\\'f6m",
    "\\u8364?", "\\u8212?", "\\u1046?\\u1080?\\u1079?\\u1085?\\u1100?", "\\u20013?\\u25991?", "\\u945?\\u946?\\u947?",
    "\\u8220?quoted\\u8221?", "\\'93smart\\'94", "x\\u178?"};
constexpr uint32_t kEscapedWordCount = sizeof kEscapedWords / sizeof kEscapedWords[0];

// With each flag off, the text document holds only headings, text paragraphs and its sections'
// headers and footers.
struct Features {
  bool tables = false, lists = false, fields = false, pictures = false;
};

// Opens the outermost RTF group and leaves it open: each generator has to write the matching
// closing brace at its end. fontCount is capped at the 8 fonts of the table; the style sheet
// refers to fonts 0 and 1, so fewer than 2 would leave it pointing at missing ones.
void WriteHeader(Out& out, const Features& features, uint32_t fontCount) {
  out.Put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\uc1\r\n");
  out.Put("{\\fonttbl");
  // The position in this array has to equal the number after \f in the entry, because the first
  // fontCount entries are written and the text refers to them by number.
  static const char* const kFonts[] = {
      "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}", "{\\f1\\fswiss\\fcharset0\\fprq2 Arial;}",
      "{\\f2\\fmodern\\fcharset0\\fprq1 Courier New;}",   "{\\f3\\froman\\fcharset238\\fprq2 Times New Roman CE;}",
      "{\\f4\\fswiss\\fcharset161\\fprq2 Arial Greek;}",  "{\\f5\\ftech\\fcharset2\\fprq2 Symbol;}",
      "{\\f6\\fswiss\\fcharset0\\fprq2 Verdana;}",        "{\\f7\\froman\\fcharset204\\fprq2 Georgia Cyr;}"};
  for (uint32_t i = 0; i < fontCount && i < 8; ++i) out.Put(kFonts[i]);
  out.Put("}\r\n{\\colortbl;");
  // The lone semicolon after \colortbl is entry 0, the automatic colour, so index i here becomes
  // colour i + 1. For example \cf2 is i = 1: red 97, green 93, blue 158. The text uses numbers up
  // to 9, within the 16 written.
  for (uint32_t i = 0; i < 16; ++i)
    out.Printf("\\red%u\\green%u\\blue%u;", (i * 97u) % 256u, (i * 53u + 40u) % 256u, (i * 151u + 7u) % 256u);
  out.Put("}\r\n");
  out.Put(
      "{\\stylesheet{\\s0\\ql\\f0\\fs24\\snext0 Normal;}"
      "{\\s1\\sb240\\sa60\\keepn\\b\\f1\\fs32\\sbasedon0\\snext0 heading 1;}"
      "{\\s2\\sb200\\sa60\\keepn\\b\\i\\f1\\fs28\\sbasedon0\\snext0 heading 2;}"
      "{\\s3\\sb160\\sa40\\keepn\\b\\f1\\fs24\\sbasedon0\\snext0 heading 3;}"
      "{\\s4\\li720\\ri720\\i\\f0\\fs22\\sbasedon0\\snext0 Quote;}"
      "{\\*\\cs10\\additive Default Paragraph Font;}"
      "{\\*\\cs11\\additive\\b\\cf2 Strong;}}\r\n");
  // GenerateText refers to these lists as \ls1 (bullets) and \ls2 (numbers), through the override
  // table. The first byte of \leveltext is its length: \'02\'00. is two characters, the
  // placeholder for the number and a full stop, and \levelnumbers gives the placeholder's
  // position, 1.
  if (features.lists) {
    out.Put(
        "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1"
        "\\levelfollow0{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid1}"
        "{\\list\\listtemplateid2\\listsimple{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}\r\n"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\r\n");
  }
  out.Put(
      "{\\info{\\title Benchmark document}{\\subject Throughput}{\\author gen_rtf}{\\company Bench}"
      "{\\creatim\\yr2024\\mo1\\dy2\\hr3\\min4}{\\revtim\\yr2024\\mo5\\dy6\\hr7\\min8}}\r\n");
  // In twips, 1440 to the inch: letter paper with margins of one inch. This leaves 12240 - 2 *
  // 1440 = 9360 for the text, the width WriteTable divides among its cells.
  out.Put("\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\widowctrl\\ftnbj\r\n");
}

// Writes count words with separators between them and none after the last, so the caller adds its
// own punctuation. One draw from 0 to 99 chooses the kind: 0 to 3 an escaped word, 4 to 13 a
// formatted run if formatted is set, 14 a hyperlink one time in four if fields are on, otherwise a
// plain word. The extra draw for fields happens only when they are on, so turning them on also
// changes the words that follow.
void WriteWords(Out& out, Random& rng, uint32_t count, bool formatted, const Features& features) {
  for (uint32_t w = 0; w < count; ++w) {
    uint32_t pick = rng.Below(100);
    if (pick < 4) {
      out.Put(kEscapedWords[rng.Below(kEscapedWordCount)]);
    } else if (formatted && pick < 14) {
      static const char* const kRunFormats[] = {"\\b", "\\i", "\\ul", "\\b\\i", "\\cf2", "\\cf5\\ul",
                                                "\\f2\\fs20", "\\strike", "\\super", "\\highlight7",
                                                "\\cs11", "\\f1\\fs28\\cf9"};
      // The group confines the formatting to this run: the closing brace restores what was in
      // force before it.
      out.Put("{");
      out.Put(kRunFormats[rng.Below(sizeof kRunFormats / sizeof kRunFormats[0])]);
      // This blank ends the control word and is not part of the text; without it the word's
      // letters would be read as part of the control word.
      out.Put(" ");
      out.Put(kWords[rng.Below(kWordCount)]);
      if (rng.OneIn(2)) {
        out.Put(" ");
        out.Put(kWords[rng.Below(kWordCount)]);
      }
      out.Put("}");
    } else if (features.fields && pick == 14 && rng.OneIn(4)) {
      out.Put(
          "{\\field{\\*\\fldinst {HYPERLINK \"http://example.com/a/b\"}}{\\fldrslt {\\cf2\\ul example link}}}");
    } else {
      out.Put(kWords[rng.Below(kWordCount)]);
    }
    // The break is offered only after a blank, so it can't split a word or an escape.
    if (w + 1 < count) {
      out.Put(rng.OneIn(12) ? ", " : " ");
      out.MaybeBreak();
    }
  }
}

// Has to follow the \sectd of its section and precede its text, as both callers do.
void WriteHeaderFooter(Out& out, uint32_t section, const Features& features) {
  out.Printf("{\\header \\pard\\plain\\s0\\qc\\f1\\fs18 Header of section %u, \\'e9dition \\u8364?\\par}\r\n",
             section);
  if (features.fields) {
    out.Printf(
        "{\\footer \\pard\\plain\\s0\\qr\\f1\\fs18 Section %u, page {\\field{\\*\\fldinst {PAGE}}{\\fldrslt "
        "{1}}}\\par}\r\n",
        section);
  } else {
    out.Printf("{\\footer \\pard\\plain\\s0\\qr\\f1\\fs18 Footer of section %u\\par}\r\n", section);
  }
}

// Writes rows that each carry their full definition, the first marked as a heading row with fixed
// column titles. The heading row makes no random draws, so rows counts it too: 3000 rows are one
// heading and 2999 of random words.
void WriteTable(Out& out, Random& rng, uint32_t rows, uint32_t cells, const Features& features) {
  for (uint32_t r = 0; r < rows; ++r) {
    out.Put("\\trowd\\trgaph108\\trleft-108");
    if (r == 0) out.Put("\\trhdr");
    // \cellx takes the right edge of a cell, not its width. Four cells give 2340, 4680, 7020 and
    // 9360; five give steps of 1872 up to 9360. Cell counts that do not divide 9360 end slightly
    // short of it, because the division drops the remainder.
    for (uint32_t c = 0; c < cells; ++c)
      out.Printf("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs"
                 "\\brdrw10\\cellx%u",
                 (c + 1) * (9360 / cells));
    out.Put("\r\n");
    for (uint32_t c = 0; c < cells; ++c) {
      // \pard clears the table membership of the paragraph, so \intbl has to be given again in
      // each cell.
      out.Put("\\pard\\plain\\intbl\\s0\\f0\\fs20 ");
      if (r == 0) {
        out.Printf("{\\b Column %u}", c + 1);
      } else {
        WriteWords(out, rng, 1 + rng.Below(6), true, features);
      }
      out.Put("\\cell ");
      out.MaybeBreak();
    }
    out.Put("\\row\r\n");
  }
  // Leaves the table: without this \pard the next paragraph would still carry \intbl.
  out.Put("\\pard\\plain\\s0\\f0\\fs24\r\n");
}

// A valid PNG of w x h RGB pixels whose image data are stored (uncompressed) deflate blocks.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h) {
  // The CRC-32 that PNG uses, one bit at a time. It is complemented on entry and on exit, so a
  // start value of 0 begins a new checksum.
  auto crc32 = [](const uint8_t* p, size_t n, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so the
      // polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  // PNG stores its integers with the high byte first, and so does the checksum that ends a zlib
  // stream.
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
  };
  // The length counts the data alone, while the checksum covers type and data together, so these
  // two are joined in body first.
  auto chunk = [&](std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    be32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    be32(png, crc32(body.data(), body.size(), 0));
  };
  // The uncompressed image: each row is one filter byte and three bytes a pixel. The 48 x 32
  // picture of GenerateText takes 32 * (1 + 144) = 4640 bytes.
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (uint32_t x = 0; x < w; ++x) {
      raw.push_back(static_cast<uint8_t>(x * 255 / (w ? w : 1)));
      raw.push_back(static_cast<uint8_t>(y * 255 / (h ? h : 1)));
      raw.push_back(static_cast<uint8_t>((x ^ y) * 7));
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block holds at most 65535 bytes because its length has 16 bits. The test for at == 0
  // lets an empty image still get one final block, and the break below then ends the loop, which
  // would otherwise not advance.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    // The low bit marks the last block; the other bits at 0 mean that the block is stored.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement. For 4640 (0x1220) the four bytes
    // are 20 12 DF ED.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
    if (n == 0) break;
  }
  // Adler-32, which closes the zlib stream, is taken over the uncompressed bytes and not over the
  // blocks. a has to be updated before b, since b sums the successive values of a.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  // Eight bits a sample, colour type 2 (RGB), then the standard compression and filter methods and
  // no interlacing. This has to agree with the three bytes a pixel written above.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// w and h must be those the PNG was made with. The goal size is in twips, and 15 a pixel means 96
// pixels to the inch: 48 pixels become 720 twips, half an inch.
void WritePicture(Out& out, const std::vector<uint8_t>& png, uint32_t w, uint32_t h) {
  out.Printf("{\\pict\\pngblip\\picw%u\\pich%u\\picwgoal%u\\pichgoal%u\r\n", w, h, w * 15, h * 15);
  static const char kHex[] = "0123456789abcdef";
  // Room for 128 hex digits and a line break. Digits are added in pairs, so n reaches exactly 128
  // and can't step over it.
  char line[130];
  size_t n = 0;
  for (uint8_t byte : png) {
    line[n++] = kHex[byte >> 4];
    line[n++] = kHex[byte & 15];
    if (n == 128) {
      line[n++] = '\r';
      line[n++] = '\n';
      out.Put(line, n);
      n = 0;
    }
  }
  if (n) out.Put(line, n);
  out.Put("}");
}

// Writes paragraphs until the size reaches target, checking only between them, so a document
// overshoots by at most its last paragraph or table and the closing brace. The paragraph number
// decides the kind, and the first test that matches wins: heading, table, list item, picture, then
// ordinary text.
void GenerateText(Out& out, uint64_t target, const Features& features) {
  Random rng(0x5EED0001);
  WriteHeader(out, features, 8);
  // Several sections: eight over the document, each with its own header and footer.
  const uint64_t sectionBytes = target / 8 + 1;
  uint32_t section = 1;
  // The thresholds are multiples of target / 8 + 1, and the eighth lies past the target, so there
  // are at most seven breaks. For 1 MB the step is 131073: the seventh is at 917511, the eighth at
  // 1048584, beyond 1048576.
  uint64_t nextSection = sectionBytes;
  out.Put("\\sectd\\sbknone\\pgnstarts1\\linex0\\headery720\\footery720\r\n");
  WriteHeaderFooter(out, section, features);
  // Built once and written again for each picture. The size has to match the one passed to
  // WritePicture below.
  const std::vector<uint8_t> png = features.pictures ? MakePng(48, 32) : std::vector<uint8_t>();
  uint32_t paragraph = 0;
  while (out.Size() < target) {
    if (out.Size() >= nextSection) {
      ++section;
      nextSection += sectionBytes;
      out.Printf("\\sect\\sectd\\sbkpage\\pgnrestart\\headery720\\footery720%s\r\n",
                 section % 2 ? "" : "\\cols2\\colsx720");
      WriteHeaderFooter(out, section, features);
    }
    ++paragraph;
    // Paragraphs 1, 26, 51 and so on are headings, numbered 1, 2, 3, with levels going round from
    // 1 to 3. The direct sizes are 30, 26 and 22 half-points, which override those of the styles.
    if (paragraph % 25 == 1) {
      uint32_t level = 1 + (paragraph / 25) % 3;
      out.Printf("\\pard\\plain\\s%u\\sb240\\sa60\\keepn\\b\\f1\\fs%u ", level, 34 - 4 * level);
      out.Printf("%u. ", paragraph / 25 + 1);
      WriteWords(out, rng, 3 + rng.Below(5), false, features);
      out.Put("\\par\r\n");
      continue;
    }
    if (features.tables && paragraph % 40 == 20) {
      WriteTable(out, rng, 3 + rng.Below(3), 4, features);
      continue;
    }
    // Four items in a row, paragraphs 10 to 13 using list 1, 40 to 43 list 2, and so on in turn.
    // With tables also on, paragraph 100 meets both tests and becomes a table, leaving three items
    // in that group.
    if (features.lists && paragraph % 30 >= 10 && paragraph % 30 < 14) {
      uint32_t list = 1 + (paragraph / 30) % 2;
      out.Printf("\\pard\\plain\\s0\\fi-360\\li720\\ls%u\\ilvl0\\f0\\fs24 {\\listtext\\tab}", list);
      WriteWords(out, rng, 5 + rng.Below(15), true, features);
      out.Put("\\par\r\n");
      continue;
    }
    if (features.pictures && paragraph % 60 == 30) {
      out.Put("\\pard\\plain\\s0\\qc ");
      WritePicture(out, png, 48, 32);
      out.Put("\\par\r\n");
      continue;
    }
    // Quotes are paragraphs whose number divides by 17, unless an earlier test has claimed them.
    bool quote = paragraph % 17 == 0;
    out.Printf("\\pard\\plain\\s%u\\fi360\\sa120%s\\f0\\fs24 ", quote ? 4 : 0, quote ? "\\li720\\ri720\\i" : "");
    uint32_t sentences = 3 + rng.Below(6);
    for (uint32_t s = 0; s < sentences; ++s) {
      WriteWords(out, rng, 6 + rng.Below(14), true, features);
      out.Put(s + 1 < sentences ? ". " : ".");
      out.MaybeBreak();
    }
    out.Put("\\par\r\n");
  }
  out.Put("}\r\n");
}

// Uses one font and size throughout, so the cost of plain text shows without format changes. The
// size is checked only between paragraphs of 500 to 799 words.
void GenerateUniform(Out& out, uint64_t target) {
  Random rng(0x5EED0002);
  WriteHeader(out, Features{}, 2);
  out.Put("\\sectd\\pard\\plain\\f0\\fs24\r\n");
  while (out.Size() < target) {
    // About 4 KB of plain text a paragraph, all in one format.
    uint32_t words = 500 + rng.Below(300);
    for (uint32_t w = 0; w < words; ++w) {
      out.Put(kWords[rng.Below(kWordCount)]);
      out.Put(" ");
      out.MaybeBreak();
    }
    out.Put("\\par\r\n");
  }
  out.Put("}\r\n");
}

void GenerateFormats(Out& out, uint32_t count) {
  Random rng(0x5EED0003);
  WriteHeader(out, Features{}, 8);
  out.Put("\\sectd\\pard\\plain\\f0\\fs24\r\n");
  // Size, font and four toggles together make 102400 different formats; every run has its own.
  for (uint32_t i = 0; i < count; ++i) {
    // The three values count like the digits of a number: size changes with each run, font every
    // 800, the toggles every 6400. Run 99999 gets size 807, font 4 and all four toggles. From run
    // 102400 on the combinations repeat.
    uint32_t size = 8 + i % 800, font = (i / 800) % 8, flags = (i / 6400) % 16;
    out.Printf("{\\f%u\\fs%u%s%s%s%s %s}", font, size, flags & 1 ? "\\b" : "", flags & 2 ? "\\i" : "",
               flags & 4 ? "\\ul" : "", flags & 8 ? "\\strike" : "", kWords[rng.Below(kWordCount)]);
    out.Put(" ");
    out.MaybeBreak();
    if (i % 40 == 39) out.Put("\\par\r\n");
  }
  // When count is a multiple of 40, as the default is, the loop has just ended a paragraph and
  // this adds an empty one.
  out.Put("\\par}\r\n");
}

void GenerateTableDocument(Out& out, uint32_t rows) {
  Random rng(0x5EED0004);
  WriteHeader(out, Features{}, 4);
  out.Put("\\sectd\\pard\\plain\\s0\\f0\\fs24 A table follows.\\par\r\n");
  WriteTable(out, rng, rows, 5, Features{});
  out.Put("\\pard\\plain\\s0 End of the table.\\par}\r\n");
}

void GenerateSections(Out& out, uint32_t count) {
  Random rng(0x5EED0005);
  WriteHeader(out, Features{}, 4);
  for (uint32_t s = 1; s <= count; ++s) {
    // The settings cycle at different lengths, so neighbouring sections differ. Section 12, for
    // example, has no page break, a width of 15840, a left margin of 1120 and two columns.
    out.Printf("\\sectd\\sbk%s\\pgwsxn%u\\pghsxn15840\\marglsxn%u\\headery720\\footery720%s\r\n",
               s % 3 ? "page" : "none", s % 2 ? 12240 : 15840, 1080 + 20 * (s % 10), s % 4 ? "" : "\\cols2");
    if (s % 10 == 1) WriteHeaderFooter(out, s, Features{});
    out.Printf("\\pard\\plain\\s%u\\f0\\fs24 Section %u. ", s % 5 ? 0 : 1, s);
    WriteWords(out, rng, 20 + rng.Below(40), true, Features{});
    out.Put("\\par\r\n");
    // \sect ends a section, so it is written only between sections; one after the last would start
    // another.
    if (s < count) out.Put("\\sect\r\n");
  }
  out.Put("}\r\n");
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: gen_rtf text SIZE_MB [--with tables,lists,fields,pictures] [-o FILE]\n"
               "       gen_rtf uniform SIZE_MB [-o FILE]\n"
               "       gen_rtf formats [COUNT] [-o FILE]\n"
               "       gen_rtf table [ROWS] [-o FILE]\n"
               "       gen_rtf sections [COUNT] [-o FILE]\n");
  std::exit(64);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage();
  std::string kind = argv[1];
  std::string output;
  Features features;
  // Negative means not given: text and uniform then refuse to run, and the other kinds take their
  // defaults.
  double amount = -1;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // An option in last place, with no value after it, falls through to the number branch or the
    // final one, and both end in Usage.
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--with" && i + 1 < argc) {
      // The added comma lets the loop find the last name like the others: "tables,lists," is cut
      // at 6 and 12. Empty names are skipped.
      std::string list = std::string(argv[++i]) + ",";
      for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        std::string f = list.substr(at, comma - at);
        if (f == "tables") features.tables = true;
        else if (f == "lists") features.lists = true;
        else if (f == "fields") features.fields = true;
        else if (f == "pictures") features.pictures = true;
        else if (f == "all") features = Features{true, true, true, true};
        else if (!f.empty()) Usage();
      }
    } else if (amount < 0) {
      char* end = nullptr;
      amount = std::strtod(a.c_str(), &end);
      // Rejects text that is no number, trailing characters as in "10x", and zero or negative
      // amounts.
      if (end == a.c_str() || *end != 0 || amount <= 0) Usage();
    } else {
      Usage();
    }
  }
  FILE* f = stdout;
  if (!output.empty()) {
    f = std::fopen(output.c_str(), "wb");
    if (f == nullptr) {
      std::fprintf(stderr, "gen_rtf: cannot create %s: %s\n", output.c_str(), std::strerror(errno));
      return 1;
    }
  }
  {
    // The block ends the life of Out, and so flushes it, before the file is closed below.
    Out out(f);
    const uint64_t bytes = amount > 0 ? static_cast<uint64_t>(amount * 1048576.0) : 0;
    if (kind == "text") {
      if (amount <= 0) Usage();
      GenerateText(out, bytes, features);
    } else if (kind == "uniform") {
      if (amount <= 0) Usage();
      GenerateUniform(out, bytes);
    } else if (kind == "formats") {
      // The amount is a count here, and the cast drops a fraction: 2.9 gives 2.
      GenerateFormats(out, amount > 0 ? static_cast<uint32_t>(amount) : 100000);
    } else if (kind == "table") {
      GenerateTableDocument(out, amount > 0 ? static_cast<uint32_t>(amount) : 3000);
    } else if (kind == "sections") {
      GenerateSections(out, amount > 0 ? static_cast<uint32_t>(amount) : 10000);
    } else {
      Usage();
    }
  }
  // Closing writes what stdio still holds, so an error such as a full disk may show only here.
  if (f != stdout && std::fclose(f) != 0) {
    std::fprintf(stderr, "gen_rtf: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
