// The host document in readable form, for people debugging an import and for tests that compare
// whole documents: the header, every part of every body block, the fixed-position objects, the
// document information and the section records. Records whose meaning the program does not decode
// are shown as their bytes in hex.
//
// The formatter reads the bytes through bounded views only: it is safe on any input. Where the
// document stops making sense it says so in an "error" entry and shows nothing after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct HostDumpResult {
  std::string text;
  bool complete = false;  // false: the document is malformed where the "error" entry says
};

// json: a stable JSON form (keys in a fixed order, two-space indentation); otherwise an indented
// "key: value" form with one line per record.
HostDumpResult FormatHostDocument(const uint8_t* data, size_t size, bool json);
