// Construction, reset and destruction of the import context.
#include "reader/import.h"

#include "platform/codepage.h"
#include "platform/screen.h"
#include "platform/system_info.h"

// Sets up an import context, either for a whole document or for a nested story that carries on
// from its parent. Both constructors run ResetState, which puts the context at its start values;
// the nested one then overwrites part of them from the parent, so copying before the reset would
// lose the values. ReleaseReader later empties the reader's working buffers and tables.
CFImport::CFImport(plat::GlobalHandle rtfBlock, plat::FileHandle file, const char* text, void* io, void* options,
                   uint32_t flags)
    : file_(file),
      text_(text),
      io_(static_cast<uint8_t*>(io)),
      options_(static_cast<uint8_t*>(options)),
      flags_(flags),
      parent_(nullptr),
      parentKind_(0),
      hadInputBlock_(rtfBlock != nullptr) {
  if (rtfBlock != nullptr) input_.Attach(rtfBlock, false);
  // These two have no initializer in the class and ResetState does not assign them itself, so each
  // constructor sets them.
  docQvOptions_ = 1;
  repairMark_ = 0;
  ResetState();
}

CFImport::CFImport(CFImport* parent, int kind)
    : file_(plat::InvalidFileHandle()),
      text_(nullptr),
      io_(nullptr),
      options_(nullptr),
      flags_(0),
      parent_(parent),
      parentKind_(kind),
      hadInputBlock_(false) {
  docQvOptions_ = 1;
  repairMark_ = 0;
  ResetState();
  // Without a parent the context stays at its start values, with no input to read.
  if (parent == nullptr) return;
  // The copying of the parent's state belongs to the nested-story concern; the input cursor,
  // options, version and document information in use are the common part.
  inputStart_ = parent->inputStart_;
  inputLength_ = parent->inputLength_;
  readPos_ = parent->readPos_;
  lastChar_ = parent->lastChar_;
  lineBreak_ = parent->lineBreak_;
  pushedBack_ = parent->pushedBack_;
  rawMode_ = parent->rawMode_;
  lastCharStart_ = parent->lastCharStart_;
  optionBits_ = parent->optionBits_;
  ownerWindow_ = parent->ownerWindow_;
  version_ = parent->version_;
  // Copies the pointer, not the record: the child uses the parent's record in place of its own
  // docInfo_, so the parent has to outlive it.
  docInfoInUse_ = parent->docInfoInUse_;
  documentCodePage_ = parent->documentCodePage_;
  ansiCodePage_ = parent->ansiCodePage_;
  dpi_ = parent->dpi_;
  twipsPer100PixelsX_ = parent->twipsPer100PixelsX_;
  twipsPer100PixelsY_ = parent->twipsPer100PixelsY_;
  pageTextWidth_ = parent->pageTextWidth_;
  windowTextColor_ = parent->windowTextColor_;
  docQvOptions_ = parent->docQvOptions_;
  repairMark_ = parent->repairMark_;
  CopyFormattingFrom(*parent);
  CopyReaderCoreFrom(*parent);
  CopyStyleSheetFrom(*parent);
  CopySectionLinksFrom(*parent);
  CopyDocInfoStateFrom(*parent);
}

CFImport::~CFImport() = default;

void CFImport::ResetState() {
  outputSize_ = 0;
  outputRoom_ = 0;
  // Only the cursor is cleared; input_ keeps its block, but the cursor must be set again before
  // reading.
  inputStart_ = nullptr;
  inputLength_ = 0;
  readPos_ = 0;
  optionBits_ = 0;
  ownerWindow_ = nullptr;
  version_ = 0;
  storyKind_ = kStoryMain;
  firstPageNumber_ = 1;
  currentHeaderSlot_ = -1;
  docInfoInUse_ = &docInfo_;
  bodyBlocksWritten_ = 0;
  blockFlags_ = 3;
  documentCodePage_ = plat::AnsiCodePage();
  ansiCodePage_ = documentCodePage_;
  GetScreenDpi(dpi_);
  // 1440 twips make an inch: 96 dpi gives 1440 * 100 / 96 = 1500. The factor 100 keeps fractions
  // that whole twips per pixel would lose.
  twipsPer100PixelsX_ = plat::MulDiv(1440, 100, static_cast<int32_t>(dpi_.horizontal));
  twipsPer100PixelsY_ = plat::MulDiv(1440, 100, static_cast<int32_t>(dpi_.vertical));
  // Six inches in twips (6 * 1440).
  pageTextWidth_ = 8640;
  windowTextColor_ = plat::WindowTextColor();
  ResetFormattingContext();
  ResetReaderCore();
  ResetStyleSheet();
  ResetSectionState();
  ResetDocInfoState();
}

// An empty token buffer is not handed over, so the parent keeps the spare it has. The hand-over
// must come before the release.
void CFImport::ReleaseReader() {
  // A story leaves its token buffer to the one that read it, for its next story.
  if (parent_ != nullptr && tokenBuffer_.Length() != 0) parent_->spareTokenBuffer_ = tokenBuffer_;
  tokenBuffer_.Release();
  spareTokenBuffer_.Release();
  colorTable_.clear();
  stateStack_.clear();
}
