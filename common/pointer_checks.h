// Checks of host-supplied pointers before use, and string lengths that never read unmapped memory.
#pragma once
#include <cstddef>
#include <cstdint>

// True when the range is NOT usable for reading (writing).
bool IsBadReadRange(const void* pointer, uint64_t length);
bool IsBadWriteRange(const void* pointer, uint64_t length);
// Bytes readable from pointer to the end of its memory region; 0 when none.
uint64_t GetReadableSize(const void* pointer);
// Units before the first zero unit; -1 for a null pointer or a string that runs into unreadable memory.
int32_t SafeWcsLen(const char16_t* text);
int32_t SafeStrLen(const char* text);
