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
#include "reader/group_state.h"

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

  // Lexer: characters, control words with their parameters, text runs and bulk data.
  // LexerMark is where the lexer stands: saved before a token so that it can be read again.
  struct LexerMark {
    uint64_t readPos;
    uint64_t lastCharStart;
    uint32_t lastChar;
    uint8_t lineBreak;
    uint8_t pushedBack;
    uint8_t rawMode;
  };
  uint32_t ReadByte();
  uint32_t GetChar();
  void PushBackChar() { pushedBack_ = 1; }
  void ReadControlWord();
  void ReadParameter();
  void ReadText();
  void SkipGroup();
  void HandleBkmkEnd();
  uint32_t ReadHexData(CFBuffer& buffer, uint32_t count);
  void SkipBytes(uint64_t count);
  LexerMark SaveLexerMark() const;
  void RestoreLexerMark(const LexerMark& mark);
  // Reads from bytes the caller keeps alive, without the host's input sources or the signature check.
  void OpenTextForTests(const uint8_t* bytes, uint64_t length);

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
  int32_t tokenId_ = 0;          // a control-word id or a kToken* id
  int32_t tokenSubId_ = 0;       // 1: a "u" token that stands for one symbol
  CFBuffer tokenBuffer_;         // token text, 20000 bytes: the word, the parameter digits or a text run
  uint32_t textLength_ = 0;      // bytes of a text run in the token text
  int32_t parameter_ = 0;        // the control word's parameter, 0 when none
  uint32_t parameterNonNeg_ = 0; // the parameter when it is at least 1, else 0
  int32_t lastTokenId_ = 0;      // the last dispatched token
  int32_t previousTokenId_ = 0;  // the one before it

  // ---- 3. Output ----
  CFGlobalMem output_;
  uint64_t outputSize_;

  // ---- 4. Input cursor (lexer) ----
  const uint8_t* inputStart_;
  uint64_t inputLength_;
  uint64_t readPos_;             // offset from inputStart_, never beyond inputLength_
  uint32_t lastChar_ = 0;        // the last code GetChar returned
  uint8_t lineBreak_ = 0;        // a line break was skipped while reading the last character
  uint8_t pushedBack_ = 0;       // the next GetChar returns lastChar_ again
  uint8_t rawMode_ = 0;          // reading the character after a backslash: line breaks are returned
  uint64_t lastCharStart_ = 0;   // where the last character's bytes begin: undoing a push-back goes there

  // ---- 5. Option bits copied from the options record ----
  uint32_t optionBits_;

  // ---- 7. Owner window (text frames) ----
  plat::WindowHandle ownerWindow_;

  // ---- 8. Interface version after the version rule ----
  uint32_t version_;

  // ---- 9. Group state (token loop) ----
  GroupStateRec curState_;       // the state of the group being read
  uint32_t splitPending_ = 0;    // 0 none; 1 end of input reached; 2 a text run was cut after 19999 bytes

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
