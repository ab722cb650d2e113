// Link targets made relative to the document's base folder: a target on the same drive, server or
// site as the base folder is written as the way from the folder to it; any other keeps its absolute
// form, with backslashes for drive and UNC paths.
#include "writer/export.h"

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameNoCase(const char16_t* a, const char16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool IsFileUrl(const LocationRec& l) { return l.kind == kLocationUrl && (l.flags & kLocationFileScheme) != 0; }

// The server part of a UNC path or a URL with an authority.
bool SameHost(const FWString& a, const LocationRec& la, const FWString& b, const LocationRec& lb) {
  if (la.hostLength != lb.hostLength) return false;
  return SameNoCase(a.data() + la.authority + 1, b.data() + lb.authority + 1, la.hostLength);
}

// Drive paths by their letter, UNC paths by their server.
bool SamePathRoot(const FWString& a, const LocationRec& la, const FWString& b, const LocationRec& lb) {
  if (la.kind != lb.kind) return false;
  if (la.kind == kLocationDrive) return FoldAscii(a[0]) == FoldAscii(b[0]);
  if (la.kind == kLocationUnc) return SameHost(a, la, b, lb);
  return false;
}

void SlashesToBackslashes(FWString& text, size_t end) {
  for (size_t i = 0; i < end && i < text.size(); ++i)
    if (text[i] == u'/') text[i] = u'\\';
}

// A "file" URL with a drive or a host path as that path: the scheme, its colon and the slashes before
// the path removed, percent escapes decoded, parsed again as a path.
void FileUrlAsPath(FWString& text, LocationRec& location) {
  FWString path = text.substr(location.pathStart, location.mainEnd - location.pathStart);
  PercentDecode(path);
  SlashesToBackslashes(path, path.size());
  text = path;
  ParseLocation(text, location, 0);
}

// The path from the root on, beginning with the "/" before it; empty when there is none.
FWString PathFromRoot(const FWString& text, const LocationRec& l) {
  if (l.pathStart == 0) return FWString();
  return text.substr(l.pathStart - 1, size_t(l.pathLength) + 1);
}

// The way from the folder B to P, both beginning with "/"; false when P is B itself.
bool RelativePath(const FWString& b, const FWString& p, bool noCase, FWString& result) {
  if (b.size() < 2) {
    result = p.substr(1);
    return true;
  }
  size_t i = 1, lastSlash = 0;
  while (i < b.size() && i < p.size() && (noCase ? FoldAscii(b[i]) == FoldAscii(p[i]) : b[i] == p[i])) {
    if (b[i] == u'/') lastSlash = i;
    ++i;
  }
  if (i == b.size() && i == p.size()) return false;
  if (i == b.size()) {
    result = p.substr(i);
    return true;
  }
  result.clear();
  for (size_t k = lastSlash + 1; k < b.size(); ++k)
    if (b[k] == u'/') result += u"../";
  result += p.substr(lastSlash + 1);
  return true;
}

}  // namespace

uint32_t CFExport::MakeRelativeLink(FWString& target, uint32_t mode) {
  LocationRec t;
  ParseLocation(target, t, mode);
  if (t.kind == kLocationNone) {
    target.clear();
    return 0;
  }
  const LocationRec& d = basePathLocation_;
  const FWString tail = (mode & kParseDropQuery) != 0 ? FWString() : target.substr(t.mainEnd);
  FWString main = target.substr(0, t.mainEnd);

  if (t.kind == kLocationRelative) {
    if (d.kind == kLocationNone || d.kind == kLocationDrive || d.kind == kLocationUnc)
      SlashesToBackslashes(main, main.size());
    target = main + tail;
    return static_cast<uint32_t>(target.size());
  }

  if ((t.flags & kLocationOpaque) == 0 && t.pathStart != 0 && d.kind != kLocationNone) {
    FWString tText = target, dText = basePath_;
    LocationRec tl = t, dl = d;
    bool shared = false, noCase = true;
    if (t.kind == kLocationUrl && d.kind == kLocationUrl) {
      if (IsFileUrl(t) == IsFileUrl(d)) {
        noCase = false;
        const bool sameScheme =
            IsFileUrl(t) || (t.schemeLength == d.schemeLength && SameNoCase(tText.data(), dText.data(), t.schemeLength));
        const bool sameAuthority = (t.authority == 0 && d.authority == 0) ||
                                   (t.authority != 0 && d.authority != 0 && SameHost(tText, t, dText, d));
        shared = sameScheme && sameAuthority;
      }
    } else if (t.kind == kLocationUrl) {
      if (IsFileUrl(t) && t.fileForm != 0 && t.fileForm == d.kind) {
        FileUrlAsPath(tText, tl);
        shared = SamePathRoot(tText, tl, dText, dl);
      }
    } else if (d.kind == kLocationUrl) {
      if (IsFileUrl(d) && d.fileForm != 0 && d.fileForm == t.kind) {
        FileUrlAsPath(dText, dl);
        shared = SamePathRoot(tText, tl, dText, dl);
      }
    } else {
      shared = SamePathRoot(tText, tl, dText, dl);
    }
    FWString result;
    const FWString p = shared ? PathFromRoot(tText, tl) : FWString();
    if (!p.empty() && RelativePath(PathFromRoot(dText, dl), p, noCase, result)) {
      result += tail;
      if (d.kind != kLocationUrl) SlashesToBackslashes(result, result.size());
      target = result;
      return static_cast<uint32_t>(target.size());
    }
  }

  if (IsFileUrl(t) && (t.fileForm == kFileFormDrive || t.fileForm == kFileFormHost)) {
    main = main.size() > 8 ? main.substr(8) : FWString();
    PercentDecode(main);
    SlashesToBackslashes(main, main.size());
  } else if (t.kind == kLocationDrive || t.kind == kLocationUnc) {
    SlashesToBackslashes(main, main.size());
  }
  target = main + tail;
  return static_cast<uint32_t>(target.size());
}
