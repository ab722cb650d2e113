// Host field records of a text block: adding and removing them, taking a field out of the block
// again, keeping the records of a field that continues into the next block, and background-colour
// fields. The final renumbering of field ids is in field_renumbering.cpp.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "reader/import.h"

using fieldrd::HostFieldType;

namespace {

// A stored record has its u16 id at 0, type byte at 2, u32 value at 6 and u32 data length at 10,
// with the data from 14 on. One with 2 data bytes takes 16 bytes.
constexpr uint32_t kRecordHead = 14;
// Background values that, like 0, get no field in AddBackColorField.
constexpr uint32_t kAutomaticBackColor = 0x40000000;
constexpr uint32_t kNoBackColor = 0x50000000;

// Byte length of the record at offset at of a buffer of length bytes; 0 when it does not fit.
uint64_t RecordSize(const uint8_t* p, uint32_t length, uint64_t at) {
  if (at + kRecordHead > length) return 0;
  const uint64_t size = kRecordHead + uint64_t(LoadU32(p + at + 10));
  return size > length - at ? 0 : size;
}

// Walks the records from the front, as their sizes vary. The walk stops at the first one that does
// not fit, which is also how it ends at the end of the buffer.
bool HoldsId(const CFBuffer& buffer, uint16_t id) {
  const uint8_t* p = buffer.Data();
  for (uint64_t at = 0; p != nullptr;) {
    const uint64_t size = RecordSize(p, buffer.Length(), at);
    if (size == 0) return false;
    if (LoadU16(p + at) == id) return true;
    at += size;
  }
  return false;
}

// Appends copies of the records with the id; returns how many.
uint32_t CopyRecords(const CFBuffer& from, uint16_t id, CFBuffer& to) {
  uint32_t copied = 0;
  const uint8_t* p = from.Data();
  for (uint64_t at = 0; p != nullptr;) {
    const uint64_t size = RecordSize(p, from.Length(), at);
    if (size == 0) break;
    if (LoadU16(p + at) == id) {
      const uint32_t old = to.Length();
      // The sum is formed in 64 bits because buffer lengths are 32-bit and would wrap.
      if (uint64_t(old) + size > UINT32_MAX) throw FilterBadAlloc();
      uint8_t* out = to.Resize(static_cast<uint32_t>(old + size));
      std::memcpy(out + old, from.Data() + at, static_cast<size_t>(size));
      ++copied;
    }
    at += size;
  }
  return copied;
}

}  // namespace

uint32_t CFImport::FieldCount() const { return fieldIdCounter_; }

// Callers ask this before they raise fieldIdCounter_, since the increments themselves have no
// limit.
bool CFImport::FieldIdLeft() const { return fieldIdCounter_ < fieldrd::kLastFieldId; }

// Untyped records go to buffer 0 and typed ones to buffer 1. Within a buffer the first record of
// an id wins and later ones are ignored, so a field can have at most one of each kind. The data is
// copied, so the caller may free it afterwards.
void CFImport::AddFieldRecord(const HostFieldRec& record) {
  CFTextBlock& block = CurrentBlock();
  const int kind = record.type == 0 ? 0 : 1;
  CFBuffer& buffer = block.fieldRecords_[kind];
  const uint16_t id = static_cast<uint16_t>(record.id);
  if (HoldsId(buffer, id)) return;
  const uint32_t old = buffer.Length();
  const uint64_t grown = uint64_t(old) + kRecordHead + record.length;
  if (grown > UINT32_MAX) throw FilterBadAlloc();
  uint8_t* out = buffer.Resize(static_cast<uint32_t>(grown)) + old;
  // Head bytes 3 to 5 are not written below and must not keep old contents.
  std::memset(out, 0, kRecordHead);
  StoreU16(out + 0, id);
  out[2] = record.type;
  StoreU32(out + 6, record.value);
  StoreU32(out + 10, record.length);
  if (record.length != 0 && record.data != nullptr) std::memcpy(out + kRecordHead, record.data, record.length);
  ++block.fieldRecordCounts_[kind];
}

