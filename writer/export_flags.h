// ExportFlags: the writer's mode bits. They live in CFOutput::Flags(), which the output layer reads
// directly; the bits the output layer itself reads are also named there (CFOutput::kFlag*).
#pragma once
#include <cstdint>

#include "writer/output.h"

struct ExportFlags {
  // The value a new export starts with: paragraph formats begin with "pard", character formats with
  // "plain", and shapes and objects are collected.
  static constexpr uint32_t kInitial = 0x200C00;

  static constexpr uint32_t kNativeObjectTested = 0x1;  // the native-object test has been made
  static constexpr uint32_t kNativeObject = 0x2;        // and its answer
  static constexpr uint32_t kFileOutput = CFOutput::kFlagFileOutput;
  static constexpr uint32_t kFieldTextCopy = CFOutput::kFlagFieldTextCopy;
  static constexpr uint32_t kParaStartsWithPard = 0x400;
  static constexpr uint32_t kCharStartsWithPlain = 0x800;
  static constexpr uint32_t kWriteOffProperties = 0x1000;  // "b0" and the like are written too
  static constexpr uint32_t kWriteFbiasZero = 0x2000;
  static constexpr uint32_t kCodePageText = CFOutput::kFlagCodePageText;
  static constexpr uint32_t kPlainText = CFOutput::kFlagPlainText;
  static constexpr uint32_t kWritingStylesheet = 0x20000;
  static constexpr uint32_t kBinaryData = CFOutput::kFlagBinaryData;
  static constexpr uint32_t kNestedTableCut = 0x100000;  // the paragraph is cut where a nested table starts
  static constexpr uint32_t kCollectShapes = 0x200000;
  static constexpr uint32_t kShapeText = CFOutput::kFlagShapeText;
  // A field's visible text is repeated as plain RTF outside the field's own group.
  static constexpr uint32_t kRepeatFieldText = 0x1000000;
  static constexpr uint32_t kEscapeAscii = CFOutput::kFlagEscapeAscii;
  static constexpr uint32_t kFormFieldBookmarkOpen = 0x4000000;
  static constexpr uint32_t kHeaderFooterCapture = CFOutput::kFlagHeaderFooterCapture;
  static constexpr uint32_t kParaFormatInFieldCopy = 0x10000000;
  static constexpr uint32_t kZOrder = 0x20000000;
  static constexpr uint32_t kFacingPages = 0x40000000;
};
