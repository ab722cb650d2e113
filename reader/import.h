// CFImport: the context of one import (and of each nested story). The member groups are laid out
// by concern; each concern adds its members to its own group and its operations to its own file.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/global_mem.h"
#include "common/heap.h"
#include "common/screen_dpi.h"
#include "platform/types.h"
#include "reader/doc_info.h"

class CFImport {
 public:
  // Story kinds of a nested context.
  static constexpr int kStoryMain = 0;
  static constexpr int kStoryHeaderFooter = 2;
  static constexpr int kStoryShapeText = 6;
  static constexpr int kStoryShapeTextInHeader = 7;

  // The size of the options record the host may pass.
  static constexpr uint32_t kOptionsSize = 342;

  // Main context, from the six arguments of the entry point.
  CFImport(plat::GlobalHandle rtfBlock, plat::FileHandle file, const char* text, void* io, void* options,
           uint32_t flags);
  // Nested story; kind is the control-word id of "header" or of "shptxt".
  CFImport(CFImport* parent, int kind);
  ~CFImport();
  CFImport(const CFImport&) = delete;
  CFImport& operator=(const CFImport&) = delete;

  // The driver: from the first input byte to the output block handed to the caller.
  void Import();

  // Input and options.
  void OpenInput();
  void ReadImportOptions();
  void ReadInputFile();
  void TakeInputText();
  void ResetState();
  void StorePageSetup();
  void ReleaseReader();

  // ---- Operations of concerns built elsewhere (each in its own file). ----
  void ParseBody();                  // token loop
  void StartTextBlock();             // text blocks
  void EmitTextBlocks();             // host document writer
  uint32_t AppendFixedObjects();     // fixed-position objects
  uint32_t FinishSections();         // host section records: their byte count
  uint8_t* WriteSectionRecords(uint8_t* out);
  void OpenTableBuilder();           // table builder
  void ResetTableBuilder(int mode);
  void ResetNumbering(int mode);     // lists and paragraph numbering
  void InitKeptFields();             // retained Word fields
  uint32_t FieldCount() const;       // fields: how many the document has
  void RenumberFieldIds(uint32_t firstOffset, uint32_t blockCount);

  // ---- 1. Call arguments ----
  CFGlobalMem input_;            // the caller's RTF block (not owned) or the owned copy of a file
  plat::FileHandle file_;
  const char* text_;
  uint8_t* io_;                  // ImportIoRec: version in, output handle out
  uint8_t* options_;             // HostOptionsRec, null when absent or unusable
  uint32_t flags_;               // kept without effect
  CFImport* parent_;
  int parentKind_;               // control-word id the parent asked for; 0 for the main context
  bool hadInputBlock_;

  // ---- 2. Token (lexer, token loop) ----
  CFBuffer tokenBuffer_;         // token text, 20000 bytes

  // ---- 3. Output ----
  CFGlobalMem output_;
  uint64_t outputSize_;

  // ---- 4. Input cursor (lexer) ----
  const uint8_t* inputStart_;
  uint64_t inputLength_;
  uint64_t readPos_;

  // ---- 5. Option bits copied from the options record ----
  uint32_t optionBits_;

  // ---- 7. Owner window (text frames) ----
  plat::WindowHandle ownerWindow_;

  // ---- 8. Interface version after the version rule ----
  uint32_t version_;

  // ---- 13. Locations (document information) ----
  FWString documentLocation_;
  FWString linkBase_;
  FWString furtherLinkBase_;

  // ---- 14. Sections ----
  int storyKind_;
  int32_t firstPageNumber_;
  int32_t currentHeaderSlot_;

  // ---- 17. Document information ----
  CFDocInfo docInfo_;
  CFDocInfo* docInfoInUse_;

  // ---- 18. Blocks written, block flags, code pages ----
  uint32_t bodyBlocksWritten_;
  uint32_t blockFlags_;
  uint32_t documentCodePage_;
  uint32_t ansiCodePage_;

  // ---- 21. Screen values ----
  ScreenDpi dpi_;
  int32_t twipsPer100PixelsX_;
  int32_t twipsPer100PixelsY_;
  int32_t pageTextWidth_;
  uint32_t windowTextColor_;

  // ---- 25. Generator and the document's own options ----
  uint32_t docQvOptions_;
  uint32_t repairMark_;
};
