// The helpers of field instructions that need no import context: format-switch names, the number
// format a field asks for, hidden bookmark names, page-number formats, and the items of the data
// of a Word field that stays a field.
#pragma once
#include <cstdint>

#include "common/heap.h"

// Normalises the argument of a "\*" switch in place; its position in NumberFormatNameTable, or -1
// (the name is then unchanged).
int32_t NormalizeFormatSwitchName(FWString& name);
// The number-format id the field's "\*" switches give, or the default.
int32_t GetFieldNumberFormat(const FWString& arguments, int32_t defaultFormat);
// Bookmarks the host does not import: at least five characters, beginning with a hidden prefix.
bool IsHiddenBookmarkName(const FWString& name);
// The host number format of an RTF number-format id.
uint32_t MapPageNumberFormat(int32_t formatId);
// Field data under construction: decimal digits (no 0 unit); one argument item with its 0 unit.
void AppendFieldNumber(FWString& data, uint32_t n);
void AppendFieldArgument(FWString& data, const FWString& text, bool quote);
