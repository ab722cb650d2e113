// CFImport::Import: reads the whole input and assembles the host document block.
#include <cstring>

#include "common/error.h"
#include "common/little_endian.h"
#include "hostdoc/host_format.h"
#include "platform/global_memory.h"
#include "reader/import.h"

// Builds the host document block in one pass. OpenInput comes first because it checks the caller's
// record, picks the input and sets outputSize_ to the header size. After the fixed objects are
// appended, what follows outputSize_ is sized as a whole, so the block is resized once and then
// locked. The header is filled in near the end, once the counts and offsets are known.
void CFImport::Import() {
  OpenInput();
  ParseBody();
  ResetTableBuilder(0);
  EmitTextBlocks();

  // Taken before AppendFixedObjects so that it marks the end of the text blocks.
  uint64_t fixedOffset = outputSize_;
  uint32_t fixedCount = AppendFixedObjects();
  if (fixedCount == 0) fixedOffset = 0;

  uint32_t fields = FieldCount();
  uint64_t sectionBytes = FinishSections();

  // Reserved u32, u32 length of the document information and the record, u16 section count.
  uint64_t total = outputSize_ + uint64_t(docInfoInUse_->ByteCount()) + sectionBytes + 10;
  output_.ReAlloc(total, plat::kGmemMoveable | plat::kGmemZeroInit);
  uint8_t* base = output_.Lock();
  uint8_t* at = base + outputSize_ + 4;
  at = docInfoInUse_->Write(at);
  if (sectionBytes != 0) {
    StoreU16(at, static_cast<uint16_t>(sections_.size()));
    at = WriteSectionRecords(at + 2);
  } else {
    StoreU16(at, 0);
    at += 2;
  }
  if (static_cast<uint64_t>(at - base) > total) ThrowFilterError(FilterErrorCode::Internal);
  if (fields > 0) RenumberFieldIds(kHostDocHeaderSize, bodyBlocksWritten_);

  StoreU16(base + 0, static_cast<uint16_t>(version_));
  StoreU16(base + 2, static_cast<uint16_t>(bodyBlocksWritten_));
  StoreU32(base + 4, kHostDocHeaderSize);
  StoreU16(base + 8, static_cast<uint16_t>(fixedCount));
  StoreU32(base + 10, static_cast<uint32_t>(fixedOffset));
  output_.Unlock();

  StorePageSetup();

  StorePointer(io_, output_.Detach());
}
