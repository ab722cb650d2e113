// CFExport: the context of one export. The member groups are laid out by concern; each concern adds
// its members to its own group and its operations to its own file.
#pragma once
#include <cstdint>

#include "common/form_field.h"     // form fields
#include "common/global_mem.h"
#include "common/heap.h"
#include "common/location.h"
#include "common/shape_names.h"
#include "hostdoc/char_format.h"
#include "hostdoc/doc_stream.h"
#include "hostdoc/host_format.h"
#include "hostdoc/text_block_records.h"
#include "platform/types.h"
#include "writer/char_format_cache.h"  // performance
#include "writer/char_format_in_effect.h"
#include "writer/export_flags.h"
#include "writer/export_objects.h"
#include "writer/export_records.h"
#include "writer/export_sections.h"
#include "writer/field_records.h"  // fields and links
#include "writer/format_records.h"
#include "writer/list_records.h"
#include "writer/output.h"
#include "writer/positioned_objects.h"
#include "writer/table_model.h"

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

  // The section table and the section map (section_table.cpp). FindSection reports the section
  // whose stretch covers a body position and returns the first position of the next stretch that
  // begins after it (0 when none does).
  void BuildSectionTable();
  void BuildSectionMap();
  uint32_t FindSection(uint32_t position, uint32_t& section) const;
  // The section record of a 1-based section number; null when the table has none.
  ExportSectionRec* SectionRecord(uint32_t section);

  // Section formatting (section_writer.cpp): the section that covers body position + 1 starts; its
  // formatting is written and its captured headers and footers are replayed.
  void StartSection(uint32_t bodyPosition, bool first);
  void WriteSectionFormat(bool first);

  // Header and footer capture (header_footer_writer.cpp): while it runs, every flush goes to the
  // capture buffer; each section's captured groups are stored once and replayed at its start.
  void BeginCapture();
  void StoreCapture(uint16_t section);
  void EndCapture(uint16_t section);
  void WriteSectionCaptures(uint32_t section);

  // The style sheet (style_sheet_writer.cpp): RTF numbers and tab stops of the styles, their fonts
  // and colours for the tables, the "stylesheet" group, and the styles text frames bring along.
  void PrepareStyles();
  void AddStyleFonts();
  void AddStyleColors();
  void WriteStylesheet();
  // 1-based index of a style whose record equals the given one, or 0.
  uint32_t FindStyleEntry(const uint8_t* record) const;
  // Appends a copy of the record under a name no style has yet.
  void AddStyleUnique(const uint8_t* record);
  // Merges the style sheet of a text frame (its document information header and T) into the style
  // table; fills the frame's number of styles and its map (frame style number -> style index).
  void MapFrameStyles(const uint8_t* frameInfo, uint64_t frameInfoSize, uint32_t& styleCount,
                      FVector<uint32_t>& styleMap);
  // The number of styles that came from the document (the rest were added from text frames).
  uint32_t DocumentStyleCount() const { return styleCount_ - addedStyleCount_; }

  // The RTF header with the font table (header_writer.cpp, font_table_writer.cpp) and the colour
  // table (color_table_writer.cpp). A font's "f" number and a colour's "cf" number are their
  // positions in the tables.
  void WriteHeader();
  void WriteColorTable();
  // The font's position, adding it unless an entry equal in every field exists; sets its code page.
  int32_t AddFont(ExportFontRec font);
  // The first font with the format's pitch and family and charset and its face (letter case aside);
  // -1 when there is none. codePage (may be null) receives that font's code page.
  int32_t FindFont(const CharFormatRec& format, uint32_t* codePage) const;
  // Collects the fonts of the styles and of every stream, with the default and "Symbol" fonts.
  void CollectFonts();
  // A face in the font table, as code-page text.
  void WriteFontFace(const ExportFontRec& font);
  // Character format index of the block open in the stream: bytes 0..17 of the format and its UTF-16
  // face (from the block's face part, else converted from the 8-bit face); the rest zero.
  void LoadFormatFont(uint32_t index, CharFormatRec& format) const;
  // Collects the colours of the styles, the page borders and every stream.
  void CollectColors();
  void AddColor(uint32_t color);
  // 0 for a marker colour or one not in the table, else its position.
  int32_t GetColorIndex(uint32_t color) const;
  // The four marker values: not set, no colour, no page background or fill, automatic.
  static bool IsAutoColor(uint32_t color);

  // Paragraph and character formatting (para_format_writer.cpp, char_format_writer.cpp): paragraph
  // run n and character run n (0-based) of the block open in the stream into the writer's state, and
  // the state written as RTF.
  void LoadParaFormat(uint32_t n);
  void WriteParaFormat();
  // Resets the paragraph state to the default (single spacing, the border bits of "pard", the default
  // tab stops, not numbered) and writes it.
  void WriteDefaultParaFormat();
  void ResetParaState();
  void LoadCharFormat(uint32_t n);
  void WriteCharFormat();
  // The run's baseline offset, part of its character format.
  void WriteBaselineOffset(uint32_t flags, uint32_t mask);
  // The current run's format is the one in effect where the output stands, so it need not be written.
  bool RunFormatInEffect();
  // The style a host style id of a run or paragraph run stands for; null for none.
  const ExportStyleRec* HostStyle(uint32_t hostId) const;
  void WriteParaBorders();
  void WriteTabStops();
  // Where a right-edge tab stop goes: the right edge of the text of the current cell, text frame or
  // section, less the right indent; 0 or less for none.
  int32_t RightTextEdge() const;
  // Where the current paragraph's right-edge stop is written: the right edge, or 0 when it has no
  // such stop or no edge (then no stop depends on where the paragraph stands).
  int32_t RightEdgeStopPosition() const;

  // The stream walk (stream_walk.cpp). Opens the next text stream in the stream view: the blocks of
  // every text frame, then the headers and footers of every section (slots 1 to 6), then the body
  // blocks. A full walk starts with block counter 0, slot 1 and section 1, and ends after the body
  // block whose counter equals the number of body blocks. flags 2 asks for the block names.
  void NextStream(uint32_t* blockCounter, uint32_t* slot, uint32_t* section, uint32_t flags);
  // Prepares a full walk: the text frames are walked first. A walk of the body alone starts after
  // BeginBodyWalk with block counter 0, slot 0 and section 0.
  void BeginStreamWalk();
  void BeginBodyWalk();
  uint32_t BodyBlockCount() const;
  // The first object anchored in the block open in the stream becomes the current one; its position,
  // 0 when there is none. The next one of the same block; 0 when there is none.
  uint32_t FirstAnchoredObject();
  uint32_t NextAnchoredObject();

  // The body (body_writer.cpp): every stream, paragraph by paragraph and run by run.
  void WriteBody();
  // Ends the paragraph being written at position, where a table starts; the rest of it is written as
  // a paragraph of its own. A line break just before that position is not written.
  void CutParagraphAt(uint32_t position);

  // ---- Operations of concerns built elsewhere (each in its own file). ----
  void CollectShapes();      // positioned objects
  void AddStyleList(uint32_t style);  // lists: a numbered paragraph style (1-based index)
  void PrepareLists();       // list tables
  void WriteFixedObjects(uint32_t first, uint32_t count);  // fixed-position objects
  void WriteBackground();    // page background shape
  // Hooks of the body walk into concerns built elsewhere: tables (the model of a block, entering a
  // table where its first cell starts, the end of a cell in place of "par", the text width of the
  // current cell), lists (a numbered paragraph's number text and list reference), fields (the field
  // of the runs that carry its id; WriteFieldEnd leaves no field open), pictures (mode 0: the
  // index-th inline object of the block) and shapes (the current anchored object; the capture of a
  // text frame's text).
  void PrepareTables();
  void EnterNextTable();
  void EndCell();
  int32_t CurrentCellTextWidth() const;
  void WriteListText();
  void WriteListRef();
  void WriteBulletPnGroup(bool listReference);
  void WriteOldStyleNumbering();
  uint32_t NextOldStyleNumber();
  // Whether the paragraph being written is numbered: in a list, or in the old way.
  bool ParagraphNumbered() const;
  void WriteOldStyleFollow(uint8_t follow);
  void WriteFieldStart();
  void WriteFieldEnd();
  void WritePicture(uint32_t mode, const uint8_t* positionRecord, const uint8_t* pictureData, uint32_t index);
  void WriteShape();
  void BeginShapeTextCapture();
  void EndShapeTextCapture();

  // Lists (list_prepare.cpp, list_table_writer.cpp, list_text_writer.cpp): the numbered paragraphs
  // grouped into definitions and overrides, the two tables, and each paragraph's number and reference.
  void CollectLevelTexts(FVector<FWString>& texts) const;
  void AddParaList(ListPrepareState& state, uint32_t paragraph, uint32_t& runCursor, const FVector<FWString>& texts,
                   uint32_t slot);
  // Font, size, first run and its format of the number of a paragraph starting at position start.
  void GetLevelNumberFont(uint32_t start, uint32_t& runCursor, ListLevelRec& level);
  // The character state takes a level's first run and its format (a level with a font).
  void TakeLevelCharFormat(const ListLevelRec& level);
  void WriteListTable();
  void WriteListLevel(const ListDefRec& definition, const ListOverrideRec* override);
  void BuildLevelText(FWString& text, uint32_t& placeholder, uint32_t index, const ListLevelRec& level) const;
  ExportListState lists_;

  // ---- Pictures, objects, positioned objects and shapes (writer/picture_*, object_*, positioned_*,
  // shape_*) ----
  // The picture group of a position record and its picture data, of which available bytes may be
  // read; for mode 0 also the control object whose preview it is (kind and data, 0 and null else).
  void WritePictureData(uint32_t mode, const uint8_t* positionRecord, const uint8_t* pictureData, uint64_t available,
                        uint32_t controlKind, const uint8_t* controlData, uint64_t controlSize);
  // The file name of a linked picture, made relative to the document; its length, 0 when none.
  uint32_t WriteObjectName(const uint8_t* pictureData, uint64_t available, FWString& name);
  // The bytes of picture data the writers may read: within the host document up to its end, in a
  // buffer of the writer's own as the data say.
  uint64_t PictureBytesAvailable(const uint8_t* pictureData) const;
  // One shape property: its name group, or the whole "sp" group with a number or a text value.
  void WriteShapePropName(const char* name);
  void WriteShapePropUInt(const char* name, uint32_t value);
  void WriteShapePropText(const char* name, const char16_t* text, uint32_t extraFlags);
  // The host's group of a control object (kind 0x8009 or 0x8010; size bytes of data).
  void WriteControlObject(uint32_t kind, const uint8_t* data, uint64_t size, bool noImage);
  // OLE objects: mode 0 inline, mode 1 as a floating shape.
  void WriteOleObject(const uint8_t* positionRecord, const uint8_t* data, uint32_t mode);
  void WriteObjectGroup(const uint8_t* positionRecord, const uint8_t* ole1, uint32_t ole1Size, const FWString& className,
                        const char* classIdText, const uint8_t* resultRecord, const uint8_t* resultPicture,
                        uint32_t pictureMode);
  // The size of the storage behind the host's own item header; 0 when the data have none.
  uint32_t FindNativeObject(const uint8_t* data, uint32_t size);
  // Positioned objects (positioned_objects.cpp, positioned_zorder.cpp).
  void RegisterShapeName(uint32_t& number, const FWString& name);
  // The name a record of the block open in the stream refers to by number: one of the block's own
  // names when it carries them, else a document string; empty for 0 or a number out of range.
  FWString ObjectNameString(uint32_t number) const;
  void AlignObject(CFExpObject& object, const uint8_t* framePos);
  bool GetFrameLayoutAt(FrameLayoutRec& layout);
  bool LocateFrameData(CFExpObject& object);
  void CollectStreamObjects(bool header, uint32_t slot, uint32_t section, bool firstBodyBlock);
  void CollectDocumentFixedObjects(uint32_t storyFlags);
  void AssignShapeIds();
  void OrderObjectsByZ();
  // Shape writers (shape_writer.cpp, shape_text_capture.cpp).
  void WritePictureShape();
  void WriteTextFrameShape();
  void WriteInlineTextFrame();
  void WriteShapeHeader(const uint8_t* positionRecord);
  void WritePictureProp(const uint8_t* positionRecord, const uint8_t* picture);
  void WriteShapePosition(const uint8_t* positionRecord);
  void WriteWrapDistances(const uint8_t* positionRecord);
  void WriteTextInsets();
  void WriteShapeFill();
  void WriteShapeLine();
  void WriteFillOpacity(const uint8_t* positionRecord);
  void CaptureToShapeText(const uint8_t* data, uint32_t n);
  void WriteCapturedShapeText();
  // The object being written (the current anchored one), or null.
  CFExpObject* CurrentObject();

  // ---- Fields and links (writer/field_*.cpp, writer/link_*.cpp, writer/bookmark_*.cpp) ----
  // The open field's records, read when it starts: its type-0 record and the record of its kind.
  // WriteFieldStart sets the end mode: 0 nothing to close, 1 a single start group, 2 the host's
  // group with the text and a copy in Word's form, 3 a Word field group.
  void WriteWordFieldStart(const ExportFieldRec& record);
  void BeginField(const ExportFieldRec& record);  // a merge field: a locked field of the record's text
  void PutFieldInstName(uint32_t code);
  // A Word field's instruction text; a nested field, held in braces, becomes a field of its own.
  void PutFieldInstruction(const FWString& instruction);
  void WritePageNumberField(const ExportFieldRec* record);
  void WritePageCountField(const ExportFieldRec* record);
  void WritePageField(uint32_t code, const ExportFieldRec* record);
  // Index and contents entries from the items of a Word field (the field name first).
  void WriteIndexEntryField(const char16_t* begin, const char16_t* end);
  void WriteTocEntryField(const char16_t* begin, const char16_t* end);
  void WriteHyperlinkField(const ExportFieldRec* record);
  void WriteLinkTargetField(const ExportFieldRec* record);
  // Rewrites a link target relative to the base folder where it can; answers its new length, 0 when
  // it is no location (it is then emptied). mode: the ParseLocation options (0x10 drops query and
  // fragment).
  uint32_t MakeRelativeLink(FWString& target, uint32_t mode);
  // A form field's start (form fields: writer/form_field_writer.cpp).
  void WriteFormField(const char16_t* begin, const char16_t* end);
  uint32_t fieldEndMode_ = 0;
  uint32_t openFieldCode_ = 0;  // the Word field code of a kind-7 field
  ExportFieldRec fieldRecord0_;
  ExportFieldRec fieldTypedRecord_;
  FWString fieldData_;          // the UTF-16 data of the record being written
  FWString linkTarget_;         // the work string of a hyperlink's target
  FWString formFieldBookmark_;  // pending while ExportFlags::kFormFieldBookmarkOpen is set
  // Form fields: the form field being written (its code page the system's).
  CFFormField formField_{0};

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

  // ---- 12. Section table, section map and header and footer capture ----
  FVector<ExportSectionRec> sectionTable_;
  // The section whose formatting is written: the first one until the body starts another.
  ExportSectionRec* currentSection_ = nullptr;
  FVector<SectionMapRec> sectionMap_;
  bool sectionMapSorted_ = true;  // the stretches' first and last positions never go back
  // The body position at which the next section starts (set by StartSection for the body writer).
  uint32_t nextSectionBoundary_ = 0;
  // The body carried no section marks: it is all section 1.
  bool bodyWithoutMarks_ = false;
  FVector<CapturedBlockRec> capturedBlocks_;
  FVector<uint32_t> firstCaptureOfSection_;  // by section number: 1 + the index of its first capture, 0 none
  uint32_t savedPendingSpace_ = 0;  // whether a blank was pending when the capture began
  // The fixed-position objects of headers and footers; they come first in the fixed-object list.
  FVector<SectionObjectRec> sectionObjects_;

  // ---- 13. Style sheet ----
  // The 1-based index of the style that has each fixed RTF number: 0 "Normal", 1..9 the headings,
  // 10 "Default Paragraph Font"; 0 = none.
  static constexpr uint32_t kBuiltinStyleSlots = 11;
  uint32_t builtinStyleSlots_[kBuiltinStyleSlots] = {};
  uint32_t addedStyleCount_ = 0;  // styles added from text frames, after the document's own
  CFBuffer addedStyles_;          // their HostStyleRec, back to back

  // ---- 14. Font and colour tables ----
  FVector<ExportFontRec> fonts_;
  uint32_t symbolFontPlusOne_ = 0;  // the number of the "Symbol" font + 1 (list bullets)
  FVector<uint32_t> colors_;        // 0x00BBGGRR; entry 0 is the automatic colour

  // ---- 15. Character state ----
  TextRunRec run_ = {};      // the current run; its style id is the character style's RTF number
  CharFormatInEffect formatInEffect_;  // what the RTF written so far has in effect
  CharFormatRec charFormat_ = {};  // bytes 0..17 and the UTF-16 face of the run's format
  uint32_t loadedCharFormat_ = 0;  // the format index loaded last
  int32_t fontIndex_ = -1;         // the run's font in the font table; -1 none
  uint32_t fontSize_ = 0;          // half-points
  uint32_t propertyMask_ = 0x1FF;  // the character properties that are written
  CharFormatCache charFormatCache_;  // performance: the formats loaded last, with their fonts

  // ---- 16. Paragraph state ----
  uint32_t paraRunFormat_ = 0;  // the current paragraph run: its format index, first and last position
  uint32_t paraStart_ = 0;
  uint32_t paraEnd_ = 0;  // moved back when the paragraph is cut where a table starts
  uint8_t paraRunStyle_[kParaRunStylePartSize] = {};
  ExportParaState para_ = ExportParaState::Initial();
  ExportParaState prevPara_ = ExportParaState::Initial();
  // The position the paragraph format last written put its right-edge stop at; 0 for none.
  int32_t rightEdgeWritten_ = 0;
  // One list reference per numbered paragraph, in the order the walk meets them (filled by the lists).
  FVector<ListRefRec> listRefs_;
  uint32_t listRefRead_ = 0;
  uint32_t oldStyleNext_[kListLevels] = {};  // per level, the next number of old-style numbering (0: none yet)

  // ---- 17. Stream walk ----
  uint32_t walkSection_ = 1;   // the section whose headers and footers are walked; 0 in the body
  uint32_t textFrameCount_ = 0;  // counted when the objects are collected
  uint32_t frameDepth_ = 0;      // text frames inside text frames while the objects are collected
  uint32_t framesToWalk_ = 0;
  uint32_t currentFrame_ = 0;  // index + 1 of the text frame walked; 0 none
  uint32_t frameBlock_ = 0;    // 0 for a frame's first block
  bool frameLastBlock_ = false;
  uint32_t currentObject_ = 0;  // index + 1 of the current anchored object; 0 none
  const uint8_t* nextBodyBlock_ = nullptr;  // the body block after the one the walk opened last
  // Header and footer objects first, then the body's, each in collection order.
  FVector<CFExpObject> anchoredObjects_;

  // ---- 18. Body walk ----
  uint32_t paraIndex_ = 0;  // the next paragraph run to load
  uint32_t runIndex_ = 0;   // the next character run to load
  uint32_t curPos_ = 0;     // 1-based position of the next character of the block
  uint32_t runEnd_ = 0;     // the first position after the current run; 0 when the runs are used up
  uint32_t nextObjectPos_ = 0;       // of the next anchored object of the block; 0 none
  uint32_t suppressedLineBreak_ = 0;  // the position after a line break that is not written; 0 none
  bool fontPairWritten_ = false;      // "loch" and "hich" under the current character format
  uint32_t bodyPosition_ = 0;  // characters taken from body blocks, and one more per block
  uint32_t pictureCounter_ = 0;  // inline objects of the block written so far
  bool paraEndedCell_ = false;   // the paragraph written last ended a table cell
  // Steps of the body writer.
  void WriteStream(bool header, bool frame, bool lastBody, bool firstBodyBlock, bool& firstSection);
  void WriteParagraph(bool body, bool formatsEmptyStart, bool lastOfBody, bool& firstSection,
                      uint32_t& previousDepth);
  bool LastEmptyParagraphNeedsMark(bool holdsObjects, bool afterCell) const;
  void WriteParagraphText(bool body, bool formatsEmptyStart);
  void StartSectionAtParagraph(bool firstSection, uint32_t previousDepth);
  void WriteAnchoredObjectsAt(uint32_t position);
  void WriteAnchoredObjectsUpTo(uint32_t position);
  // Whether the run after the current one carries another field than the open one.
  bool NextRunLeavesField() const;

  // ---- 19. State of the hooks the body writer calls ----
  uint32_t tableDepth_ = 0;      // 0 outside tables
  uint32_t nextTableStart_ = 0;  // the first position of the next table to enter; 0 none
  uint32_t cellEnd_ = 0;         // the end of the current cell's text range
  uint16_t openFieldId_ = 0;     // the field of the runs being written; 0 none
  uint32_t openFieldKind_ = 0;
  uint8_t openFieldFlags_ = 0;

  // ---- 20. Table model and table writer (table_model.cpp, table_rows_writer.cpp) ----
  void EnsureTablePool(uint32_t n, bool clear);
  void ClearUsedTables();
  void SetTableCells(fltexp::FE_TABLE& table, const uint8_t* cells, uint32_t n);
  // Fills the tables of count host table records (at records, the list ending at end) from the
  // pool entry first on and places them in the tree; raises maxDepth.
  void BuildTables(const uint8_t* records, const uint8_t* end, uint32_t count, uint32_t first, uint32_t& maxDepth);
  void NormalizeCellMerges(fltexp::FE_TABLE& table);
  void BuildVerticalSpans(fltexp::FE_TABLE& table);
  void SplitTablesAtSectionBreaks();
  void WriteRowDef();
  fltexp::TablePool tablePool_;
  uint32_t tablesInUse_ = 0;
  fltexp::FE_TABLE* tableRoot_ = nullptr;
  FVector<fltexp::FE_TABLE*> tableChain_;  // by depth: the next table to enter at that depth
  fltexp::FE_TABLE* currentTable_ = nullptr;

  // ---- 21. Pictures, objects, positioned objects and shapes ----
  // The fixed-object list: the section objects first, then the document's fixed-position objects.
  FVector<CFExpObject> fixedObjects_;
  uint32_t headerObjectCount_ = 0;  // header and footer objects at the front of anchoredObjects_
  uint32_t bodyObjectCount_ = 0;
  CFNameTable shapeNames_;
  uint32_t shapeNameCounter_ = 0;
  CFExpObject* writingObject_ = nullptr;  // the object whose shape is being written
  uint32_t shapeSavedSpace_ = 0;          // a blank pending when the shape-text capture began
  FVector<uint32_t> documentStyleMap_;    // the document's style map while a frame's own is current
  bool frameStyleMapCurrent_ = false;
};
