// Link locations: the parts and normalised text of every kind, folder forms, dot segments, percent escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/location.h"

namespace {

FWString W(const char16_t* s) { return FWString(s); }

// Turns a text into plain characters so that a failed comparison prints readably. Printable ASCII
// stays as it is and everything else becomes a four-digit hex escape: a tab comes out as a
// backslash, "u" and 0009. The tests pass both the actual and the expected text through it.
std::string Narrow(const FWString& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // One code unit needs at most seven bytes here: backslash, "u", four hex digits and the
      // terminator.
      char buf[10];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

// Cuts out a part named by a parsed record. Positions outside the text give a marker that no table
// row expects, so a wrong record shows up as a failed comparison and the test can go on.
FWString Part(const FWString& text, uint32_t start, uint32_t length) {
  // Subtracting after the first test avoids a sum that could wrap. With size 5, start 3 and length
  // 3, the second test is 3 > 2 and the marker is returned.
  if (start > text.size() || length > text.size() - start) return W(u"<out of range>");
  return text.substr(start, length);
}

// The positions of a parsed record must lie inside its text and agree with each other; names the first
// disagreement, or gives an empty text.
std::string Inconsistency(const FWString& text, const LocationRec& loc) {
  // The order of the checks matters: once the main part is known to end within the text, the later
  // checks can use its positions as indexes.
  if (loc.length != text.size()) return "length";
  if (loc.mainEnd > loc.length) return "end of main part";
  // When the text is not a location, the remaining positions carry no meaning for the tests, so
  // nothing beyond the two lengths is checked.
  if (loc.kind == kLocationNone) return "";
  if (loc.pathStart + loc.pathLength > loc.mainEnd) return "path";
  // The host begins one character after the authority position. In "//host/x" the authority is 1,
  // the second slash, and the host starts at 2. Two slashes come before a host, so the position
  // cannot be 0 and 0 is free to mean "no authority".
  if (loc.authority != 0) {
    if (loc.authority + 1 + loc.hostLength > loc.mainEnd) return "host";
    // Both lengths count inside the host text. For "me:pw@host:81" the host length is 13, the user
    // info with its "@" takes 6 and the port with its ":" takes 3, so they cannot overlap.
    if (loc.userInfoEnd + loc.portTextLength > loc.hostLength) return "user info and port";
  } else if (loc.hostLength != 0) {
    return "host without authority";
  }
  // The scheme length is also the index of the colon, because the scheme starts the text. It is
  // compared with the end of the main part first, so that the index is in range when the character
  // is read.
  if (loc.hasScheme != 0 && (loc.schemeLength >= loc.mainEnd || text[loc.schemeLength] != u':')) return "scheme";
  // Where a query has to stop: at the "#" if there is a fragment, else at the end of the text. For
  // "/root/x?q=1#f" the fragment starts at 12, so this is 11; the main part ends at 7 and the
  // query has start 8 and length 3, which meets it exactly.
  const uint32_t tailEnd = loc.fragmentStart != 0 ? loc.fragmentStart - 1 : loc.length;
  if (loc.queryStart != 0) {
    if (loc.queryStart != loc.mainEnd + 1 || text[loc.mainEnd] != u'?') return "query start";
    // A query of length zero counts as a disagreement, since the parser is expected to remove a
    // "?" with nothing after it.
    if (loc.queryStart + loc.queryLength != tailEnd || loc.queryLength == 0) return "query length";
  } else if (loc.queryLength != 0 || (loc.fragmentStart == 0 && loc.mainEnd != loc.length)) {
    // Without a query its length must be zero, and if there is no fragment either, the main part
    // has to reach the end of the text.
    return "no query";
  }
  if (loc.fragmentStart != 0) {
    // The start is the character after "#", so it is at least 1 and looking one back stays inside
    // the text.
    if (loc.fragmentStart > loc.length || text[loc.fragmentStart - 1] != u'#') return "fragment start";
    if (loc.fragmentStart + loc.fragmentLength != loc.length) return "fragment length";
  } else if (loc.fragmentLength != 0) {
    return "no fragment";
  }
  return "";
}

// One row of the parser table: input and options, then the expected record. For a row of kind
// kLocationNone the test compares the text and the kind alone, so the other values of such a row
// are fillers.
struct ParseCase {
  const char16_t* input;
  uint32_t options;
  const char16_t* text;  // after normalisation
  uint32_t kind;
  uint32_t fileForm;
  uint32_t flags;
  int32_t scheme;
  const char16_t* host;      // null: no authority
  // Counted in the normalised text, not in the input. "C:#top" becomes "C:/#top", so its path
  // starts at 3, after the added slash, although it is empty.
  uint32_t pathStart;
  const char16_t* path;
  const char16_t* query;     // null: none
  const char16_t* fragment;  // null: none
};

constexpr uint32_t kNone = kLocationNone;
constexpr uint32_t kDrive = kLocationDrive;
constexpr uint32_t kUnc = kLocationUnc;
constexpr uint32_t kUrl = kLocationUrl;
constexpr uint32_t kRel = kLocationRelative;

// Several inputs appear more than once with other options, because the options can change the kind
// as well as the text: the "mailto:" address is an opaque URL by itself but no location when a
// folder is asked for. Backslashes turn into slashes in the main part and stay in the fragment, as
// "frag\z" shows.
const ParseCase kParseCases[] = {
    // Drive paths: rooted, backslashes to "/", no query ("?" is part of the path).
    {u"C:", 0, u"C:/", kDrive, 0, 0, -1, nullptr, 3, u"", nullptr, nullptr},
    {u"c:dir\\sub\\f.txt", 0, u"c:/dir/sub/f.txt", kDrive, 0, 0, -1, nullptr, 3, u"dir/sub/f.txt", nullptr, nullptr},
    {u"C:\\a b\\x?y#frag\\z", 0, u"C:/a b/x?y#frag\\z", kDrive, 0, kLocationHasBlank, -1, nullptr, 3, u"a b/x?y",
     nullptr, u"frag\\z"},
    {u"C:#top", 0, u"C:/#top", kDrive, 0, 0, -1, nullptr, 3, u"", nullptr, u"top"},
    {u"C:/x", kParseFolder, u"C:/", kDrive, 0, 0, -1, nullptr, 3, u"", nullptr, nullptr},
    // UNC paths.
    {u"\\\\server\\share\\doc.rtf", 0, u"//server/share/doc.rtf", kUnc, 0, 0, -1, u"server", 9, u"share/doc.rtf",
     nullptr, nullptr},
    {u"\\\\server", 0, u"//server", kUnc, 0, 0, -1, u"server", 0, u"", nullptr, nullptr},
    {u"\\\\srv\\a?b", 0, u"//srv/a?b", kUnc, 0, 0, -1, u"srv", 6, u"a?b", nullptr, nullptr},
    {u"\\\\?\\C:\\x", 0, u"\\\\?\\C:\\x", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"\\\\\\x", 0, u"\\\\\\x", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"\\\\", 0, u"\\\\", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"\\\\#x", 0, u"\\\\#x", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    // URLs with a scheme.
    {u"HTTP://Example.com:8080/a/b.html?x=1#sec", 0, u"HTTP://Example.com:8080/a/b.html?x=1#sec", kUrl, 0, 0,
     kSchemeHttp, u"Example.com:8080", 24, u"a/b.html", u"x=1", u"sec"},
    {u"https://h", 0, u"https://h", kUrl, 0, 0, kSchemeHttps, u"h", 0, u"", nullptr, nullptr},
    {u"http://h/", 0, u"http://h/", kUrl, 0, 0, kSchemeHttp, u"h", 9, u"", nullptr, nullptr},
    {u"http://h?q/r", 0, u"http://h?q/r", kUrl, 0, 0, kSchemeHttp, u"h", 0, u"", u"q/r", nullptr},
    {u"http://h/p\\q", 0, u"http://h/p/q", kUrl, 0, 0, kSchemeHttp, u"h", 9, u"p/q", nullptr, nullptr},
    {u"ftp:/x", 0, u"ftp:/x", kUrl, 0, 0, -1, nullptr, 5, u"x", nullptr, nullptr},
    {u"a+b-c.9:/x", 0, u"a+b-c.9:/x", kUrl, 0, 0, -1, nullptr, 9, u"x", nullptr, nullptr},
    {u"httpx://h/", 0, u"httpx://h/", kUrl, 0, 0, -1, u"h", 10, u"", nullptr, nullptr},
    {u"mailto:someone@example.com", 0, u"mailto:someone@example.com", kUrl, 0, kLocationOpaque, -1, nullptr, 0, u"",
     nullptr, nullptr},
    {u"mailto:someone@example.com", kParseFolder, u"mailto:someone@example.com", kNone, 0, 0, -1, nullptr, 0, u"",
     nullptr, nullptr},
    {u"news:", 0, u"news:", kUrl, 0, kLocationOpaque, -1, nullptr, 0, u"", nullptr, nullptr},
    // "file" URLs and their forms.
    {u"file:///C|/dir/a.txt", 0, u"file:///C:/dir/a.txt", kUrl, kFileFormDrive, kLocationFileScheme, kSchemeFile,
     u"", 8, u"C:/dir/a.txt", nullptr, nullptr},
    {u"FILE:///C:", 0, u"FILE:///C:/", kUrl, kFileFormDrive, kLocationFileScheme, kSchemeFile, u"", 8, u"C:/",
     nullptr, nullptr},
    {u"file:///c|dir?q", 0, u"file:///c:/dir?q", kUrl, kFileFormDrive, kLocationFileScheme, kSchemeFile, u"", 8,
     u"c:/dir", u"q", nullptr},
    {u"file://///server/share/x", 0, u"file://///server/share/x", kUrl, kFileFormHost, kLocationFileScheme,
     kSchemeFile, u"", 8, u"//server/share/x", nullptr, nullptr},
    {u"file:////server/share/x", 0, u"file:////server/share/x", kUrl, 0, kLocationFileScheme, kSchemeFile, u"", 8,
     u"/server/share/x", nullptr, nullptr},
    {u"file:/\\\\server\\x", 0, u"file:///server/x", kUrl, kFileFormHost, kLocationFileScheme, kSchemeFile, nullptr,
     6, u"//server/x", nullptr, nullptr},
    {u"file://server/share/x", 0, u"file://server/share/x", kUrl, 0, kLocationFileScheme, kSchemeFile, u"server",
     14, u"share/x", nullptr, nullptr},
    {u"file:///C", 0, u"file:///C", kUrl, 0, kLocationFileScheme, kSchemeFile, u"", 8, u"C", nullptr, nullptr},
    // Relative and rooted paths.
    {u"dir\\sub\\file.txt", 0, u"dir/sub/file.txt", kRel, 0, 0, -1, nullptr, 0, u"dir/sub/file.txt", nullptr,
     nullptr},
    {u"/root/x?q=1#f", 0, u"/root/x?q=1#f", kRel, 0, 0, -1, nullptr, 1, u"root/x", u"q=1", u"f"},
    {u"//host/x", 0, u"//host/x", kRel, 0, 0, -1, u"host", 7, u"x", nullptr, nullptr},
    {u"page.html?", 0, u"page.html", kRel, 0, 0, -1, nullptr, 0, u"page.html", nullptr, nullptr},
    {u"page.html#", 0, u"page.html", kRel, 0, 0, -1, nullptr, 0, u"page.html", nullptr, nullptr},
    {u"a?#f", 0, u"a#f", kRel, 0, 0, -1, nullptr, 0, u"a", nullptr, u"f"},
    {u"#sec", 0, u"#sec", kRel, 0, 0, -1, nullptr, 0, u"", nullptr, u"sec"},
    {u"a#b#c", 0, u"a#b#c", kRel, 0, 0, -1, nullptr, 0, u"a", nullptr, u"b#c"},
    {u"1http://x", 0, u"1http://x", kRel, 0, 0, -1, nullptr, 0, u"1http://x", nullptr, nullptr},
    {u"ht tp://x", 0, u"ht tp://x", kRel, 0, kLocationHasBlank, -1, nullptr, 0, u"ht tp://x", nullptr, nullptr},
    {u"a", 0, u"a", kRel, 0, 0, -1, nullptr, 0, u"a", nullptr, nullptr},
    {u"docs/a.html", kParseFolder, u"docs/a.html", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    // Nothing left to parse.
    {u"", 0, u"", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"#", 0, u"", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"?", 0, u"", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    {u"?#", 0, u"", kNone, 0, 0, -1, nullptr, 0, u"", nullptr, nullptr},
    // Character flags.
    {u"a%20b%zz%4", 0, u"a%20b%zz%4", kRel, 0, kLocationHasEscapes | kLocationBadEscape, -1, nullptr, 0,
     u"a%20b%zz%4", nullptr, nullptr},
    {u"caf\u00e9\tx", 0, u"caf\u00e9\tx", kRel, 0, kLocationHasNonAscii | kLocationHasBlank, -1, nullptr, 0,
     u"caf\u00e9\tx", nullptr, nullptr},
    {u"x#%41\u007f", 0, u"x#%41\u007f", kRel, 0, kLocationHasEscapes | kLocationHasNonAscii, -1, nullptr, 0, u"x",
     nullptr, u"%41\u007f"},
    // Query and fragment dropped on request.
    {u"http://h/p?q#f", kParseDropQuery, u"http://h/p", kUrl, 0, kLocationDropQuery, kSchemeHttp, u"h", 9, u"p",
     nullptr, nullptr},
    {u"rel?q", kParseDropQuery, u"rel", kRel, 0, kLocationDropQuery, -1, nullptr, 0, u"rel", nullptr, nullptr},
    {u"C:\\a#f", kParseFolder | kParseFolderAppend, u"C:/a/", kDrive, 0, 0, -1, nullptr, 3, u"a/", nullptr, nullptr},
    // Folder form.
    {u"http://h/dir/page.html?q#f", kParseFolder, u"http://h/dir/", kUrl, 0, 0, kSchemeHttp, u"h", 9, u"dir/",
     nullptr, nullptr},
    {u"http://h/dir/page.html", kParseFolder | kParseFolderAppend, u"http://h/dir/page.html/", kUrl, 0, 0,
     kSchemeHttp, u"h", 9, u"dir/page.html/", nullptr, nullptr},
    {u"http://h/dir/", kParseFolder, u"http://h/dir/", kUrl, 0, 0, kSchemeHttp, u"h", 9, u"dir/", nullptr, nullptr},
    {u"http://h/page.html", kParseFolder, u"http://h/", kUrl, 0, 0, kSchemeHttp, u"h", 9, u"", nullptr, nullptr},
    {u"http://h", kParseFolder, u"http://h", kUrl, 0, 0, kSchemeHttp, u"h", 6, u"", nullptr, nullptr},
    {u"C:\\docs\\report.rtf", kParseFolder, u"C:/docs/", kDrive, 0, 0, -1, nullptr, 3, u"docs/", nullptr, nullptr},
    {u"C:\\report.rtf", kParseFolder, u"C:/", kDrive, 0, 0, -1, nullptr, 3, u"", nullptr, nullptr},
    {u"\\\\srv\\share\\f.rtf", kParseFolder, u"//srv/share/", kUnc, 0, 0, -1, u"srv", 6, u"share/", nullptr,
     nullptr},
    {u"file:///C|/a/b.rtf", kParseFolder, u"file:///C:/a/", kUrl, kFileFormDrive, kLocationFileScheme, kSchemeFile,
     u"", 8, u"C:/a/", nullptr, nullptr},
    {u"file:///C:", kParseFolder, u"file:///C:/", kUrl, kFileFormDrive, kLocationFileScheme, kSchemeFile, u"", 8,
     u"C:/", nullptr, nullptr},
};

TEST(ParseLocation, KindsPartsAndNormalisedText) {
  for (const ParseCase& c : kParseCases) {
    const std::string where = Narrow(W(c.input)) + " options " + std::to_string(c.options);
    SCOPED_TRACE(where);
    // ParseLocation rewrites its argument, so each row works on its own copy and every position
    // below refers to the rewritten text.
    FWString text = W(c.input);
    LocationRec loc;
    ParseLocation(text, loc, c.options);
    EXPECT_EQ(Narrow(text), Narrow(W(c.text)));
    EXPECT_EQ(loc.kind, c.kind);
    // This also runs for texts that are not locations, before the loop skips the rest of such a
    // row. A failure here does not end the test, which is why the parts below are cut out with
    // Part and its range check.
    EXPECT_EQ(Inconsistency(text, loc), "");
    if (c.kind == kLocationNone) continue;
    EXPECT_EQ(loc.fileForm, c.fileForm);
    EXPECT_EQ(loc.flags, c.flags);
    EXPECT_EQ(loc.schemeIndex, c.scheme);
    if (c.host == nullptr) {
      EXPECT_EQ(loc.authority, 0u);
    } else {
      // The position is tested apart from the host text, since an empty host would compare equal
      // even if the authority were missing.
      EXPECT_NE(loc.authority, 0u);
      EXPECT_EQ(Narrow(Part(text, loc.authority + 1, loc.hostLength)), Narrow(W(c.host)));
    }
    EXPECT_EQ(loc.pathStart, c.pathStart);
    EXPECT_EQ(Narrow(Part(text, loc.pathStart, loc.pathLength)), Narrow(W(c.path)));
    // Zero can stand for "no query" because a real one has at least the "?" before it.
    if (c.query == nullptr) {
      EXPECT_EQ(loc.queryStart, 0u);
    } else {
      EXPECT_EQ(Narrow(Part(text, loc.queryStart, loc.queryLength)), Narrow(W(c.query)));
    }
    // The same holds for the fragment: even in "#sec", where nothing comes before the "#", it
    // starts at 1.
    if (c.fragment == nullptr) {
      EXPECT_EQ(loc.fragmentStart, 0u);
    } else {
      EXPECT_EQ(Narrow(Part(text, loc.fragmentStart, loc.fragmentLength)), Narrow(W(c.fragment)));
    }
  }
}

// A drive letter is recorded like a scheme of length 1, so code that reads hasScheme also sees it
// set for "C:\x". The length leaves out the colon, giving 5 for "HTTPS". A colon after a slash, as
// in "/x:y", does not make a scheme.
TEST(ParseLocation, SchemeAndDrivePrefix) {
  struct Case {
    const char16_t* input;
    uint32_t hasScheme, schemeLength;
  } cases[] = {
      {u"C:\\x", 1, 1},        {u"HTTPS://h/", 1, 5}, {u"mailto:x", 1, 6},
      {u"\\\\srv\\x", 0, 0},   {u"dir/x", 0, 0},      {u"/x:y", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(W(c.input)));
    FWString text = W(c.input);
    LocationRec loc;
    ParseLocation(text, loc, 0);
    EXPECT_EQ(loc.hasScheme, c.hasScheme);
    EXPECT_EQ(loc.schemeLength, c.schemeLength);
  }
}

TEST(ParseLocation, UserInfoAndPort) {
  struct Case {
    const char16_t* input;
    // userInfoEnd counts from the start of the host and includes the "@", so "me@" gives 3.
    // portTextLength includes the colon, so "host:" gives 1 with port 0. The port value takes the
    // leading digits: ":12ab" has text length 5 and value 12.
    uint32_t userInfoEnd, portTextLength, port;
  } cases[] = {
      {u"http://Example.com:8080/x", 0, 5, 8080},
      {u"http://me:pw@host:81/", 6, 3, 81},
      {u"http://me@host/", 3, 0, 0},
      {u"http://host:/", 0, 1, 0},
      {u"http://host:12ab/", 0, 5, 12},
      {u"http://h:99999999999999/", 0, 15, UINT32_MAX},  // saturates instead of wrapping
      {u"http://host/a:1@b", 0, 0, 0},                  // ":" and "@" of the path are not the host's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(W(c.input)));
    FWString text = W(c.input);
    LocationRec loc;
    ParseLocation(text, loc, 0);
    EXPECT_EQ(loc.userInfoEnd, c.userInfoEnd);
    EXPECT_EQ(loc.portTextLength, c.portTextLength);
    EXPECT_EQ(loc.port, c.port);
  }
}

// Every short text over the characters that steer the parser, with every option set: the record stays inside
// its text and agrees with itself.
TEST(ParseLocation, ShortTextsOverTheSyntaxCharacters) {
  const char16_t alphabet[] = u"aC:\\/?#|@%";
  // The size of the array includes the terminating zero, which is not one of the ten letters.
  const size_t letters = sizeof alphabet / sizeof alphabet[0] - 1;
  // The prefixes take the parser into file URLs, hosts and UNC paths, which the short combinations
  // could not all spell: "f" and "h" are not in the alphabet.
  const char16_t* prefixes[] = {u"", u"file:", u"file:///", u"http://", u"\\\\"};
  const uint32_t optionSets[] = {0, kParseFolder, kParseFolder | kParseFolderAppend, kParseDropQuery};
  for (const char16_t* prefix : prefixes) {
    // Each prefix gets 1 + 10 + 100 + 1000 + 10000 + 100000 = 111111 texts, which makes 2222220
    // parses over five prefixes and four option sets. One more letter would make the test about
    // ten times as long.
    for (size_t length = 0; length <= 5; ++length) {
      size_t combinations = 1;
      for (size_t i = 0; i < length; ++i) combinations *= letters;
      for (size_t n = 0; n < combinations; ++n) {
        FWString input = W(prefix);
        // Reads n as a number in base ten, lowest digit first, one letter for each digit. With
        // length 2 and n = 23 the digits are 3 and 2, which gives a backslash and then a colon.
        for (size_t i = 0, v = n; i < length; ++i, v /= letters) input += alphabet[v % letters];
        for (uint32_t options : optionSets) {
          // The parser changes the text, so each option set has to start from an untouched copy of
          // the input.
          FWString text = input;
          LocationRec loc;
          ParseLocation(text, loc, options);
          const std::string fault = Inconsistency(text, loc);
          // Stops at the first disagreement, as one parser mistake could otherwise be reported for
          // a great many of the combinations.
          ASSERT_EQ(fault, "") << Narrow(input) << " options " << options;
        }
      }
    }
  }
}

// Input and expected result for the functions that rewrite one text in place; three of the tests
// below use it.
struct StringCase {
  const char16_t* input;
  const char16_t* expected;
};

// The first row goes "/a/b/c/./../../g", "/a/b/c/../../g", "/a/b/../g", "/a/g". An empty segment
// can be cancelled like a named one, so "/a//../b" loses the second slash and not the "a".
TEST(RemoveDotSegments, Examples) {
  const StringCase cases[] = {
      {u"/a/b/c/./../../g", u"/a/g"},
      {u"mid/content=5/../6", u"mid/6"},
      {u"/x/./b/../c/..", u"/x/"},  // "/./", "/../" after a segment, final "/.." after another
      {u"/b/c/./g", u"/b/c/g"},
      {u"/b/c/.", u"/b/c/"},
      {u"/b/c/..", u"/b/"},
      {u"/b/c/../g", u"/b/g"},
      {u"/b/c/../../g", u"/g"},
      {u"/a/b/../../c/", u"/c/"},
      {u"/./././", u"/"},
      {u"/a//../b", u"/a/b"},
      {u"/a/b/..x/../y", u"/a/b/y"},
      {u"/a/.b/..c/d", u"/a/.b/..c/d"},
      // What stays: a climb past the first segment, a ".." segment, a "/../" at the very start.
      {u"/b/c/../../../g", u"/../g"},
      {u"a/../b", u"a/../b"},
      {u"/../a", u"/../a"},
      {u"/../../a/../b", u"/../../b"},
      {u"a/..", u"a/.."},
      {u"/a/../..", u"/.."},
      // Short texts.
      {u"", u""},
      {u".", u"."},
      {u"/.", u"/"},
      {u"..", u".."},
      {u"/..", u"/.."},
      {u"//..", u"/"},
  };
  for (const StringCase& c : cases) {
    FWString text = W(c.input);
    RemoveDotSegments(text);
    EXPECT_EQ(Narrow(text), Narrow(W(c.expected))) << Narrow(W(c.input));
  }
}

// The four rules applied literally, one edit at a time, restarting as they say.
std::u16string LiteralDotSegments(std::u16string t) {
  // Removes the dot and the slash after it and keeps the slash before. The search starts over each
  // time, so the slash that is kept can begin the next match, as in "/././".
  for (size_t p; (p = t.find(u"/./")) != std::u16string::npos;) t.erase(p + 1, 2);
  // A final "/." loses its dot and keeps the slash, so the result still names a folder: "/b/c/."
  // becomes "/b/c/".
  if (t.size() >= 2 && t.ends_with(u"/.")) t.pop_back();
  // Starting at 1 leaves a "/../" at the very start alone, as it has no segment to cancel, and
  // keeps p - 1 below from wrapping.
  for (size_t from = 1;;) {
    const size_t p = t.find(u"/../", from);
    if (p == std::u16string::npos) break;
    // The slash in front of the segment that this ".." would cancel. The segment lies between s
    // and p.
    const size_t s = t.rfind(u'/', p - 1);
    // Nothing is cancelled when the segment has no slash before it, as in "a/../b", or is itself a
    // "..". The scan then moves on past this match; starting over would find the same one for
    // ever.
    if (s == std::u16string::npos || t.compare(s + 1, p - s - 1, u"..") == 0) {
      from = p + 1;
      continue;
    }
    // Removes the segment together with the "/../" after it, keeping the slash at s. In
    // "/b/c/../g", s is 2 and p is 4, so five characters go from 3 on and "/b/g" is left.
    t.erase(s + 1, p + 4 - (s + 1));
    // Joining the two sides can put an earlier segment in front of another "/../", so the search
    // begins again from the front.
    from = 1;
  }
  // At least four characters are needed: a bare "/.." has nothing before it to cancel and stays.
  // This comes after the loop because the loop needs a slash behind the dots and so does not match
  // a final "/..".
  if (t.size() >= 4 && t.ends_with(u"/..")) {
    const size_t end = t.size() - 3;
    const size_t s = t.rfind(u'/', end - 1);
    // Cuts back to just after the slash before the cancelled segment. For "/b/c/.." end is 4 and s
    // is 2, which leaves "/b/".
    if (s != std::u16string::npos && t.compare(s + 1, end - s - 1, u"..") != 0) t.resize(s + 1);
  }
  return t;
}

// Compares the function with the literal version on all 88573 texts of up to ten characters from
// this alphabet. Ten is enough for two segments followed by two climbs, "/a/a/../..". A change to
// the rules has to be made in LiteralDotSegments too.
TEST(RemoveDotSegments, AgreesWithTheRulesOnEveryShortPath) {
  const char16_t alphabet[] = {u'/', u'.', u'a'};
  for (size_t length = 0; length <= 10; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= 3;
    for (size_t n = 0; n < combinations; ++n) {
      std::u16string input;
      // The digits of n in base three pick the characters, lowest digit first, so each text of
      // this length comes up exactly once.
      for (size_t i = 0, v = n; i < length; ++i, v /= 3) input += alphabet[v % 3];
      FWString text(input.begin(), input.end());
      RemoveDotSegments(text);
      const std::u16string expected = LiteralDotSegments(input);
      ASSERT_EQ(Narrow(text), Narrow(FWString(expected.begin(), expected.end())))
          << Narrow(FWString(input.begin(), input.end()));
    }
  }
}

// Each of the 100000 climbs cancels one segment, from the innermost outwards, and "/x" remains.
// Starting over after every edit, as the literal version does, would be very slow on these 500002
// characters. The check itself is on the result, so the cost shows just in the running time.
TEST(RemoveDotSegments, LongClimbIsLinear) {
  FWString text;
  for (int i = 0; i < 100000; ++i) text += u"/a";
  for (int i = 0; i < 100000; ++i) text += u"/..";
  text += u"/x";
  RemoveDotSegments(text);
  EXPECT_EQ(Narrow(text), "/x");
}

// A "%" needs two hex digits after it to count as an escape; otherwise it stays and reading goes
// on with the next character. So "%%41" keeps its first "%" and decodes the rest to "A".
TEST(PercentDecode, Escapes) {
  const StringCase cases[] = {
      {u"a%20b", u"a b"},
      {u"%e9", u"\u00e9"},
      {u"%E9t%c3%A9", u"\u00e9t\u00c3\u00a9"},  // code units, no multi-byte decoding
      {u"%41%42", u"AB"},
      {u"%ff", u"\u00ff"},
      {u"%2541", u"%41"},  // decoded once, left to right
      {u"%%41", u"%A"},
      {u"100%", u"100%"},
      {u"a%4", u"a%4"},
      {u"%4", u"%4"},
      {u"%zz", u"%zz"},
      {u"%g1x", u"%g1x"},
      {u"%1g", u"%1g"},
      {u"\u4e2d%41", u"\u4e2dA"},
      {u"", u""},
  };
  for (const StringCase& c : cases) {
    FWString text = W(c.input);
    PercentDecode(text);
    EXPECT_EQ(Narrow(text), Narrow(W(c.expected))) << Narrow(W(c.input));
  }
  // Tested outside the table because the decoded text contains a zero character, which would end a
  // table string early.
  FWString zero = W(u"a%00b");
  PercentDecode(zero);
  // The length is given so that the expected text includes the zero and the "b" after it.
  EXPECT_EQ(zero, FWString(u"a\0b", 3));
}

// Combines the parser's normalising with percent decoding. The decoding covers the query as well,
// so "%3D" there becomes "=", and a broken escape beside a good one stays as it is: "%41%zz" gives
// "A%zz".
TEST(CanonicalizeLocation, NormalisesAndDecodesWhenEscaped) {
  const StringCase cases[] = {
      {u"http://h/a%20b.html", u"http://h/a b.html"},
      {u"C:\\My%20Docs\\f.rtf", u"C:/My Docs/f.rtf"},
      {u"%41%zz", u"A%zz"},
      {u"a%zz", u"a%zz"},
      {u"page.html?#", u"page.html"},
      {u"http://h/p?q=%3D#x", u"http://h/p?q==#x"},
      {u"\\\\?\\x%41", u"\\\\?\\x%41"},  // not a location: untouched
      {u"", u""},
  };
  for (const StringCase& c : cases) {
    FWString text = W(c.input);
    CanonicalizeLocation(text);
    EXPECT_EQ(Narrow(text), Narrow(W(c.expected))) << Narrow(W(c.input));
  }
}

}  // namespace
