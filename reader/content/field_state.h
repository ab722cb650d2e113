// The field state of an import context: the records a host field carries, the nesting stack of
// RTF "field" groups, the parse state of the host's own field groups, and the retained Word fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "hostdoc/field_types.h"

// One entry of the field stack: entry k belongs to the field group at nesting level k.
struct FieldStackEntryRec {
  uint32_t code = 0;   // Word's field code; 0 = not a known field
  uint32_t flags = 0;  // fieldrd::kEntry* bits
  FWString instruction;
};

// The description of one field record to be added; the data are borrowed and copied when added.
struct HostFieldRec {
  uint32_t id = 0;  // 16 bits in the packed record
  uint8_t type = 0;
  uint32_t value = 0;
  uint32_t length = 0;  // bytes of data
  const uint8_t* data = nullptr;
};

namespace fieldrd {

// Flags of a field stack entry.
constexpr uint32_t kEntryOutside = 0x1;          // entry 0: no instruction is collected there
constexpr uint32_t kEntryResultReplaced = 0x2;   // the "fldrslt" group is skipped (unless 0x100)
constexpr uint32_t kEntryDirty = 0x10;
constexpr uint32_t kEntryEdit = 0x20;
constexpr uint32_t kEntryLock = 0x40;
constexpr uint32_t kEntryPrivate = 0x82;
constexpr uint32_t kEntryHostField = 0x100;      // the result text becomes the host field's text
constexpr uint32_t kEntryWordField = 0x200;      // the field stays a Word field
constexpr uint32_t kEntryMayStayWord = 0x400;    // a top-level field while Word fields are kept
constexpr uint32_t kEntryInsideWord = 0x800;     // nested in a field that stays (or may stay) a Word field
constexpr uint32_t kEntryWordFamily = kEntryWordField | kEntryMayStayWord | kEntryInsideWord;
constexpr uint32_t kEntryFormField = 0x4000;     // form-field state
constexpr uint32_t kEntryLinkedPictureMissing = 0x8000;
// A field inside another field's instruction: its instruction, in braces, becomes part of the outer
// instruction and its result is no text of the document.
constexpr uint32_t kEntryInInstruction = 0x10000;
constexpr uint32_t kEntryHoldsNested = 0x20000;  // the instruction holds a nested field

// Parse state of the host's own field groups.
constexpr uint32_t kQvAcceptsData = 0x1;
constexpr uint32_t kQvDataRead = 0x2;
constexpr uint32_t kQvBinary = 0x4;
constexpr uint32_t kQvDropped = 0x8;
constexpr uint32_t kQvTypedTaken = 0x10;
constexpr uint32_t kQvUntypedTaken = 0x20;

// The field flags bit of a run whose field has a record of type 0.
constexpr uint8_t kRunHasRawRecord = 0x80;

// Option bits of the options record that the field concern reads.
constexpr uint32_t kOptionHostLinks = 0x400;        // hyperlinks, bookmarks and links as host fields
constexpr uint32_t kOptionNoEmbedKept = 0x10000;    // EMBED leaves the default keep list
constexpr uint32_t kOptionKeepWordFields = 0x80000;
constexpr uint32_t kOptionMergeMode = 0x100000;

// Nesting levels of "field" groups past this are skipped like unknown groups.
constexpr uint32_t kMaxFieldLevel = 64;
// Runs and records carry 16-bit field ids: a field past the last id keeps its text but no field.
constexpr uint32_t kLastFieldId = 0xFFFF;
constexpr uint32_t kInitialStackEntries = 21;
constexpr uint32_t kKeepFlagCount = 102;

}  // namespace fieldrd

struct ImportFieldState {
  FVector<FieldStackEntryRec> stack;  // made on first use: 21 entries, entry 0 outside any field
  uint32_t current = 0;               // the current entry
  HostFieldRec record;                // under construction
  CFBuffer qvData;                    // the bytes of "qvfielddata"
  uint32_t qvParse = 0;               // fieldrd::kQv* bits
  uint32_t openCode = 0;              // Word field code of the open host field
  CFBuffer held[2];                   // the records of the held field, by kind
  uint32_t heldCounts[2] = {};
  uint8_t keep[fieldrd::kKeepFlagCount] = {};  // by field code: 1 stays a Word field
  FWString data;                      // Word-field data under construction
  // Index and contents entries.
  uint8_t indexBold = 0;
  uint8_t indexItalic = 0;
  uint32_t tocLevel = 0;
  uint8_t tocNoPageNumber = 0;
};

// The bytes of a UTF-16 text as a field record carries it: little-endian units, then zeros zero units.
inline FVector<uint8_t> FieldTextBytes(const char16_t* text, size_t length, size_t zeros) {
  FVector<uint8_t> bytes((length + zeros) * 2, 0);
  for (size_t i = 0; i < length; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return bytes;
}
