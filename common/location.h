// Link locations: drive paths, UNC paths, URLs and relative references, taken apart the same way by the
// reader (resolving link targets against the document's folder) and the writer (making them relative again).
#pragma once
#include <cstdint>

#include "common/heap.h"

// LocationRec::kind
constexpr uint32_t kLocationNone = 0;      // empty text, or rejected in strict mode
constexpr uint32_t kLocationDrive = 1;     // a drive letter and a colon first
constexpr uint32_t kLocationUnc = 2;       // two backslashes first
constexpr uint32_t kLocationUrl = 3;       // a scheme and ":"
constexpr uint32_t kLocationRelative = 4;  // anything else: a relative or rooted path

// LocationRec::fileForm, for a "file" URL
constexpr uint32_t kFileFormDrive = 1;  // its path begins with a drive letter
constexpr uint32_t kFileFormHost = 2;   // its path begins with two slashes (a host)

// LocationRec::flags
constexpr uint32_t kLocationOpaque = 0x1;       // the scheme's ":" is not followed by "/"
constexpr uint32_t kLocationDropQuery = 0x2;    // the caller gave kParseDropQuery
constexpr uint32_t kLocationFileScheme = 0x4;   // the scheme is "file"
constexpr uint32_t kLocationHasBlank = 0x8;     // a blank or a control character (below 0x21)
constexpr uint32_t kLocationHasNonAscii = 0x10; // a character from 0x7F upward
constexpr uint32_t kLocationBadEscape = 0x20;   // a "%" not followed by two hexadecimal digits
constexpr uint32_t kLocationHasEscapes = 0x40;  // at least one percent escape

// ParseLocation options
constexpr uint32_t kParseFolder = 0x1;         // strict: only drive, UNC and hierarchical URLs; the folder of the path
constexpr uint32_t kParseFolderAppend = 0x2;   // with kParseFolder: the whole path is the folder ("/" appended)
constexpr uint32_t kParseDropQuery = 0x10;     // drop query and fragment, and mark kLocationDropQuery

// A location text in parts. Positions are indexes into the normalised text; a start field of 0 means the
// part is absent. All host-part positions (userInfoEnd) are relative to the first character of the host.
struct LocationRec {
  uint32_t kind;
  uint32_t fileForm;
  uint32_t flags;
  uint32_t length;          // the whole text
  uint32_t mainEnd;         // the text without query and fragment
  int32_t schemeIndex;      // position in LocationSchemes, -1 for any other scheme or none
  uint32_t hasScheme;       // 1: a scheme, or a drive letter and ":", begins the text
  uint32_t authority;       // the second "/" of "//" after the scheme (1 for a UNC path)
  uint32_t pathStart;
  uint32_t queryStart;      // after "?"
  uint32_t fragmentStart;   // after "#"
  uint32_t schemeLength;    // characters before ":" (1 for a drive letter)
  uint32_t hostLength;
  uint32_t pathLength;
  uint32_t queryLength;
  uint32_t fragmentLength;
  uint32_t userInfoEnd;     // within the host part: the index after "@"
  uint32_t portTextLength;  // from ":" to the end of the host part
  uint32_t port;
};

// The scheme names that have an index, sorted for the sorted-name search.
constexpr uint32_t kLocationSchemeCount = 3;
extern const char16_t* const LocationSchemes[kLocationSchemeCount];
constexpr int32_t kSchemeFile = 0;
constexpr int32_t kSchemeHttp = 1;
constexpr int32_t kSchemeHttps = 2;

// Normalises text in place (backslashes to "/", drive-relative paths rooted, empty "?" and "#" removed,
// query and fragment dropped or the path cut to its folder as options ask) and describes it in location.
// Never fails: a text that is not a location leaves kind kLocationNone.
void ParseLocation(FWString& text, LocationRec& location, uint32_t options);

// Replaces every "%" with two hexadecimal digits by the code unit 0 to 255 they give; any other "%" stays.
void PercentDecode(FWString& text);

// Removes "." and ".." segments from a path written with "/".
void RemoveDotSegments(FWString& text);

// ParseLocation without options, then PercentDecode when the text held percent escapes.
void CanonicalizeLocation(FWString& text);
