// The write-back into the caller's options record at the end of a successful import.
#include "common/little_endian.h"
#include "platform/global_memory.h"
#include "reader/import.h"

void CFImport::StorePageSetup() {
  if (options_ == nullptr) return;
  const CFDocInfo& info = *docInfoInUse_;

  // The new title block is made before anything of the caller's is touched, so that a failure
  // leaves the options record and the caller's old block as they were.
  bool title = (optionBits_ & 0x80) != 0;
  plat::GlobalHandle newTitle = nullptr;
  if (title && !info.CopyTitleToGlobal(newTitle)) throw FilterBadAlloc();

  StoreU32(options_ + 20, info.PageWidth());
  StoreU32(options_ + 24, info.PageHeight());
  for (int i = 0; i < 4; ++i) StoreI16(options_ + 28 + 2 * i, info.Margin(i));
  StoreU32(options_ + 44, info.BackgroundColor());
  StoreU32(options_ + 48, 0);

  if (title) {
    plat::GlobalHandle old = LoadPointer<void>(options_ + 36);
    if (old != nullptr && plat::GlobFlags(old) != plat::kGmemInvalidHandle) plat::GlobFree(old);
    StorePointer(options_ + 36, newTitle);
  }
}
