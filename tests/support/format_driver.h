// Drives the formatting words of an import context without the token loop: control words go to
// their handlers through KeywordHandlerTable, braces save and restore the group state, text goes
// to the colour table or to the group's text slot, and the end of a font-table entry, "pntxtb" and
// "pntxta" run when their group closes. Enough to test the handlers on RTF fragments.
#pragma once
#include <memory>
#include <string>

#include "common/heap.h"
#include "reader/import.h"

struct FormatContextDeleter {
  void operator()(CFImport* context) const { FilterDelete(context); }
};

class FormatDriver {
 public:
  // A main context in the body ("rtf" destination, text slot 0) with the document defaults.
  FormatDriver();
  // A nested story of the given kind (the control-word id of "header" or "shptxt").
  explicit FormatDriver(int nestedKind);

  CFImport& im() { return *context_; }
  const GroupStateRec& state() const { return context_->curState_; }

  // Reads the fragment as described above (the fragment stays alive while it is read).
  void Run(const std::string& rtf);

  // The characters of a "u" token the last word left, as UTF-16 ("" for no "u" token).
  std::u16string UnicodeToken() const;
  // The body text the fragments produced, in order: the characters of every "u" token and the
  // text of the body (text slot 0, not dropped) as Latin-1.
  const std::u16string& body() const { return body_; }

 private:
  std::unique_ptr<CFImport, FormatContextDeleter> parent_;
  std::unique_ptr<CFImport, FormatContextDeleter> context_;
  std::string input_;
  std::u16string body_;
};

// A one-line description of a paragraph format's tab stops: "1@1000 3@2000 ..." up to the end
// marker, then "|n" with the number of stops before it.
std::string DescribeTabs(const ParaFormatRec& format);
