// Field instructions: what the instruction of an RTF field makes of the field (a host field of a
// special kind, a Word field that stays a field, or nothing), which field codes stay Word fields,
// and the format-switch helpers.
#include "reader/content/field_instruction.h"

#include "common/control_word_ids.h"
#include "common/field_names.h"
#include "common/little_endian.h"
#include "common/pointer_checks.h"
#include "common/strings.h"
#include "hostdoc/field_types.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

// Splits a field's collected instruction into a field code and arguments, then opens a Word field
// with them or passes them to the handler of a special kind. The keep flags that decide between
// the two are set beforehand from the host's options and are read from the outermost import. An
// instruction nested in another is only appended to the outer one in braces, so it takes part when
// the outer field is evaluated. The format-switch helpers work on the argument text alone and
// supply the number format of page and page-count fields.
constexpr int32_t kFieldRef = 3;
constexpr int32_t kFieldNumPages = 26;
constexpr int32_t kFieldPage = 33;
constexpr int32_t kFieldFormula = 34;
constexpr int32_t kFieldImport = 55;
constexpr int32_t kFieldSymbol = 57;
constexpr int32_t kFieldEmbed = 58;
constexpr int32_t kFieldMergeField = 59;
constexpr int32_t kFieldIncludePicture = 67;
constexpr int32_t kFieldPrivate = 77;
constexpr int32_t kFieldHyperlink = 88;
constexpr int32_t kLastDefaultKept = 97;
// Codes from here up are passed over even when the host's list names them.
constexpr int32_t kFirstNeverKept = 98;

constexpr uint32_t kOptionsFieldNames = 314;
constexpr uint32_t kMaxHostFieldNames = 4096;  // a list longer than any host's is not read further

// Control characters, the 0 included, count as blanks along with the space.
bool IsBlank(char16_t c) { return c < 33; }

bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }

int32_t FindNumberFormatName(const char16_t* name) {
  for (int32_t i = 0; i < kNumberFormatNameCount; ++i)
    if (FWString(NumberFormatNameTable[i].name) == name) return i;
  return -1;
}

// The target comes back as the table holds it, so callers must check it against
// kNumberFormatNameCount before using it as an index.
int32_t FindAlias(const FormatSwitchAliasRec* table, int32_t count, const FWString& name) {
  for (int32_t i = 0; i < count; ++i)
    if (name == table[i].name) return static_cast<int32_t>(table[i].target);
  return -1;
}

}  // namespace

// Tries the name as written, then as a case alias, then in upper case, and last its upper-case
// form among the general aliases. A match rewrites name to the table's spelling; on -1 the name is
// left as it came.
int32_t NormalizeFormatSwitchName(FWString& name) {
  int32_t exact = FindNumberFormatName(name.c_str());
  if (exact >= 0) return exact;
  int32_t target = FindAlias(FormatSwitchCaseAliasTable, kFormatSwitchCaseAliasCount, name);
  if (target >= 0 && target < kNumberFormatNameCount) {
    name = NumberFormatNameTable[target].name;
    return target;
  }
  FWString upper = name;
  const bool changed = MakeUpperAscii(upper);
  const bool lowerStart = !name.empty() && IsAsciiLower(name[0]);
  FWString result;
  target = -1;
  // If upper-casing changed nothing, the exact search above has already failed on this same text
  // and need not be repeated.
  if (changed) {
    target = FindNumberFormatName(upper.c_str());
    if (target >= 0) {
      result = NumberFormatNameTable[target].name;
      if (result == u"ALPHABETIC" && !name.empty() && name[0] == u'a') result = u"alphabetic";
    }
  }
  if (target < 0) {
    target = FindAlias(FormatSwitchAliasTable, kFormatSwitchAliasCount, upper);
    if (target >= kNumberFormatNameCount) target = -1;
    if (target >= 0) {
      result = NumberFormatNameTable[target].name;
      if (lowerStart && result == u"ALPHABETIC") result = u"alphabetic";
      if (lowerStart && result == u"Roman") result = u"roman";
    }
  }
  if (target < 0) return -1;
  name = result;
  return target;
}

