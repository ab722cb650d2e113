// The document's link locations: the document location and the link base settled once from what
// the host passes and the document's "hlinkbase", and link targets resolved against them.
#include "common/control_word_ids.h"
#include "common/location.h"
#include "common/strings.h"
#include "reader/import.h"

namespace {

constexpr uint32_t kParseStrictFolder = kParseFolder | kParseFolderAppend;  // 3
constexpr uint32_t kResolveCanonical = 0x40;  // the caller's option: canonicalise the result
constexpr size_t kFileUrlPrefix = 8;          // "file:///"

// The characters [start, start + length) of text, cut to what the text holds.
FWString Part(const FWString& text, uint32_t start, uint32_t length) {
  if (start >= text.size()) return FWString();
  return text.substr(start, length);
}

bool IsFileUrlWithPath(const LocationRec& l) {
  return l.kind == kLocationUrl && (l.flags & kLocationFileScheme) != 0 &&
         (l.fileForm == kFileFormDrive || l.fileForm == kFileFormHost);
}

// "file:///C:/x" and "file:////server/x" as the paths they name.
void FileUrlToPath(FWString& text, LocationRec& location) {
  text.erase(0, text.size() < kFileUrlPrefix ? text.size() : kFileUrlPrefix);
  PercentDecode(text);
  location.kind = location.fileForm;
}

// The absolute link that a relative reference makes against the base.
FWString MergeWithBase(const FWString& base, const LocationRec& b, const FWString& link, const LocationRec& l) {
  FWString out;
  if (b.hasScheme) {
    out += Part(base, 0, b.schemeLength);
    out += u':';
  }
  if (l.authority != 0) {
    out += u"//";
    out += Part(link, l.authority + 1, l.hostLength);
    if (l.pathStart != 0) {
      out += u'/';
      out += Part(link, l.pathStart, l.pathLength);
    }
  } else {
    if (b.authority != 0) {
      out += u"//";
      out += Part(base, b.authority + 1, b.hostLength);
    }
    if (l.pathStart == 0) {
      // A relative path goes on from the base's folder.
      FWString merged = u"/";
      merged += Part(base, b.pathStart, b.pathLength);
      merged += Part(link, 0, l.pathLength);
      RemoveDotSegments(merged);
      out += merged;
    } else {
      out += u'/';
      out += Part(link, l.pathStart, l.pathLength);
    }
  }
  if (l.queryStart != 0) {
    out += u'?';
    out += Part(link, l.queryStart, l.queryLength);
  }
  if (l.fragmentStart != 0) {
    out += u'#';
    out += Part(link, l.fragmentStart, l.fragmentLength);
  }
  return out;
}

// Links that name a file are looked for beside the document; a link to a server on the network
// keeps its target.
bool MovesBesideDocument(const LocationRec& l) {
  if (l.flags & kLocationOpaque) return false;
  return l.kind == kLocationDrive || l.kind == kLocationUnc ||
         (l.kind == kLocationUrl && (l.flags & kLocationFileScheme) != 0);
}

}  // namespace

void CFImport::SetLinkBasePath() {
  if (parent_ != nullptr && (parentKind_ == kCwHeader || parentKind_ == kCwShptxt)) {
    // A nested story resolves against the document's locations.
    parent_->SetLinkBasePath();
    documentLocation_ = parent_->documentLocation_;
    linkBase_ = parent_->linkBase_;
    documentLocationRec_ = parent_->documentLocationRec_;
    linkBaseRec_ = parent_->linkBaseRec_;
    linkPathsSettled_ = true;
    return;
  }
  if (linkPathsSettled_) return;
  linkPathsSettled_ = true;

  ParseLocation(documentLocation_, documentLocationRec_, kParseStrictFolder);
  if (documentLocationRec_.kind == kLocationNone) documentLocation_.clear();

  // The base: the host's, else the document's "hlinkbase", else the host's further base.
  ParseLocation(linkBase_, linkBaseRec_, kParseStrictFolder);
  if (linkBaseRec_.kind == kLocationNone) {
    linkBase_ = hlinkBaseText_;
    ParseLocation(linkBase_, linkBaseRec_, kParseStrictFolder);
    if (linkBaseRec_.kind == kLocationNone) {
      linkBase_ = furtherLinkBase_;
      ParseLocation(linkBase_, linkBaseRec_, kParseFolder);
      if (linkBaseRec_.kind == kLocationNone) {
        linkBase_.clear();
        return;
      }
    }
  }

  // The document information carries the base as a path where it names one.
  FWString path = linkBase_;
  LocationRec location = linkBaseRec_;
  if (IsFileUrlWithPath(location)) FileUrlToPath(path, location);
  if (path.empty()) return;
  if (location.kind == kLocationDrive || location.kind == kLocationUnc) ReplaceChar(path, u'/', u'\\');
  docInfoInUse_->SetBasePath(path.data(), path.size());
}

uint32_t CFImport::ResolveLinkPath(FWString& link, uint32_t options) {
  // A document without "info" resolves against the host's locations all the same.
  SetLinkBasePath();
  LocationRec l;
  ParseLocation(link, l, options);
  if (l.kind == kLocationNone) {
    link.clear();
    return 0;
  }

  bool relativeWithoutBase = false;
  if (l.kind == kLocationRelative) {
    if (linkBaseRec_.kind != kLocationNone) {
      link = MergeWithBase(linkBase_, linkBaseRec_, link, l);
      l.kind = linkBaseRec_.kind;
      l.fileForm = linkBaseRec_.fileForm;
      l.flags &= kLocationDropQuery | kLocationFileScheme;
    } else {
      relativeWithoutBase = true;
    }
  } else if (documentLocationRec_.kind != kLocationNone && MovesBesideDocument(l)) {
    const LocationRec& d = documentLocationRec_;
    if (l.pathStart == 0 || l.pathLength == 0) {
      link = documentLocation_;
      l = d;
    } else {
      const size_t mainEnd = l.mainEnd < link.size() ? l.mainEnd : link.size();
      const size_t slash = link.find_last_of(u'/', mainEnd == 0 ? 0 : mainEnd - 1);
      const size_t p = slash == FWString::npos || slash >= mainEnd ? 0 : slash + 1;
      if (p == link.size()) {
        link = documentLocation_;
        l = d;
      } else {
        const FWString rest = link.substr(p);
        link = Part(documentLocation_, 0, d.mainEnd);
        link += rest;
        l = d;
        l.length += static_cast<uint32_t>(rest.size());
        l.mainEnd += static_cast<uint32_t>(rest.size());
      }
    }
  }

  if (IsFileUrlWithPath(l)) {
    FileUrlToPath(link, l);
    ReplaceChar(link, u'/', u'\\');
  } else {
    if (options & kResolveCanonical) CanonicalizeLocation(link);
    if (relativeWithoutBase || l.kind == kLocationDrive || l.kind == kLocationUnc) ReplaceChar(link, u'/', u'\\');
  }
  return 1;
}
