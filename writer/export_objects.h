// CFExpObject: one positioned object of the host document as the writer meets it at its anchor: a
// floating picture or OLE object, a control object, a text frame or a fixed-position object. The
// collection of the objects fills the records; the stream walk reads which block owns an object, where
// it is anchored and, for a text frame, where its own text blocks are.
#pragma once
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"
#include "writer/output_sinks.h"

// HostObjectKind values the writer tells apart.
constexpr uint32_t kObjectKindPicture = 0x8000;
constexpr uint32_t kObjectKindOle = 0x8001;
constexpr uint32_t kObjectKindTextFrame = 0x8007;

// Offsets in the position record (the layout of a floating frame's 60-byte head).
constexpr uint32_t kFramePosSize = 60;
constexpr uint32_t kFramePosWidth = 18;  // i32
// Offsets in a text frame's document information header.
constexpr uint32_t kFrameInfoLeftInset = 12;   // i16
constexpr uint32_t kFrameInfoRightInset = 16;  // i16
constexpr uint32_t kFrameInfoLineWidth = 34;   // u16

struct CFExpObject {
  const uint8_t* hostRecord = nullptr;  // its record in the host document
  const uint8_t* data = nullptr;        // the record's data, behind its head
  const uint8_t* extRecord = nullptr;   // an inline text frame's HostObjectExtRec
  const uint8_t* picture = nullptr;
  uint32_t kind = 0;
  uint32_t shapeId = 0;
  const uint8_t* block = nullptr;  // the packed text block that holds the object
  uint32_t textPos = 0;            // its anchor: 1-based position in that block
  int32_t rect[4] = {};            // left, top, right, bottom
  uint8_t framePos[kFramePosSize] = {};
  uint32_t flags = 0;
  uint32_t section = 0;
  uint32_t storyKind = 0;
  uint32_t story = 0;
  uint32_t blockCount = 0;                // a text frame's text blocks
  const uint8_t* firstBlock = nullptr;    // and the first of them
  const uint8_t* frameInfo = nullptr;     // its document information header; null when absent
  uint32_t frameInfoSize = 0;
  CFCaptureBuffer text;  // the RTF of a text frame's text, captured while it is walked
  // The frame's style map (frame style number -> style index), its name in the writer's name table,
  // its place in the drawing order and a placeholder picture made for a control object without a
  // usable preview (the picture member then points into it).
  uint32_t styleCount = 0;
  FVector<uint32_t> styleMap;
  uint32_t nameNumber = 0;
  uint32_t zOrder = 0;
  CFBuffer placeholder;
  // An object inside a text frame: its drawing order is the frame's own, not the page's.
  bool inFrame = false;
};