int32_t GetFieldNumberFormat(const FWString& arguments, int32_t defaultFormat) {
  const size_t n = arguments.size();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(arguments[i])) ++i;
  };
  // One argument: a quoted string, or the run of characters above 32.
  auto takeArgument = [&](FWString* out) {
    // A quoted argument may hold blanks: from "a b" the result is a b without its quotes, and i
    // ends behind the closing one. With no closing quote the argument runs to the end of the text.
    if (i < n && arguments[i] == u'"') {
      const size_t close = arguments.find(u'"', i + 1);
      const size_t end = close == FWString::npos ? n : close;
      if (out) *out = arguments.substr(i + 1, end - i - 1);
      i = close == FWString::npos ? n : close + 1;
      return;
    }
    const size_t start = i;
    while (i < n && !IsBlank(arguments[i])) ++i;
    if (out) *out = arguments.substr(start, i - start);
  };
  skipBlanks();
  // A leading argument is stepped over as a unit, so that a backslash inside its quotes is not
  // read as the start of a switch.
  if (i < n && arguments[i] != u'\\') takeArgument(nullptr);
  for (;;) {
    skipBlanks();
    if (i >= n) return defaultFormat;
    if (arguments[i] != u'\\') {
      const size_t next = arguments.find(u'\\', i);
      if (next == FWString::npos) return defaultFormat;
      i = next;
    }
    ++i;  // the backslash
    if (i >= n) return defaultFormat;
    const char16_t sw = arguments[i++];
    const bool letter = (sw >= u'a' && sw <= u'z') || (sw >= u'A' && sw <= u'Z');
    // A second letter belongs to the switch, but only after a first letter: in \*roman the r has
    // to stay with the argument.
    if (letter && i < n && ((arguments[i] >= u'a' && arguments[i] <= u'z') || (arguments[i] >= u'A' && arguments[i] <= u'Z')))
      ++i;
    skipBlanks();
    FWString argument;
    takeArgument(&argument);
    if (sw != u'*' || argument.empty()) continue;
    const int32_t position = NormalizeFormatSwitchName(argument);
    // An unknown name ends the search with the default, while a known name that is no number
    // format lets the search go on to the next switch.
    if (position < 0) return defaultFormat;
    const uint32_t id = NumberFormatNameTable[position].formatId;
    if (id != kNotNumberFormat) return static_cast<int32_t>(id);
  }
}

// A bare four-character prefix does not count as hidden; at least one character must follow it.
// The comparison is case-sensitive and takes in the whole prefix.
bool IsHiddenBookmarkName(const FWString& name) {
  if (name.size() < 5) return false;
  for (const char16_t* prefix : fieldrd::HiddenBookmarkPrefixes)
    if (name.compare(0, 4, prefix) == 0) return true;
  return false;
}

uint32_t MapPageNumberFormat(int32_t formatId) {
  // The range test guards the table index; negative ids and unlisted ones above 4 end at the
  // default format.
  if (formatId >= 0 && formatId <= 4) return fieldrd::kPageNumberFormats[formatId];
  if (formatId == fieldrd::kBulletFormatId) return fieldrd::kBulletHostFormat;
  return fieldrd::kDefaultHostFormat;
}

void AppendFieldNumber(FWString& data, uint32_t n) {
  // Room for the ten digits of 4294967295 and the terminating 0.
  char16_t digits[12];
  IntToWStr(n, digits, 10, false);
  data.append(digits);
}

// Appends one argument with its backslashes and inner quotes escaped, closed by a 0 that separates
// it from what follows. C:\a becomes C:\\a, and a b with quote set becomes "a b".
void AppendFieldArgument(FWString& data, const FWString& text, bool quote) {
  size_t i = 0;
  bool open = false;
  if ((!text.empty() && text[0] == u'"') || quote) {
    data.push_back(u'"');
    open = true;
    if (!text.empty() && text[0] == u'"') i = 1;
  }
  bool closed = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\\') {
      // Pairs that are already escaped are copied whole; taken one by one, their backslash would
      // be doubled.
      if (i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
        data.push_back(c);
        data.push_back(text[++i]);
      } else {
        data.append(u"\\\\");
      }
    } else if (c == u'"') {
      // Only an unescaped quote in the last place closes the argument; one further in is text and
      // gets a backslash.
      if (open && i + 1 == text.size()) {
        data.push_back(c);
        closed = true;
      } else {
        data.append(u"\\\"");
      }
    } else {
      data.push_back(c);
    }
  }
  if (open && !closed) data.push_back(u'"');
  data.push_back(0);
}

