// The text frame a text box becomes: its text blocks packed into a small host document of their
// own (TextFrameDocument), and the request that asks the host window for the frame's minimum size.
#pragma once
#include <cstdint>

namespace text_frame {

// TextFrameDocument: a 14-byte head, the packed blocks, a reserved u32, the u32 length of the
// document information, the document information and a u16 section count of 0.
constexpr uint32_t kHeadSize = 14;
constexpr uint32_t kFixedSize = 24;
constexpr uint32_t kNoFill = 0x80000000u;
// Offsets in the document information header.
constexpr uint32_t kInsetsOffset = 12;  // left, top, right, bottom: four i16
constexpr uint32_t kFillOffset = 20;
constexpr uint32_t kLineWidthOffset = 34;

// FrameFitRequestRec, which goes with the private message to the host window.
constexpr uint32_t kFitMessage = 0x800;
constexpr uint32_t kRequestSize = 72;
constexpr uint32_t kRequestDocumentOffset = 18;
constexpr uint32_t kRequestTenOffset = 34;
// The standard minimum-and-maximum query and its reply (five points of two i32).
constexpr uint32_t kGetMinMaxInfo = 0x24;
constexpr uint32_t kMinMaxInfoSize = 40;
constexpr uint32_t kMinTrackSizeOffset = 24;

// The request for the document at address; version is the host format version.
void BuildFitRequest(uint8_t (&request)[kRequestSize], uint16_t version, const void* document);

}  // namespace text_frame
