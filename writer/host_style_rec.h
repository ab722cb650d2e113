// The fields of a HostStyleRec that the writer reads: a 274-byte head and the UTF-16 name after it.
// Bytes 10..139 follow the layout of CharFormatRec.
#pragma once
#include <cstdint>

namespace host_style {
constexpr uint32_t kSize = 0;         // u32: 274 + name bytes
constexpr uint32_t kKind = 4;         // u16: 1 paragraph style, 2 character style
constexpr uint32_t kFlags = 6;        // u16: 0x1, 0x2 built-in
constexpr uint32_t kBasedOn = 8;      // u16: host id of the based-on style, 0 = none
constexpr uint32_t kFontPart = 10;    // CharFormatRec from here: height first
constexpr uint32_t kHeight = 10;      // i16
constexpr uint32_t kCharset = 23;     // u8
constexpr uint32_t kPitchFamily = 27; // u8
constexpr uint32_t kFace8 = 28;       // 32 bytes
constexpr uint32_t kFace = 76;        // 32 UTF-16 units
constexpr uint32_t kBaseline = 140;   // i16
constexpr uint32_t kTextColor = 142;  // u32
constexpr uint32_t kBackColor = 146;  // u32
constexpr uint32_t kParagraph = 150;  // 62 bytes: ParaFormatRec bytes 0..61
constexpr uint32_t kNumbering = 212;  // 32 bytes: ParaFormatRec bytes 62..93
constexpr uint32_t kNext = 244;       // u16: host id of the next style
constexpr uint32_t kNameBytes = 246;  // u16: 2 x length + 2
constexpr uint32_t kMask = 248;       // u32
constexpr uint32_t kBuiltinId = 256;  // u16
constexpr uint32_t kHeadSize = 274;
constexpr uint32_t kName = 274;

constexpr uint32_t kFontPartSize = 50;
constexpr uint32_t kParagraphSize = 62;
constexpr uint32_t kNumberingSize = 32;
constexpr uint32_t kFaceUnits = 32;

constexpr uint16_t kParagraphStyle = 1;
constexpr uint16_t kCharacterStyle = 2;
constexpr uint16_t kBuiltinFlags = 0x1 | 0x2;
}  // namespace host_style

// Copies the 274-byte head of a HostStyleRec field by field (the name is not part of it).
void CopyHostStyleRec(uint8_t* destination, const uint8_t* source);