void CFImport::InitKeptFields() {
  using namespace fieldrd;
  if (options_ == nullptr || !(optionBits_ & kOptionKeepWordFields)) return;
  // Keeping Word fields takes precedence over merge mode, and the later tests of the merge bit
  // rely on this.
  optionBits_ &= ~kOptionMergeMode;
  uint8_t* keep = fields_.keep;
  for (uint8_t& k : fields_.keep) k = 0;
  const char16_t* list = LoadPointer<const char16_t>(options_ + kOptionsFieldNames);
  // Without a list the default set applies; a list, even an empty one, replaces that set entirely.
  if (list == nullptr) {
    for (int32_t code = 1; code <= kLastDefaultKept; ++code) keep[code] = 1;
    for (int32_t code : {kFieldNumPages, kFieldPage, kFieldSymbol, kFieldIncludePicture, kFieldPrivate, kFieldHyperlink})
      keep[code] = 0;
    if (optionBits_ & kOptionNoEmbedKept) keep[kFieldEmbed] = 0;
    return;
  }
  // The host's list: each name is measured where it stands, so a list in unreadable memory ends.
  for (uint32_t k = 0; k < kMaxHostFieldNames; ++k) {
    const int32_t length = SafeWcsLen(list);
    if (length <= 0) break;
    FWString name(list, static_cast<size_t>(length));
    // Moves past the name and its 0, five units for PAGE. This uses the untrimmed length and comes
    // before trimming; a name of blanks alone is then skipped without ending the list.
    list += length + 1;
    TrimSpaces(name);
    if (name.empty()) continue;
    MakeUpperAscii(name);
    const int32_t code = GetFieldCode(name);
    // Besides barring some codes, these tests keep the index inside the flag table.
    if (code <= 0 || code == kFieldPrivate || code >= kFirstNeverKept || code >= int32_t(kKeepFlagCount)) continue;
    keep[code] = 1;
  }
}

bool CFImport::IsFieldKept(int32_t code) {
  if (!(optionBits_ & fieldrd::kOptionKeepWordFields)) return false;
  // A nested story keeps what the main context keeps.
  const CFImport* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  if (code >= 0 && code < int32_t(fieldrd::kKeepFlagCount) && root->fields_.keep[code]) return true;
  // Outside headers and footers the page-count field is kept whatever its flag says.
  return code == kFieldNumPages && storyKind_ != kStoryHeaderFooter;
}

