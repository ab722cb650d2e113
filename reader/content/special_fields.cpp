// Word fields that become host fields of their own kind: page numbers and page counts in headers
// and footers, symbols, merge fields, hyperlinks and linked pictures.
#include "common/control_word_ids.h"
#include "common/file_exists.h"
#include "common/strings.h"
#include "reader/content/field_instruction.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

// Carries out single Word fields from the argument text of their instruction. Page numbers, page
// counts, merge fields and hyperlinks become a host field record under a newly opened id; a symbol
// becomes the current token with its own character format, and a linked picture becomes a picture
// of the current block with an anchor in the text. Conditions are tested before a field is opened,
// so a refused instruction leaves no half-made field. Flags on the current field entry record what
// became of the field.
constexpr uint32_t kResolveCanonical = 0x40;  // the location is canonicalised, its escapes decoded
// Contains the kResolveCanonical bit, so picture paths are canonicalised as well.
constexpr uint32_t kResolvePicture = 0x50;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int32_t HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// A quoted text (to the same quote) or a text to the next blank, from i; a doubled backslash stands
// for one. Extra ends the unquoted text as well (0: none).
FWString ReadLinkText(const FWString& a, size_t& i, char16_t extra) {
  FWString out;
  const size_t n = a.size();
  char16_t quote = 0;
  // Only the quote that opened the text closes it, so "it's" in double quotes keeps its
  // apostrophe.
  if (i < n && IsQuote(a[i])) quote = a[i++];
  while (i < n) {
    const char16_t c = a[i];
    // Tested before the backslash, and a single backslash is copied like any other character, so a
    // backslash before a quote does not keep that quote from ending the text.
    if (quote != 0 ? c == quote : (c == u' ' || (extra != 0 && c == extra))) break;
    if (c == u'\\' && i + 1 < n && a[i + 1] == u'\\') {
      out.push_back(u'\\');
      i += 2;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  // A text whose closing quote is missing runs to the end of the arguments, and then there is
  // nothing to step over.
  if (quote != 0 && i < n) ++i;  // the closing quote
  return out;
}

void SkipBlanks(const FWString& a, size_t& i) {
  while (i < a.size() && a[i] == u' ') ++i;
}

void InsertPageField(CFImport& im, HostFieldType type, uint32_t value) {
  // Outside headers and footers, inside another open field or without a free id the call does
  // nothing; the same goes for a block whose last run is still empty.
  if (im.openFieldId_ != 0 || im.storyKind_ != CFImport::kStoryHeaderFooter || !im.FieldIdLeft()) return;
  CFTextBlock& block = im.CurrentBlock();
  if (!block.runs_.empty() && block.runs_.back().Length() == 0) return;
  HostFieldRec record;
  record.id = im.NewOpenField(type);
  record.type = static_cast<uint8_t>(type);
  record.value = value;
  im.AddFieldRecord(record);
  // The run is closed while the field is still open, and only then is the open field cleared.
  im.CloseRun();
  im.ClearOpenField();
}

// The zeros are the 0 units added after the text. The record points into the local bytes, so
// AddFieldRecord has to be called before they go out of scope.
void AddTextRecord(CFImport& im, uint32_t id, HostFieldType type, const FWString& text, size_t zeros) {
  const FVector<uint8_t> bytes = FieldTextBytes(text.data(), text.size(), zeros);
  HostFieldRec record;
  record.id = id;
  record.type = static_cast<uint8_t>(type);
  record.length = static_cast<uint32_t>(bytes.size());
  record.data = bytes.data();
  im.AddFieldRecord(record);
}

}  // namespace

void CFImport::InsertPageNumberField(uint32_t format) {
  // The start number fills the low 16 bits and the mapped format the high ones: format 2 with
  // start 5 gives 0x20005. The mask keeps a negative start out of the format's half, and without a
  // section the start is 0.
  const uint32_t start = sectionPtr_ != nullptr ? static_cast<uint32_t>(sectionPtr_->pageNumberStart) & 0xFFFF : 0;
  InsertPageField(*this, HostFieldType::PageNumber, (MapPageNumberFormat(static_cast<int32_t>(format)) << 16) | start);
}

void CFImport::InsertPageCountField(uint32_t format) {
  InsertPageField(*this, HostFieldType::PageCount, MapPageNumberFormat(static_cast<int32_t>(format)) << 16);
}

bool CFImport::InsertSymbolField(const FWString& arguments) {
  const FWString& a = arguments;
  const size_t n = a.size();
  // Up to the range test below, a false return has changed nothing. After it the symbol is set and
  // the result is true, however the switches turn out.
  if (n == 0 || !IsDigit(a[0])) return false;
  uint32_t code = 0;
  size_t i = 0;
  // "0xB7" and "183" give the same code. Without a hex digit after the x the decimal branch reads
  // just the 0, which the range test refuses.
  if (n > 2 && a[0] == u'0' && (a[1] == u'x' || a[1] == u'X') && HexValue(a[2]) >= 0) {
    for (i = 2; i < n && HexValue(a[i]) >= 0; ++i) code = code * 16 + static_cast<uint32_t>(HexValue(a[i]));
  } else {
    for (; i < n && IsDigit(a[i]); ++i) code = code * 10 + static_cast<uint32_t>(a[i] - u'0');
  }
  if (code < 33 || code > 65535) return false;
  SetUnicodeToken(static_cast<char16_t>(code), 1);
  tokenId_ = kTokenSymbol;
  CurrentFieldEntry().flags |= fieldrd::kEntryResultReplaced;

  bool fontTaken = false, sizeTaken = false;
  // Reads the font and size switches in either order, once each. A repeated or malformed one ends
  // the loop, but what was already applied stays.
  while (!(fontTaken && sizeTaken)) {
    SkipBlanks(a, i);
    if (i >= n || a[i] != u'\\') break;
    if (++i >= n) break;
    const char16_t sw = a[i++];
    if (sw == u'f' || sw == u'F') {
      if (fontTaken) break;
      fontTaken = true;
      SkipBlanks(a, i);
      if (i >= n || a[i] != u'"') break;
      const size_t close = a.find(u'"', i + 1);
      // The font name must be quoted, closed and not empty, otherwise the current font is kept.
      if (close == FWString::npos || close == i + 1) break;
      const FWString face = a.substr(i + 1, close - i - 1);
      i = close + 1;
      ClearFontEntry();
      StripFontCharsetSuffix(face.data(), static_cast<uint32_t>(face.size()));
      // A name that is not found is not an error: the entry is fixed up and its face is used all
      // the same.
      if (!FindFontByName()) FixFontEntry(fontEntry_);
      // The character is set in that font.
      CharFormatRec& format = curState_.charFormat;
      char16_t name[CharFormatRec::kFaceChars] = {};
      const uint32_t length = fontEntry_.format.FaceLength();
      for (uint32_t k = 0; k < length; ++k) name[k] = fontEntry_.format.FaceChar(k);
      format.SetFace(name, length);
      format.SetPitchAndFamily(fontEntry_.format.PitchAndFamily());
      format.SetCharset(fontEntry_.charsetInUse);
      // -1 means the font entry has no code page, so the current one stays.
      if (fontEntry_.codePage != -1) curState_.codePage = static_cast<uint32_t>(fontEntry_.codePage);
      curState_.propertyMask |= 0x1;
    } else if (sw == u's' || sw == u'S') {
      if (sizeTaken) break;
      sizeTaken = true;
      SkipBlanks(a, i);
      uint32_t points = 0;
      for (; i < n && IsDigit(a[i]); ++i) points = points * 10 + static_cast<uint32_t>(a[i] - u'0');
      if (points == 0) break;
      // The height is negative and in twentieths of a point: size 12 gives -240. The subtraction
      // is unsigned and its low 16 bits are then read as signed.
      curState_.charFormat.SetHeight(static_cast<int16_t>(static_cast<uint16_t>(uint32_t(0) - 20 * points)));
      curState_.propertyMask |= 0x2;
    }
    // Any other character after the backslash is passed over.
  }
  return true;
}

void CFImport::InsertMergeField(const FWString& arguments) {
  // Only an outermost field qualifies; a merge field nested in another one is left alone.
  if (curState_.fieldLevel != 1 || openFieldId_ != 0 || !FieldIdLeft()) return;
  FWString text = arguments;
  TrimSpaces(text);
  const uint32_t id = NewOpenField(HostFieldType::TextField);
  // The text, the appended 0 unit and the terminating 0.
  AddTextRecord(*this, id, HostFieldType::TextField, text, 2);
  CurrentFieldEntry().flags |= fieldrd::kEntryHostField;
}

bool CFImport::ParseHyperlinkField(const FWString& arguments) {
  if (openFieldId_ != 0 || !(optionBits_ & fieldrd::kOptionHostLinks) || !FieldIdLeft()) return false;
  const FWString& a = arguments;
  size_t i = 0;
  SkipBlanks(a, i);
  FWString target;
  // A leading backslash starts a switch, so the target stays empty and only an anchor can still
  // make a link.
  if (i < a.size() && a[i] != u'\\') target = ReadLinkText(a, i, 0);
  SkipBlanks(a, i);
  bool anchorRead = false;
  FWString anchor;
  // The anchor switch is recognised only directly after the target; behind any other switch it is
  // not seen.
  if (i + 1 < a.size() && a[i] == u'\\' && (a[i + 1] == u'l' || a[i + 1] == u'L')) {
    i += 2;
    SkipBlanks(a, i);
    anchor = ReadLinkText(a, i, 0);
    anchorRead = true;
  }
  HostFieldType type = HostFieldType::Hyperlink;
  FWString text;
  // An anchor alone, as in \l "top", links inside the document and needs no path resolving. With
  // the target "a.htm" the same switch gives "a.htm#top", which is resolved as a whole.
  if (target.empty()) {
    if (anchor.empty()) return false;
    type = HostFieldType::AnchorLink;
    text = anchor;
  } else {
    text = target;
    if (anchorRead) {
      text.push_back(u'#');
      text += anchor;
    }
    if (ResolveLinkPath(text, kResolveCanonical) == 0) return false;
  }
  // Opened only after the last check that can fail, so a false return never leaves an open field
  // behind.
  const uint32_t id = NewOpenField(type);
  AddTextRecord(*this, id, type, text, 1);
  return true;
}

void CFImport::InsertLinkedPicture(const FWString& arguments) {
  const FWString& a = arguments;
  const size_t n = a.size();
  size_t i = 0;
  // Passes over leading one-letter switches such as "\d ". A doubled backslash, or a letter
  // without a blank after it, is taken as the start of the path; "\*" before any path means there
  // is no picture.
  while (i < n && a[i] == u'\\') {
    if (i + 1 >= n || a[i + 1] == u'*') return;
    if (a[i + 1] == u'\\') break;
    if (i + 2 >= n) return;
    if (a[i + 2] != u' ') break;
    i += 3;
    SkipBlanks(a, i);
  }
  // The asterisk also ends an unquoted path, which keeps a format switch that follows out of it.
  FWString path = ReadLinkText(a, i, u'*');
  if (path.empty()) return;
  if (ResolveLinkPath(path, kResolvePicture) == 0) return;

  FVector<CFPicture>& pictures = CurrentBlock().pictures_;
  CFPicture picture;
  picture.name = path;
  // Added before loading, because FinishQvObject fills the picture in its place in the list.
  pictures.push_back(picture);
  bool loaded = false;
  if (QvObjectWaiting()) loaded = FinishQvObject(pictures.back());
  // The anchor character stands where the instruction group closes: nothing else comes between.
  InsertPictureAnchor();
  FieldStackEntryRec& entry = CurrentFieldEntry();
  // The picture and its anchor stay in either case; the flag only tells whether the picture can
  // stand in for the field's result or its file is missing.
  if (loaded || FileExists(path)) {
    entry.flags |= fieldrd::kEntryResultReplaced;
  } else {
    entry.flags |= fieldrd::kEntryLinkedPictureMissing;
  }
}
