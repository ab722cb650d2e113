// The token loop: tokens from the lexer, the group-state stack, dispatch of control words, and
// where each token goes (a destination, the current text block, or nowhere).
#include <array>

#include "common/control_word_ids.h"
#include "common/error.h"
#include "reader/block_access.h"
#include "reader/import.h"
#include "reader/keyword_handlers.h"
#include "reader/lexer.h"
#include "reader/lexer_fast.h"

namespace {

// Groups nested deeper than this are skipped whole, like an unknown destination: the depth is the
// input's to choose, and real documents stay far below it.
constexpr size_t kMaxGroupDepth = 4096;

// Block size rules, in characters of the current block.
constexpr uint32_t kBlockSplitChars = 10000;     // at the next paragraph end outside tables, or row end
constexpr uint32_t kRowSplitChars = 2048;        // before a new top-level table row
constexpr uint64_t kLineBreakEndChars = 15000;   // a line break ends the paragraph instead
constexpr uint64_t kMaxBlockChars = 65000;

constexpr uint32_t kSlotCount = kTextSlotCount;
constexpr char16_t kLineBreak = 11;
constexpr uint16_t kNumberingNone = 1;
constexpr uint32_t kListNumberingOverride = 0x1;
constexpr uint32_t kFieldSkipsResult = 0x2;

bool IsWord(int32_t id) { return id >= 0 && id < kTokenWordCount; }

// The tokens that the routing of body text does anything with; for every other one (most control
// words) the handler has done all there is.
constexpr std::array<bool, kTokenIdCount> MakeBodyRoutedTokens() {
  std::array<bool, kTokenIdCount> routed{};
  const int32_t ids[] = {kTokenText, kCwU, kCwPar, kCwSect, kCwCell, kCwRow, kCwTrowd};
  for (int32_t id : ids) routed[static_cast<size_t>(id)] = true;
  return routed;
}
constexpr std::array<bool, kTokenIdCount> kBodyRoutedTokens = MakeBodyRoutedTokens();

}  // namespace

void CFImport::ResetReaderCore() {
  defaultState_ = GroupStateRec{};
  defaultState_.destination = kCwRtf;
  ResetFormattingDefaults(defaultState_);
  // Text outside the document's outermost group is dropped.
  curState_ = defaultState_;
  curState_.destination = kTokenNothing;
  curState_.stateFlags = (curState_.stateFlags | kStateDropText) & ~kStateCollectText;
  curState_.textSlot = kSlotDropped;
  savedState_ = GroupStateRec{};
  stateStack_.clear();
  stateStack_.reserve(8);

  tokenId_ = 0;
  tokenSubId_ = 0;
  lastTokenId_ = 0;
  previousTokenId_ = 0;
  tokenMark_ = LexerMark{};
  splitPending_ = 0;
  skipCounter_ = 0;
  pendingCellEndFlags_ = 0;
  contextFlags_ = 0;
  for (FWString& slot : textSlots_) slot.clear();
  onceOnlyFlags_ = 0;

  bodyBlocks_.clear();
  bodyBlocksEmitted_ = 0;
  bodyStreamStopped_ = false;
  blockList_ = nullptr;
  blockIndex_ = 0;
  paraStart_ = 0;
  bodyCharCount_ = 0;
  lastMarkPosition_ = 0;
  listNumberingState_ = 0;
  openFieldId_ = 0;
  openFieldFlags_ = 0;
  openFieldType_ = 0;
  heldFieldId_ = 0;
  fieldIdCounter_ = 0;
  fieldCounterAtBlockStart_ = 0;
  hlinkBaseText_.clear();
  shapeAnchorEnd_ = 0;
  readingShape_ = false;
  currentShape_ = nullptr;
  documentStrings_.clear();
}

void CFImport::CopyReaderCoreFrom(const CFImport& parent) {
  if (parentKind_ != kCwHeader && parentKind_ != kCwShptxt) return;
  if (parentKind_ == kCwHeader) {
    storyKind_ = kStoryHeaderFooter;
  } else {
    storyKind_ = parent.storyKind_ == kStoryHeaderFooter ? kStoryShapeTextInHeader : kStoryShapeText;
  }
  bodyCharCount_ = parent.bodyCharCount_;
  contextFlags_ = parent.contextFlags_;
  defaultState_ = parent.defaultState_;
  curState_ = parent.defaultState_;
  blockFlags_ = (blockFlags_ & ~(kBlockRunStyles | kBlockParaStyles)) |
                (parent.blockFlags_ & (kBlockRunStyles | kBlockParaStyles));
  onceOnlyFlags_ = parent.onceOnlyFlags_;
  currentHeaderSlot_ = parent.currentHeaderSlot_;
  fieldIdCounter_ = parent.fieldIdCounter_;
  fieldCounterAtBlockStart_ = parent.fieldIdCounter_;
  readingShape_ = parent.readingShape_;
  currentShape_ = parent.currentShape_;
}

