// CFExport: the context of one export. The member groups are laid out by concern; each concern adds
// its members to its own group and its operations to its own file.
#pragma once
#include <cstdint>

#include "common/doc_stream.h"
#include "common/global_mem.h"
#include "common/heap.h"
#include "common/host_format.h"
#include "common/location.h"
#include "platform/types.h"
#include "writer/export_flags.h"
#include "writer/export_records.h"
#include "writer/output.h"

class CFExport {
 public:
  // The size of the options record the host may pass.
  static constexpr uint32_t kOptionsSize = 342;
  // The document information header (DocInfoHeaderRec).
  static constexpr uint32_t kInfoHeaderSize = 48;

  // From the five arguments of the entry point: the host document, the output file (the invalid
  // handle asks for output in memory), where the memory result goes, the options record and where
  // the byte count goes.
  CFExport(plat::GlobalHandle document, plat::FileHandle file, void* result, void* options, void* byteCount);
  ~CFExport();
  CFExport(const CFExport&) = delete;
  CFExport& operator=(const CFExport&) = delete;

  // The driver: from the host document to the RTF handed to the caller.
  void Export();

  // Input and output set-up (export_input.cpp).
  void BeginExport();
  void OpenInput();
  void CheckDefaultTabs();
  // Sets the default tab width and rebuilds the 14 default stops; 0 or 32767 and more: none.
  void SetDefaultTabs(uint32_t width);

  // Bounded access for every reader of the host document (export_context.cpp). Indexes are 1-based
  // as in the host records; one out of range is malformed input (CFError 1).
  const uint8_t* InputEnd() const { return inputData_ + inputSize_; }
  const ExportStyleRec& StyleAt(uint32_t index) const;
  const FWString& DocumentString(uint32_t index) const;
  // The first parts (B and D) of a character and a paragraph format of the block open in the stream.
  const uint8_t* CharFormatAt(uint32_t index) const;
  const uint8_t* ParaFormatAt(uint32_t index) const;

  // Document information, options and section records (doc_info_reader.cpp).
  void LoadDocumentInfo();
  // Reads the style records at position (from the document information header); returns the
  // position after them.
  uint64_t LoadStyleTable(uint64_t position);
  void LoadStringList(uint64_t position);
  void LoadTitleText(plat::GlobalHandle handle);

  // The generator and information groups (info_writer.cpp) and the document formatting
  // (doc_format_writer.cpp).
  void WriteInfo();
  void WriteDocFormat();

  // ---- Operations of concerns built elsewhere (each in its own file). ----
  void BuildSectionTable();  // section table
  void BuildSectionMap();
  void CollectShapes();      // positioned objects
  void PrepareStyles();      // style sheet
  void WriteHeader();        // RTF header and font table
  void WriteColorTable();    // colour table
  void WriteStylesheet();
  void PrepareLists();       // list tables
  void WriteBody();          // body streams
  void WriteFixedObjects(uint32_t first, uint32_t count);  // fixed-position objects
  void WriteBackground();    // page background shape

  // ---- 1. Input block and call arguments ----
  CFGlobalMem input_;  // the host document; locked while the export runs, never freed
  plat::FileHandle file_;
  uint8_t* result_;     // where the handle of a memory result goes (8 bytes)
  uint8_t* options_;    // HostOptionsRec, null when absent or not readable
  uint8_t* byteCount_;  // u32, may be null

  // ---- 2. Input data ----
  const uint8_t* inputData_ = nullptr;
  uint64_t inputSize_ = 0;
  uint8_t docHeader_[kHostDocHeaderSize] = {};  // HostDocHeaderRec copied from the document
  uint32_t hostVersion_ = 0;

  // ---- 3. Output (the output layer; ExportFlags live in out_.Flags()) ----
  CFOutput out_;

  // ---- 4. The stream view every reader of text blocks uses ----
  CFDocStream stream_;

  // ---- 5. Page layout and the values it is built from ----
  PageLayoutRec pageLayout_;
  uint32_t pageWidth_ = 0;
  uint32_t pageHeight_ = 0;
  int32_t margins_[4] = {-1, -1, -1, -1};  // left, top, right, bottom; negative = not given
  uint32_t backgroundColor_ = 0x80000000u;  // 0x00BBGGRR; 0x80000000 = none
  uint32_t optionBits_ = 0;                 // of the options record

  // ---- 6. Default tabs ----
  uint32_t defaultTabWidth_ = 0;
  DefaultTabStop defaultTabs_[kDefaultTabStops] = {};

  // ---- 7. Document information ----
  FWString title_;
  FWString basePath_;
  LocationRec basePathLocation_ = {};
  FWString linkBase_;  // written as "hlinkbase"
  uint8_t docInfoHeader_[kInfoHeaderSize] = {};
  const uint8_t* docInfo_ = nullptr;  // the document information header in the host document
  uint32_t docInfoTotal_ = 0;         // T; 0 when the document information is not used
  uint32_t docInfoHeaderSize_ = 0;
  uint32_t docTitleBytes_ = 0;
  uint32_t docBasePathBytes_ = 0;
  uint32_t docStyleCount_ = 0;
  uint32_t docStringCount_ = 0;
  uint32_t docStringBytes_ = 0;
  FVector<FWString> docStrings_;  // the string list, by 1-based string number - 1

  // ---- 8. Style table (filled here, numbered by the style sheet) ----
  FVector<ExportStyleRec> styles_;
  uint32_t styleCount_ = 0;
  FVector<uint32_t> styleNumberMap_;  // style count + 1 entries

  // ---- 9. Section records ----
  FVector<SectionDescRec> sectionDescs_;
  uint32_t sectionCount_ = 0;

  // ---- 10. Fonts and code pages ----
  int32_t defaultFont_ = -1;
  uint32_t documentCodePage_ = 0;  // "ansicpg"

  // ---- 11. Fixed-position objects of the main text ----
  uint32_t mainFixedObjectFirst_ = 0;
  uint32_t mainFixedObjectCount_ = 0;
};
