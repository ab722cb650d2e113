// KeywordHandlerTable: the handler of every control word, indexed by token id. A handler is an
// operation of the import context without arguments: it reads the token from the context.
#pragma once
#include <array>

#include "reader/import.h"
#include "reader/token_ids.h"

using KeywordHandler = void (CFImport::*)();

// Entries 609 to 623, and the words without a handler, are empty.
extern const std::array<KeywordHandler, kTokenIdCount> KeywordHandlerTable;