uint32_t CFImport::UnicodeTokenLength() const {
  const uint8_t* text = tokenBuffer_.Data();
  if (text == nullptr) return 0;
  uint32_t units = tokenBuffer_.Length() / 2;
  uint32_t n = 0;
  while (n < units && LoadU16(text + 2 * n) != 0) ++n;
  return n;
}

void CFImport::NextToken() {
  tokenSubId_ = 0;
  textLength_ = 0;
  textInBlock_ = false;
  if (tokenBuffer_.Length() >= 4 && tokenBuffer_.GetRefCount() <= 1) StoreU32(tokenBuffer_.Data(), 0);

  for (;;) {
    previousTokenId_ = lastTokenId_;
    tokenMark_ = lexer_fast::SaveLexerMark(*this);
    uint32_t c = lexer_fast::GetChar(*this);

    if (c == kCharEnd) {
      tokenId_ = kTokenEndOfInput;
      return;
    }

    if (c == kCharControl) {
      // The parameter is read before the word's effect below on where text goes: it does not
      // depend on that.
      const bool plain = ReadPlainWordAndParameter();
      if (!plain) ReadControlWord();
      lastTokenId_ = tokenId_;
      // A word after the document's outer group closed takes the reader back into the body when
      // all that came so far is the text of the first block, ended by a paragraph mark.
      if (curState_.destination == static_cast<uint32_t>(kTokenNothing) && IsWord(tokenId_) && tokenId_ != kCwRtf &&
          stateStack_.empty() && bodyBlocksWritten_ == 0 && currentHeaderSlot_ < 0 && !SectionHasStories() &&
          blockList_ != nullptr && !CurrentBlock().text_.empty() && CurrentBlock().text_.back() == 10) {
        curState_.destination = kCwRtf;
        curState_.stateFlags &= ~(kStateDropText | kStateCollectText);
        curState_.textSlot = kSlotBody;
        contextFlags_ |= kContextReentered;
      }
      if (!plain) ReadParameter();
      if (tokenId_ >= 0 && tokenId_ < kTokenIdCount) {
        KeywordHandler handler = KeywordHandlerTable[static_cast<size_t>(tokenId_)];
        if (handler != nullptr) (this->*handler)();
      }
      break;
    }

    if (c == '{') {
      tokenId_ = kTokenOpenBrace;
      lastTokenId_ = kTokenOpenBrace;
      skipCounter_ = 0;
      if (stateStack_.size() >= kMaxGroupDepth) {
        // Too deep: the group is read past, as if it were unknown, and its "}" with it.
        SkipGroup();
        if (lastChar_ == '}') GetChar();
        continue;
      }
      stateStack_.push_back(curState_);
      // The new group inherits the destination but not the duty to finish it.
      curState_.destinationToFinish = 0;
      if (curState_.destination == kCwStylesheet) {
        tokenId_ = kTokenOpenBrace;
        return;
      }
      continue;
    }

    if (c == '}') {
      tokenId_ = kTokenCloseBrace;
      lastTokenId_ = kTokenCloseBrace;
      skipCounter_ = 0;
      if (curState_.destinationToFinish != 0) {
        if (EndDestination()) {
          // The end action prepared a token: it comes first, and the same "}" is read again.
          curState_.destinationToFinish = 0;
          RestoreLexerMark(tokenMark_);
          return;
        }
        if (tokenId_ != kTokenEndOfInput) tokenId_ = kTokenCloseBrace;
      }
      PopGroupState();
      if (curState_.listOverride != 0 && curState_.paraFormat.NumberingKind() == kNumberingNone &&
          curState_.destination != kCwListoverride)
        listNumberingState_ |= kListNumberingOverride;
      return;
    }

    if (c == kCharParagraphMark) {
      tokenId_ = kCwPar;
      lastTokenId_ = kCwPar;
      break;
    }

    lastTokenId_ = kTokenNothing;
    tokenId_ = kTokenNothing;
    const uint32_t destination = curState_.destination;
    if (destination == kCwQvNetCntlXML || destination == kCwObjdata) {
      ReadObjectData(destination);
    } else if (destination == kCwQvfixedobj) {
      ReadFixedObject();
    } else if (destination == kCwPict) {
      PushBackChar();
      ReadPicture();
    } else if (destination == kCwColortbl) {
      // The colour-table reader takes the character.
      if (skipCounter_ == 0) {
        PushBackChar();
      } else {
        --skipCounter_;
      }
    } else if (destination == kCwFldrslt && (FieldEntryFlags(curState_.fieldLevel) & kFieldSkipsResult)) {
      // The field's result is replaced: its text goes nowhere.
    } else if (skipCounter_ == 0) {
      PushBackChar();
      ReadTextRun();
    } else {
      // One of the characters that a "u" word's replacement stands for.
      --skipCounter_;
    }
    return;
  }

  // The skip rule after a control word or paragraph mark: a one-character text or "u" token is
  // part of a "u" word's replacement; anything else ends the replacement.
  if (skipCounter_ != 0) {
    --skipCounter_;
    bool textLike = tokenId_ == kTokenText || tokenId_ == kCwU;
    uint32_t length = tokenId_ == kTokenText ? textLength_ : tokenId_ == kCwU ? UnicodeTokenLength() : 0;
    if (!textLike || length > 1) {
      skipCounter_ = 0;
    } else {
      tokenId_ = kTokenNothing;
    }
  }
}

