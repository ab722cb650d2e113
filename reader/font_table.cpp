// The font table: its words, the entry under construction and how it is finished, the clean-up of
// font names (charset suffixes, special faces), the lookups by number and by name, and the codes
// of the Symbol font.
#include "reader/font_table.h"

#include <cstring>

#include "common/code_pages.h"
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "reader/import.h"
#include "reader/token_ids.h"

namespace {

uint32_t FoldUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32u : c; }
bool IsDigit19(char16_t c) { return c >= u'1' && c <= u'9'; }

// The face of a format as a zero-terminated string.
void FaceOf(const CharFormatRec& format, char16_t (&face)[CharFormatRec::kFaceChars]) {
  uint32_t n = format.FaceLength();
  for (uint32_t i = 0; i < n; ++i) face[i] = format.FaceChar(i);
  // Fills the whole rest with zeros, not just one unit, because FindFontByName passes all
  // kFaceChars units to the comparison.
  for (uint32_t i = n; i < CharFormatRec::kFaceChars; ++i) face[i] = 0;
}

uint32_t Length16(const char16_t* s) {
  uint32_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Pitch and family: bits 0..1 the pitch, bits 4..7 the family.
constexpr uint8_t kPitchBits = 0x03;
constexpr uint8_t kFamilyBits = 0xF0;

constexpr uint8_t kCharsetSymbol = 2;
constexpr uint8_t kCharsetShiftJis = 128;
constexpr uint8_t kCharsetOem = 255;
constexpr uint8_t kCharsetPc437 = 254;

}  // namespace

// ---- Special faces and the Symbol font ----

int32_t CompareSpecialFontFace(const char16_t* face, int32_t i) {
  const SpecialFontFaceRec& entry = SpecialFontFaces[i];
  // Compares no further than compareLength, so an entry can match a longer face that begins with
  // it. The sign tells on which side of the entry the face sorts, ignoring ASCII case, and steers
  // the binary search below.
  for (uint32_t k = 0; k < entry.compareLength; ++k) {
    uint32_t a = FoldUpper(face[k]);
    uint32_t b = FoldUpper(entry.face[k]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) break;  // both ended: only an exact entry compares its terminator
  }
  return 0;
}

int32_t FindSpecialFontFace(const char16_t* face) {
  // Both bounds are exclusive, and the search needs the table sorted by upper-cased face. A
  // numbered entry "X" accepts "X", "X2" and "X 2", but neither "X0" nor "Xy".
  int32_t low = -1;
  int32_t high = kSpecialFontFaceCount;
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t c = CompareSpecialFontFace(face, middle);
    if (c == 0) {
      const SpecialFontFaceRec& entry = SpecialFontFaces[middle];
      if ((entry.matchFlags & kFaceMatchNumbered) == 0) return middle;
      const char16_t* rest = face + entry.compareLength;
      if (rest[0] == 0 || IsDigit19(rest[0]) || (rest[0] == u' ' && IsDigit19(rest[1]))) return middle;
      // Some other face that begins the same way: it can only sort after this entry.
      low = middle;
    } else if (c > 0) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return -1;
}

// Code 78 is folded into 128, and a charset outside the accepted list becomes 0, which later steps
// treat as not telling anything.
uint8_t ValidateFontCharset(uint8_t charset) {
  if (charset == 78) return kCharsetShiftJis;
  for (uint8_t accepted : AcceptedFontCharsets)
    if (accepted == charset) return charset;
  return 0;
}

uint8_t UnicodeToSymbolChar(char16_t ch) {
  // Needs SymbolFontChars in ascending order of ch. A result of 0 means the character has no code
  // in the table.
  int32_t low = 0;
  int32_t high = kSymbolFontCharCount - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    if (SymbolFontChars[middle].ch == ch) return SymbolFontChars[middle].code;
    if (SymbolFontChars[middle].ch < ch)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return 0;
}

// ---- The entry under construction ----

void CFImport::ClearFontEntry() { fontEntry_.Clear(); }

// With duplicate numbers the first entry wins. The pointer leads into fontTable_, so use it before
// the table changes.
const FontEntryRec* CFImport::LookupFont(uint32_t number) const {
  for (const FontEntryRec& entry : fontTable_)
    if (entry.number == number) return &entry;
  return nullptr;
}

