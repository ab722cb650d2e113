// The entries of the style sheet: each group inside "stylesheet" starts from plain formatting,
// collects its style's formatting in the ordinary group state and its name in the style-name slot,
// and at its end is kept (or dropped) as a StyleEntryRec. Also the style state of the context: its
// reset and what a nested story takes over from its parent.
#include "reader/import.h"

namespace {

constexpr char16_t kDefaultParaFont[] = u"Default Paragraph Font";
constexpr size_t kDefaultParaFontLength = sizeof(kDefaultParaFont) / sizeof(kDefaultParaFont[0]) - 1;

}  // namespace

void InitStyleEntry(StyleEntryRec& entry) {
  entry = StyleEntryRec{};
  entry.pnLevel = InitPnLevel(0);
}

void CFImport::ResetStyleSheet() {
  InitStyleEntry(styleEntry_);
  styleEntries_.clear();
  styleNumbers_.clear();
  styleNames_.clear();
  styleNameSet_.clear();
  highestStyle_ = -1;
  defaultParaFontStyle_ = -1;
  generatedStyleName_ = 0;
  styleMap_.clear();
  styleSheetRead_ = false;
  pendingStyleLists_ = 0;
  styleStrings_.clear();
  styleStringChars_ = 0;
  styleBlock_.clear();
  styleCount_ = 0;
}

void CFImport::CopyStyleSheetFrom(const CFImport& parent) {
  if (parentKind_ != kCwHeader && parentKind_ != kCwShptxt) return;
  // "s" and "cs" in headers, footers and shape text select the ids of the document's styles.
  styleMap_ = parent.styleMap_;
  highestStyle_ = parent.highestStyle_;
  defaultParaFontStyle_ = parent.defaultParaFontStyle_;
  styleSheetRead_ = parent.styleSheetRead_;
}

void CFImport::BeginStyleEntry() {
  HandlePard();
  HandlePlain();
  GroupStateRec& s = curState_;
  s.styleKind = kStyleKindUnset;
  s.styleNumber = -1;
  s.basedOn = -1;
  s.nextStyle = -1;
  s.styleFlags = 0;
  s.propertyMask = 0;
  InitStyleEntry(styleEntry_);
  s.destination = static_cast<uint32_t>(kDestStyleEntry);
  s.destinationToFinish = static_cast<uint32_t>(kDestStyleEntry);
  s.stateFlags = (s.stateFlags | kStateCollectText) & ~kStateDropText;
  s.textSlot = kSlotStyleName;
}

void CFImport::EndStyleEntry() {
  GroupStateRec& s = curState_;
  if (s.styleKind == kStyleKindUnset) {
    s.styleKind = kStyleKindPara;
    s.styleNumber = 0;
  }
  const int32_t number = s.styleNumber;
  if (number > highestStyle_) highestStyle_ = number;

  // Section styles have no host form; character styles have no number 0; a negative number can
  // receive no id; the first definition of a number wins. Past the last host id a style would be
  // ignored anyway, so it is not kept (but number 0 always is: it goes first).
  size_t styleCount = styleEntries_.size();
  if (defaultParaFontStyle_ >= 0 && styleCount > 0) --styleCount;  // it gets no host id
  const bool kept = s.styleKind != kStyleKindSection && !(number == 0 && s.styleKind != kStyleKindPara) &&
                    number >= 0 && styleNumbers_.count(number) == 0 &&
                    (number == 0 || styleCount < kMaxHostStyles);

  if (kept) {
    StyleEntryRec& entry = styleEntry_;
    InitStyleEntry(entry);

    // The name: a final ';' goes, an alias after the first ',' goes, and a name that begins with
    // the ',' or was only ';' is none.
    const FWString& text = textSlots_[kSlotStyleName];
    size_t length = text.size();
    bool named = true;
    if (length == 1 && text[0] == u';') {
      named = false;
    } else {
      if (length > 0 && text[length - 1] == u';') --length;
      const size_t comma = text.find(u',');
      if (comma < length) {
        if (comma == 0) named = false;
        length = comma;
      }
    }
    if (!named) length = 0;
    if (s.styleKind == kStyleKindChar && defaultParaFontStyle_ < 0 && length == kDefaultParaFontLength &&
        text.compare(0, length, kDefaultParaFont) == 0)
      defaultParaFontStyle_ = number;
    if (length > kMaxStyleNameChars) length = kMaxStyleNameChars;
    if (length > 0 && styleNames_.size() + length <= kMaxStyleNamesChars) {
      entry.nameOffset = static_cast<uint32_t>(styleNames_.size());
      entry.nameLength = static_cast<uint32_t>(length);
      styleNames_.append(text, 0, length);
    }

    ParaFormatRec& pf = s.paraFormat;
    if (int32_t(pf.LeftIndent()) + pf.FirstIndent() < 0)
      pf.SetFirstIndent(static_cast<int16_t>(-int32_t(pf.LeftIndent())));
    ResolveBackColor(s.styleKind == kStyleKindPara);

    entry.state = s;
    entry.pnLevel = pnLevel_;
    entry.flags = listNumberingState_;
    styleNumbers_.insert(number);
    if (number == 0)
      styleEntries_.insert(styleEntries_.begin(), entry);
    else
      styleEntries_.push_back(entry);
  }

  textSlots_[kSlotStyleName].clear();
  // What the words of the entry left in the context is no concern of the next entry.
  listLevelFontNumber_ = 0;
  listLevelFontGiven_ = false;
  listLevelFontSize_ = -1;
  ResetBorderTarget();
  borderMode_ = 0;
  listNumberingState_ = 0;
}
