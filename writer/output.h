// The writer's output layer: every byte of RTF the writer produces is staged here and sent to one sink
// (the caller's file, a growing global memory block, the header and footer capture or the text of a
// shape), optionally copied into the field-text copy on the way.
//
// The pending blank: a control word is written with a trailing blank as its delimiter, and that blank
// stays pending. Output that begins with "\", "{", "}", ";" or a line break withdraws it; text makes it
// permanent. So two control words stand with no blank between them, a word before a brace has none, and
// a word before text has exactly one.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/global_mem.h"
#include "common/heap.h"
#include "platform/types.h"
#include "writer/output_sinks.h"

class CFOutput {
 public:
  // The ExportFlags bits that this layer reads.
  static constexpr uint32_t kFlagFileOutput = 0x4;
  static constexpr uint32_t kFlagFieldTextCopy = 0x200;
  static constexpr uint32_t kFlagCodePageText = 0x8000;
  static constexpr uint32_t kFlagPlainText = 0x10000;
  static constexpr uint32_t kFlagBinaryData = 0x40000;
  static constexpr uint32_t kFlagShapeText = 0x400000;
  static constexpr uint32_t kFlagEscapeAscii = 0x2000000;
  static constexpr uint32_t kFlagHeaderFooterCapture = 0x8000000;

  static constexpr uint32_t kStagingSize = 65536;
  // Staged output is sent on once it passes this mark; the rest is headroom for one unit of output.
  static constexpr uint32_t kFlushThreshold = 64512;
  // The output block grows in steps of this size.
  static constexpr uint32_t kBlockStep = 65536;
  // The field-text copy's first size with file output.
  static constexpr uint32_t kFieldTextFirstSize = 8192;

  CFOutput() = default;
  CFOutput(const CFOutput&) = delete;
  CFOutput& operator=(const CFOutput&) = delete;

  // --- Set-up and end ---------------------------------------------------------------------------
  // Output to an open file (from its current position): sets the file-output flag, sizes the
  // field-text copy and the staging buffer.
  void BeginFileOutput(plat::FileHandle file);
  // Output into a growing global memory block, first 65536 zero bytes, locked.
  void BeginMemoryOutput();
  // End of memory output: unlocks the block, shrinks it to the bytes delivered + 1 (the RTF ends in a
  // zero byte) and gives it up; the caller owns the handle. Null when there is no block.
  plat::GlobalHandle TakeOutputBlock();

  // --- State ------------------------------------------------------------------------------------
  // The writer's mode bits (ExportFlags); the whole writer keeps them here.
  uint32_t& Flags() { return flags_; }
  uint32_t Flags() const { return flags_; }
  bool HasFlag(uint32_t bits) const { return (flags_ & bits) != 0; }
  // The code page through which UTF-16 text is converted; 0 is the system's ANSI code page.
  uint32_t CodePage() const { return codePage_; }
  void SetCodePage(uint32_t codePage) { codePage_ = codePage; }
  uint32_t PendingSpace() const { return pendingSpace_; }
  // Bytes sent to the file or the output block so far: the byte count reported to the caller.
  uint32_t BytesDelivered() const { return delivered_; }
  // The present size of the output block (a multiple of 65536); 0 with file output.
  uint32_t OutputCapacity() const { return capacity_; }
  const uint8_t* OutputData() const { return outData_; }
  CFGlobalMem& OutputBlock() { return outBlock_; }
  uint32_t StagedBytes() const { return static_cast<uint32_t>(write_ - start_); }
  // How many groups are open in the RTF written so far (the bytes copied in unchanged, which hold
  // whole groups, count for nothing), and the fewest that were open at any time since the last call.
  uint32_t GroupDepth() const { return groupDepth_; }
  uint32_t TakeLowestGroupDepth() {
    const uint32_t lowest = lowestGroupDepth_;
    lowestGroupDepth_ = groupDepth_;
    return lowest;
  }

