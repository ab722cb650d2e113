// Index entries ("XE" fields) and table-of-contents entries ("TC" fields) that the host keeps as
// Word fields, written back as the hidden "xe" and "tc" groups that word processors expect.
#include "common/control_word_ids.h"
#include "common/strings.h"
#include "writer/export.h"

namespace {

// The items of an entry: the text, and the argument of each switch letter (a to z) that was given.
struct EntryItems {
  FWString text;
  bool given[26] = {};
  FWString arguments[26];

  bool Has(char letter) const { return given[letter - 'a']; }
  const FWString& Argument(char letter) const { return arguments[letter - 'a']; }
};

// One pair of enclosing quotes removed; inside a quoted argument a backslash stands before a
// backslash or a quote of the text (the form the import gives them), so those pairs become the
// character itself again, or the text would grow by a backslash with every round trip.
void Unquote(FWString& text) {
  const bool quoted = !text.empty() && text[0] == u'"';
  StripQuotes(text);
  if (!quoted) return;
  size_t to = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == u'\\' && at + 1 < text.size() && (text[at + 1] == u'\\' || text[at + 1] == u'"')) ++at;
    text[to++] = text[at];
  }
  text.resize(to);
}

// Reads the items after the field name, up to the end of the data or an empty item. False when
// the entry has no text (or its first item is a switch): such an entry writes nothing.
bool ReadEntryItems(const char16_t* begin, const char16_t* end, EntryItems& items) {
  const char16_t* at = begin;
  while (at < end && *at != 0) ++at;  // the field name
  ++at;
  bool first = true;
  while (at < end && *at != 0) {
    const char16_t* stop = at;
    while (stop < end && *stop != 0) ++stop;
    FWString item(at, static_cast<size_t>(stop - at));
    at = stop + 1;
    TrimSpaces(item);
    if (first) {
      first = false;
      if (item.empty() || item[0] == u'\\') return false;
      Unquote(item);
      items.text = item;
      continue;
    }
    if (item.size() < 2 || item[0] != u'\\') continue;
    char16_t letter = item[1];
    if (letter >= u'A' && letter <= u'Z') letter = static_cast<char16_t>(letter - u'A' + u'a');
    if (letter < u'a' || letter > u'z') continue;
    FWString argument = item.substr(2);
    TrimSpaces(argument);
    Unquote(argument);
    items.given[letter - u'a'] = true;
    items.arguments[letter - u'a'] = argument;
  }
  return !first && !items.text.empty();
}

}  // namespace

void CFExport::WriteIndexEntryField(const char16_t* begin, const char16_t* end) {
  EntryItems items;
  if (!ReadEntryItems(begin, end, items)) return;
  out_.PutGroupKeyword(kCwV);
  out_.PutGroupKeyword(kCwXe);
  if (items.Has('b')) out_.PutKeyword(kCwBxe);
  if (items.Has('i')) out_.PutKeyword(kCwIxe);
  out_.PutWString(items.text.c_str());
  const struct {
    char letter;
    uint16_t word;
    bool ignorable;
  } parts[] = {{'t', kCwTxe, false}, {'r', kCwRxe, false}, {'y', kCwPxe, true}};
  for (const auto& part : parts) {
    if (!items.Has(part.letter) || items.Argument(part.letter).empty()) continue;
    if (part.ignorable) {
      out_.PutIgnorableGroup(part.word);
    } else {
      out_.PutGroupKeyword(part.word);
    }
    out_.PutWText(items.Argument(part.letter));
    out_.PutLiteral("}");
    out_.CheckThreshold();
  }
  const FWString& type = items.Argument('f');
  if (items.Has('f') && !type.empty()) {
    out_.PutKeywordUInt(kCwXef, type[0]);
    if (type.size() > 1) out_.PutWText(type.substr(1));
  }
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}

void CFExport::WriteTocEntryField(const char16_t* begin, const char16_t* end) {
  EntryItems items;
  if (!ReadEntryItems(begin, end, items)) return;
  out_.PutGroupKeyword(kCwV);
  out_.PutGroupKeyword(items.Has('n') ? kCwTcn : kCwTc);
  if (items.Has('l')) {
    const int32_t level = WStrToInt(items.Argument('l').c_str());
    if (level > 1) out_.PutKeywordInt(kCwTcl, level);
  }
  out_.PutWString(items.text.c_str());
  const FWString& type = items.Argument('f');
  if (items.Has('f') && !type.empty()) {
    out_.PutKeywordUInt(kCwTcf, type[0]);
    if (type.size() > 1) out_.PutWText(type.substr(1));
  }
  out_.PutLiteral("}}");
  out_.CheckThreshold();
}
