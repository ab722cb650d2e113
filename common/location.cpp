// Taking a location text apart: kinds, scheme, authority, path, query, fragment, and the folder form.
#include "common/location.h"

#include <cstddef>

#include "common/sorted_search.h"

const char16_t* const LocationSchemes[kLocationSchemeCount] = {u"file", u"http", u"https"};

namespace {

// Longer texts than this are not locations; every position then fits a u32 with room for insertions.
constexpr size_t kMaxLocationLength = 0x7FFFFFF0;
// The longest name in LocationSchemes; a longer scheme cannot have an index.
constexpr uint32_t kLongestSchemeName = 5;

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSlash(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsSchemeChar(char16_t c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == u'+' || c == u'-' || c == u'.';
}

int32_t FindScheme(const FWString& text, uint32_t length) {
  if (length > kLongestSchemeName) return -1;
  char16_t lower[kLongestSchemeName];
  for (uint32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    lower[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  }
  return FindWStringN(lower, length, LocationSchemes, static_cast<int32_t>(kLocationSchemeCount));
}

void SlashesInMainPart(FWString& text, uint32_t mainEnd) {
  for (uint32_t i = 0; i < mainEnd && i < text.size(); ++i)
    if (text[i] == u'\\') text[i] = u'/';
}

// Inserts one backslash at index (inside the main part) and moves the positions behind it.
void InsertBackslash(FWString& text, LocationRec& location, uint32_t index) {
  text.insert(text.begin() + index, u'\\');
  ++location.mainEnd;
  ++location.length;
  if (location.queryStart != 0) ++location.queryStart;
  if (location.fragmentStart != 0) ++location.fragmentStart;
}

// Drive letter and colon, or two backslashes; false when the text is neither (or is an unusable UNC form,
// in which case kind stays kLocationNone and *stop is set).
bool ParseDriveOrUnc(FWString& text, LocationRec& location, bool* stop) {
  uint32_t end = location.mainEnd;
  if (IsAsciiLetter(text[0]) && text[1] == u':') {
    location.kind = kLocationDrive;
    location.hasScheme = 1;
    location.schemeLength = 1;
    // A drive-relative path ("C:dir") becomes a rooted one ("C:\dir").
    if (end == 2 || !IsSlash(text[2])) InsertBackslash(text, location, 2);
    location.pathStart = 3;
    location.pathLength = location.mainEnd - 3;
    return true;
  }
  if (text[0] == u'\\' && text[1] == u'\\') {
    if (end < 3 || text[2] == u'\\' || text[2] == u'?') {
      *stop = true;
      return false;
    }
    location.kind = kLocationUnc;
    location.authority = 1;
    uint32_t i = 2;
    while (i < end && text[i] != u'\\') ++i;
    if (i < end) {
      location.pathStart = i + 1;
      location.pathLength = end - location.pathStart;
      location.hostLength = i - 2;
    } else {
      location.hostLength = end - 2;
    }
    return true;
  }
  return false;
}

// A scheme of letters, digits, "+", "-" and "." before the first ":"; true when the text became a URL.
bool ParseScheme(const FWString& text, LocationRec& location, uint32_t options) {
  uint32_t end = location.mainEnd;
  if (end == 0 || !IsAsciiLetter(text[0])) return false;
  uint32_t i = 1;
  while (i < end && text[i] != u':' && IsSchemeChar(text[i])) ++i;
  if (i >= end || text[i] != u':') return false;
  bool opaque = i + 1 >= end || text[i + 1] != u'/';
  if (opaque && (options & kParseFolder) != 0) return false;
  location.hasScheme = 1;
  location.schemeLength = i;
  location.schemeIndex = FindScheme(text, i);
  if (location.schemeIndex == kSchemeFile) location.flags |= kLocationFileScheme;
  if (opaque) location.flags |= kLocationOpaque;
  location.kind = kLocationUrl;
  return true;
}

void ParseAuthorityPathQuery(FWString& text, LocationRec& location) {
  uint32_t q = location.hasScheme != 0 ? location.schemeLength + 1 : 0;
  uint32_t end = location.mainEnd;
  if (q + 2 <= end && text[q] == u'/' && text[q + 1] == u'/') {
    location.authority = q + 1;
    q += 2;
  }
  for (uint32_t i = q; i < end; ++i) {
    char16_t c = text[i];
    if (c == u'?') {
      location.queryStart = i + 1;
      location.queryLength = end - location.queryStart;
      location.mainEnd = i;
      if (location.queryLength == 0) {
        text.erase(i, 1);
        --location.length;
        if (location.fragmentStart != 0) --location.fragmentStart;
        location.queryStart = 0;
      }
      break;
    }
    if (c == u'/' && location.pathStart == 0 && (i == q || location.authority != 0)) location.pathStart = i + 1;
  }
  end = location.mainEnd;
  if (location.pathStart != 0) {
    location.pathLength = end - location.pathStart;
    if (location.authority != 0) location.hostLength = location.pathStart - location.authority - 2;
  } else {
    if (location.authority != 0) location.hostLength = end - location.authority - 1;
    if (location.kind == kLocationRelative) location.pathLength = end;
  }
}

void ParseFileFormAndHost(FWString& text, LocationRec& location) {
  if ((location.flags & kLocationFileScheme) != 0 && location.pathStart != 0 && location.pathLength >= 2) {
    uint32_t p = location.pathStart;
    char16_t c0 = text[p];
    char16_t c1 = text[p + 1];
    if ((c0 == u'/' && c1 == u'/') || (c0 == u'\\' && c1 == u'\\')) {
      location.fileForm = kFileFormHost;
    } else if (IsAsciiLetter(c0) && (c1 == u':' || c1 == u'|')) {
      location.fileForm = kFileFormDrive;
      text[p + 1] = u':';
      uint32_t after = p + 2;
      if (after == location.mainEnd || !IsSlash(text[after])) {
        InsertBackslash(text, location, after);
        // The path runs to the end of the main part, so it grows with it.
        ++location.pathLength;
      }
    }
  }
  SlashesInMainPart(text, location.mainEnd);
  if (location.authority == 0 || location.hostLength == 0) return;
  const uint32_t host = location.authority + 1;
  const uint32_t hostLength = location.hostLength;
  for (uint32_t k = 0; k < hostLength; ++k) {
    if (text[host + k] == u'@') {
      location.userInfoEnd = k + 1;
      break;
    }
  }
  for (uint32_t k = location.userInfoEnd; k < hostLength; ++k) {
    if (text[host + k] != u':') continue;
    location.portTextLength = hostLength - k;
    uint32_t port = 0;
    for (uint32_t d = k + 1; d < hostLength && IsDigit(text[host + d]); ++d) {
      uint32_t digit = static_cast<uint32_t>(text[host + d] - u'0');
      port = port > (UINT32_MAX - digit) / 10 ? UINT32_MAX : port * 10 + digit;
    }
    location.port = port;
    break;
  }
}

void DropQueryAndFragment(FWString& text, LocationRec& location, uint32_t options) {
  if ((options & (kParseFolder | kParseFolderAppend | kParseDropQuery)) == 0) return;
  if (location.queryStart == 0 && location.fragmentStart == 0) return;
  location.queryStart = 0;
  location.queryLength = 0;
  location.fragmentStart = 0;
  location.fragmentLength = 0;
  text.resize(location.mainEnd);
  location.length = location.mainEnd;
}

// The folder form comes with kParseFolder, which has dropped query and fragment: nothing follows the path.
void MakeFolder(FWString& text, LocationRec& location, uint32_t options) {
  if (location.pathStart == 0 || location.pathLength == 0) {
    if (location.authority != 0 && location.pathStart == 0) location.pathStart = location.authority;
    return;
  }
  const uint32_t pathEnd = location.pathStart + location.pathLength;
  if (text[pathEnd - 1] == u'/') return;
  if ((options & kParseFolderAppend) != 0) {
    text.insert(text.begin() + pathEnd, u'/');
    ++location.mainEnd;
    ++location.length;
    ++location.pathLength;
    return;
  }
  uint32_t cut = pathEnd;
  while (cut > location.pathStart && text[cut - 1] != u'/') --cut;
  const uint32_t removed = pathEnd - cut;
  text.erase(cut, removed);
  location.mainEnd -= removed;
  location.length -= removed;
  location.pathLength -= removed;
}

bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

uint32_t CharacterFlags(const FWString& text) {
  uint32_t flags = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c < 0x21) flags |= kLocationHasBlank;
    if (c >= 0x7F) flags |= kLocationHasNonAscii;
    if (c == u'%')
      flags |= (i + 2 < n && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) ? kLocationHasEscapes
                                                                                 : kLocationBadEscape;
  }
  return flags;
}

}  // namespace