bool CFImport::FindFontByNumber() {
  const FontEntryRec* found = LookupFont(fontEntry_.number);
  if (found == nullptr) return false;
  // Overwrites the entry under construction with the stored one, so whatever was read for a
  // repeated number is lost.
  fontEntry_ = *found;
  return true;
}

bool CFImport::FindFontByName() {
  char16_t face[CharFormatRec::kFaceChars];
  FaceOf(fontEntry_.format, face);
  for (const FontEntryRec& entry : fontTable_) {
    char16_t other[CharFormatRec::kFaceChars];
    FaceOf(entry.format, other);
    if (!CompareNoCaseN(other, face, CharFormatRec::kFaceChars)) continue;
    // A charset read for the entry under construction outlives the copy; 0 counts as none and
    // gives way to that of the entry found.
    const uint8_t charset = fontEntry_.format.Charset();
    fontEntry_ = entry;
    if (charset != 0) fontEntry_.format.SetCharset(charset);
    return true;
  }
  return false;
}

void CFImport::StripFontCharsetSuffix(const char16_t* name, uint32_t length) {
  FontEntryRec& e = fontEntry_;
  e.format.SetFace(u"", 0);
  if (length == 0) {
    e.charsetInUse = e.format.Charset();
    return;
  }
  const FontCharsetSuffixRec* suffix = nullptr;
  for (const FontCharsetSuffixRec& s : FontCharsetSuffixes) {
    // The suffix must be shorter than the name, so a name that consists of nothing but a suffix
    // stays a face. The comparison is case-sensitive, and the first match in table order is taken.
    if (s.length < length && std::memcmp(name + length - s.length, s.suffix, s.length * sizeof(char16_t)) == 0) {
      suffix = &s;
      break;
    }
  }
  if (suffix == nullptr) {
    e.format.SetFace(name, length);
    e.charsetInUse = e.format.Charset();
    return;
  }
  uint32_t remaining = length - suffix->length;
  while (remaining > 0 && name[remaining - 1] == u' ') --remaining;
  if (remaining > 0) {
    e.suffixRemoved = 1;
    // A charset that is already set beats the one the suffix implies. FixFontEntry later reads
    // suffixRemoved to decide on charset 128.
    if (e.format.Charset() == 0 && suffix->charset != 0) e.format.SetCharset(suffix->charset);
    e.format.SetFace(name, remaining);
  }
  e.charsetInUse = e.format.Charset();
}

void CFImport::FixFontEntry(FontEntryRec& entry) {
  CharFormatRec& f = entry.format;
  // Runs that select the font take the charset in use: it follows every fix of the entry's own, so
  // no run carries a charset the host does not know.
  auto setCharset = [&entry](uint8_t charset) {
    entry.format.SetCharset(charset);
    entry.charsetInUse = charset;
  };
  // Validation comes first because the rules below judge by its result. With 255 the entry keeps
  // 255, which FinishFontEntry needs to pick a code page, while valid is 0 so that the rules see
  // no charset.
  const uint8_t kept = ValidateFontCharset(f.Charset());
  setCharset(kept);
  // The charset the fixes judge by: 254 and 255 tell nothing either.
  const uint8_t valid = kept == kCharsetOem || kept == kCharsetPc437 ? 0 : kept;
  if (f.Weight() < 0 || f.Weight() > 900) f.SetWeight(0);

  char16_t face[CharFormatRec::kFaceChars];
  FaceOf(f, face);
  if (face[0] == 0) return;
  const int32_t index = FindSpecialFontFace(face);
  if (index < 0) return;
  const SpecialFontFaceRec& fix = SpecialFontFaces[index];

  switch (fix.nameRule) {
    case kFaceNamePrefix:
      // Overwrites just the start of the face and keeps its tail: "XY" over "ABCDE" gives "XYCDE".
      // The terminator of newFace is not copied.
      for (uint32_t i = 0; fix.newFace[i] != 0; ++i) face[i] = fix.newFace[i];
      f.SetFace(face, Length16(face));
      break;
    case kFaceNameWhole:
      f.SetFace(fix.newFace, Length16(fix.newFace));
      break;
    case kFaceNameKeep:
      break;
  }
  if (fix.pitchAndFamily != 0) f.SetPitchAndFamily(fix.pitchAndFamily);
  switch (fix.charsetRule) {
    case kFaceCharset128To0:
      if (f.Charset() == kCharsetShiftJis) setCharset(0);
      break;
    case kFaceCharset204WhenNone:
      if (valid == 0) setCharset(204);
      break;
    case kFaceCharset128UnlessSuffix:
      if (entry.suffixRemoved == 0) setCharset(kCharsetShiftJis);
      break;
    case kFaceCharsetKeep:
      break;
  }
  if (fix.symbolPitch != 0) {
    if ((f.PitchAndFamily() & kPitchBits) == 0)
      f.SetPitchAndFamily(static_cast<uint8_t>(f.PitchAndFamily() | fix.symbolPitch));
    // Judges by the charset from before the rules above, so symbol can replace one that they have
    // just set. Charsets 0, 1, 254 and 255 all give way to it.
    if (valid <= 1) setCharset(kCharsetSymbol);
  }
}