  // The buffer that receives the flushes while kFlagHeaderFooterCapture is set.
  CFCaptureBuffer& HeaderFooterCapture() { return capture_; }
  // The text buffer of the current shape, which receives the flushes while kFlagShapeText is set.
  void SetShapeText(CFCaptureBuffer* text) { shapeText_ = text; }
  CFCaptureBuffer* ShapeText() const { return shapeText_; }
  // The second copy of everything flushed while kFlagFieldTextCopy is set.
  CFCaptureBuffer& FieldText() { return fieldText_; }

  // --- The pending blank ------------------------------------------------------------------------
  // Takes a pending blank back out of the output.
  void WithdrawSpace();
  // Makes a pending blank part of the output.
  void KeepSpace() { pendingSpace_ = 0; }
  // For a change of sink: withdraws a pending blank and answers whether there was one.
  uint32_t WithdrawAndRememberSpace();
  // After a change of sink: a remembered blank is pending again (unless one is); without one, a
  // pending blank is withdrawn.
  void RestoreSpace(uint32_t remembered);
  // Stops the next double-byte character from joining the group written last.
  void ForgetDoubleByteGroup() { doubleByteGroupEnd_ = 0; }

  // --- Formatted output and control words -------------------------------------------------------
  // Prints (printf rules) at the write pointer. A pending blank is withdrawn or kept by the first byte
  // printed, like any other output; the threshold is not checked.
  void PutFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "\word " with its blank pending; then a threshold check. Likewise the variants below.
  void PutKeyword(int32_t id);
  void PutKeywordUInt(int32_t id, uint32_t value);  // "\word123 "
  void PutKeywordInt(int32_t id, int32_t value);    // "\word-12 "
  void PutGroupKeyword(int32_t id);                 // "{\word "
  void PutGroupKeywordUInt(int32_t id, uint32_t value);  // "{\word123 "
  void PutIgnorableGroup(int32_t id);               // "{\*\word "
  // Ready-made RTF that begins with a delimiter ("}", ";", CR LF before a group): a pending blank is
  // withdrawn first. No threshold check; check after at most 1024 such bytes.
  void PutLiteral(const char* text);
  // Sends the staged bytes on once they pass the threshold.
  void CheckThreshold() {
    if (write_ > threshold_) Flush();
  }

  // --- Text -------------------------------------------------------------------------------------
  // One byte of 8-bit text, escaped for RTF by the mode bits. No threshold check.
  void PutChar(uint8_t c);
  // Zero-terminated 8-bit text (null: none); a pending blank is kept even for empty text.
  void PutString(const char* s);
  // One UTF-16 unit through the output code page.
  void PutWChar(char16_t c);
  // The leading units of n UTF-16 little-endian units that are printable ASCII standing for
  // themselves, each as PutWChar and CheckThreshold write it; answers how many were written.
  uint32_t PutPlainText(const uint8_t* units, uint32_t n);
  // Zero-terminated UTF-16 text (null: none); a pending blank is kept even for empty text.
  void PutWString(const char16_t* s);
  // The text up to its end or first zero unit in plain-text mode.
  void PutWText(const FWString& s);
  // Like PutWString, but each backslash becomes four, as a quoted field-instruction argument wants.
  void PutWStringFieldArg(const char16_t* s);

  // --- Bytes ------------------------------------------------------------------------------------
  // Binary data as lines of hexadecimal digits, or after "\binN" with kFlagBinaryData.
  void PutBinary(const uint8_t* data, uint32_t n);
  // Ready-made RTF bytes unchanged (captured text, shape text, the field-text copy).
  void PutRawBytes(const uint8_t* data, uint32_t n);