void CFImport::PopGroupState() {
  if (stateStack_.empty()) {
    curState_ = defaultState_;
    return;
  }
  if (stateStack_.size() > 1) {
    GroupStateRec& top = stateStack_.back();
    // Formatting given in a group inside a field instruction carries over to the instruction.
    if (top.destination == kCwFldinst) {
      top.charFormat = curState_.charFormat;
      top.textColor = curState_.textColor;
      top.runBackColor = curState_.runBackColor;
    }
    curState_ = top;
  } else if (!(contextFlags_ & kContextReentered)) {
    // The document's outer group closes: what follows is dropped.
    curState_.destination = kTokenNothing;
    curState_.stateFlags = (curState_.stateFlags | kStateDropText) & ~kStateCollectText;
    curState_.textSlot = kSlotDropped;
  }
  stateStack_.pop_back();
}

bool CFImport::RouteToken() {
  if (textInBlock_) {
    // Body text that the lexer has put into the block: what the body does with a text token after
    // appending it.
    textInBlock_ = false;
    CloseRun();
    // A run longer than a token goes on in the same paragraph (and block); in a table it fails.
    if (splitPending_ == 2 && curState_.InTable()) ThrowFilterError(FilterErrorCode::Internal);
    return false;
  }
  const uint32_t destination = curState_.destination;
  const uint32_t flags = curState_.stateFlags;
  if (tokenId_ >= 0 && tokenId_ < kTokenIdCount && !kBodyRoutedTokens[static_cast<size_t>(tokenId_)] &&
      curState_.RoutesAsBody())
    return false;

  // Destinations that take every token themselves.
  if (destination == kCwColortbl) {
    AddColorTableEntry();
    goto after_token;
  }
  if (destination == kCwField || destination == kCwPict) {
    if (tokenId_ == kTokenPictureAnchor) {
      InsertPictureAnchor();
    } else {
      tokenId_ = kTokenNothing;
    }
    goto after_token;
  }
  if (destination == kCwStylesheet) {
    if (tokenId_ == kTokenOpenBrace) BeginStyleEntry();
    tokenId_ = kTokenNothing;
    goto after_token;
  }
  if (destination == kCwFldinst) {
    if (tokenId_ == kTokenSymbol) {
      // A character that the instruction stands for goes on like a symbol.
      tokenId_ = kCwU;
      tokenSubId_ = 1;
    } else {
      if (FWString* instruction = FieldInstructionText(curState_.fieldLevel)) AppendTokenText(*instruction);
      goto after_token;
    }
  }

  // Destination text.
  if (curState_.textSlot != kSlotBody) {
    if (flags & kStateDropText) {
      tokenId_ = kTokenNothing;
      goto after_token;
    }
    // One text run longer than a token inside a destination.
    if (splitPending_ == 2) ThrowFilterError(FilterErrorCode::Internal);
    const uint32_t slot = curState_.textSlot;
    if (slot >= kSlotCount) ThrowFilterError(FilterErrorCode::Internal);
    const bool wasEmpty = textSlots_[slot].empty();
    const uint32_t appended = AppendDestinationText(slot);
    if ((flags & kStateHiddenOrDeleted) && (slot == kSlotIndexEntry || slot == kSlotTocEntry) && wasEmpty &&
        appended > 0)
      savedState_ = curState_;
    // Visible index and contents entry text is also body text.
    const bool entryText =
        slot == kSlotIndexEntry || slot == kSlotTxe || slot == kSlotXef || slot == kSlotTocEntry;
    if ((flags & (kStateHiddenOrDeleted | kStateDropText)) || appended == 0 || !entryText) goto after_token;
  }

  // Body.
  if (flags & kStateDropText) goto after_token;
  if (tokenId_ == kTokenText || tokenId_ == kCwU) {
    const uint32_t length = tokenId_ == kTokenText ? textLength_ : UnicodeTokenLength();
    if (length == 0 || (flags & kStateHiddenOrDeleted)) goto after_token;
    const uint64_t total = uint64_t(block_access::TextPos(*this)) + length;
    if (total >= kLineBreakEndChars) {
      const bool lineBreak = tokenId_ == kCwU && tokenSubId_ == 1 && length == 1 &&
                             LoadU16(tokenBuffer_.Data()) == kLineBreak && !curState_.InTable();
      if (lineBreak) {
        // Near the limit a line break ends the paragraph, so that the block can be closed.
        tokenId_ = kCwPar;
        contextFlags_ |= kContextLineBreakEnd;
        goto paragraph_end;
      }
      if (total > kMaxBlockChars) ThrowFilterError(FilterErrorCode::Internal);
    }
    AppendBodyText();
    CloseRun();
    // The rest of a run longer than a token is read next, into the same paragraph: only the
    // block's own limit ends a paragraph. In a table such a run fails.
    if (splitPending_ == 2 && curState_.InTable()) ThrowFilterError(FilterErrorCode::Internal);
    goto after_token;
  }
paragraph_end:
  if (tokenId_ == kCwPar || tokenId_ == kCwSect) {
    // A hidden paragraph mark or a section break at the start of a paragraph makes no paragraph.
    const bool empty = block_access::TextPos(*this) == paraStart_;
    if (!(empty && ((flags & kStateHiddenOrDeleted) || tokenId_ == kCwSect))) EndParagraph(false);
  } else if (tokenId_ == kCwCell) {
    const bool endParagraph = TablePrepareCellEnd(block_access::TextPos(*this), pendingCellEndFlags_);
    pendingCellEndFlags_ = 0;
    if (endParagraph) EndParagraph(false);
  }

after_token:
  if (tokenId_ == kCwU && tokenSubId_ != 1) skipCounter_ = curState_.unicodeSkip;
  {
    const uint32_t length = block_access::TextPos(*this);
    if (StoryKeepsOneBlock()) {
      // Only the story's first block is written: it grows up to the hard limit instead.
    } else if (length >= kBlockSplitChars) {
      // A row end splits the block unless the table is held for its vertical merges: the builder
      // hands it over by itself once the block grows too long for more rows.
      if ((tokenId_ == kCwPar || tokenId_ == kCwSect) && !curState_.InTable()) return true;
      if (tokenId_ == kCwRow && !TableHasPendingVerticalMerge()) return true;
    } else if (tokenId_ == kCwTrowd && currentHeaderSlot_ < 0 && TableDepth() <= 1 && !TableRowUnderWay() &&
               length >= kRowSplitChars && !TableHasPendingVerticalMerge()) {
      return true;
    }
  }
  return false;
}

void CFImport::ParseBody() {
  for (;;) {
    if (splitPending_ == 2) {
      // The rest of the text run that was cut.
      splitPending_ = 0;
      ReadTextRun();
    } else {
      if (lastTokenId_ == kCwSect && !(storyKind_ == kStoryMain && TableRowUnderWay())) {
        // A host table row lies in one section: a break inside a row only ended its paragraph, and
        // a break between rows hands the rows before it over as a table of their own.
        if (storyKind_ == kStoryMain) TableFlushPending();
        // The section ends where the block stands now; in a table or a nested story it has no position.
        const bool positioned = storyKind_ == kStoryMain && !curState_.InTable();
        SetSectionBreakPosition(positioned ? static_cast<int32_t>(GetBlockTextPos()) : -1);
        BreakSection();
      }
      splitPending_ = 0;
      NextToken();
      if (tokenId_ == kTokenEndOfInput) {
        splitPending_ = 1;
        FinishTextBlock();
        if (parent_ == nullptr) CommitSection(true);
        return;
      }
    }
    if (RouteToken()) {
      FinishTextBlock();
      StartTextBlock();
    }
  }
}