void CFImport::FinishFontEntry() {
  FWString& name = textSlots_[kSlotFontName];
  // A number already in the table adds nothing, so its first definition stands; the clean-up at
  // the end runs either way. For a new number the name must be trimmed and stripped before
  // FixFontEntry, which looks the face up by its final spelling.
  if (!FindFontByNumber()) {
    TrimSpaces(name);
    if (!name.empty() && name.back() == u';') {
      name.pop_back();
      // "Arial ;" names Arial: a blank before the ";" is no part of the face.
      TrimSpaces(name);
    }
    StripFontCharsetSuffix(name.data(), static_cast<uint32_t>(name.size()));
    FixFontEntry(fontEntry_);

    FontEntryRec& e = fontEntry_;
    const uint8_t charset = e.format.Charset();
    // A code page of -1 stands for none chosen yet; one given by "cpg" is kept.
    if (e.codePage == -1) {
      if (charset == 0) {
        // Charset 0 has two meanings: after a charset word it selects 1252, without one the font
        // follows the document's code page.
        if ((contextFlags_ & kContextFontCharset) != 0) {
          e.codePage = 1252;
          e.charsetInUse = 0;
        } else {
          e.codePage = static_cast<int32_t>(documentCodePage_);
        }
      } else if (charset == kCharsetOem || charset == kCharsetPc437) {
        // These two charsets live on as code pages alone: 255 becomes 850, 254 becomes 437, and
        // the entry itself goes back to charset 0.
        e.codePage = charset == kCharsetOem ? 850 : 437;
        e.format.SetCharset(0);
        e.charsetInUse = 0;
      } else {
        uint32_t codePage = CharsetToCodePage(charset);
        e.codePage = static_cast<int32_t>(codePage != 0 ? codePage : documentCodePage_);
      }
    }
    if (e.format.Charset() == kCharsetMac) {
      e.format.SetCharset(0);
      e.charsetInUse = 0;
    }
    fontTable_.push_back(e);

    // Text that never selects a font has to look like the default one, so its face, pitch, charset
    // and code page go into the current and default states. This happens when the entry is
    // finished, so "deff" must have been read by then.
    if (e.number == defaultFontNumber_ && (contextFlags_ & kContextDefaultFont) != 0) {
      for (GroupStateRec* state : {&curState_, &defaultState_}) {
        CharFormatRec& f = state->charFormat;
        f.SetPitchAndFamily(e.format.PitchAndFamily());
        f.SetCharset(e.charsetInUse);
        char16_t face[CharFormatRec::kFaceChars];
        FaceOf(e.format, face);
        f.SetFace(face, Length16(face));
        state->codePage = static_cast<uint32_t>(e.codePage);
      }
      // The saved states of the open groups were taken before the font was known and would bring
      // the old format back when those groups close.
      for (GroupStateRec& saved : stateStack_) {
        saved.charFormat = defaultState_.charFormat;
        saved.codePage = defaultState_.codePage;
      }
    }
  }
  name.clear();
  contextFlags_ &= ~kContextFontCharset;
  ClearFontEntry();
}