// Rebuilds each buffer that holds the id. With ids 3, 5, 3 and id 3 removed, the record of 5
// remains and the count becomes 1.
void CFImport::RemoveFieldRecords(uint32_t id) {
  CFTextBlock& block = CurrentBlock();
  const uint16_t wanted = static_cast<uint16_t>(id);
  for (int kind = 0; kind < 2; ++kind) {
    CFBuffer& buffer = block.fieldRecords_[kind];
    if (!HoldsId(buffer, wanted)) continue;
    // The records that stay move down over the ones cut out.
    CFBuffer kept;
    uint32_t keptCount = 0;
    const uint8_t* p = buffer.Data();
    // HoldsId has found a record, so p is not null and the walk needs no check for it.
    for (uint64_t at = 0;;) {
      const uint64_t size = RecordSize(p, buffer.Length(), at);
      if (size == 0) break;
      if (LoadU16(p + at) != wanted) {
        const uint32_t old = kept.Length();
        uint8_t* out = kept.Resize(static_cast<uint32_t>(old + size));
        std::memcpy(out + old, p + at, static_cast<size_t>(size));
        ++keptCount;
      }
      at += size;
    }
    buffer = kept;
    block.fieldRecordCounts_[kind] = keptCount;
  }
}

// Takes the field off the runs of the current block, joins runs that have become alike, and may
// delete an empty run left behind. Id 0 means no field.
void CFImport::RemoveField(uint32_t id) {
  if (id == 0) return;
  if (id == openFieldId_) ClearOpenField();
  // Only the newest id can be given back, and only if this block gave it out, since earlier blocks
  // may use the older ones. With 5 at block start and the counter at 7, removing 7 returns it to
  // 6, while removing 6 changes nothing.
  if (id == fieldIdCounter_ && id > fieldCounterAtBlockStart_) --fieldIdCounter_;

  CFTextBlock& block = CurrentBlock();
  FVector<TextRunRec>& runs = block.runs_;
  const uint16_t wanted = static_cast<uint16_t>(id);
  bool carried = false;
  bool merged = false;
  size_t last = 0;
  uint8_t lastType = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].FieldId() != wanted) continue;
    carried = true;
    // The type is read before it is cleared because the decision about an empty run needs it
    // later.
    lastType = runs[i].FieldType();
    runs[i].SetFieldId(0);
    runs[i].SetFieldFlags(0);
    runs[i].SetFieldType(0);
    // The field marks are cleared before the runs are compared. Lengths 3, 2 and 4 with equal
    // attributes become 5 and 4 here, then 9 in the next step. Stepping i back keeps it on the
    // joined run.
    if (i > 0 && runs[i - 1].SameAttributes(runs[i])) {
      runs[i - 1].SetLength(static_cast<uint16_t>(runs[i - 1].Length() + runs[i].Length()));
      runs.erase(runs.begin() + static_cast<ptrdiff_t>(i));
      --i;
      merged = true;
    }
    if (i + 1 < runs.size() && runs[i + 1].SameAttributes(runs[i])) {
      runs[i].SetLength(static_cast<uint16_t>(runs[i].Length() + runs[i + 1].Length()));
      runs.erase(runs.begin() + static_cast<ptrdiff_t>(i + 1));
      merged = true;
    }
    last = i;
  }
  if (!carried) return;
  // A joined run also covers neighbouring text, so it is no candidate for deletion and only the
  // records go.
  if (merged) {
    RemoveFieldRecords(id);
    return;
  }
  const TextRunRec& run = runs[last];
  const bool lastRun = last + 1 == runs.size();
  // A run with text stays. An empty one in the middle of the block stays too, unless it was a link
  // target.
  if (run.Length() != 0 || (lastType != static_cast<uint8_t>(HostFieldType::LinkTarget) && !lastRun)) {
    RemoveFieldRecords(id);
    return;
  }
  // An empty bookmark run, or an empty last run: the run goes too. A block keeps at least one run.
  if (runs.size() > 1) {
    // The format index is read first because run refers into the vector and is invalid after the
    // erase. The format is offered for removal only once this run no longer uses it.
    const uint16_t format = run.FormatIndex();
    runs.erase(runs.begin() + static_cast<ptrdiff_t>(last));
    RemoveUnusedCharFormat(format);
  }
  RemoveFieldRecords(id);
}

