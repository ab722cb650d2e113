// Files on handles that the host opened and owns. Positions and sizes are 64-bit.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace plat {

bool FileTell(FileHandle file, uint64_t& position);
bool FileSize(FileHandle file, uint64_t& size);
// Reads up to count bytes, retrying short transfers; read is what arrived. False on an error.
bool FileRead(FileHandle file, void* buffer, uint32_t count, uint32_t& read);
// Writes count bytes, retrying short transfers; written is what went out. False on an error.
bool FileWrite(FileHandle file, const void* buffer, uint32_t count, uint32_t& written);
// Cuts the file at its current position.
bool FileSetEnd(FileHandle file);
// True when the UTF-16 path names an existing regular file. Decided without opening it. The path is in
// the host's form: a backslash separates folders as a slash does.
bool IsExistingRegularFile(const char16_t* path, size_t length);
// How many times IsExistingRegularFile has asked the system about a path so far; tests show with it
// which paths never reach the system.
uint64_t ExistenceQueries();

}  // namespace plat