// ---- Words ----

void CFImport::HandleFontTableWord() {
  GroupStateRec& s = curState_;
  const bool inEntry = s.destination == static_cast<uint32_t>(kDestFontEntry);
  switch (tokenId_) {
    case kCwFonttbl:
      // Just one font table is taken, and it must stand directly in the "rtf" destination; others
      // are skipped whole.
      if (s.destination != kCwRtf || (onceOnlyFlags_ & kOnceFontTable) != 0) {
        SkipGroup();
        return;
      }
      onceOnlyFlags_ |= kOnceFontTable;
      contextFlags_ &= ~kContextFontCharset;
      ClearFontEntry();
      s.destination = kCwFonttbl;
      s.stateFlags = (s.stateFlags | kStateDropText) & ~kStateCollectText;
      s.textSlot = kSlotDropped;
      return;
    case kCwF:
      if (inEntry || s.destination == kCwFonttbl) {
        // An entry written without braces of its own ends where the next one begins.
        if (inEntry) FinishFontEntry();
        // Inside the table the word opens an entry: the text that follows collects in the font
        // name slot until FinishFontEntry takes it from there. Elsewhere the same word selects a
        // font.
        fontEntry_.number = static_cast<uint32_t>(parameter_);
        s.destination = static_cast<uint32_t>(kDestFontEntry);
        s.destinationToFinish = static_cast<uint32_t>(kDestFontEntry);
        s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
        s.textSlot = kSlotFontName;
        return;
      }
      listLevelFontNumber_ = parameter_;
      listLevelFontGiven_ = true;
      // An unknown number leaves the character format as it was, though the list level values
      // above are already set. Runs take charsetInUse, which can differ from the charset kept in
      // the entry.
      if (const FontEntryRec* font = LookupFont(static_cast<uint32_t>(parameter_))) {
        s.charFormat.SetFaceOf(font->format);
        s.charFormat.SetPitchAndFamily(font->format.PitchAndFamily());
        s.charFormat.SetCharset(font->charsetInUse);
        s.codePage = static_cast<uint32_t>(font->codePage);
        s.propertyMask |= 0x1;
      }
      return;
    case kCwFcharset:
      if (!inEntry) return;
      fontEntry_.format.SetCharset(static_cast<uint8_t>(parameter_ < 0 ? 0 : parameter_));
      // Records that a charset was given, so that FinishFontEntry can tell an explicit 0 from a
      // missing one.
      contextFlags_ |= kContextFontCharset;
      return;
    case kCwFprq:
      if (inEntry && parameter_ >= 0 && parameter_ <= 2) {
        uint8_t pf = fontEntry_.format.PitchAndFamily();
        // Replaces the pitch and keeps the family: 0x21 with parameter 2 becomes 0x22.
        fontEntry_.format.SetPitchAndFamily(static_cast<uint8_t>((pf & kFamilyBits) | parameter_));
      }
      return;
    case kCwFroman:
    case kCwFswiss:
    case kCwFmodern:
    case kCwFscript:
    case kCwFdecor: {
      if (!inEntry) return;
      uint8_t family = tokenId_ == kCwFroman    ? 0x10
                       : tokenId_ == kCwFswiss  ? 0x20
                       : tokenId_ == kCwFmodern ? 0x30
                       : tokenId_ == kCwFscript ? 0x40
                                                : 0x50;
      uint8_t pf = fontEntry_.format.PitchAndFamily();
      // The counterpart of "fprq": replaces the family and keeps the pitch, so the two words may
      // come in either order. 0x22 with "fmodern" becomes 0x32.
      fontEntry_.format.SetPitchAndFamily(static_cast<uint8_t>((pf & kPitchBits) | family));
      return;
    }
    case kCwCpg:
      // An unsupported code page is ignored, so the entry's own choice in FinishFontEntry still
      // applies. Outside an entry the word takes effect just within a field.
      if (parameter_ < 0 || !IsSupportedCodePage(static_cast<uint32_t>(parameter_))) return;
      if (inEntry)
        fontEntry_.codePage = parameter_;
      else if (s.fieldLevel != 0)
        s.codePage = static_cast<uint32_t>(parameter_);
      return;
    default:
      return;
  }
}