// Returns true only when the symbol handler does. Each way out goes through finish, which empties
// the collected instruction.
bool CFImport::EvalFieldInstruction() {
  using namespace fieldrd;
  fields_.record = HostFieldRec{};
  const uint32_t level = curState_.fieldLevel;
  FieldStackEntryRec& entry = CurrentFieldEntry();
  bool result = false;
  auto finish = [&](bool unusable) {
    if (unusable) entry.flags |= kEntryResultReplaced;
    entry.instruction.clear();
  };
  TrimSpaces(entry.instruction);
  if (entry.flags & kEntryInInstruction) {
    // The outer field is evaluated with it, if at all; this one makes nothing of its own.
    if (!entry.instruction.empty() && level > 1) {
      // The outer text receives the nested instruction in braces, such as {PAGE}, and the flag set
      // below later stops the outer field from being made into a special kind.
      FieldStackEntryRec& outer = fields_.stack[level - 1];
      outer.instruction.push_back(u'{');
      outer.instruction += entry.instruction;
      outer.instruction.push_back(u'}');
      outer.flags |= kEntryHoldsNested;
    }
    if (entry.flags & kEntryFormField) formField_.Reset();
    finish(true);
    return false;
  }
  if (entry.instruction.empty()) {
    finish(true);
    return false;
  }
  FWString copy = entry.instruction;
  if (!copy.empty() && copy[0] == u'\\') copy.erase(0, 1);
  int32_t code = 0;
  // A formula has no name to look up: =SUM(A1) gives the formula code and the arguments SUM(A1).
  if (!copy.empty() && copy[0] == u'=') {
    code = kFieldFormula;
    copy.erase(0, 1);
  } else {
    size_t end = 0;
    // The name also ends at a backslash, quote or brace, so PAGE\* roman splits into PAGE and \*
    // roman without a space between them.
    while (end < copy.size() && copy[end] != u' ' && copy[end] != u'\\' && copy[end] != u'"' && copy[end] != u'{')
      ++end;
    if (end == 0) {
      finish(true);
      return false;
    }
    FWString name = copy.substr(0, end);
    copy.erase(0, end);
    MakeUpperAscii(name);
    code = GetFieldCode(name);
  }
  FWString arguments = copy;
  if (code == 0) {
    if ((entry.flags & kEntryFormField) != 0) {
      // A form field without a known name takes its code from the type its data gave.
      code = formField_.type == 0 ? kFieldFormText
             : formField_.type == 1 ? kFieldFormCheckBox
             : formField_.type == 2 ? kFieldFormDropDown
                                    : 0;
    } else if ((optionBits_ & kOptionKeepWordFields) && !(optionBits_ & kOptionMergeMode)) {
      // An unknown name is taken as the target of a reference, so the arguments are the whole
      // instruction: MyMark \h keeps MyMark.
      code = kFieldRef;
      arguments = entry.instruction;
    }
  }
  entry.code = static_cast<uint32_t>(code);
  // While another field is open, its code must not be overwritten by that of a field inside it.
  if (openFieldId_ == 0) fields_.openCode = static_cast<uint32_t>(code);
  TrimSpaces(arguments);

  // This stands before the check for nested fields because a kept Word field can carry their
  // braces in its arguments. If any condition fails, such as no id being left, the field can still
  // become a special kind below.
  if ((entry.flags & (kEntryWordField | kEntryMayStayWord)) && openFieldId_ == 0 && IsFieldKept(code) &&
      FieldIdLeft()) {
    NewOpenField(HostFieldType::WordField);
    fields_.openCode = static_cast<uint32_t>(code);
    entry.flags |= kEntryHostField | kEntryWordField;
    BuildWordFieldData(code, arguments);
    finish(false);
    return false;
  }
  // A nested field's value is not known here: the special kinds cannot be made from the instruction.
  if (entry.flags & kEntryHoldsNested) code = -1;
  // The code -1 matches no case, so a field holding nested ones inserts nothing here; entry.code
  // still has the code found above.
  switch (code) {
    case 0:
      // In merge mode an unknown name at the outermost level is a merge field, with the whole
      // instruction passed on.
      if (level == 1 && openFieldId_ == 0 && (optionBits_ & kOptionMergeMode)) InsertMergeField(entry.instruction);
      break;
    case kFieldNumPages:
      InsertPageCountField(static_cast<uint32_t>(GetFieldNumberFormat(arguments, 0)));
      entry.flags |= kEntryResultReplaced;
      break;
    case kFieldPage:
      // Without a usable format switch the page number takes the format now in force, whereas the
      // page count falls back to 0.
      InsertPageNumberField(
          static_cast<uint32_t>(GetFieldNumberFormat(arguments, static_cast<int32_t>(CurrentPageNumberFormat()))));
      entry.flags |= kEntryResultReplaced;
      break;
    case kFieldImport:
    case kFieldIncludePicture:
      InsertLinkedPicture(arguments);
      break;
    case kFieldSymbol:
      result = InsertSymbolField(arguments);
      break;
    case kFieldMergeField:
      // The comparison asks for merge mode on and Word-field keeping off at once.
      if ((optionBits_ & (kOptionKeepWordFields | kOptionMergeMode)) == kOptionMergeMode) InsertMergeField(arguments);
      break;
    case kFieldHyperlink:
      if (ParseHyperlinkField(arguments)) entry.flags |= kEntryHostField;
      break;
    default:
      break;
  }
  // The handlers may have grown the stack's strings but never the stack: the entry stays valid.
  finish(false);
  return result;
}