  // --- Buffer and sinks -------------------------------------------------------------------------
  // Sends the staged bytes to the active sink; a pending blank stays staged.
  void Flush();
  // Keeps a pending blank, flushes and answers the length of the active output: the shape text's
  // while kFlagShapeText is set, else the bytes delivered.
  uint32_t FlushAndTell();
  // The file sink: all n bytes or CFError 5.
  void WriteOutFile(const uint8_t* data, uint32_t n);
  // The memory sink: appends behind the bytes delivered, keeping a zero byte after them.
  void AppendOutMem(const uint8_t* data, uint32_t n);
  // Makes the output block hold at least the bytes delivered + n.
  void GrowOutMem(uint64_t n);

 private:
  void OpenStaging();
  uint32_t Room() const { return static_cast<uint32_t>(end_ - write_); }
  // Flushes when fewer than n bytes are free (n is at most the staging size - 1).
  void MakeRoom(uint32_t n);
  // Writes n prepared bytes; a pending blank is withdrawn or kept by the first of them.
  void PutPrepared(const char* bytes, uint32_t n);
  // Writes prefix, the control word id, number and the blank that stays pending.
  void PutWordUnit(const char* prefix, int32_t id, const char* number);
  // The common case of a unit, straight into the staging buffer when there is room and the word is
  // short: the prefix (its bytes little-endian in a 32-bit value), the word, the number and the blank
  // that stays pending. False, with nothing written, for the general way.
  enum class NumberKind { kNone, kPlain, kNegative };
  bool PutUnitInPlace(uint32_t prefix, uint32_t prefixLength, int32_t id, NumberKind kind, uint32_t magnitude);
  // Copies n bytes as they are, flushing as the staging buffer fills (no pending blank may be open).
  void CopyIn(const uint8_t* data, uint32_t n);
  // Counts the groups that RTF the layer writes opens and closes (an escaped brace is text).
  void CountGroups(const char* rtf, uint32_t n);
  void OpenGroup() { ++groupDepth_; }
  void CloseGroup() {
    if (groupDepth_ != 0) --groupDepth_;
    if (groupDepth_ < lowestGroupDepth_) lowestGroupDepth_ = groupDepth_;
  }
  // A UTF-16 unit through the output code page: its bytes (at most 4), and whether they stand for the
  // unit (the page has it, and reads it back as the unit). The same units come again and again (the
  // accented letters of a language), so the last ones are kept, each under the code page it had.
  struct UnitConversion {
    bool filled = false;
    bool representable = false;
    char16_t unit = 0;
    uint32_t codePage = 0;
    int32_t count = 0;
    char bytes[4] = {};
  };
  static constexpr uint32_t kConversionSlots = 64;
  const UnitConversion& ConvertUnit(char16_t c);
  void PutHexEscape(uint8_t c);
  void PutSymbol(int32_t id);
  void PutWCharCodePage(const char* bytes, int32_t count);
  void PutDoubleByteChar(char16_t c, const char* bytes);
  uint64_t OutputPosition() const { return uint64_t(delivered_) + StagedBytes(); }
  static const char* Word(int32_t id);

  plat::FileHandle file_ = nullptr;
  CFGlobalMem outBlock_;
  uint8_t* outData_ = nullptr;
  uint32_t delivered_ = 0;
  uint32_t capacity_ = 0;
  CFBuffer staging_;
  uint8_t* start_ = nullptr;
  uint8_t* write_ = nullptr;
  uint8_t* threshold_ = nullptr;
  uint8_t* end_ = nullptr;
  CFCaptureBuffer fieldText_;
  CFCaptureBuffer capture_;
  CFCaptureBuffer* shapeText_ = nullptr;
  uint32_t codePage_ = 0;
  uint32_t flags_ = 0;
  uint32_t pendingSpace_ = 0;
  uint32_t groupDepth_ = 0;
  uint32_t lowestGroupDepth_ = 0;
  // The output position just after the closing brace of the last double-byte group; 0 = none.
  uint64_t doubleByteGroupEnd_ = 0;
  UnitConversion conversions_[kConversionSlots];
};
