// The feature table's machinery: a program annotated with `|` where the request is made
// and `[`…`]` around every range the answer must hold; the request is sent to a server
// with the program open, and its answer is written back into the program as brackets
// (and, where it says more than ranges, as text beside it), so that a case is one row
// and a failure reads as the program with the wrong brackets. A program of several files
// is compared as its files one after the other, each behind a line "== NAME ==".
#pragma once

#include <string>
#include <vector>

namespace velprep::lsp::testing {

enum class Ask {
  kDiagnostics,    // every diagnostic's range; the text: "error: MESSAGE" lines
  kDefinition,     // the definition's range; no text
  kReferences,     // the references' ranges, without the definition
  kReferencesAll,  // the same with the definition
  kPrepareRename,  // the range; the text: the placeholder, or "refused: MESSAGE"
  kRename,         // no ranges; the text: the program renamed to NAMED, or "refused: MESSAGE"
  kHover,          // the range; the text: the hover's value
  kCompletion,     // the range replaced; the text: the labels offered, blank-separated
  kSymbols,        // the selection ranges; the text: "NAME DETAIL L:C-L:C" of each whole range
  kLinks,          // the document links' ranges; the text: the file each leads to, one a line
  kFolding,   // each folding range from the start of its first line to the start of its last; the text: "FIRST-LAST"
              // lines
  kCallItem,  // the item's selection range; the text: "NAME KIND DETAIL L:C-L:C" of its range
  kIncomingCalls,     // the ranges of the calls to the item at `|`; the text: "NAME DETAIL L:C-L:C" of
                      // each caller, with its range
  kOutgoingCalls,     // the ranges of the calls from the item at `|`; the text as for kIncomingCalls
  kWorkspaceSymbols,  // the ranges of the labels matching `query`; the text: "NAME" of each
  kInlayHints,        // no ranges; the text: the program with each hint put in at its place as {LABEL}
  kCodeActions,       // the ranges of the diagnostics fixed; the text: each fix's title and the program it gives
  kSemanticTokens,
  kSemanticTokensDelta,  // the same, as a delta applied to the tokens of the text `before`  // each token's range; the
                         // text: the tokens' types, blank-separated (a definition with *)
};

// A file of a program of several files besides prog.bas, annotated as its program is
// (the request may be made in it), named as an #include in the folder of prog.bas names
// it. An open file is sent to the server; one that is not is on the disk only.
struct FeatureFile {
  std::string name;
  std::string program;
  bool open = true;
};

struct FeatureRow {
  const char* name;
  Ask ask;
  std::string program;  // annotated
  // What the answer says beside its ranges. With `files`, a file's lines in it (the
  // diagnostics, the renamed text) follow a line "== NAME ==" for each file but prog.bas.
  std::string text;
  const char* options = "";
  const char* newName = "NAMED";
  const char* before = "";  // kSemanticTokensDelta: the text the document held first
  std::vector<FeatureFile> files = {};
  const char* query = "";  // kWorkspaceSymbols: what is searched for
};

}  // namespace velprep::lsp::testing
