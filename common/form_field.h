// One Word form field (text box, check box or drop-down list) as both directions hold it while they read or
// write it: its texts and values, the rules that keep them consistent with the type, and the form-field data
// block (FFDATA) with the bit word that both of its layouts share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/buffer.h"
#include "common/heap.h"

class CFFormField {
 public:
  // Types.
  static constexpr int32_t kTypeNone = -1;
  static constexpr int32_t kTypeText = 0;
  static constexpr int32_t kTypeCheckBox = 1;
  static constexpr int32_t kTypeDropDown = 2;

  // The result (and the bit-word result) that means none.
  static constexpr uint32_t kNoResult = 25;

  // Flags.
  static constexpr uint32_t kEnabled = 0x1;
  static constexpr uint32_t kCalcOnExit = 0x2;
  static constexpr uint32_t kListBox = 0x4;
  static constexpr uint32_t kOwnHelp = 0x8;
  static constexpr uint32_t kOwnStatus = 0x10;
  static constexpr uint32_t kAutoSize = 0x20;

  // Text types of a text field below this value are valid.
  static constexpr uint32_t kTextTypeCount = 6;

  explicit CFFormField(uint32_t codePage);
  ~CFFormField() = default;

  void Reset();
  // Reset, then the type that a FORMTEXT, FORMCHECKBOX or FORMDROPDOWN field code implies.
  void InitFromFieldCode(int32_t code);
  // Applies an FFDATA bit word; answers the type (-1 for the invalid type 3, which changes nothing else).
  int32_t DecodeFFDataBits(uint16_t bits);
  // The FFDATA bit word of the record.
  uint16_t EncodeFFDataBits() const;
  // Makes the record consistent with its type.
  void Normalize();
  // A format that is a known case name (in any of its spellings) becomes its canonical name; others stay.
  void NormalizeTextFormat();

  // Reads the Unicode layout of FFDATA. False with a reset record when the data are not that layout or name
  // the invalid type; a truncated block gives true with what could be read. Never reads past length bytes.
  bool ParseUnicodeFFData(const CFBuffer& data);
  bool ParseUnicodeFFData(const uint8_t* bytes, size_t length);

  // The seven texts, in their order.
  FWString name;
  FWString defaultText;
  FWString format;
  FWString helpText;
  FWString statusText;
  FWString entryMacro;
  FWString exitMacro;

  int32_t type = kTypeNone;
  uint32_t result = kNoResult;  // check box 0 or 1, drop-down the chosen entry
  uint32_t flags = kEnabled | kAutoSize;
  uint32_t textType = 0;   // text field: 0 regular, 1 number, 2 date, 3 current date, 4 current time, 5 calculated
  uint32_t maxLength = 0;  // text field, 0 = no limit
  uint32_t size = 0;       // check box, in half-points
  uint32_t defaultValue = 0;  // check box: default state; drop-down: default entry
  FVector<FWString> entries;  // drop-down list
  uint32_t entryCount = 0;    // entries set so far by the list words of the RTF
  uint32_t codePage = 0;      // of 8-bit text
};