// Old held records are released even when no field is open, so a later restore cannot bring back
// those of an earlier field.
void CFImport::SaveFieldRecords() {
  for (int kind = 0; kind < 2; ++kind) {
    fields_.held[kind].Release();
    fields_.heldCounts[kind] = 0;
  }
  if (openFieldId_ == 0 || blockList_ == nullptr) return;
  CFTextBlock& block = CurrentBlock();
  for (int kind = 0; kind < 2; ++kind)
    fields_.heldCounts[kind] =
        CopyRecords(block.fieldRecords_[kind], static_cast<uint16_t>(openFieldId_), fields_.held[kind]);
}

// Replaces the block's record buffers instead of adding to them, so it has to run before new
// records enter the block. The held id is cleared whether or not it matched.
void CFImport::RestoreFieldRecords() {
  if (heldFieldId_ == openFieldId_) {
    CFTextBlock& block = CurrentBlock();
    for (int kind = 0; kind < 2; ++kind) {
      block.fieldRecords_[kind] = fields_.held[kind];
      block.fieldRecordCounts_[kind] = fields_.heldCounts[kind];
    }
  }
  heldFieldId_ = 0;
}

// Call it after the field's last run is closed, as a run closed later no longer gets the id.
void CFImport::ClearOpenField() {
  openFieldId_ = 0;
  openFieldType_ = 0;
  openFieldFlags_ = 0;
  fields_.openCode = 0;
}

// Does not check the id limit; callers ask FieldIdLeft first.
uint32_t CFImport::NewOpenField(HostFieldType type) {
  ++fieldIdCounter_;
  openFieldId_ = fieldIdCounter_;
  openFieldFlags_ = 0;
  openFieldType_ = static_cast<uint32_t>(type);
  return openFieldId_;
}

// Returns the new id, or 0 when no id is left or the last run is empty and already has a field. A
// free empty run is marked directly and no field is opened; otherwise the field stays open on
// return and the caller has to end it.
uint32_t CFImport::StartHostField(HostFieldType type) {
  if (!FieldIdLeft()) return 0;
  CFTextBlock& block = CurrentBlock();
  if (!block.runs_.empty() && block.runs_.back().Length() == 0) {
    TextRunRec& run = block.runs_.back();
    if (run.FieldId() != 0) return 0;
    ++fieldIdCounter_;
    run.SetFieldId(static_cast<uint16_t>(fieldIdCounter_));
    run.SetFieldType(static_cast<uint8_t>(type));
    return fieldIdCounter_;
  }
  // Opening comes before CloseRun so that the closed run carries the id.
  const uint32_t id = NewOpenField(type);
  CloseRun();
  return id;
}

// Marks the last run alone, without opening a field, so openFieldId_ keeps its value. The colour
// travels in the record's value and there is no data.
void CFImport::AddBackColorField() {
  if (!(optionBits_ & kOptionBackColorFields) || blockList_ == nullptr) return;
  CFTextBlock& block = CurrentBlock();
  if (block.runs_.empty()) return;
  TextRunRec& run = block.runs_.back();
  const uint32_t color = run.BackColor();
  if (run.FieldId() != 0 || run.Length() == 0 || color == 0 || color == kAutomaticBackColor || color == kNoBackColor ||
      !FieldIdLeft())
    return;
  // The id is taken only after the checks have passed, so a run that gets no field uses up no
  // number.
  ++fieldIdCounter_;
  run.SetFieldId(static_cast<uint16_t>(fieldIdCounter_));
  run.SetFieldType(static_cast<uint8_t>(HostFieldType::BackColor));
  HostFieldRec record;
  record.id = fieldIdCounter_;
  record.type = static_cast<uint8_t>(HostFieldType::BackColor);
  record.value = color;
  AddFieldRecord(record);
}
