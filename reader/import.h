// CFImport: the context of one import (and of each nested story). The member groups are laid out
// by concern; each concern adds its members to its own group and its operations to its own file.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/global_mem.h"
#include "common/heap.h"
#include "common/location.h"
#include "common/screen_dpi.h"
#include "platform/types.h"
#include "reader/doc_info.h"
#include "reader/font_table.h"
#include "reader/context_flags.h"
#include "reader/group_state.h"
#include "reader/text_block.h"
#include "reader/token_ids.h"
#include "reader/pn_level.h"
#include "reader/content/list_records.h"  // lists and paragraph numbering
#include "reader/content/field_state.h"   // fields reader
#include "common/form_field.h"            // form fields
#include "reader/section.h"
#include "reader/style_sheet.h"

class CFTableBuilder;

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
  bool ReadPlainWordAndParameter();  // ReadControlWord and ReadParameter for the common word; false: neither
  void ReadText();
  void ReadTextRun();  // the token loop's ReadText: body text straight into the current block where it can
  void SkipGroup();
  void HandleBkmkEnd();
  uint32_t ReadHexData(CFBuffer& buffer, uint32_t count);
  void SkipBytes(uint64_t count);
  LexerMark SaveLexerMark() const;
  void RestoreLexerMark(const LexerMark& mark);
  // Reads from bytes the caller keeps alive, without the host's input sources or the signature check.
  void OpenTextForTests(const uint8_t* bytes, uint64_t length);

  // Token loop, group-state stack and destinations.
  void ParseBody();
  void NextToken();
  void PopGroupState();
  bool EndDestination();
  uint32_t AppendDestinationText(uint32_t slot);
  uint32_t AppendTokenText(FWString& target);  // as AppendDestinationText, into any wide string
  void AppendBodyText();                       // the text token into the current block
  uint32_t UnicodeTokenLength() const;         // UTF-16 units of a "u" token
  bool RouteToken();                           // the token after NextToken; true: the block is full
  void LeaveInfoGroup();
  void EndInfoGroup();
  // The reader core's share of ResetState, and what a nested story takes over from its parent.
  void ResetReaderCore();
  void CopyReaderCoreFrom(const CFImport& parent);

  // Text blocks and character runs.
  CFTextBlock& CurrentBlock();
  void StartTextBlock();
  void FinishTextBlock();
  void ResetBlockState();
  void CloseRun();
  void EndParagraph(bool last);
  void AddParaRun(bool last);
  void AppendBlockChar(char16_t ch);
  void AppendBlockText(const char16_t* text, size_t length);
  char16_t* GrowBlockText(size_t length);  // length more units at the block's end, for the caller to fill (performance)
  uint32_t GetBlockTextPos();

  // Text block editing.
  void DeleteBlockText(uint32_t first, uint32_t last);
  void RemoveEmptyRuns();
  void RemoveUnusedCharFormat(uint32_t index);
  void RemoveUnusedParaFormat(uint32_t index);

  // Keyword handlers of the later concerns (KeywordHandlerTable indexes every handler by token id;
  // the formatting handlers are declared with their concern below).
  // Sections, styles, document information.
  void HandleHeaderFooterWord();
  void HandleDocFormatWord();
  void HandleSectd();
  void HandleSectionWord();
  void HandleStyleWord();
  void HandleCompatibilityWord();
  void HandleQvLinkWord();
  void HandleGenerator();
  void HandleInfoWord();
  // Tables, fields, lists, pictures, objects, shapes, drawing objects.
  void HandleRowWord();
  void HandleCellPaddingWord();
  void HandleCellShadingWord();
  void HandleCellVertAlignWord();
  void HandleTableWord();
  void HandleQvFieldWord();
  void HandleBkmkStart();
  void HandleFieldWord();
  void HandleIndexEntryWord();
  void HandleTocEntryWord();
  void HandleFormFieldWord();
  void HandleListTableWord();
  void HandleListOverrideWord();
  void HandlePictWord();
  void HandleQvObjectWord();
  void HandleObjectWord();
  void HandleShapeWord();
  void HandleDrawObjectWord();

  // Ends of the numbering groups "pn" and "pnseclvl" (the current PnLevelRec; lists).
  void EndPnGroup();
  void EndPnSectionLevel();

  // ---- Operations of concerns built elsewhere (each in its own file). ----
  void EmitTextBlocks();             // host document writer
  // Body blocks that nothing can change any more are packed into the output while the document is
  // read, so that the body is never held whole beside the output.
  void EmitFinishedBodyBlocks(size_t end);
  void AppendPackedBlock(CFTextBlock& block);
  // Room for size more bytes at the end of the output (grown by half at least), locked.
  uint8_t* LockOutputRoom(uint64_t size);
  void PackTextBlock(CFTextBlock& block, bool release);
  // The packed form of a finished, sized block into packedSize_ bytes at data (see PackTextBlock).
  void WritePackedBlock(CFTextBlock& block, uint8_t* data);
  // Shapes and fixed-position objects: one z-order over the blocks [first, end) (and, once fixed
  // objects are read, theirs); the shapes of a packed block become host objects in its record.
  void PrepareZOrder(CFTextBlock* first, CFTextBlock* end);
  void ConvertParagraphShapes(CFTextBlock& block);
  // Shapes to host objects, text frames and z-order.
  void PrepareZOrder(CFTextBlock* first, CFTextBlock* end, FVector<CFBuffer>& fixedRecords);
  void NormalizeZOrder(CFTextBlock* first, CFTextBlock* end, const FVector<uint8_t*>& fixedZ);
  void PositionParagraphShapes(CFTextBlock& block);
  static void LayoutGroupChildren(FVector<CFShape>& shapes, size_t group, size_t end, int64_t& firstChild,
                                  ShapeRect& unionRect, bool keepWrap);
  static void ShiftGroupChildren(FVector<CFShape>& shapes, size_t group, size_t end, int64_t dy);
  uint32_t ConvertShapeGroup(size_t group, size_t end, CFTextBlock& block);
  bool ConvertPictureShape(CFShape& shape, CFTextBlock& block);
  bool ConvertTextBoxShape(CFShape& shape, CFTextBlock& block);
  void FitTextFrame(CFShape& shape, const uint8_t* document);
  uint32_t AppendFixedObjects();     // fixed-position objects
  uint32_t FinishSections();         // host section records: their byte count
  uint8_t* WriteSectionRecords(uint8_t* out);
  void OpenTableBuilder();           // table builder
  void ResetTableBuilder(int mode);
  void ResetNumbering(int mode);     // lists and paragraph numbering
  void InitKeptFields();             // retained Word fields
  uint32_t FieldCount() const;       // fields: how many the document has
  void RenumberFieldIds(uint32_t firstOffset, uint32_t blockCount);
  // Sections, headers and footers.
  void BreakSection();
  void CommitSection(bool last);
  void AddSectionBreakMark(bool blockEnd);
  void SetSectionBreakPosition(int32_t position);  // -1 none; a page-kind break at a position flags the section
  bool SectionHasStories();                        // the current section has a header or footer story
  FVector<CFTextBlock>& StorySlotBlocks();         // the slot a header or footer story fills
  CFSection& CurrentSection() { return *sectionPtr_; }
  void SetSectionBreak(uint32_t kind);
  void InheritPageNumberStart();
  // A header or footer story: read by a child context from the same bytes, into the slot.
  void ImportHeaderFooter();
  void RunSubDocument(CFImport& child);  // also reads shape text
  void EndHeaderFooter();
  bool InHeaderFooterStory() const;      // a header or footer story (or shape text in one) is read
  // A header or footer story keeps only its first block, so the soft block limits do not split it.
  bool StoryKeepsOneBlock() const { return storyKind_ == kStoryHeaderFooter; }
  void ResetSectionState();
  void CopySectionLinksFrom(const CFImport& parent);
  // The width of the text between the margins, as the tab stops use it (clamped to 32 bits).
  void SetPageTextWidth(int64_t width);
  // Style sheet, document information.
  void BeginStyleEntry();
  void EndStyleEntry();
  void BuildHostStyles();
  // Completes the styles that use lists once the list overrides are known; atOverrideTableEnd:
  // called at the end of the list override table, after which nothing is left to wait for.
  void ResolveStyleLists(bool atOverrideTableEnd);
  void NameUnnamedStyle(StyleEntryRec& entry);
  void LookupBuiltinStyle(const StyleEntryRec& entry, uint8_t* record);
  // A document string number becomes the number of its copy among the strings the styles use.
  void UseDocString(uint16_t& number);
  // The kind and host id that the style map gives an RTF style number.
  StyleMapEntry LookupStyleMap(int64_t number) const;
  void ResetStyleSheet();
  void CopyStyleSheetFrom(const CFImport& parent);
  void CheckGenerator();
  void SetLinkBasePath();
  // Resolves a link target in place against the document's locations; 0 when it is unusable.
  uint32_t ResolveLinkPath(FWString& link, uint32_t options);
  void ResetDocInfoState();
  void CopyDocInfoStateFrom(const CFImport& parent);
  // Table builder.
  bool TablePrepareCellEnd(uint32_t position, uint32_t flags);
  void TableEndCell(uint32_t first, uint32_t last);
  void TableFlushPending();
  bool TableHasPendingVerticalMerge();
  uint32_t TableDepth();
  bool TableRowUnderWay();
  uint32_t TableLastCellEnd();
  uint32_t TableFinishedCount();
  uint32_t TableCellFormatCount();
  void TableMoveToBlock(CFTextBlock& block);
  void TableClearOutput();
  void TableOnTextRemoved(uint32_t first, uint32_t last);
  // Fields, bookmarks, index and contents entries, form fields.
  FWString* FieldInstructionText(uint32_t level);  // makes the level's entry current; null for the bottom
  uint32_t FieldEntryFlags(uint32_t level);        // makes the level's entry current
  void SaveFieldRecords();
  void RestoreFieldRecords();
  void RemoveFieldRecords(uint32_t id);
  void AddBackColorField();
  void EndField();
  bool EvalFieldInstruction();
  void EndBookmarkName();
  void EndFormFieldText(uint32_t destination);
  void EndTocEntry();
  void EndIndexEntry();
  void EndQvFieldGroup(uint32_t destination);
  void EndQvLinkGroup();
  // Fields reader: records, the field stack, instructions and special fields (reader/content/field_*,
  // bookmark_*, special_field*).
  void AddFieldRecord(const HostFieldRec& record);
  void RemoveField(uint32_t id);
  uint32_t StartHostField(fieldrd::HostFieldType type);  // the new id, 0 when none was opened
  void BeginFieldLevel();
  FieldStackEntryRec& CurrentFieldEntry();  // the entry of the current level, made current
  void ClearOpenField();                    // the open host field: none
  uint32_t NewOpenField(fieldrd::HostFieldType type);  // the counter's next id becomes the open host field
  bool FieldIdLeft() const;  // whether the counter has an id left to give out
  bool IsFieldKept(int32_t code);
  void BuildWordFieldData(int32_t code, const FWString& arguments);
  void BuildFormFieldProperties(int32_t code);  // form fields
  // Form fields: the bookmark of the form field's name in the current block is taken out.
  void RemoveBookmarkField(const FWString& name);
  void InsertPageCountField(uint32_t format);
  bool InsertSymbolField(const FWString& arguments);
  void InsertMergeField(const FWString& arguments);
  bool ParseHyperlinkField(const FWString& arguments);
  void InsertLinkedPicture(const FWString& arguments);
  void CommitQvFieldRecord();
  void ReadQvFieldData();
  void SaveEntryGroupState();
  void HideEntrySlotText(uint32_t slot, uint32_t entryWord);
  // Lists and paragraph numbering.
  void ApplyListNumbering();
  void ClearPendingListText();
  void AddListUnderConstruction();
  void AddOverrideUnderConstruction();
  void EndListLevel();
  void EndLfoLevel();
  void LinkListTables(uint32_t destination);  // the end of "listtable" or "listoverridetable"
  bool HasListOverrides() const;              // the list override table has entries
  void ForgetLastAppliedList();               // the list id of the last numbered paragraph := 0
  void ApplyPnNumbering();                    // old-style numbering, from ApplyListNumbering
  void LinkListOverrides();                   // each override finds its list
  void ResetPnLevels(int32_t first, int32_t last);  // the old-style levels in use first..last
  // Pictures, objects, shapes and drawing objects.
  void ReadPicture();
  void InsertPictureAnchor();
  void RestorePicturePointers();  // the end of "picprop"
  void ReadObjectData(uint32_t destination);
  void ReadFixedObject();
  void CheckObjectClass();
  void FinishObject();
  void ParseObjectClsid();
  void TakeBackgroundShape(int mode);
  void EndShape();
  void EndShapeInstance();
  void LookupShapePropName();
  bool ShapePropNameFound();
  void SetShapeProp();
  void FinishDrawObject();
  // Shapes (reader/content/shape_*.cpp) and older drawing objects (reader/content/draw_object.cpp).
  void BeginShape(bool group);
  void FinishShapeRecord();               // the derived fields of the current shape
  uint32_t AllocShapeId(uint32_t wanted);  // 0: the next generated id
  void ReadShapeText();
  uint16_t AddDocString(FWString& text);   // the text's 1-based number; the text is emptied
  // The shape that shape properties act on: the picture-property shape when one is set, else the
  // shape being read, else (in a shape-text story) the shape whose text is read; null for none.
  CFShape* CurrentShape();
  bool HasPictureData(const CFShape& shape);  // its picture among the block's shape pictures has bytes
  void BeginDrawObjectShape(int32_t word);
  // OLE objects, control objects and fixed objects (object_words.cpp, object_finish.cpp,
  // control_object.cpp, fixed_objects.cpp).
  void ResetQvObject();                     // the control object waiting for its picture: none
  bool QvObjectWaiting() const { return qvObject_.kind != 0; }
  // Called with every picture filed while a control object waits; true when the picture became it.
  bool FinishQvObject(CFPicture& picture);
  // "bin" N inside "objdata", "qvfixedobj" or a control's XML group: the length of the data that
  // follows; true when the word belonged to one of them (the XML group may skip the bytes here).
  bool TakeObjectBinLength(uint32_t length);
  void ReadFixedObjectData(uint32_t rawLength);  // 0: hexadecimal digits
  // The embedded object of the "object" group that ends, converted into its carrier picture.
  void ConvertObject(class CFStreamSource& source);

  // ---- Character and paragraph formatting, fonts and colours (char_words.cpp, symbol_words.cpp,
  // encoding_words.cpp, font_table.cpp, color_table.cpp, shading_colors.cpp, para_words.cpp,
  // tab_stops.cpp, border_words.cpp, pn_words.cpp) ----
  // The formatting members of a group state at the document's defaults.
  void ResetFormattingDefaults(GroupStateRec& state);
  // The formatting members of the context at their start values (fonts, colours, tab defaults, the
  // border under construction, the numbering levels), and what a nested story takes from its parent.
  void ResetFormattingContext();
  void CopyFormattingFrom(const CFImport& parent);
  // Keyword handlers.
  void HandleFontTableWord();
  void HandleColorTableWord();
  void HandlePlain();
  void HandleSymbolWord();
  void HandleEncodingWord();
  void HandleCharacterWord();
  void HandleCharacterShadingWord();
  void HandleParagraphShadingWord();
  void HandleParagraphWord();
  void HandlePnWord();
  void HandleTabWord();
  void HandlePard();
  void HandleBorderWord();
  // The token: a toggle word is on unless its parameter text is exactly "0"; a word without digits
  // has an empty parameter text.
  bool ToggleIsOn() const;
  bool HasParameterText() const;
  // Makes the token a "u" token of one UTF-16 unit (sub-id 1: a symbol, exempt from the "uc" skip).
  // The token text holds the units as little-endian 16-bit values, ending with a zero unit.
  void SetUnicodeToken(char16_t ch, int32_t subId);
  // Fonts.
  bool FindFontByNumber();
  bool FindFontByName();
  const FontEntryRec* LookupFont(uint32_t number) const;
  void StripFontCharsetSuffix(const char16_t* name, uint32_t length);
  void FixFontEntry(FontEntryRec& entry);
  void FinishFontEntry();  // the end of a font-table entry (destination 612)
  void ClearFontEntry();
  // Colours.
  void AddColorTableEntry();
  uint32_t GetColor(int32_t n) const;  // n taken as unsigned; 0xFF000000 past the table
  uint32_t ShadingToColor(const ShadingRec& shading, uint32_t fallback) const;
  void ResolveBackColor(bool useParagraphShading);
  // What a closed run takes: the index of the state's character format in the current block (added
  // when new) and the run's baseline offset.
  uint32_t FindOrAddCharFormat();
  int16_t RunBaselineOffset() const;
  // Paragraphs.
  int32_t FindOrAddParaFormat(bool clearFlags);
  bool AddTabStop();
  void CompleteTabStops(ParaFormatRec& record);
  void SetDefaultTabs(int32_t width);
  bool IsNestedRow() const;
  void ResetBorderTarget();  // the row and cell words start a new border target
  // Ends of the old-style numbering texts ("pntxtb", "pntxta").
  void EndPnTextBefore();
  void EndPnTextAfter();

  // Hooks of formatting into concerns built later (they do nothing until then).
  void SetRequestedTableDepth(uint32_t depth);     // table builder
  uint32_t TableLevelsInUse() const;
  bool TableLevelHasParagraph() const;             // level flag 1 of the current table level
  void SetCellBorderWidth(uint32_t side, int32_t width);  // side: the control-word id of the side word
  void SetCellBorderColor(uint32_t side, uint32_t color);
  void SetRowBorderWidth(uint32_t side, int32_t width);
  void SetPageBorderWidth(uint32_t side, uint16_t width);  // sections
  void SetPageBorderSpace(uint32_t side, uint16_t space);
  void SetPageBorderColor(uint32_t side, uint32_t color);
  uint32_t CurrentPageNumberFormat() const;
  void InsertPageNumberField(uint32_t format);     // special fields
  bool TextFrameWidth(int32_t& width) const;       // shapes: the width of the text frame being read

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
  CFBuffer spareTokenBuffer_;    // the token buffer of the last story read, for the next one
  uint32_t textLength_ = 0;      // bytes of a text run in the token text
  bool textInBlock_ = false;     // the text run is in the current block already, not in the token text
  // The code page that body text was last read in, and how (see BlockTextCodePage in the lexer).
  uint32_t blockTextCodePage_ = UINT32_MAX;
  const char16_t* blockTextTable_ = nullptr;
  bool blockTextDirect_ = false;
  int32_t parameter_ = 0;        // the control word's parameter, 0 when none
  uint32_t parameterNonNeg_ = 0; // the parameter when it is at least 1, else 0
  int32_t lastTokenId_ = 0;      // the last dispatched token
  int32_t previousTokenId_ = 0;  // the one before it
  LexerMark tokenMark_{};        // where the lexer stood before the token, so that a "}" can be read again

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

  // ---- 6. Body text blocks ----
  FVector<CFTextBlock> bodyBlocks_;
  size_t bodyBlocksEmitted_ = 0;               // the first blocks, already packed into the output
  bool bodyStreamStopped_ = false;             // a block with shapes waits for the z-order, and all after it
  uint64_t outputRoom_ = 0;                    // bytes of the output block, outputSize_ of them used
  FVector<CFTextBlock>* blockList_ = nullptr;  // the vector that holds the current block ...
  size_t blockIndex_ = 0;                      // ... and its position there
  uint32_t paraStart_ = 0;                     // the block text length where the current paragraph began
  uint64_t textMovedByDeletions_ = 0;          // characters that deleting block text moved: its cost

  // ---- 7. Owner window (text frames) ----
  plat::WindowHandle ownerWindow_;

  // ---- 8. Interface version after the version rule ----
  uint32_t version_;

  // ---- 9. Group state (token loop) ----
  GroupStateRec curState_;       // the state of the group being read
  GroupStateRec defaultState_;   // the state of the document before any group
  GroupStateRec savedState_;     // taken where hidden index or contents entry text begins
  uint32_t splitPending_ = 0;    // 0 none; 1 end of input reached; 2 a text run was cut after 19999 bytes
  uint32_t skipCounter_ = 0;     // characters still to be skipped after a "u" word
  uint32_t pendingCellEndFlags_ = 0;  // set by the table-style words, consumed at "cell"
  uint32_t contextFlags_ = 0;    // kContext* bits

  // ---- 10. Paragraph and tab defaults, borders (paragraph formatting) ----
  int32_t defaultTabWidth_ = 720;             // "deftab"
  ParaFormatRec defaultTabStops_{};           // bytes 20..61: the fourteen default stops
  int32_t lastLineSpacing_ = 0;               // the last "sl" value, for "slmult"; 0 none
  uint32_t borderSide_ = 0;                   // control-word id of the last side word; 0 none
  uint32_t borderStyle_ = 0;                  // control-word id of the last line-style word; 0 none
  int32_t borderWidth_ = 15;
  uint32_t borderMode_ = 0;                   // 0, 1, 2: which word sets the paragraph's border width

  // ---- 11. Table builder ----
  // The builder lives on the private heap; the slot frees it with the context.
  struct TableBuilderSlot {
    CFTableBuilder* builder = nullptr;
    TableBuilderSlot() = default;
    ~TableBuilderSlot();
    TableBuilderSlot(const TableBuilderSlot&) = delete;
    TableBuilderSlot& operator=(const TableBuilderSlot&) = delete;
  };
  TableBuilderSlot tableBuilder_;
  CFTableBuilder& Tables();  // made on first use
  bool InOrphanTableProps();  // inside a "nesttableprops" group that opened no nested level

  // ---- 12. Field state ----
  uint32_t openFieldId_ = 0;     // the open host field; every closed run carries it
  uint8_t openFieldFlags_ = 0;
  uint32_t openFieldType_ = 0;
  uint32_t heldFieldId_ = 0;     // the host field open when the previous block was finished
  uint32_t fieldIdCounter_ = 0;  // the last field id given out
  uint32_t fieldCounterAtBlockStart_ = 0;
  ImportFieldState fields_;      // fields reader: the field stack, records under construction, keep flags
  // Form fields: the one form field being read (its code page set when its data are read).
  CFFormField formField_{0};

  // ---- 13. Locations (document information) ----
  FWString documentLocation_;
  FWString linkBase_;
  FWString furtherLinkBase_;
  FWString hlinkBaseText_;       // the document's own "hlinkbase"
  LocationRec documentLocationRec_{};  // the document location, parsed
  LocationRec linkBaseRec_{};          // the link base chosen from linkBase_, hlinkBaseText_, furtherLinkBase_
  bool linkPathsSettled_ = false;

  // ---- 14. Sections ----
  int storyKind_;
  int32_t firstPageNumber_;
  int32_t currentHeaderSlot_;     // the header or footer story being read; -1 none
  uint32_t lastMarkPosition_ = 0;  // text position of the last section-break mark in the current block
  CFSection currentSection_;       // under construction
  CFSection* sectionPtr_ = nullptr;  // the section being read: the own one, a parent's, or the first committed
  FVector<CFSection> sections_;    // committed
  uint32_t sectionCounter_ = 0;    // sections committed so far; marks carry it plus 1
  uint32_t docPageBorderOptions_ = 0;  // 2 "pgbrdrhead", 4 "pgbrdrfoot"
  bool pageNumberStartGiven_ = false;  // "pgnstart"; its value is firstPageNumber_
  bool facingPages_ = false;
  bool landscape_ = false;
  int32_t currentColumn_ = 0;      // "colno"
  uint32_t storyDepth_ = 0;        // 0 the main document; one more for every nested story
  uint64_t sectionBytes_ = 0;      // of all section records, as FinishSections sized them
  bool storyOutOfMemory_ = false;  // a story was dropped for lack of memory

  // ---- 15. Lists and paragraph numbering ----
  uint32_t listNumberingState_ = 0;  // the numbering flags of the paragraph, applied at its end
  ImportListState lists_;            // list tables, levels and the restart state

  // ---- 15. Old-style paragraph numbering (paragraph formatting, lists) ----
  PnLevelRec pnLevel_ = InitPnLevel(0);       // the level under construction
  PnLevelRec pnDefaultLevels_[10] = {};       // default levels 1..9 ("pnseclvl"); entry 0 unused

  // ---- 16. Style sheet ----
  StyleEntryRec styleEntry_{};             // the entry under construction
  FVector<StyleEntryRec> styleEntries_;    // until the styles that use lists are complete
  StyleNumberSet styleNumbers_;            // the numbers the entries have: the first definition wins
  FWString styleNames_;                    // the entries' names back to back
  StyleNameSet styleNameSet_;              // while unnamed styles are named: every name taken
  int32_t highestStyle_ = -1;              // the highest style number seen
  int32_t defaultParaFontStyle_ = -1;      // the number of "Default Paragraph Font"; -1 none
  int64_t generatedStyleName_ = 0;         // the number of the next generated name "s..."
  FVector<StyleMapEntry> styleMap_;        // by number; shared with nested stories by copy
  bool styleSheetRead_ = false;            // the body's "s", "cs" and "ds" select host ids
  uint32_t pendingStyleLists_ = 0;         // kStyleUsesList, kStyleOldNumbering of the styles
  FVector<FWString> styleStrings_;         // the document strings the styles use
  uint64_t styleStringChars_ = 0;          // their characters, each with its 0
  FVector<uint8_t> styleBlock_;            // the style records, while list styles may change them
  uint16_t styleCount_ = 0;

  // ---- 17. Document information ----
  CFDocInfo docInfo_;
  CFDocInfo* docInfoInUse_;

  // ---- 18. Blocks written, block flags, code pages ----
  uint32_t bodyBlocksWritten_;
  uint32_t bodyCharCount_ = 0;
  uint32_t blockFlags_;
  uint32_t documentCodePage_;
  uint32_t ansiCodePage_;

  // ---- 19. Fonts and colours ----
  FontEntryRec fontEntry_{};                  // the entry under construction
  FVector<FontEntryRec> fontTable_;           // in order of definition
  FVector<uint32_t> colorTable_;              // COLORREF; 0xFF000000 an automatic entry
  uint32_t colorUnderConstruction_ = 0xFF000000u;
  uint32_t defaultFontNumber_ = 0;            // "deff"; context flag 0x400 when given
  int32_t listLevelFontNumber_ = 0;           // the last "f" outside the font table, for list levels
  bool listLevelFontGiven_ = false;
  int32_t listLevelFontSize_ = -1;            // the last "fs" as twips; -1 none

  // ---- 20. Destination text slots and once-only groups ----
  FWString textSlots_[kTextSlotCount];
  uint32_t onceOnlyFlags_ = 0;   // kOnce* bits

  // ---- 21. Screen values ----
  ScreenDpi dpi_;
  int32_t twipsPer100PixelsX_;
  int32_t twipsPer100PixelsY_;
  int32_t pageTextWidth_;
  uint32_t windowTextColor_;

  // ---- 23. Group-state stack ----
  FVector<GroupStateRec> stateStack_;

  // ---- 24. Shapes ----
  uint32_t shapeAnchorEnd_ = 0;  // text position just after the last anchored shape
  bool readingShape_ = false;
  CFShape* currentShape_ = nullptr;
  // Shapes being read. readingShape_ and currentShape_ name the shape whose text a shape-text
  // story reads (a child context takes them from its parent); the members below are the context's
  // own shapes.
  uint32_t shapeCurrent_ = 0;           // position + 1 of the current shape in the block's shape list
  FVector<CFTextBlock>* shapeBlockList_ = nullptr;  // the block that holds the shapes being read
  size_t shapeBlockIndex_ = 0;
  uint32_t shapeDepth_ = 0;             // nesting of the shapes being read; 0 outside shapes
  bool shapeScaling_ = false;           // the children of the top-level group are scaled ...
  int32_t shapeScale_[4] = {};          // ... by group width, group height, shp width, shp height
  uint32_t shapeIdCounter_ = 0xFFFFFFFFu;  // generated ids count down
  int32_t shapePropId_ = -1;            // the property of the current "sp" group; -1 none
  CFShape* propertyShape_ = nullptr;    // when set, "sp" groups fill this shape (picture properties)
  bool backgroundTaken_ = false;        // a "background" group was read (main context)
  uint32_t backgroundFirstShape_ = 0;   // shapes in the block when the "background" group began
  // Older drawing objects: the anchors of the "do" group, the top-level callout link and the
  // remembered start of a "dptxbxtext" group.
  uint32_t drawAnchorX_ = 2;            // 0 margin, 1 page, 2 column
  uint32_t drawAnchorY_ = 2;            // 0 margin, 1 page, 2 paragraph
  bool drawLocked_ = false;
  uint32_t drawCalloutLink_ = 0;
  LexerMark drawTextMark_{};

  // ---- 25. Document strings; generator and the document's own options ----
  FVector<FWString> documentStrings_;  // numbered from 1; every finished block takes its own copies
  uint32_t docQvOptions_;
  uint32_t repairMark_;
  uint32_t generatorFlags_ = 0;              // 0x2 the document comes from "altova-stylevision"
  bool ownWriter_ = false;                    // the document was written by this system's writer
  uint32_t generatorVersion_[4] = {};         // 0 when no generator was recognised
  bool olderWriterTables_ = false;            // the writer's third version number is below 400

  // ---- 26. OLE objects, control objects and fixed objects ----
  uint8_t objectClassId_[16] = {};            // from "oleclsid"
  bool objectClassIdValid_ = false;
  bool objectResultSeen_ = false;             // one "result" per object
  CFBuffer objectData_;                       // the OLE 1.0 stream of "objdata"
  uint32_t objectBinLength_ = 0;              // "bin" inside "objdata"; 0: hexadecimal digits
  uint32_t objectPictureMark_ = 0;            // inline pictures of the block when the data were read
  bool htmlFormObject_ = false;               // "objclass" named an HTML form control
  uint32_t objectItemCounter_ = 0;            // item numbers; the main context's counts for all stories
  struct QvObjectState {
    uint32_t kind = 0;                        // HostObjectKind of the control waiting; 0 none
    uint32_t version = 100;
    uint32_t headerSize = 16;
    uint32_t xmlSize = 0;
    CFBuffer xml;
    uint32_t declaredLength = 0;              // given with "qvChartXML" or "qvNetCntlXML"
    uint32_t binLength = 0;                   // "bin" inside the XML group
    uint8_t noImage = 0;                      // "qvObjectNoImage"
  };
  QvObjectState qvObject_;
  FVector<CFBuffer> fixedObjects_;            // one FixedObjectRec each, in order of reading
  uint32_t fixedObjectBinLength_ = 0;         // "bin" inside "qvfixedobj"

  // ---- 27. Pictures (reader/content/picture_*.cpp) ----
  // The picture fields of the group state.
  PictureFieldsRec PictureFields() const;
  void SetPictureFields(const PictureFieldsRec& fields);
  // The goal size of a picture that gives none: twips per 100 screen pixels.
  PictureDefaults DefaultPictureSize() const { return {twipsPer100PixelsX_, twipsPer100PixelsY_}; }
  void FileInlinePicture(CFPicture& picture, bool ownPicprop);
  void FileShapePicture(CFPicture& picture, bool converted);
  bool picturePropsPending_ = false;          // a "picprop" group was read for the picture being read
  CFShape pictureShape_{};                    // the shape that a "picprop" group's properties fill
  CFShape* shapeBeforePicprop_ = nullptr;     // the property shape when the "picprop" group began
};