void ParseLocation(FWString& text, LocationRec& location, uint32_t options) {
  location = LocationRec{};
  location.schemeIndex = -1;
  if (text.empty() || text.size() > kMaxLocationLength) return;
  location.length = static_cast<uint32_t>(text.size());
  location.mainEnd = location.length;
  if ((options & kParseDropQuery) != 0) location.flags |= kLocationDropQuery;

  const size_t hash = text.find(u'#');
  if (hash != FWString::npos) {
    if (hash + 1 == text.size()) {
      text.pop_back();
      --location.length;
      --location.mainEnd;
      if (text.empty()) return;
    } else {
      location.mainEnd = static_cast<uint32_t>(hash);
      location.fragmentStart = location.mainEnd + 1;
      location.fragmentLength = location.length - location.fragmentStart;
    }
  }

  bool stop = false;
  if (location.mainEnd >= 2 && ParseDriveOrUnc(text, location, &stop)) {
    // Drive and UNC paths have no query: a "?" belongs to their path.
    SlashesInMainPart(text, location.mainEnd);
  } else {
    if (stop) return;
    if (!ParseScheme(text, location, options)) {
      if ((options & kParseFolder) != 0) return;
      location.kind = kLocationRelative;
      SlashesInMainPart(text, location.mainEnd);
    }
    ParseAuthorityPathQuery(text, location);
    // Removing a lone "?" can leave nothing; an empty text is not a location.
    if (text.empty()) {
      location.kind = kLocationNone;
      return;
    }
    if (location.kind == kLocationUrl) ParseFileFormAndHost(text, location);
  }

  DropQueryAndFragment(text, location, options);
  if ((options & kParseFolder) != 0) MakeFolder(text, location, options);
  location.flags |= CharacterFlags(text);
}

