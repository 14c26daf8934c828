// The feature table's machinery: a program annotated with `|` where the request is made
// and `[`…`]` around every range the answer must hold; the request is sent to a server
// with the program open, and its answer is written back into the program as brackets
// (and, where it says more than ranges, as text beside it), so that a case is one row
// and a failure reads as the program with the wrong brackets.
#pragma once

#include <string>

namespace velprep::lsp::testing {

enum class Ask {
  kDiagnostics,       // every diagnostic's range; the text: "error: MESSAGE" lines
  kDefinition,        // the definition's range; no text
  kReferences,        // the references' ranges, without the definition
  kReferencesAll,     // the same with the definition
  kPrepareRename,     // the range; the text: the placeholder, or "refused: MESSAGE"
  kRename,            // no ranges; the text: the program renamed to NAMED, or "refused: MESSAGE"
  kHover,             // the range; the text: the hover's value
  kCompletion,        // the range replaced; the text: the labels offered, blank-separated
  kSymbols,           // the selection ranges; the text: "NAME DETAIL L:C-L:C" of each whole range
  kFolding,           // each fold from its first line's start to its last line's end; the text:
                      // "FIRST-LAST KIND" of each
  kCallItem,          // the item's selection range; the text: "NAME KIND DETAIL L:C-L:C" of its range
  kIncomingCalls,     // the ranges of the calls to the item at `|`; the text: "NAME DETAIL L:C-L:C" of
                      // each caller, with its range
  kOutgoingCalls,     // the ranges of the calls from the item at `|`; the text as for kIncomingCalls
  kWorkspaceSymbols,  // the ranges of the labels matching `query`; the text: "NAME" of each
  kInlayHints,        // no ranges; the text: the program with each hint put in at its place as {LABEL}
};

struct FeatureRow {
  const char* name;
  Ask ask;
  std::string program;  // annotated
  std::string text;     // what the answer says beside its ranges
  const char* options = "";
  const char* newName = "NAMED";
  const char* query = "";
};

}  // namespace velprep::lsp::testing