void PercentDecode(FWString& text) {
  const size_t n = text.size();
  size_t w = 0;
  size_t r = 0;
  while (r < n) {
    char16_t c = text[r];
    if (c == u'%' && r + 2 < n && IsHexDigit(text[r + 1]) && IsHexDigit(text[r + 2])) {
      auto value = [](char16_t h) -> char16_t {
        if (h <= u'9') return static_cast<char16_t>(h - u'0');
        if (h <= u'F') return static_cast<char16_t>(h - u'A' + 10);
        return static_cast<char16_t>(h - u'a' + 10);
      };
      text[w++] = static_cast<char16_t>(value(text[r + 1]) * 16 + value(text[r + 2]));
      r += 3;
    } else {
      text[w++] = c;
      ++r;
    }
  }
  text.resize(w);
}

void RemoveDotSegments(FWString& text) {
  // "/./" becomes "/", also when the "/" was left by the removal before.
  size_t n = text.size();
  size_t w = 0;
  for (size_t r = 0; r < n;) {
    if (w > 0 && text[w - 1] == u'/' && r + 1 < n && text[r] == u'.' && text[r + 1] == u'/') {
      r += 2;
      continue;
    }
    text[w++] = text[r++];
  }
  text.resize(w);
  n = w;
  if (n >= 2 && text[n - 2] == u'/' && text[n - 1] == u'.') text.resize(--n);

  // Each "/../" after index 0 takes the segment before it away, leaving the "/" in front of that segment.
  // The kept text is text[0, w); the unread text is text[r, n). A segment without a "/" before it, or a ".."
  // segment, stays. After a collapse the "/" of "/../" is read again, so that "/a/b/../../" collapses twice;
  // nothing left of the collapsed segment can change, so the scan never goes back further.
  w = 0;
  for (size_t r = 0; r < n;) {
    if (w >= 1 && r + 3 < n && text[r] == u'/' && text[r + 1] == u'.' && text[r + 2] == u'.' &&
        text[r + 3] == u'/') {
      size_t s = w;
      while (s > 0 && text[s - 1] != u'/') --s;
      if (s > 0) {
        --s;  // the "/" in front of the segment
        const bool dotDot = w - s - 1 == 2 && text[s + 1] == u'.' && text[s + 2] == u'.';
        if (!dotDot) {
          w = s;
          r += 3;
          continue;
        }
      }
    }
    text[w++] = text[r++];
  }
  text.resize(w);
  n = w;

  // A final "/.." takes the segment before it, keeping the "/" in front of that segment.
  if (n >= 4 && text[n - 3] == u'/' && text[n - 2] == u'.' && text[n - 1] == u'.') {
    size_t s = n - 3;
    while (s > 0 && text[s - 1] != u'/') --s;
    if (s > 0) {
      const bool dotDot = (n - 3) - s == 2 && text[s] == u'.' && text[s + 1] == u'.';
      if (!dotDot) text.resize(s);
    }
  }
}

void CanonicalizeLocation(FWString& text) {
  LocationRec location;
  ParseLocation(text, location, 0);
  if ((location.flags & kLocationHasEscapes) != 0) PercentDecode(text);
}
