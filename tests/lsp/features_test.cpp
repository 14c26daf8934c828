// What the server answers on labelled programs: one row for each case of each request
// (diagnostics, definition, references, rename, symbols, hover, completion), then the
// conversations that take more than one request (edits, options from the client).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "conversation.h"
#include "feature_table.h"
#include "features/semantic_tokens.h"
#include "protocol/file_uri.h"
#include "protocol/text_document.h"

namespace velprep::lsp::testing {
namespace {

// Statements get 100, 110, ...: START 100, GOSUB 110, GOTO 120, SHOW 130, RETURN 140,
// FINISH 150.
const std::string kProgram =
    "START: PRINT \"HI\"\n"
    "  GOSUB SHOW\n"
    "  GOTO FINISH\n"
    "SHOW:\n"
    "  PRINT X\n"
    "  RETURN\n"
    "FINISH: END\n";

// Applies a WorkspaceEdit's edits for one document, last first.
std::string ApplyEdits(std::string text, const Json& edits) {
  // The document turns the edits' line and character pairs into places in the text. UTF-16 is what
  // LSP counts characters in when the client negotiates nothing else, and the rows' clients do
  // not, so the positions must be read the same way here.
  TextDocument document(std::move(text), 1, PositionEncoding::kUtf16);
  std::vector<Json> sorted(edits.begin(), edits.end());
  // Every range in a WorkspaceEdit refers to the text before any of its edits, so the edits are
  // applied from the end backwards. In "L: GOTO L" renamed to NAMED the places are columns 0 and
  // 8. Column 8 is replaced first, and column 0 still holds. The other way round the text would be
  // "NAMED: GOTO L" by then, and column 8 would be the O of GOTO.
  std::sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
    const auto at = [](const Json& e) {
      return std::pair(e["range"]["start"]["line"].get<int>(), e["range"]["start"]["character"].get<int>());
    };
    // Pairs compare by line first and by character second. The strict comparison is what std::sort
    // requires of its predicate.
    return at(a) > at(b);
  });
  for (const Json& e : sorted) {
    // Takes "start" or "end", so that both ends of the range are read by the same code.
    const auto pos = [&](const char* end) {
      return Position{e["range"][end]["line"].get<std::uint64_t>(), e["range"][end]["character"].get<std::uint64_t>()};
    };
    // Each call changes the document in place. The edits still to come stand further to the front,
    // so their positions are untouched by a newText that is longer or shorter than what it
    // replaces.
    document.Edit({pos("start"), pos("end")}, e["newText"].get<std::string>());
  }
  return document.text();
}

// The program with each inlay hint's label put in at its position as {LABEL}; a hint
// with padding gets its blank inside the braces.
std::string WithHints(const std::string& text, const Json& hints) {
  const TextDocument document(text, 1, PositionEncoding::kUtf16);
  // `out` grows front to back while `from` marks the byte up to which the program has been copied.
  // One pass is enough because the hints are expected in text order.
  std::string out;
  std::size_t from = 0;
  for (const Json& hint : hints) {
    // The protocol gives a line and a character, but the copying below works on bytes. The two
    // differ on lines with letters of more than one byte, so the document has to convert.
    const std::size_t at = document.OffsetAt(
        {hint["position"]["line"].get<std::uint64_t>(), hint["position"]["character"].get<std::uint64_t>()});
    // Two hints at one offset are allowed, one in front of the last is a failure. The check does
    // not end the test, so such a hint is also skipped below: `at - from` is unsigned and would
    // wrap to a huge length.
    EXPECT_GE(at, from) << "hints out of order: " << hints.dump();
    if (at < from) continue;
    out.append(text, from, at - from);
    out += '{';
    // A statement's number has its blank behind it and a reference's target has it in front. The
    // label "100" with paddingRight becomes "{100 }", and the label "→ 130" with paddingLeft
    // becomes "{ → 130}". The rows therefore check the padding as well as the label.
    if (hint.value("paddingLeft", false)) out += ' ';
    out += hint["label"].get<std::string>();
    if (hint.value("paddingRight", false)) out += ' ';
    out += '}';
    from = at;
  }
  // Without hints `from` is still 0 and the program comes back unchanged, which is how a row shows
  // that nothing was offered.
  return out + text.substr(from);
}

// A row's program without its marks, and the byte offset of its `|`, if it has one.
struct Plain {
  std::string text;
  // A byte offset into `text`, not into the annotated program, so brackets in front of the mark do
  // not count. It stays 0 without a mark, and the request then goes to the very start of the file.
  std::size_t at = 0;
  // Tells a mark at offset 0 from no mark at all. RowFiles::Asked picks the file for the request
  // by it.
  bool marked = false;
};
// Drops the three mark characters and notes how much text stood in front of `|`. "GOTO |A" gives
// the text "GOTO A" and the offset 5, and "[|A]: PRINT 1" gives the offset 0. With more than one
// `|` the last one counts. A program in a row cannot hold `|`, `[` or `]` as characters of its
// own, since they are taken for marks wherever they stand.
Plain WithoutMarks(const std::string& annotated) {
  Plain plain;
  for (const char c : annotated) {
    if (c == '|') {
      plain.at = plain.text.size();
      plain.marked = true;
    } else if (c != '[' && c != ']') {
      plain.text += c;
    }
  }
  return plain;
}

// The program with `[` and `]` put in at the byte offsets of the ranges given.
std::string Bracketed(const std::string& text, const std::vector<Json>& ranges) {
  // Offsets are taken in the plain text, before any bracket is put in, so the ranges may come in
  // any order, nest or touch. A range that the server gives twice is bracketed twice and shows as
  // "[[X]]", so a repeated answer does not pass for a single one.
  const TextDocument document(text, 1, PositionEncoding::kUtf16);
  // At one offset a range that ends there closes before one that begins there opens, and
  // an empty range opens before it closes.
  std::vector<std::pair<std::size_t, int>> marks;  // offset, 0 `]`, 1 `[`, 2 `]` of an empty range
  // Each range leaves two marks, an opening and a closing one, which are sorted on their own
  // afterwards. Which closing bracket belongs to which opening one is no longer known then, and
  // the text written is the same either way.
  for (const Json& r : ranges) {
    const auto offset = [&](const char* end) {
      return document.OffsetAt({r[end]["line"].get<std::uint64_t>(), r[end]["character"].get<std::uint64_t>()});
    };
    marks.emplace_back(offset("start"), 1);
    // The code decides the order at equal offsets. In "PRINT 1:[XX][]" the range of XX ends at
    // column 10, where an empty range stands too. The marks there sort as 0, 1, 2 and are written
    // "][]". Were the empty range's end coded 0 as well, its bracket would close before it opened.
    marks.emplace_back(offset("end"), offset("end") == offset("start") ? 2 : 0);
  }
  // Pairs sort by offset and then by code, which is all that the order of the brackets needs.
  std::sort(marks.begin(), marks.end());
  std::string out;
  std::size_t from = 0;
  for (const auto& [offset, open] : marks) {
    // Copies the text since the last mark. At equal offsets the length is 0 and the brackets
    // follow each other directly.
    out.append(text, from, offset - from);
    // Codes 0 and 2 are both a closing bracket; they differ for the sorting only.
    out += open == 1 ? '[' : ']';
    from = offset;
  }
  out.append(text, from);
  return out;
}

// The protocol's form of a position, for requests that are built by hand and not by
// Conversation::At.
Json ToJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

// The last part of a call hierarchy item's URI.
std::string FileName(const Json& item) {
  // A URI without a slash is returned whole: find_last_of gives npos, and npos + 1 wraps to 0.
  const std::string uri = item["uri"];
  return uri.substr(uri.find_last_of('/') + 1);
}

// Writes a range as "L:C-L:C" with the protocol's own numbers, which count from 0. A part from the
// start of the first line to column 12 of the second reads "0:0-1:12".
std::string RangeText(const Json& r) {
  return r["start"]["line"].dump() + ":" + r["start"]["character"].dump() + "-" + r["end"]["line"].dump() + ":" +
         r["end"]["character"].dump();
}

// The files of a row: prog.bas, then the others, with their URIs. A row of one file
// names it file:///prog.bas; the files of a row of several stand in a folder of their
// own, those that are not open written there.
class RowFiles {
 public:
  // One file as the server knows it, by its URI, and as the row knows it, by its name. Answer uses
  // the pair to turn URIs in an answer back into names that do not depend on the temporary folder.
  struct File {
    std::string name;
    std::string uri;
    Plain plain;
    // True when the text reaches the server by didOpen, false when the server has to read it from
    // the disk.
    bool open;
  };

  // A folder is made only for a row with further files, since files that are not open must be
  // readable from the disk. A row of prog.bas alone touches no disk and keeps a URI that is the
  // same in each run, which Conversation also uses as its default.
  explicit RowFiles(const FeatureRow& row) {
    if (!row.files.empty()) {
      // mkdtemp overwrites the six X in place with a name not taken yet, so it needs a writable
      // buffer, and `pattern` holds the real path afterwards. A folder for each row keeps the rows
      // apart even when several test processes run at once.
      std::string pattern = (std::filesystem::temp_directory_path() / "velprep-lsp-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
      folder_ = pattern;
    }
    // prog.bas has to come first: Asked falls back to files.front(), and Joined leaves out the
    // name line for the first file.
    Add("prog.bas", row.program, true);
    for (const FeatureFile& f : row.files) Add(f.name, f.program, f.open);
  }
  // The folder goes with the row, whatever its checks found. The test for an empty name matters
  // because rows of one file made no folder.
  ~RowFiles() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  // The object owns its folder. A copy's destructor would remove the folder while the original
  // still needs it, so copying is ruled out.
  RowFiles(const RowFiles&) = delete;
  RowFiles& operator=(const RowFiles&) = delete;

  // prog.bas first, then the others in the order of the row. The vector is filled in the
  // constructor and left alone afterwards, so the pointers and references that Named and Asked
  // give out hold as long as this object does.
  std::vector<File> files;

  // Null means that the URI belongs to no file of the row. Answer reports that as a failure for
  // locations and shows the bare URI for links.
  const File* Named(const std::string& uri) const {
    for (const File& f : files) {
      if (f.uri == uri) return &f;
    }
    return nullptr;
  }
  // The file with the `|` (prog.bas when none has it).
  const File& Asked() const {
    // Files are searched in order, so prog.bas wins if several were marked. A row whose request
    // has no place, such as one for diagnostics, needs no mark and gets prog.bas.
    for (const File& f : files) {
      if (f.plain.marked) return f;
    }
    return files.front();
  }
  // The files' texts one after the other, each made by `of`, behind a line that names it
  // (but the first).
  template <typename Of>
  std::string Joined(Of of) const {
    // The test builds the expected program in this same layout, name lines included, so that the
    // two strings can be compared as wholes.
    std::string joined;
    for (const File& f : files) {
      // The first file is told by its address, not by its name. The line "== lib.bas ==" is
      // written even when `of` gives nothing for that file, and so a row can state that lib.bas
      // has no diagnostics by ending in its bare name line.
      if (&f != &files.front()) joined += "== " + f.name + " ==\n";
      joined += of(f);
    }
    return joined;
  }

 private:
  void Add(const std::string& name, const std::string& annotated, bool open) {
    File file{name, "file:///" + name, WithoutMarks(annotated), open};
    if (!folder_.empty()) {
      const std::filesystem::path path = std::filesystem::path(folder_) / name;
      // With a folder the URI must lead to the real path, because the server resolves an #include
      // against the folder of the file that holds it.
      file.uri = FileUriOfPath(path.string());
      // Binary mode keeps CR and LF as the row wrote them. The stream is a temporary, so it is
      // flushed and closed at the end of this statement, before the server can read the file. An
      // open file is not written, so that its text can come from didOpen alone.
      if (!open) std::ofstream(path, std::ios::binary) << file.plain.text;
    }
    files.push_back(std::move(file));
  }

  // Empty for a row of prog.bas alone. Both the constructor's work on the disk and the
  // destructor's clean-up hang on that.
  std::string folder_;
};

// Runs a row: the answer as the program with its ranges, and the text beside them.
std::pair<std::string, std::string> Answer(const FeatureRow& row) {
  // Must outlive the conversation's requests: its destructor removes the files that the server
  // reads from the disk.
  const RowFiles files(row);
  // A server of its own for each row, so no open document or option carries over from the row
  // before.
  Conversation c;
  // Plain text is asked for so that the hover rows need not spell out markdown; a test further
  // down covers that form. The row's options travel as one string, such as "-N1000 -I5", which the
  // server splits itself.
  c.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}}, {{"options", row.options}});
  // All open files are sent before the request, so an included file that is open is known with its
  // didOpen text by the time an answer depends on it.
  for (const RowFiles::File& f : files.files) {
    if (f.open) c.Open(f.plain.text, f.uri);
  }
  const RowFiles::File& asked = files.Asked();
  const TextDocument document(asked.plain.text, 1, PositionEncoding::kUtf16);
  const Position position = document.PositionAt(asked.plain.at);
  // The base for the requests that ask at a position. Cases below add the fields their method
  // needs, such as newName or context, and the code actions trade the position for a range.
  Json params = Conversation::At(position.line, position.character, asked.uri);
  // Filled by the cases and read once at the end. A file that got no entry is written back without
  // brackets, so a range missing from the answer shows up as a difference.
  std::map<std::string, std::vector<Json>> ranges;  // by URI
  std::map<std::string, std::string> texts;         // by URI
  std::string text;
  // An error is a proper answer to the two rename requests. Its message is put into the text with
  // a prefix, so that a row can expect the refusal word for word.
  const auto refused = [&](const Json& response) {
    text = "refused: " + response["error"]["message"].get<std::string>();
  };
  // Takes anything with `uri` and `range`, which is the protocol's Location. A URI outside the row
  // is reported here, because Bracketed goes over the row's files alone and such a range would
  // otherwise vanish without a trace.
  const auto add = [&](const Json& location) {
    EXPECT_NE(files.Named(location["uri"]), nullptr) << row.name << ": " << location.dump();
    ranges[location["uri"]].push_back(location["range"]);
  };
  switch (row.ask) {
    case Ask::kDiagnostics:
      // Diagnostics are pushed by the server and not asked for, so this case makes it do its
      // waiting work and reads what was published. One map entry per URI holds the last list
      // published for that file.
      for (const auto& [uri, diagnostics] : c.AllDiagnostics()) {
        for (const Json& d : diagnostics) {
          add({{"uri", uri}, {"range", d["range"]}});
          const int severity = d["severity"];
          std::string& lines = texts[uri];
          // The protocol counts 1 as error and 2 as warning; other values are written as notes.
          // Warnings carry their code in brackets, which is the name that --warn=no-NAME switches
          // off.
          lines += severity == 1 ? "error: " : severity == 2 ? "warning[" + d.value("code", "") + "]: " : "note: ";
          lines += d["message"].get<std::string>();
          lines += '\n';
        }
      }
      // Lines are joined in the order of the row's files and not in that of the URIs in the map,
      // so the expected text does not depend on the folder's name.
      text = files.Joined([&](const RowFiles::File& f) { return texts[f.uri]; });
      break;
    case Ask::kDefinition:
      // Looping over a null result does nothing in nlohmann::json, just as with an empty array.
      // Both leave the program without brackets, which is what the rows for "no definition"
      // expect.
      for (const Json& l : c.Result("textDocument/definition", params)) add(l);
      break;
    case Ask::kReferences:
    case Ask::kReferencesAll: {
      // The two kinds differ in this flag only. The definition's own brackets appear in the
      // program when it is true.
      params["context"] = {{"includeDeclaration", row.ask == Ask::kReferencesAll}};
      for (const Json& l : c.Result("textDocument/references", params)) add(l);
      break;
    }
    case Ask::kPrepareRename: {
      // Request is used and not Result, because Result records a failure when the response has an
      // error, and here a refusal may be what the row expects. Three outcomes are told apart: an
      // error gives "refused: ...", null gives no range and no text, and anything else gives the
      // range and the placeholder.
      const Json response = c.Request("textDocument/prepareRename", params);
      if (response.contains("error")) {
        refused(response);
      } else if (!response["result"].is_null()) {
        ranges[asked.uri].push_back(response["result"]["range"]);
        text = response["result"]["placeholder"];
      }
      break;
    }
    case Ask::kRename: {
      params["newName"] = row.newName;
      // Request again, since many rename rows expect an error. No ranges are recorded, so those
      // rows hold their program without brackets and the result is judged by the text.
      const Json response = c.Request("textDocument/rename", params);
      if (response.contains("error")) {
        refused(response);
      } else {
        const Json& changes = response["result"]["changes"];
        // An edit for a file outside the row would not be seen below, where only the row's files
        // are looked up, so it is reported here.
        for (const auto& [uri, edits] : changes.items()) {
          EXPECT_NE(files.Named(uri), nullptr) << row.name << ": " << uri;
        }
        text = files.Joined([&](const RowFiles::File& f) {
          // Files without edits are written unchanged, and the row's text is the whole program
          // after the rename. An edit too many therefore shows as clearly as one missing.
          // `changes` is const, where [] on an absent key is not allowed, hence the question
          // before it.
          return changes.contains(f.uri) ? ApplyEdits(f.plain.text, changes[f.uri]) : f.plain.text;
        });
      }
      break;
    }
    case Ask::kHover: {
      const Json hover = c.Result("textDocument/hover", params);
      if (!hover.is_null()) {
        // The range is optional in the protocol. A hover on a label brings one, while the row for
        // a hover on a plain statement expects text without brackets.
        if (hover.contains("range")) ranges[asked.uri].push_back(hover["range"]);
        text = hover["contents"]["value"];
      }
      break;
    }
    case Ask::kCompletion: {
      // The reference stays good while other entries are added, because std::map does not move its
      // elements.
      std::vector<Json>& replaced = ranges[asked.uri];
      for (const Json& item : c.Result("textDocument/completion", params)) {
        // Every item replaces the same piece of text, so the first one's range is kept and the
        // others are compared with it. The program then gets one pair of brackets, not one for
        // each label offered.
        if (replaced.empty()) replaced.push_back(item["textEdit"]["range"]);
        EXPECT_EQ(item["textEdit"]["range"], replaced.front()) << row.name;
        // The labels stay in the order the server gave them. "LOOP DONE" in a row thus also fixes
        // that order.
        if (!text.empty()) text += ' ';
        text += item["label"].get<std::string>();
      }
      break;
    }
    case Ask::kCallItem:
    case Ask::kIncomingCalls:
    case Ask::kOutgoingCalls: {
      // Calls are asked for in two steps: this request turns a position into items, and an item is
      // then sent back as it came to ask for the calls to it or from it.
      const Json items = c.Result("textDocument/prepareCallHierarchy", params);
      // Null is the answer where no label stands. The row's text and brackets then stay empty.
      if (!items.is_array()) break;
      for (const Json& item : items) {
        if (row.ask == Ask::kCallItem) {
          // The name alone is bracketed. The whole part of the program goes into the text, since
          // both ranges may begin at the same place and would blur in brackets.
          add({{"uri", item["uri"]}, {"range", item["selectionRange"]}});
          text += item["name"].get<std::string>() + " " + item["kind"].dump() + " " +
                  item["detail"].get<std::string>() + " " + RangeText(item["range"]) +
                  (FileName(item) == "prog.bas" ? "" : " in " + FileName(item)) + "\n";
          continue;
        }
        const bool incoming = row.ask == Ask::kIncomingCalls;
        for (const Json& call :
             c.Result(incoming ? "callHierarchy/incomingCalls" : "callHierarchy/outgoingCalls", {{"item", item}})) {
          // An incoming call names the caller under `from`, an outgoing one the label called under
          // `to`. The text describes that other end, and the brackets show the calls themselves.
          const Json& other = call[incoming ? "from" : "to"];
          // The calls stand in the caller's file.
          const Json& callerUri = incoming ? other["uri"] : item["uri"];
          // `fromRanges` lists every call between the two labels. TWICE with two GOSUBs of SHOW is
          // one entry with two ranges, so it gives one line of text and two pairs of brackets.
          for (const Json& r : call["fromRanges"]) add({{"uri", callerUri}, {"range", r}});
          text += other["name"].get<std::string>() + " " + other["detail"].get<std::string>() + " " +
                  RangeText(other["range"]) + (FileName(other) == "prog.bas" ? "" : " in " + FileName(other)) + "\n";
        }
      }
      break;
    }
    case Ask::kWorkspaceSymbols:
      // The names are written in the server's order, while the brackets follow the place in the
      // file. A row therefore checks the sorting of the answer through its text.
      for (const Json& s : c.Result("workspace/symbol", {{"query", row.query}})) {
        add(s["location"]);
        text += s["name"].get<std::string>() + "\n";
      }
      break;
    case Ask::kSymbols:
      for (const Json& s : c.Result("textDocument/documentSymbol", {{"textDocument", {{"uri", asked.uri}}}})) {
        // The whole range holds the selection range.
        const auto at = [](const Json& p) { return std::pair(p["line"].get<int>(), p["character"].get<int>()); };
        // The protocol demands that the selection range lies inside the whole range. Comparing
        // pairs looks at the line first, so an end on a later line counts as larger whatever its
        // character is.
        EXPECT_LE(at(s["range"]["start"]), at(s["selectionRange"]["start"])) << row.name << ": " << s.dump();
        EXPECT_GE(at(s["range"]["end"]), at(s["selectionRange"]["end"])) << row.name << ": " << s.dump();
        // Only the selection range is bracketed; the whole range stands in the text, as its end
        // would fall where the next label begins.
        ranges[asked.uri].push_back(s["selectionRange"]);
        text +=
            s["name"].get<std::string>() + " " + s["detail"].get<std::string>() + " " + RangeText(s["range"]) + "\n";
      }
      break;
    case Ask::kFolding:
      for (const Json& fold : c.Result("textDocument/foldingRange", {{"textDocument", {{"uri", asked.uri}}}})) {
        ranges[asked.uri].push_back({{"start", {{"line", fold["startLine"]}, {"character", 0}}},
                                     {"end", {{"line", fold["endLine"]}, {"character", 0}}}});
        text += fold["startLine"].dump() + "-" + fold["endLine"].dump() + "\n";
      }
      break;
    case Ask::kLinks:
      for (const Json& link : c.Result("textDocument/documentLink", {{"textDocument", {{"uri", asked.uri}}}})) {
        ranges[asked.uri].push_back(link["range"]);
        // The target is a URI in a temporary folder with a changing name, so it is turned back
        // into the row's file name. A target that is none of the row's files is written as the URI
        // itself and fails the comparison with something readable.
        const RowFiles::File* target = files.Named(link["target"]);
        text += (target != nullptr ? target->name : link["target"].get<std::string>()) + "\n";
      }
      break;
    case Ask::kCodeActions: {
      // This request takes a range where the others take a position. An empty range at the mark
      // asks for the fixes at that one place.
      params.erase("position");
      params["range"] = {{"start", ToJson(position)}, {"end", ToJson(position)}};
      // The protocol requires the field. It is left empty here, so the fixes have to come from the
      // server's own diagnostics and not from a list the client hands in.
      params["context"] = {{"diagnostics", Json::array()}};
      for (const Json& action : c.Result("textDocument/codeAction", params)) {
        EXPECT_EQ(action["kind"], "quickfix") << row.name;
        const Json& range = action["diagnostics"][0]["range"];
        std::vector<Json>& shown = ranges[asked.uri];
        // Several fixes may belong to one diagnostic: LOOP3 can be changed to LOOP1 or to LOOP2.
        // Its range is bracketed once all the same, and each fix adds its own lines to the text.
        if (std::find(shown.begin(), shown.end(), range) == shown.end()) shown.push_back(range);
        // Each fix is applied to the unchanged program, not on top of the fix before it, because
        // the client would choose one of them.
        text += action["title"].get<std::string>() + (action["isPreferred"] == true ? " (preferred)" : "") + "\n" +
                ApplyEdits(asked.plain.text, action["edit"]["changes"][asked.uri]);
      }
      break;
    }
    case Ask::kSemanticTokens:
    case Ask::kSemanticTokensDelta: {
      // The protocol sends a type as an index into the server's legend, so the order here must be
      // that of the legend. The test SemanticTokenDeltasAgainstTheLastResult compares the legend
      // with the same list.
      static const char* const kTypes[] = {"label", "keyword", "comment", "string", "number", "macro"};
      const Json document = {{"textDocument", {{"uri", asked.uri}}}};
      std::vector<std::uint32_t> data;
      if (row.ask == Ask::kSemanticTokens) {
        data = c.Result("textDocument/semanticTokens/full", document)["data"].get<std::vector<std::uint32_t>>();
      } else {
        // The row's program was opened above already. The document is set back to the text in
        // `before`, its tokens are fetched as the base, and then the row's program is put in again
        // as version 3. The delta asked for next leads from the one to the other.
        c.Notify("textDocument/didChange", {{"textDocument", {{"uri", asked.uri}, {"version", 2}}},
                                            {"contentChanges", {{{"text", row.before}}}}});
        const Json first = c.Result("textDocument/semanticTokens/full", document);
        data = first["data"].get<std::vector<std::uint32_t>>();
        c.Notify("textDocument/didChange", {{"textDocument", {{"uri", asked.uri}, {"version", 3}}},
                                            {"contentChanges", {{{"text", asked.plain.text}}}}});
        Json request = document;
        // The delta is relative to a result that the client holds, which it names by this id. The
        // id must be that of the tokens kept in `data`.
        request["previousResultId"] = first["resultId"];
        const Json delta = c.Result("textDocument/semanticTokens/full/delta", request);
        for (const Json& edit : delta["edits"]) {
          // `start` and `deleteCount` count the single integers of the array and not tokens, so
          // one whole token is five of them.
          const auto start = data.begin() + edit["start"].get<std::ptrdiff_t>();
          data.erase(start, start + edit["deleteCount"].get<std::ptrdiff_t>());
          const std::vector<std::uint32_t> inserted = edit["data"].get<std::vector<std::uint32_t>>();
          // The place is worked out anew, since erasing made the iterator `start` invalid.
          data.insert(data.begin() + edit["start"].get<std::ptrdiff_t>(), inserted.begin(), inserted.end());
        }
      }
      // Both run along with the loop, as each token is given relative to the one before it.
      std::uint64_t line = 0, start = 0;
      // A token is five integers: lines since the last token, characters, length, type and
      // modifiers. The condition asks for all five, so a cut-off rest at the end is not read.
      for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
        // The characters count from the last token when that is on the same line, and from the
        // start of the line otherwise. In "L: PRINT 1" the tokens have the values 0, 3 and 6,
        // which give the columns 0, 0 + 3 = 3 and 3 + 6 = 9.
        start = data[i] == 0 ? start + data[i + 1] : data[i + 1];
        line += data[i];
        ranges[asked.uri].push_back({{"start", {{"line", line}, {"character", start}}},
                                     {"end", {{"line", line}, {"character", start + data[i + 2]}}}});
        if (!text.empty()) text += ' ';
        text += kTypes[data[i + 3]];
        // The modifiers are a set of bits, and the legend's first one, declaration, has the value
        // 1. The star marks the label where it is defined.
        if (data[i + 4] == 1) text += '*';
      }
      break;
    }
    case Ask::kInlayHints: {
      // The range runs from the first line to the line behind the last, so it covers the whole
      // program even when the text does not end in a line feed.
      const Position end = document.PositionAt(asked.plain.text.size());
      const Json range = {{"start", {{"line", 0}, {"character", 0}}},
                          {"end", {{"line", end.line + 1}, {"character", 0}}}};
      text = WithHints(asked.plain.text,
                       c.Result("textDocument/inlayHint", {{"textDocument", {{"uri", asked.uri}}}, {"range", range}}));
      break;
    }
  }
  // Every file of the row is written, with or without ranges. The lookup makes an empty entry for
  // a file that got none, and Bracketed then returns its text as it is.
  return {files.Joined([&](const RowFiles::File& f) { return Bracketed(f.plain.text, ranges[f.uri]); }), text};
}

// As long as the limit of 160 characters by itself, so a statement PRINT "..." around it has 168
// and is over the limit. It stands above kRows because objects at namespace scope are initialised
// in the order of the file, and the rows copy it.
const std::string kLong(160, 'y');

// `count` statements that name no label.
std::string Prints(int count) {
  // Prints(2) gives the lines PRINT 0 and PRINT 1. Rows use 640 of them to push what follows past
  // the 600th statement without adding a label or a reference.
  std::string text;
  for (int i = 0; i < count; ++i) text += "PRINT " + std::to_string(i) + "\n";
  return text;
}

// clang-format off
const FeatureRow kRows[] = {
    // Definition: from each kind of reference, and from the definition itself.
    {"definition from GOTO", Ask::kDefinition, "[A]: PRINT 1\nGOTO |A\n", ""},
    {"definition from GOSUB in another case", Ask::kDefinition, "[A]: PRINT 1\nGOSUB a|\n", ""},
    {"definition from an ON GOTO list", Ask::kDefinition, "[A]: PRINT 1\nON K GOTO A,XX |A\n", ""},
    {"definition from XX after THEN", Ask::kDefinition, "[A]: PRINT 1\nIF X THEN XX |A\n", ""},
    {"definition from the definition", Ask::kDefinition, "[|A]: PRINT 1\nGOTO A\n", ""},
    {"no definition off a label", Ask::kDefinition, "A: PR|INT 1\nGOTO A\n", ""},
    {"a lone CR breaks the client's line only", Ask::kDefinition, "[A]: PRINT 1\r\nB: PRINT 2\rGOTO X\nGOTO |A\n", ""},

    // References.
    {"references without the definition", Ask::kReferences, "L|OOP: PRINT 1\nGOTO [loop]\nGOSUB [Loop]\nGOTO LOOPX\n", ""},
    {"references with the definition", Ask::kReferencesAll, "[L|OOP]: PRINT 1\nGOTO [loop]\nGOSUB [Loop]\nGOTO LOOPX\n",
     ""},

    // Every reference of the text, whatever the limits leave of the output.
    {"references past the 600th statement", Ask::kReferencesAll,
     "[|L]: PRINT 0\n" + Prints(300) + "GOTO [L]\n" + Prints(340) + "GOSUB [l]\n[L]: XX [L]\nM: GOTO M\n", ""},
    {"no references behind a control-Z, where velprep's input ends", Ask::kReferencesAll,
     "[|L]: PRINT 0\nGOTO [L]\n\x1A\nGOTO L\nGOSUB L\n", ""},
    {"references past the largest line number", Ask::kReferencesAll,
     "[L]: PRINT 1\nGOTO [L]\nPRINT 2\nPRINT 3\nGOTO [L|]\n", "", "-N29990"},
    {"definition from past the 600th statement", Ask::kDefinition, "[L]: PRINT 0\n" + Prints(640) + "GOTO |L\n", ""},
    {"definition from a label alone on its line past the 600th statement", Ask::kDefinition,
     "[L]: PRINT 0\n" + Prints(640) + "|L:\nPRINT 1\nGOTO L\n", ""},
    {"hover past the 600th statement", Ask::kHover, "L: PRINT 0\n" + Prints(640) + "GOSUB [|L]\n",
     "L: line 100\n\n100 PRINT 0"},
    {"no call past the 600th statement", Ask::kIncomingCalls, "S: RETURN\n" + Prints(640) + "GOSUB |S\n", ""},
    {"rename past the 600th statement", Ask::kRename, "|L: PRINT 0\n" + Prints(640) + "GOSUB L:GOTO L\nX: GOTO X\n",
     "NAMED: PRINT 0\n" + Prints(640) + "GOSUB NAMED:GOTO NAMED\nX: GOTO X\n"},
    {"rename from past the limit", Ask::kRename, "L: PRINT 1\nPRINT 2\nPRINT 3\nGOTO |L\nGOSUB L\n",
     "NAMED: PRINT 1\nPRINT 2\nPRINT 3\nGOTO NAMED\nGOSUB NAMED\n", "-N29990"},
    {"a clash with a label past the limit", Ask::kRename, "|L: PRINT 1\nPRINT 2\nPRINT 3\nNAMED: GOTO L\n",
     "refused: a label NAMED exists already (input line 4); letter case does not tell labels apart, so L is not renamed",
     "-N29990"},

    // Rename: every place, whatever its case and its neighbours.
    {"prepare rename", Ask::kPrepareRename, "Show: PRINT 1\nGOSUB [SH|OW]\n", "SHOW"},
    {"rename in every case", Ask::kRename, "|Show: PRINT 1\nGOSUB SHOW\nGOSUB show:GOTO SHOW\n",
     "NAMED: PRINT 1\nGOSUB NAMED\nGOSUB NAMED:GOTO NAMED\n"},
    {"rename a list of targets", Ask::kRename, "|L: PRINT 1\nON K GOTO L,XX L,XX L:GOSUB L\n",
     "NAMED: PRINT 1\nON K GOTO NAMED,XX NAMED,XX NAMED:GOSUB NAMED\n"},
    {"rename among runs of white space", Ask::kRename, "|L: PRINT 1\nIF A   THEN   XX   L  :  GOTO \t  L\n",
     "NAMED: PRINT 1\nIF A   THEN   XX   NAMED  :  GOTO \t  NAMED\n"},
    {"rename with white space kept", Ask::kRename, "|L: PRINT 1\nIF A   THEN   XX   L  :  GOTO \t  L\n",
     "NAMED: PRINT 1\nIF A   THEN   XX   NAMED  :  GOTO \t  NAMED\n", "-W"},
    {"rename behind a label of the line", Ask::kRename, "|L: PRINT 1\nM: GOTO L:GOSUB l:XX L\nGOTO M\n",
     "NAMED: PRINT 1\nM: GOTO NAMED:GOSUB NAMED:XX NAMED\nGOTO M\n"},
    {"rename behind references not found", Ask::kRename, "|L: PRINT 1\nGOTO NOPE:XX NOPE:GOSUB NOPE:XX L:GOTO L\n",
     "NAMED: PRINT 1\nGOTO NOPE:XX NOPE:GOSUB NOPE:XX NAMED:GOTO NAMED\n"},
    {"rename behind longer numbers", Ask::kRename, "|L: PRINT 1\nGOTO L:GOTO L:GOSUB L:GOSUB L:XX L:XX L\n",
     "NAMED: PRINT 1\nGOTO NAMED:GOTO NAMED:GOSUB NAMED:GOSUB NAMED:XX NAMED:XX NAMED\n", "-N10000"},
    {"rename in a string, as velprep replaces it", Ask::kRename, "|L: PRINT \"GOTO L\"\n", "NAMED: PRINT \"GOTO NAMED\"\n"},
    {"rename on a line with a CR inside", Ask::kRename, "|L: PRINT 1\nGOTO L:\rGOTO L\n",
     "NAMED: PRINT 1\nGOTO NAMED:\rGOTO NAMED\n"},
    {"rename to the same label in another case", Ask::kRename, "|Show: GOSUB SHOW\n", "Show: GOSUB Show\n", "",
     "Show"},

    // Rename refusals.
    {"rename clashes with a label in another case", Ask::kRename, "START: PRINT \"HI\"\n  GOSUB SH|OW\nSHOW: RETURN\n",
     "refused: a label START exists already (input line 1); letter case does not tell labels apart, so SHOW is not "
     "renamed",
     "", "start"},
    {"rename to two words", Ask::kRename, "|L: GOTO L\n",
     "refused: \"TWO WORDS\" is no label name: letters, digits and underscores, not starting with a digit", "",
     "TWO WORDS"},
    {"rename to a name that starts with a digit", Ask::kRename, "|L: GOTO L\n",
     "refused: \"9LIVES\" is no label name: letters, digits and underscores, not starting with a digit", "", "9LIVES"},
    {"rename to nothing", Ask::kRename, "|L: GOTO L\n",
     "refused: \"\" is no label name: letters, digits and underscores, not starting with a digit", "", ""},
    {"rename to GOTO", Ask::kRename, "|L: GOTO L\n",
     "refused: GOTO is no name to rename L to: label GOTO is spelled like a BASIC keyword", "", "GOTO"},
    {"rename to GOSUB", Ask::kRename, "|L: GOTO L\n",
     "refused: gosub is no name to rename L to: label gosub is spelled like a BASIC keyword", "", "gosub"},
    {"rename to REM", Ask::kRename, "|L: GOTO L\n",
     "refused: REM is no name to rename L to: label REM is spelled like a BASIC keyword", "", "REM"},
    {"rename to XX", Ask::kRename, "|L: GOTO L\n",
     "refused: XX is no name to rename L to: label XX begins with XX, which velprep takes for its marker and deletes",
     "", "XX"},
    {"rename to a name ending in GOTO", Ask::kRename, "|L: GOTO L\n",
     "refused: AGOTO is no name to rename L to: label AGOTO holds GOTO, which velprep finds inside it and takes what "
     "follows for a label",
     "", "AGOTO"},
    {"rename to a name beginning with GOTO", Ask::kRename, "|L: GOTO L\n",
     "refused: GOTOX is no name to rename L to: label GOTOX begins with GOTO, which velprep finds inside it and takes "
     "what follows for a label",
     "", "GOTOX"},
    {"rename to a name holding GOSUB", Ask::kRename, "|L: GOTO L\n",
     "refused: MYGOSUB2 is no name to rename L to: label MYGOSUB2 holds GOSUB, which velprep finds inside it and takes "
     "what follows for a label",
     "", "MYGOSUB2"},
    {"a name with XX inside is taken", Ask::kRename, "|L: GOTO L\n", "MAXX: GOTO MAXX\n", "", "MAXX"},
    {"rename off a label", Ask::kRename, "L: PR|INT\n", "refused: there is no label here to rename"},
    {"prepare rename of a written line number", Ask::kPrepareRename, "100 PRINT 1\nGOTO 1|00\n",
     "refused: 100 is a line number written in the source, not a label name; it is not renamed"},
    {"prepare rename off a label", Ask::kPrepareRename, "L: PR|INT\n", ""},

    // Symbols: each label heads its part of the program.
    {"symbols", Ask::kSymbols, "[START]: PRINT \"HI\"\n  GOSUB SHOW\n[SHOW]:\n  RETURN\n[FINISH]: END\n",
     "START line 100 0:0-1:12\nSHOW line 120 2:0-3:8\nFINISH line 130 4:0-5:0\n"},
    {"symbols of indented labels and a label defined twice", Ask::kSymbols,
     "  [START]: PRINT 1\r\n   START: PRINT 2\r\n  [B]: END",
     "START line 100 0:0-1:17\nB line 120 2:0-2:8\n"},

    // Hover.
    {"hover on a reference", Ask::kHover, "START: PRINT \"HI\"\n  GOSUB [SH|OW]\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nFINISH: END\n",
     "SHOW: line 130\n\n130 PRINT X"},
    {"hover on a definition", Ask::kHover, "START: PRINT \"HI\"\n  GOSUB SHOW\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\n[FI|NISH]: END\n",
     "FINISH: line 150\n\n150 END"},
    {"hover on a statement", Ask::kHover, "START: PRINT \"HI\"\n  GOSUB SHOW\n  G|OTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nFINISH: END\n",
     "line 120: 12 of 160 characters\n\n120 GOTO 150"},
    {"hover past a label alone on its line", Ask::kHover, "SHOW:|\n  PRINT X\n", ""},
    {"hover on a remark kept by options with a blank behind them", Ask::kHover, "|REM HI\n",
     "line 100: 10 of 160 characters\n\n100 REM HI", "-R "},
    {"hover on a label not defined", Ask::kHover, "GOTO [NOW|HERE]\n", "NOWHERE: no label of this name is defined"},

    // Completion: only where a label is read.
    {"completion after GOTO", Ask::kCompletion, "LOOP: PRINT 1\nDONE: END\nGOTO [|]\n", "LOOP DONE"},
    {"completion of a label begun", Ask::kCompletion, "LOOP: PRINT 1\nDONE: END\nGOSUB [LO|]\n", "LOOP DONE"},
    {"completion after XX in a list", Ask::kCompletion, "LOOP: PRINT 1\nON K GOTO LOOP,XX [|]\n", "LOOP"},
    {"completion offers a label defined twice once", Ask::kCompletion,
     "LOOP: PRINT 1\nLOOP: PRINT 2\nDONE: END\nGOTO [|]\n", "LOOP DONE"},
    {"no completion after PRINT", Ask::kCompletion, "LOOP: PRINT 1\nPRINT |\n", ""},
    {"no completion inside XXGOTO", Ask::kCompletion, "LOOP: PRINT 1\nXX|GOTO\n", ""},

    // Folding: a subroutine from its label to the RETURN that ends it.
    {"a subroutine folds to its RETURN", Ask::kFolding, "START: PRINT 1\n  GOSUB SHOW\n  END\n[SHOW:\n  PRINT X\n]  RETURN\n", "3-5\n"},
    {"a RETURN behind IF ends no subroutine", Ask::kFolding, "GOSUB S\nEND\n[S: IF X THEN RETURN\n]  PRINT 1 : RETURN\nPRINT 2\n", "2-3\n"},
    {"a subroutine without a RETURN runs on into the next", Ask::kFolding, "GOSUB S\nEND\n[S: PRINT 1\n  PRINT 2\nT: PRINT 3\n]  RETURN\n", "2-5\n"},
    {"no fold for a label no GOSUB names", Ask::kFolding, "GOTO S\nS: PRINT 1\n  RETURN\n", ""},
    {"no fold for a subroutine on one line", Ask::kFolding, "GOSUB S\nS: RETURN\n", ""},
    {"no fold without a RETURN", Ask::kFolding, "GOSUB S\nS: PRINT 1\n  PRINT 2\n", ""},
    {"a RETURN in a remark kept by -R ends nothing", Ask::kFolding, "GOSUB S\nEND\nS: PRINT 1 : REM RETURN\n  PRINT \"RETURN\"\n", "", "-R"},
    {"a label alone on its line folds from its own line", Ask::kFolding, "GOSUB S\nEND\n[S:\n\n]  RETURN\n", "2-4\n"},
    {"folds in the client's lines", Ask::kFolding, "GOSUB S\r\nEND\r\n[S: PRINT 1\r\n]  RETURN\r\n", "2-3\n"},
    {"an #ifdef inside a subroutine folds as well", Ask::kFolding,
     "GOSUB S\nEND\n[S: PRINT 1\n[#ifdef DEBUG\n  PRINT 2\n]#endif\n]RETURN\n", "3-5\n2-6\n", "--directives"},
    {"a lone CR joins the lines as velprep reads them", Ask::kFolding, "GOSUB S\nEND\nS: PRINT 1\r  RETURN\n", ""},

    // Call hierarchy: the item of a label, and the calls to it and from it. Statements:
    // START 100, 110, 120, 130, SHOW 140, 150, TWICE 160, 170, 180, FINISH 190.
    {"the item of a subroutine", Ask::kCallItem,
     "START: PRINT \"HI\"\n  GOSUB SH|OW\n  GOSUB TWICE\n  GOTO FINISH\n[SHOW]:\n  PRINT X\n  RETURN\nTWICE: GOSUB SHOW\n"
     "  GOSUB show\n  RETURN\nFINISH: END\n",
     "SHOW 12 line 140 4:0-6:8\n"},
    {"the item of a label from its definition", Ask::kCallItem,
     "[ST|ART]: PRINT \"HI\"\n  GOSUB SHOW\n  GOSUB TWICE\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nTWICE: GOSUB SHOW\n"
     "  GOSUB show\n  RETURN\nFINISH: END\n",
     "START 12 line 100 0:0-3:13\n"},
    {"the item of a label that is no subroutine", Ask::kCallItem, "GOTO F|INISH\nPRINT 1\n[FINISH]: END\n",
     "FINISH 12 line 120 2:0-3:0\n"},
    {"no item on a word that is no label", Ask::kCallItem, "S: PR|INT 1\nGOSUB S\n", ""},
    {"no item for a label that is not defined", Ask::kCallItem, "GOSUB NOW|HERE\n", ""},
    {"the item of a line number written in the source", Ask::kCallItem, "[100] PRINT 1\nGOSUB 1|00\n",
     "100 12 line 100 0:0-2:0\n"},
    {"calls to a subroutine, by caller", Ask::kIncomingCalls,
     "START: PRINT \"HI\"\n  GOSUB [SHOW]\n  GOSUB TWICE\n  GOTO FINISH\nS|HOW:\n  PRINT X\n  RETURN\nTWICE: GOSUB [SHOW]\n"
     "  GOSUB [show]\n  RETURN\nFINISH: END\n",
     "START line 100 0:0-3:13\nTWICE line 160 7:0-9:8\n"},
    {"calls from a label's part of the program", Ask::kOutgoingCalls,
     "STA|RT: PRINT \"HI\"\n  GOSUB [SHOW]\n  GOSUB [TWICE]\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nTWICE: GOSUB SHOW\n"
     "  GOSUB show\n  RETURN\nFINISH: END\n",
     "SHOW line 140 4:0-6:8\nTWICE line 160 7:0-9:8\n"},
    {"calls from a subroutine to one label", Ask::kOutgoingCalls,
     "START: PRINT \"HI\"\n  GOSUB SHOW\n  GOSUB TWICE\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nTWICE: GOSUB [SHOW]\n"
     "  GOSUB [show]\n  RETURN\nFINISH: END\nGOTO TW|ICE\n",
     "SHOW line 140 4:0-6:8\n"},
    {"GOTO is no call", Ask::kIncomingCalls, "GOTO |S\nS: RETURN\n", ""},
    {"a call inside a subroutine is its call, behind a label of a loop", Ask::kIncomingCalls,
     "GOSUB S\nEND\nS: PRINT 1\nLOOP: GOSUB [T]\nIF X THEN XX LOOP\nRETURN\n|T: RETURN\n", "S line 120 2:0-5:6\n"},
    {"a call behind a subroutine's RETURN belongs to the label in front", Ask::kIncomingCalls,
     "GOSUB S\nEND\nS: RETURN\nM: PRINT 1\nGOSUB [T]\nGOSUB [T]\n|T: RETURN\n", "M line 130 3:0-5:7\n"},
    {"calls in front of the first label", Ask::kIncomingCalls, "  GOSUB [S]\nEND\n|S: RETURN\n",
     "prog.bas in front of the first label 0:0-1:3\n"},
    {"calls to a label defined twice go to the first", Ask::kIncomingCalls,
     "  GOSUB [S]\nEND\nS: RETURN\n|S: PRINT 2\n", "prog.bas in front of the first label 0:0-1:3\n"},

    // Calls, folds and labels across the files of a program.
    {"calls to a subroutine of an included file", Ask::kIncomingCalls,
     "START: GOSUB [CHIME]\nEND\n#include \"lib.bas\"\n", "START line 100 0:0-3:0\n", "--directives", "NAMED", "",
     {{"lib.bas", "|CHIME: PRINT 1\n  RETURN\n"}}},
    {"calls from an included file to the program", Ask::kOutgoingCalls,
     "START: GOSUB CHIME\nEND\nBEEP: RETURN\n#include \"lib.bas\"\n", "BEEP line 120 2:0-2:12\n", "--directives",
     "NAMED", "", {{"lib.bas", "|CHIME: GOSUB [BEEP]\n  RETURN\n"}}},
    {"the item of a subroutine of an included file", Ask::kCallItem, "GOSUB CH|IME\nEND\n#include \"lib.bas\"\n",
     "CHIME 12 line 120 0:0-1:8 in lib.bas\n", "--directives", "NAMED", "",
     {{"lib.bas", "[CHIME]: PRINT 1\n  RETURN\n", false}}},
    {"a subroutine of an included file folds there", Ask::kFolding, "GOSUB CHIME\nEND\n#include \"lib.bas\"\n", "0-1\n",
     "--directives", "NAMED", "", {{"lib.bas", "|[CHIME: PRINT 1\n]  RETURN\n"}}},
    {"the labels of an included file among the workspace's", Ask::kWorkspaceSymbols,
     "[START]: GOSUB CHIME\n#include \"lib.bas\"\n", "START\nCHIME\n", "--directives", "NAMED", "",
     {{"lib.bas", "[CHIME]: RETURN\n", false}}},

    // Workspace symbols: the labels whose names hold the query's letters in order.
    {"every label for an empty query", Ask::kWorkspaceSymbols,
     "[START]: GOSUB SHOW\n[SHOW]: RETURN\nSHOW: PRINT 2\n[TWICE]: END\n", "START\nSHOW\nTWICE\n"},
    {"labels holding the query's letters in order", Ask::kWorkspaceSymbols,
     "START: GOSUB SHOW\n[SHOW]: RETURN\n[Sew]: PRINT 2\nTWICE: END\n", "SHOW\nSew\n", "", "NAMED", "", {}, "sW"},
    {"workspace symbols in included files, a file two programs read once", Ask::kWorkspaceSymbols,
     "#include \"lib.bas\"\n[START]: GOSUB CHIME\n", "OTHER\nCHIME\nSTART\n", "--directives", "NAMED", "",
     {{"lib.bas", "[CHIME]: RETURN\n", false}, {"other.bas", "#include \"lib.bas\"\n[OTHER]: GOSUB CHIME\n"}}},
    {"no label matches", Ask::kWorkspaceSymbols, "START: GOSUB SHOW\nSHOW: RETURN\n", "", "", "NAMED", "", {}, "XYZ"},

    // Diagnostics, each on what it concerns.
    {"a label not found", Ask::kDiagnostics, "A: GOTO A\n  GOTO [NOWHERE]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\n"},
    {"a duplicate label alone on its line runs to its statement", Ask::kDiagnostics,
     "A: PRINT 1\n[A:\n  PRINT 2]\nGOTO A\n", "error: **Error**  Duplicate Label Found!  Input File Line # 3\n"},
    {"a keyword without a label", Ask::kDiagnostics, "  [GOSUB]\n", "error: **Error**  No Label!  Input File Line # 1\n"},
    // The places that `velprep --warn` names (tests/driver/driver_test.cpp has the same
    // programs): a line too long from its statement on, behind blanks and label.
    {"a line too long", Ask::kDiagnostics, "  [PRINT \"" + kLong + "\"]\n",
     "error: **Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"},
    {"a line too long behind its label", Ask::kDiagnostics, "B: [PRINT \"" + kLong + "\" : GOTO B]\n",
     "error: **Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"},
    {"a label not found behind eight blanks and GOSUB", Ask::kDiagnostics, "A: PRINT\n        GOSUB [X[GOTOA]]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\n"
     "warning[in-name]: GOTO inside the word XGOTOA: the label A after it was replaced by 100\n"},
    {"no label after XX before a letter of two bytes", Ask::kDiagnostics, "A: PRINT\nPRINT 1:[XX][]\xC3\xA9:GOTO A\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\n"
     "warning[in-name]: XX inside the word 1:XX\xC3\xA9:GOTO: the marker was deleted, and no label after it was "
     "found\n"},
    {"a GOSUB label where a GOTO one stood", Ask::kDiagnostics,
     "LONGLABELNAM: PRINT 1\nGOTO LONGLABELNAM:GOTO [NF]:GOSUB [NF]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\nerror: **Error**  Label Not Found!  Input File Line # 2\n"},
    {"no label after GOSUB where a GOTO stood", Ask::kDiagnostics, "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO [X]:[GOSUB]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\nerror: **Error**  No Label!  Input File Line # 2\n"},
    {"no label after XX where a GOTO stood", Ask::kDiagnostics, "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO [X]:[XX]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\nerror: **Error**  No Label!  Input File Line # 2\n"},
    {"a GOSUB label that begins with GOTO", Ask::kDiagnostics, "A: PRINT 1\nGOSUB [[GOTO[X]]]:GOTO A\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\nerror: **Error**  Label Not Found!  Input File Line # 2\n"
     "warning[in-name]: GOTO inside the word GOTOX:GOTO: no label after it was found\n"},
    {"a label not found after XX", Ask::kDiagnostics, "IF A THEN XX [NOWHERE]\n",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"},
    {"a label not found after GOTO inside a word", Ask::kDiagnostics, "A = [GOTO[NOWHERE]]\n",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"
     "warning[in-name]: GOTO inside the word GOTONOWHERE: no label after it was found\n"},
    {"a label not found at the end of the text after CR alone", Ask::kDiagnostics, "GOTO [NOWHERE]\r",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"},
    {"a label not found before two CRs", Ask::kDiagnostics, "GOTO [NOWHERE]\r\r\nPRINT 1\n",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"},
    {"a label that a lone CR cuts in two for the client", Ask::kDiagnostics, "GOTO [NOWHERE\rPRINT] 1\n",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"},
    {"a label not found before CR LF", Ask::kDiagnostics, "GOTO [NOWHERE]\r\nPRINT 1\n",
     "error: **Error**  Label Not Found!  Input File Line # 1\n"},
    {"references right behind a CR inside a line", Ask::kReferencesAll, "[|L]: PRINT 1\nGOTO \r[L]:GOSUB\r\r [L]\r\n", ""},
    {"a label at the end of the text after CR alone", Ask::kReferencesAll, "[L]: GOTO [L|]\r\nGOTO [L]\r", ""},
    {"input lines as velprep counts them", Ask::kDiagnostics, "A: PRINT 1\r\nB: PRINT 2\rGOTO [NOWHERE]\nGOTO A:GOTO B\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\n"},
    {"warnings", Ask::kDiagnostics, "LOOP: PRINT 1\nIF A THEN [LOOP]\nGOTO LOOP\n[SPARE]: END\n",
     "warning[unreplaced]: label LOOP after THEN is not replaced by a line number; write XX in front of it\n"
     "warning[unused-label]: label SPARE is defined but nothing refers to it\n"},
    {"a warned label that a lone CR cuts in two for the client", Ask::kDiagnostics,
     "A: GOTO A\r\n[SP\rARE]: END\r\n",
     "warning[unused-label]: label SPARE is defined but nothing refers to it\n"},
    {"a byte order mark in front is no part of the program", Ask::kDiagnostics,
     "\xEF\xBB\xBFSTART: IF A THEN [START]\n  GOTO START\n",
     "warning[unreplaced]: label START after THEN is not replaced by a line number; write XX in front of it\n"},
    {"places on the first line stand behind a byte order mark", Ask::kDefinition,
     "\xEF\xBB\xBF[START]: IF A THEN START\n  GOTO ST|ART\n", ""},
    {"two programs open, each with its own diagnostics", Ask::kDiagnostics, "A: GOTO A\nGOTO [B]\n",
     "error: **Error**  Label Not Found!  Input File Line # 2\n== other.bas ==\n"
     "error: **Error**  Label Not Found!  Input File Line # 3\n", "", "NAMED", "",
     {{"other.bas", "B: PRINT 1\nGOTO B\nGOSUB [A]\n"}}},
    // Programs of several files (#include): each place in the file it stands in.
    {"a label not found in an included file is shown in that file", Ask::kDiagnostics,
     "#include \"lib.bas\"\nGOSUB CHIME\n", "== lib.bas ==\nerror: **Error**  Label Not Found!  Input File Line # 2\n",
     "--directives", "NAMED", "", {{"lib.bas", "CHIME: PRINT 1\n  GOTO [NOWHERE]\n", false}}},
    {"the same in an included file that is open", Ask::kDiagnostics,
     "#include \"lib.bas\"\nGOSUB CHIME\n", "== lib.bas ==\nerror: **Error**  Label Not Found!  Input File Line # 2\n",
     "--directives", "NAMED", "", {{"lib.bas", "CHIME: PRINT 1\n  GOTO [NOWHERE]\n"}}},
    {"an included file's labels serve the including file and the other way round", Ask::kDiagnostics,
     "#include \"lib.bas\"\nGOSUB CHIME\nDONE: GOTO [NOWHERE]\n",
     "error: **Error**  Label Not Found!  Input File Line # 3\n== lib.bas ==\n", "--directives", "NAMED", "",
     {{"lib.bas", "CHIME: GOTO DONE\n", false}}},
    {"an include not found is an error on its line", Ask::kDiagnostics, "A: GOTO A\n[#include \"gone.bas\"]\n",
     "error: \"gone.bas\" not found; looked in /\n", "--directives"},
    {"a directive error in an included file", Ask::kDiagnostics, "#include \"lib.bas\"\nA: GOTO A\n",
     "== lib.bas ==\nerror: #endif without #ifdef\n", "--directives", "NAMED", "",
     {{"lib.bas", "PRINT 1\n[#endif]\n", false}}},
    {"definition in an included file", Ask::kDefinition, "#include \"lib.bas\"\nGOSUB CH|IME\n", "", "--directives",
     "NAMED", "", {{"lib.bas", "[CHIME]: RETURN\n", false}}},
    {"definition from an included file that is open", Ask::kDefinition,
     "#include \"lib.bas\"\nGOSUB CHIME\n[DONE]: END\n", "", "--directives", "NAMED", "",
     {{"lib.bas", "CHIME: GOTO DO|NE\n"}}},
    {"references in every file", Ask::kReferencesAll, "#include \"lib.bas\"\nGOSUB [CH|IME]\n", "", "--directives",
     "NAMED", "", {{"lib.bas", "[CHIME]: PRINT 1\nGOTO [CHIME]\n", false}}},
    {"references from an open included file", Ask::kReferences, "#include \"lib.bas\"\nGOSUB [CHIME]\nEND\n", "",
     "--directives", "NAMED", "", {{"lib.bas", "C|HIME: RETURN\n"}}},
    {"rename edits every file that holds the label", Ask::kRename, "#include \"lib.bas\"\nGOSUB C|HIME\n",
     "#include \"lib.bas\"\nGOSUB NAMED\n== lib.bas ==\nNAMED: GOTO NAMED\n", "--directives", "NAMED", "",
     {{"lib.bas", "CHIME: GOTO CHIME\n", false}}},
    {"rename in a file included twice edits each of its places once", Ask::kRename,
     "#include \"lib.bas\"\n#include \"lib.bas\"\nC|HIME: END\n",
     "#include \"lib.bas\"\n#include \"lib.bas\"\nM: END\n== lib.bas ==\nGOTO M:GOSUB M\n", "--directives", "M",
     "", {{"lib.bas", "GOTO CHIME:GOSUB CHIME\n", false}}},
    {"a rename onto a label of an included file is refused", Ask::kRename, "#include \"lib.bas\"\n|A: GOSUB CHIME\n",
     "refused: a label CHIME exists already (input line 1); letter case does not tell labels apart, so A is not "
     "renamed",
     "--directives", "CHIME", "", {{"lib.bas", "CHIME: GOTO A\n", false}}},
    {"completion offers the labels of included files", Ask::kCompletion, "#include \"lib.bas\"\nSTART: GOSUB [|]\n",
     "CHIME START", "--directives", "NAMED", "", {{"lib.bas", "CHIME: GOTO START\n", false}}},
    {"completion offers defined names where a label is read", Ask::kCompletion,
     "#define TARGET START\nSTART: GOTO [|]\n", "START SPEED TARGET", "--define=SPEED=9"},
    {"completion of a defined name begun", Ask::kCompletion, "#define SPEED 9\nPRINT [S|]\n", "SPEED",
     "--directives"},
    {"document links on the include lines that were followed", Ask::kLinks,
     "#include \"[lib.bas]\"\n  #INCLUDE   \"[sub/more.bas]\"\n#include \"gone.bas\"\nGOSUB CHIME\n",
     "lib.bas\nsub/more.bas\n", "--directives", "NAMED", "",
     {{"lib.bas", "CHIME: RETURN\n", false}, {"sub/more.bas", "PRINT 2\n"}}},
    {"document links in an included file", Ask::kLinks, "#include \"lib.bas\"\n", "more.bas\n", "--directives",
     "NAMED", "", {{"lib.bas", "|#include \"[more.bas]\"\n"}, {"more.bas", "PRINT 2\n", false}}},
    {"an #ifdef folds through its #endif, nested ones too", Ask::kFolding,
     "[#ifdef DEBUG\n  PRINT 1\n[  #ifndef QUIET\n  PRINT 2\n]  #ENDIF\n#else\nPRINT 3\n]#endif\nEND\n",
     "2-4\n0-7\n", "--directives"},
    {"folding in an included file that is open", Ask::kFolding, "#include \"lib.bas\"\n#ifdef X\n#endif\n",
     "1-4\n", "--directives", "NAMED", "", {{"lib.bas", "|PRINT 1\n[#ifdef X\nPRINT 2\nPRINT 3\n]#endif\n"}}},
    {"an unused label of an included file is no warning", Ask::kDiagnostics, "#include \"lib.bas\"\nGOSUB CHIME\n",
     "== lib.bas ==\n", "--directives", "NAMED", "", {{"lib.bas", "CHIME: RETURN\nSPARE: END\n", false}}},
    {"unless --warn=unused-label asks for it", Ask::kDiagnostics, "#include \"lib.bas\"\nGOSUB CHIME\n",
     "== lib.bas ==\nwarning[unused-label]: label SPARE is defined but nothing refers to it\n",
     "--directives --warn=unused-label", "NAMED", "", {{"lib.bas", "CHIME: RETURN\n[SPARE]: END\n", false}}},
    {"a warning left out", Ask::kDiagnostics, "LOOP: PRINT 1\nIF A THEN [LOOP]\nGOTO LOOP\nSPARE: END\n",
     "warning[unreplaced]: label LOOP after THEN is not replaced by a line number; write XX in front of it\n",
     "--warn=no-unused-label"},

    // Inlay hints: the number in front of each statement, the target's behind each reference.
    {"inlay hints", Ask::kInlayHints,
     "START: PRINT \"HI\"\n  GOSUB SHOW\n  GOTO FINISH\nSHOW:\n  PRINT X\n  RETURN\nFINISH: END\n",
     "START: {100 }PRINT \"HI\"\n  {110 }GOSUB SHOW{ \u2192 130}\n  {120 }GOTO FINISH{ \u2192 150}\nSHOW:\n  {130 }PRINT X\n"
     "  {140 }RETURN\nFINISH: {150 }END\n"},
    {"inlay hints of every target in text order, none for a label not found", Ask::kInlayHints,
     "A: ON K GOSUB B,XX A:GOTO NOPE:XX B\nB: IF X THEN XX A ELSE GOTO B\n",
     "A: {1000 }ON K GOSUB B{ \u2192 1005},XX A{ \u2192 1000}:GOTO NOPE:XX B{ \u2192 1005}\n"
     "B: {1005 }IF X THEN XX A{ \u2192 1000} ELSE GOTO B{ \u2192 1005}\n",
     "-N1000 -I5"},
    {"inlay hints around remarks dropped, lone CRs and written numbers", Ask::kInlayHints,
     "REM gone\n10 PRINT 1\r\n  20 GOTO 10:\rGOSUB 20\n",
     "REM gone\n10 {10 }PRINT 1\r\n  20 {20 }GOTO 10{ \u2192 10}:\rGOSUB 20{ \u2192 20}\n"},
    {"inlay hints stop where the run stopped", Ask::kInlayHints,
     "L: PRINT 1\nGOTO L\nPRINT 3\nGOTO L\n",
     "L: {29990 }PRINT 1\n{30000 }GOTO L{ \u2192 29990}\nPRINT 3\nGOTO L\n", "-N29990"},

    // Semantic tokens: what the run makes a label, and the reader's parts around it.
    {"semantic tokens", Ask::kSemanticTokens,
     "[START]: [PRINT] [\"HI\"]:[REM] is [REM hi: GOTO X]\n  [GOSUB] [SHOW]\n[SHOW]: [IF] X [THEN] [XX] [START] [ELSE] [PRINT] [LEFT$](A$,[2.5])\n",
     "label* keyword string keyword comment keyword label label* keyword keyword macro label keyword keyword keyword number"},
    {"semantic tokens: a word is a label only where the program makes it one", Ask::kSemanticTokens,
     "[LOOP]: [PRINT] LOOP\n[GOTO] [LOOP]:[GOTO] [NOPE]\n[100] [IF] A [THEN] [100]\n",
     "label* keyword keyword label keyword label label* keyword keyword number"},
    {"semantic tokens of a reference in a string cut the string", Ask::kSemanticTokens,
     "[L]: [PRINT] [\"GOTO ][L][\"] + [\"][XX][ ][L][\"]\n",
     "label* keyword string label string string macro string label string"},
    {"semantic tokens as a delta", Ask::kSemanticTokensDelta,
     "[A]: [PRINT] [1]\n[B]: [GOSUB] [A]:[GOTO] [C]\n[C]: [END]\n",
     "label* keyword number label* keyword label keyword label label* keyword", "", "NAMED",
     "A: PRINT 1\nB: GOSUB A:GOTO B\nREM x\nC: END\n"},
    {"semantic tokens as a delta from nothing", Ask::kSemanticTokensDelta, "[A]: [GOTO] [A] [REM loop]\n",
     "label* keyword label comment"},
    {"semantic tokens past the limits and across a lone CR", Ask::kSemanticTokens,
     "[L]: [PRINT] [1]\n[PRINT] [2]\n[PRINT] [3]\n[M]: [GOTO] [L]:\r[GOSUB] [M]\n",
     "label* keyword number keyword number keyword number label* keyword label keyword label", "-N29990"},

    // Code actions: the fixes of the diagnostics at the place asked.
    {"write XX in front of a target after THEN", Ask::kCodeActions, "LOOP: PRINT 1\nIF A THEN [LO|OP]\nGOTO LOOP\n",
     "Write XX in front of LOOP (preferred)\nLOOP: PRINT 1\nIF A THEN XX LOOP\nGOTO LOOP\n"},
    {"write XX in front of a later target of an ON list", Ask::kCodeActions, "A: PRINT\nB: ON K GOTO A, [|B]\n",
     "Write XX in front of B (preferred)\nA: PRINT\nB: ON K GOTO A, XX B\n"},
    {"every label that did you mean offers", Ask::kCodeActions,
     "LOOP1: PRINT\nLOOP2: PRINT\nGOTO LOOP1:GOSUB [LO|OP3]\n",
     "Change LOOP3 to LOOP1\nLOOP1: PRINT\nLOOP2: PRINT\nGOTO LOOP1:GOSUB LOOP1\n"
     "Change LOOP3 to LOOP2\nLOOP1: PRINT\nLOOP2: PRINT\nGOTO LOOP1:GOSUB LOOP2\n"},
    {"the one label that did you mean offers", Ask::kCodeActions, "START: PRINT\nSTAR2: GOTO START:XX [|STRAT]\n",
     "Change STRAT to START (preferred)\nSTART: PRINT\nSTAR2: GOTO START:XX START\n"},
    {"no label near one not found", Ask::kCodeActions, "START: PRINT\nGOTO |ELSEWHERE\n", ""},
    {"remove an unused label", Ask::kCodeActions, "A: GOTO A\n  [SP|ARE]:  PRINT 1\n",
     "Remove the unused label SPARE (preferred)\nA: GOTO A\n  PRINT 1\n"},
    {"remove an unused label alone on its line", Ask::kCodeActions, "A: GOTO A\r\n[SPARE|]:\r\n  PRINT 1\r\n",
     "Remove the unused label SPARE (preferred)\nA: GOTO A\r\n  PRINT 1\r\n"},
    {"write GO TO as GOTO", Ask::kCodeActions, "A: PRINT\nON K go   to A, [|A]\n",
     "Write go   to as goto (preferred)\nA: PRINT\nON K goto A, A\n"},
    {"split a long line at the last colon where the first part fits", Ask::kCodeActions,
     "  A: [PRINT 1: PRINT \"" + std::string(120, 'x') + "\": PRINT \"" + std::string(100, 'y') + "\" :  GOTO |A]\n",
     "Split the line at the colon in front of PRINT \"yyyyyyyyyyyyy (preferred)\n  A: PRINT 1: PRINT \"" +
         std::string(120, 'x') + "\"\n  PRINT \"" + std::string(100, 'y') + "\" :  GOTO A\n"},
    {"no split behind an IF", Ask::kCodeActions, "IF A THEN PRINT \"" + kLong + "\": CLS: PRINT |1\n", ""},
    {"no split where a label would begin the new line", Ask::kCodeActions, "[PRINT 1:CLS: PRINT \"" + kLong + "|\"]\n",
     "Split the line at the colon in front of PRINT \"yyyyyyyyyyyyy (preferred)\nPRINT 1:CLS\nPRINT \"" + kLong + "\"\n"},
    {"no fix away from a diagnostic", Ask::kCodeActions, "LOOP: PRINT 1\nIF| A THEN LOOP\nGOTO LOOP\n", ""},
};
// clang-format on

class FeatureTable : public ::testing::TestWithParam<FeatureRow> {};

TEST_P(FeatureTable, Answers) {
  const FeatureRow& row = GetParam();
  // The answer is formed completely before anything is compared, so a failing row reports both its
  // brackets and its text.
  const auto [ranges, text] = Answer(row);
  std::string expected = row.program;
  // Builds the same layout as RowFiles::Joined: prog.bas first without a name line, then each file
  // behind its own. A change to one of the two has to be made in the other.
  for (const FeatureFile& f : row.files) expected += "== " + f.name + " ==\n" + f.program;
  // Only the request's mark goes. The brackets stay, because they are what the answer is compared
  // by.
  expected.erase(std::remove(expected.begin(), expected.end(), '|'), expected.end());
  EXPECT_EQ(ranges, expected) << row.name;
  EXPECT_EQ(text, row.text) << row.name;
}

// GoogleTest wants names that are unique and made of letters, digits and underscores. The first
// row, "definition from GOTO", becomes "0_definition_from_GOTO", and the index in front keeps rows
// apart whose names differ in other characters only.
std::string RowName(const ::testing::TestParamInfo<FeatureRow>& info) {
  std::string name = std::to_string(info.index) + "_";
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // have.
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Makes one test of each row, so a failing row does not stop the others and can be run alone by
// its name.
INSTANTIATE_TEST_SUITE_P(Rows, FeatureTable, ::testing::ValuesIn(kRows), RowName);

// ---------------------------------------------------------------------------------------
// Conversations of more than one request.

TEST(Features, HoverInMarkdownWhenTheClientTakesIt) {
  Conversation m;
  // The client lists its formats in order of preference, with markdown in front. The table's rows
  // offer plain text alone, so this is the other branch.
  m.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}});
  m.Open(kProgram);
  const Json hover = m.Result("textDocument/hover", Conversation::At(1, 9));
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  // The statement stands in a code fence so that the client does not read its characters as
  // markup. The headline is the same as in plain text.
  EXPECT_EQ(hover["contents"]["value"], "SHOW: line 130\n\n```\n130 PRINT X\n```");
}

// The output file the server never writes still counts for the size rule: a program
// whose output passes it gets the message, which names no line, on the first line.
TEST(Features, OutputTooLargeThoughNothingIsWritten) {
  Conversation c;
  c.Initialize();
  std::string program;
  // Each statement has 108 characters, well below the limit for a line, and 400 of them stay below
  // the 600th statement. Together they are over 43000 characters, so the size of 30000 bytes is
  // the one rule that is broken.
  for (int i = 0; i < 400; ++i) program += "PRINT \"" + std::string(100, 'z') + "\"\n";
  c.Open(program);
  const Json diagnostics = c.Diagnostics();
  // ASSERT and not EXPECT, since the lines below read the first element, which must exist.
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump(1);
  EXPECT_EQ(diagnostics[0]["message"], "**Error** Maximum Output File Size Reached(30000 Bytes)!");
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);
}

TEST(Features, IncrementalChangesAreAnalysedAgain) {
  Conversation c;
  c.Initialize();
  c.Open("GOTO DONE\n", "file:///e.bas");
  // DONE is not defined yet, which is the one error that the next change takes away.
  EXPECT_EQ(c.Diagnostics("file:///e.bas").size(), 1u);
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 2}}},
                                      {"contentChanges", {{{"range", RangeJson(1, 0, 0)}, {"text", "DONE: END\n"}}}}});
  EXPECT_TRUE(c.Diagnostics("file:///e.bas").empty());
  // A change without a version is applied all the same; the diagnostics carry the last
  // version the client gave.
  EXPECT_TRUE(c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}}},
                                                  {"contentChanges", {{{"text", "GOTO NOWHERE\n"}}}}})
                  .empty());
  // didChange itself sends nothing, as the check above states. The analysis waits for
  // RunPendingWork, and what it publishes is then the last message.
  c.server().RunPendingWork();
  ASSERT_EQ(c.sent().back()["method"], "textDocument/publishDiagnostics");
  // Version 2 came with the earlier change. The one without a version leaves it standing.
  EXPECT_EQ(c.sent().back()["params"]["version"], 2);
  EXPECT_EQ(c.sent().back()["params"]["diagnostics"].size(), 1u);
  // A version of null is treated like a missing one. The new text names two labels that do not
  // exist, which shows that the change was applied.
  EXPECT_TRUE(c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}, {"version", nullptr}}},
                                                  {"contentChanges", {{{"text", "GOTO NOWHERE:GOSUB X\n"}}}}})
                  .empty());
  c.server().RunPendingWork();
  EXPECT_EQ(c.sent().back()["params"]["version"], 2);
  EXPECT_EQ(c.sent().back()["params"]["diagnostics"].size(), 2u);
  // A full replacement, then a bad change that leaves the text as it was.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 3}}},
                                      {"contentChanges", {{{"text", "GOSUB X\nGOSUB Y\n"}}}}});
  EXPECT_EQ(c.Diagnostics("file:///e.bas").size(), 2u);
  // The notification holds a good change followed by a bad one. The good one, which would make the
  // text "END", must not stay either: the changes of one notification are taken together or not at
  // all.
  const std::vector<Json> sent =
      c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 4}}},
                                          {"contentChanges", {{{"text", "END\n"}}, {{"range", "bad"}, {"text", ""}}}}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  // Conversation::Diagnostics gives null when nothing was published and an empty array when a file
  // was cleared. Comparing with null tells the two apart.
  EXPECT_EQ(c.Diagnostics("file:///e.bas"), Json());  // nothing changed, nothing published
  // Closing clears the diagnostics; the document is gone afterwards.
  const std::vector<Json> closed = c.Notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///e.bas"}}}});
  // Clearing comes with the close itself and does not wait for RunPendingWork.
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["params"]["diagnostics"], Json::array());
  // A request for a document that is not open is an error with a code and not an empty answer.
  EXPECT_EQ(c.Request("textDocument/hover", Conversation::At(0, 0, "file:///e.bas"))["error"]["code"], kInvalidParams);
}

// Parameters for a range in prog.bas. The arguments are unsigned, so a test that wants a negative
// line writes it into the result afterwards.
Json RangeParams(std::uint64_t fromLine, std::uint64_t fromCharacter, std::uint64_t toLine, std::uint64_t toCharacter) {
  return {{"textDocument", {{"uri", "file:///prog.bas"}}},
          {"range",
           {{"start", {{"line", fromLine}, {"character", fromCharacter}}},
            {"end", {{"line", toLine}, {"character", toCharacter}}}}}};
}

// Keeps the labels and their order and drops positions and padding, which the rows for inlay hints
// check in full.
std::vector<std::string> HintLabels(const Json& hints) {
  std::vector<std::string> labels;
  for (const Json& h : hints) labels.push_back(h["label"]);
  return labels;
}

TEST(Features, InlayHintsOfARangeAndOffBySetting) {
  Conversation c;
  // The server may ask for a refresh only if the client says that it supports one, so the
  // capability has to be given here for the refresh expected further down.
  const Json capabilities = c.Initialize({{"workspace", {{"inlayHint", {{"refreshSupport", true}}}}}})["capabilities"];
  EXPECT_EQ(capabilities["inlayHintProvider"], true);
  c.Open(kProgram);
  // The hints of lines 1 and 2 only; a range given end first is the same range.
  const std::vector<std::string> middle = {"110", "\u2192 130", "120", "\u2192 150"};
  EXPECT_EQ(HintLabels(c.Result("textDocument/inlayHint", RangeParams(1, 0, 2, 40))), middle);
  EXPECT_EQ(HintLabels(c.Result("textDocument/inlayHint", RangeParams(2, 40, 1, 0))), middle);
  // A range past the end of the document holds nothing; one running past it is cut there.
  EXPECT_EQ(c.Result("textDocument/inlayHint", RangeParams(90, 0, 99, 7)), Json::array());
  EXPECT_EQ(HintLabels(c.Result("textDocument/inlayHint", RangeParams(6, 0, 1u << 30, 1u << 30))),
            std::vector<std::string>{"150"});
  // A range that is no range is refused.
  Json bad = RangeParams(0, 0, 1, 0);
  // Set after the object is built, because RangeParams takes unsigned values only.
  bad["range"]["end"]["line"] = -1;
  EXPECT_EQ(c.Request("textDocument/inlayHint", bad)["error"]["code"], kInvalidParams);
  // Off by the setting, and the client is asked to fetch them again; then on once more.
  const std::vector<Json> sent =
      c.Notify("workspace/didChangeConfiguration", {{"settings", {{"velprep", {{"inlayHints", false}}}}}});
  // One message and no other: switching the hints changes no diagnostics, so none are published.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "workspace/inlayHint/refresh");
  EXPECT_FALSE(sent[0].contains("params"));
  EXPECT_EQ(c.Result("textDocument/inlayHint", RangeParams(0, 0, 7, 0)), Json::array());
  // The setting must be true or false. A string is reported to the user by showMessage, not put
  // down in the log.
  EXPECT_EQ(c.Notify("workspace/didChangeConfiguration", {{"settings", {{"velprep", {{"inlayHints", "no"}}}}}})
                .at(0)["method"],
            "window/showMessage");
  c.Notify("workspace/didChangeConfiguration", {{"settings", {{"velprep", {{"inlayHints", true}}}}}});
  EXPECT_EQ(HintLabels(c.Result("textDocument/inlayHint", RangeParams(0, 0, 0, 99))), std::vector<std::string>{"100"});
  // Given at the start, the setting holds from the first request.
  Conversation off;
  // The setting is given next to `options` in the initialization options, without any change of
  // configuration.
  off.Initialize(Json::object(), {{"inlayHints", false}});
  off.Open(kProgram);
  EXPECT_EQ(off.Result("textDocument/inlayHint", RangeParams(0, 0, 7, 0)), Json::array());
}

// A program of several files as it is edited: the diagnostics of each file go to its URI,
// follow a change of an included file that is open, and are cleared when a file no
// longer has any, or is no longer read.
TEST(Features, IncludedFilesAsTheyChange) {
  std::string folder = (std::filesystem::temp_directory_path() / "velprep-lsp-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  // The URIs are made by the same function that RowFiles uses for files in a folder. They serve as
  // keys into the published diagnostics below, so they have to match the server's spelling
  // exactly.
  const std::string prog = FileUriOfPath(folder + "/prog.bas");
  const std::string lib = FileUriOfPath(folder + "/lib.bas");
  const std::string disk = FileUriOfPath(folder + "/disk.bas");
  // This file is not opened at any time. What the server knows about it comes from the disk.
  std::ofstream(folder + "/disk.bas") << "SPARE: GOTO NOWHERE\n";
  // A change without a range replaces the whole text of the document.
  const auto change = [](Conversation& c, const std::string& uri, int version, const std::string& text) {
    c.Notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
  };
  // Gives an empty list for null as well as for an empty array. Where a file must really have been
  // published, the checks below use at(), which throws when the map has no entry for it.
  const auto messages = [](const Json& diagnostics) {
    std::vector<std::string> lines;
    for (const Json& d : diagnostics) lines.push_back(d["message"]);
    return lines;
  };
  const std::vector<std::string> none;
  const std::vector<std::string> firstLine = {"**Error**  Label Not Found!  Input File Line # 1"};
  Conversation c;
  // Without --directives the #include lines are not followed and the files would not form one
  // program.
  c.Initialize({}, {{"options", "--directives"}});
  // CHIME stands in lib.bas and SPARE in disk.bas, so prog.bas is free of errors only if the
  // labels of both included files are seen.
  c.Open("#include \"lib.bas\"\n#include \"disk.bas\"\nGOSUB CHIME:GOTO SPARE\n", prog);
  c.Open("CHIME: GOTO NOWHERE\n", lib);
  std::map<std::string, Json> shown = c.AllDiagnostics();
  EXPECT_EQ(messages(shown[prog]), none);
  EXPECT_EQ(messages(shown[lib]), firstLine);
  EXPECT_EQ(messages(shown[disk]), firstLine);
  // In "CHIME: GOTO NOWHERE" the label after GOTO begins at character 12 and has seven letters,
  // which gives 12 to 19.
  EXPECT_EQ(shown[lib][0]["range"], RangeJson(0, 12, 19));
  // The included file mended: its diagnostics go, and the including program is run again.
  change(c, lib, 2, "CHIME: RETURN\n");
  shown = c.AllDiagnostics();
  EXPECT_EQ(messages(shown.at(lib)), none);
  EXPECT_EQ(messages(shown.at(prog)), none);
  // The error in disk.bas has not changed, but the program was run again as a whole and its files
  // are published again.
  EXPECT_EQ(messages(shown.at(disk)), firstLine);
  // A label the including file needs goes from the included one: the including file shows it.
  change(c, lib, 3, "RING: GOTO RING\n");
  shown = c.AllDiagnostics();
  EXPECT_EQ(messages(shown.at(prog)), std::vector<std::string>{"**Error**  Label Not Found!  Input File Line # 3"});
  EXPECT_EQ(shown.at(prog)[0]["range"], RangeJson(2, 6, 11));
  EXPECT_EQ(shown.at(lib), Json::array());
  // The includes dropped: the file on the disk is cleared, the open one is a program of
  // its own.
  change(c, prog, 2, "GOSUB RING\n");
  shown = c.AllDiagnostics();
  // An empty array has to be sent for a file that the program stopped reading, or the client would
  // go on showing its old errors.
  EXPECT_EQ(shown.at(disk), Json::array());
  // RING is defined in lib.bas, which is open but no longer included. Labels are shared within one
  // program and not between open documents.
  EXPECT_EQ(messages(shown.at(prog)), firstLine);
  EXPECT_EQ(shown.at(lib), Json::array());
  // Included again, then closed: its diagnostics stay while the program reads it.
  change(c, prog, 3, "#include \"lib.bas\"\nGOSUB RING\n");
  change(c, lib, 4, "RING: GOTO NOWHERE\n");
  shown = c.AllDiagnostics();
  // The error is found while lib.bas is both open and included. The next step takes away the open
  // document and leaves the include.
  EXPECT_EQ(messages(shown.at(lib)), firstLine);
  EXPECT_EQ(messages(shown.at(prog)), none);
  // Written before the close, because from then on the server reads the file from the disk. Its
  // text differs from the open one: the error gone from the diagnostics shows which of the two was
  // used.
  std::ofstream(folder + "/lib.bas") << "RING: RETURN\n";
  c.Notify("textDocument/didClose", {{"textDocument", {{"uri", lib}}}});
  shown = c.AllDiagnostics();
  EXPECT_EQ(messages(shown.at(lib)), none);  // the file as saved on the disk
  EXPECT_EQ(messages(shown.at(prog)), none);
  // The program closed: the file it read from the disk is cleared with it.
  std::ofstream(folder + "/lib.bas") << "RING: GOTO GONE\n";
  // The text is the same as in version 3. The change makes the server run the program again and so
  // read the new lib.bas from the disk, as no notice about the file itself is sent here.
  change(c, prog, 4, "#include \"lib.bas\"\nGOSUB RING\n");
  EXPECT_EQ(messages(c.AllDiagnostics().at(lib)), firstLine);
  std::map<std::string, Json> cleared;
  // Closing answers with the clearing messages at once, so they are taken from what Notify
  // returns.
  for (const Json& m : c.Notify("textDocument/didClose", {{"textDocument", {{"uri", prog}}}})) {
    if (m.value("method", "") == "textDocument/publishDiagnostics")
      cleared[m["params"]["uri"]] = m["params"]["diagnostics"];
  }
  // Both files are cleared and no third one. disk.bas was cleared when its include was dropped and
  // must not appear again.
  EXPECT_EQ(cleared, (std::map<std::string, Json>{{lib, Json::array()}, {prog, Json::array()}}));
  // Nothing is left to analyse, and no late message brings the diagnostics back.
  EXPECT_TRUE(c.AllDiagnostics().empty());
  std::filesystem::remove_all(folder);
}

TEST(Features, SemanticTokenDeltasAgainstTheLastResult) {
  Conversation c;
  const Json provider = c.Initialize()["capabilities"]["semanticTokensProvider"];
  // The order counts as much as the names, since tokens refer to their type by index. The table's
  // rows decode with the same order.
  EXPECT_EQ(provider["legend"]["tokenTypes"],
            Json::array({"label", "keyword", "comment", "string", "number", "macro"}));
  EXPECT_EQ(provider["legend"]["tokenModifiers"], Json::array({"declaration"}));
  EXPECT_EQ(provider["full"]["delta"], true);
  c.Open(kProgram);
  const Json document = {{"textDocument", {{"uri", "file:///prog.bas"}}}};
  // This result and its id are the base of the delta. The server has to keep it to work out what
  // changed.
  const Json first = c.Result("textDocument/semanticTokens/full", document);
  // SHOW is misspelt on line 2: the reference and the definition stay labels; the edit of
  // the numbers is the one token that changed.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///prog.bas"}, {"version", 2}}},
                                      {"contentChanges", {{{"range", RangeJson(1, 8, 12)}, {"text", "SHOWN"}}}}});
  Json delta = document;
  delta["previousResultId"] = first["resultId"];
  const Json answer = c.Result("textDocument/semanticTokens/full/delta", delta);
  // SHOW and SHOWN differ in length only, 4 and 5, and the places of the later tokens are
  // relative. One edit is therefore enough, and the rest of the array stands as it was.
  ASSERT_EQ(answer["edits"].size(), 1u) << answer.dump();
  // Every answer gets an id of its own, so that the next delta can name the state the client has
  // reached.
  EXPECT_NE(answer["resultId"], first["resultId"]);
  std::vector<std::uint32_t> data = first["data"];
  const Json& edit = answer["edits"][0];
  const std::vector<std::uint32_t> inserted = edit["data"];
  // Applies the edit as a client would. Both iterators are computed before anything is erased.
  data.erase(data.begin() + edit["start"].get<std::ptrdiff_t>(),
             data.begin() + edit["start"].get<std::ptrdiff_t>() + edit["deleteCount"].get<std::ptrdiff_t>());
  data.insert(data.begin() + edit["start"].get<std::ptrdiff_t>(), inserted.begin(), inserted.end());
  // Fetching everything anew gives the array that the patched one must equal. It also becomes the
  // server's last result, so the ids of `first` and of the delta are out of date from here on.
  const Json full = c.Result("textDocument/semanticTokens/full", document);
  EXPECT_EQ(Json(data), full["data"]);
  // Nothing changed since: no edit.
  delta["previousResultId"] = full["resultId"];
  // No edits is an empty list and not an error, and not the whole array sent again.
  const Json same = c.Result("textDocument/semanticTokens/full/delta", delta);
  EXPECT_EQ(same["edits"], Json::array());
  // A result id that is not the last one, none at all, or a document not open: refused.
  delta["previousResultId"] = first["resultId"];
  // The id of `first` was valid once but has been replaced since. A delta against a state the
  // server no longer holds cannot be worked out, so the request is refused and the client has to
  // ask for everything.
  EXPECT_EQ(c.Request("textDocument/semanticTokens/full/delta", delta)["error"]["code"], kInvalidParams);
  // `document` has no previousResultId at all.
  EXPECT_EQ(c.Request("textDocument/semanticTokens/full/delta", document)["error"]["code"], kInvalidParams);
  delta["textDocument"]["uri"] = "file:///other.bas";
  EXPECT_EQ(c.Request("textDocument/semanticTokens/full/delta", delta)["error"]["code"], kInvalidParams);
  // The server goes on.
  EXPECT_EQ(c.Result("textDocument/semanticTokens/full", document)["data"], full["data"]);
}

// A document of more parts than the server colours gets the parts of its first lines.
TEST(Features, SemanticTokensOfTheFirstLinesOfAHugeDocument) {
  Conversation c;
  c.Initialize();
  std::string text;
  // Each line has two parts, the keyword and the number, so the text has twice as many as the
  // server colours and the cut falls in the middle.
  for (std::size_t i = 0; i < kMaxColouredSpans; ++i) text += "PRINT 1\n";
  c.Open(text);
  const Json data =
      c.Result("textDocument/semanticTokens/full", {{"textDocument", {{"uri", "file:///prog.bas"}}}})["data"];
  // Five integers for each token: the array is filled exactly up to the limit.
  ASSERT_EQ(data.size(), 5 * kMaxColouredSpans);
  std::uint64_t line = 0;
  // The first integer of a token is its distance in lines from the one before. It is 0 for the
  // second token of a line, so the sum is the line of the last token.
  for (std::size_t i = 0; i < data.size(); i += 5) line += data[i].get<std::uint64_t>();
  // Two parts a line: the first half of the lines.
  EXPECT_EQ(line, kMaxColouredSpans / 2 - 1);
}

// A file on the disk that a program reads, or looks for, changes: the client says so and
// the program is read again.
TEST(Features, IncludedFilesChangedOnTheDisk) {
  std::string folder = (std::filesystem::temp_directory_path() / "velprep-lsp-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string prog = FileUriOfPath(folder + "/prog.bas");
  const std::string lib = FileUriOfPath(folder + "/lib.bas");
  std::ofstream(folder + "/lib.bas") << "RING: GOTO GONE\n";
  Conversation c;
  c.Initialize({}, {{"options", "--directives"}});
  // later.bas does not exist yet. The server has to remember that it looked for the file, or its
  // arrival further down would mean nothing to the program.
  c.Open("#include \"lib.bas\"\n#include \"later.bas\"\nGOSUB RING:GOSUB LATER\n", prog);
  std::map<std::string, Json> shown = c.AllDiagnostics();
  ASSERT_EQ(shown.at(lib).size(), 1u);
  ASSERT_EQ(shown.at(prog).size(), 2u);  // later.bas not found, LATER not found
  // The number 2 is the protocol's type for a changed file. The same type is sent for later.bas
  // although that file is new.
  const auto changed = [&](const std::string& uri) {
    return c.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri}, {"type", 2}}}}});
  };
  std::ofstream(folder + "/lib.bas") << "RING: RETURN\n";
  // The notification sends nothing by itself. The program is read again when the waiting work is
  // run.
  EXPECT_TRUE(changed(lib).empty());
  shown = c.AllDiagnostics();
  EXPECT_EQ(shown.at(lib), Json::array());
  // The two errors about later.bas and LATER remain, as only lib.bas was mended.
  EXPECT_EQ(shown.at(prog).size(), 2u);
  // The file that was not found comes.
  std::ofstream(folder + "/later.bas") << "LATER: RETURN\n";
  // The file was not part of the program as last read, yet both errors go: the include is found
  // now, and the label with it.
  changed(FileUriOfPath(folder + "/later.bas"));
  shown = c.AllDiagnostics();
  EXPECT_EQ(shown.at(prog), Json::array());
  // A list of changes that is no list is put down in the log and does not end the server.
  EXPECT_EQ(c.Notify("workspace/didChangeWatchedFiles", {{"changes", "none"}})[0]["method"], "window/logMessage");
  std::filesystem::remove_all(folder);
}

TEST(Options, FromInitializationOptionsAsCommandLineStrings) {
  // One start of the server with the options given and what must be seen afterwards. The number of
  // the second statement shows both -N and -I at work, since it is the first number plus one step.
  struct Case {
    const char* name;
    // Null stands for a client that sends no initialization options. A string or an array goes in
    // as the value of `options`.
    Json options;
    // With "-n7", "-N20" and "-i2" the numbering starts at 20, because the later -N wins and small
    // letters count as well. The second statement gets 20 + 2 = 22, and its GOTO leads to itself.
    const char* hoverAtSecondStatement;
    // How many messages are shown to the user, one for each entry that is refused. Options that
    // are valid but mean nothing to the server are not counted here; they are expected in
    // `leftOut`.
    std::size_t refused;
    std::vector<std::string> leftOut = {};  // named in a log message each
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"defaults", nullptr, "A: line 110\n\n110 GOTO 110", 0},
      {"one string", "-N1000 -I5", "A: line 1005\n\n1005 GOTO 1005", 0},
      {"an array, the last -N wins", Json::array({"-n7", "-N20", "-i2"}), "A: line 22\n\n22 GOTO 22", 0},
      {"refused strings are left out", Json::array({"-N50", "-X", "-N-5", "-R1"}), "A: line 60\n\n60 GOTO 60", 3},
      {"a value that is no string", Json::array({"-N30", 7, Json::object()}), "A: line 40\n\n40 GOTO 40", 2},
      {"options of the command line's files", Json::array({"--map=x.map", "--stats", "--warn=error", "-N30"}),
       "A: line 40\n\n40 GOTO 40", 0, {"--map=x.map", "--stats", "--warn=error"}},
      {"the console's and the log's options", Json::array({"--quiet", "--sarif=x.sarif", "-I3"}),
       "A: line 103\n\n103 GOTO 103", 0, {"--quiet", "--sarif=x.sarif"}},
      {"the dependency file's option", Json::array({"--deps=x.d", "-I4"}), "A: line 104\n\n104 GOTO 104", 0,
       {"--deps=x.d"}},
  };
  // clang-format on
  for (const Case& t : cases) {
    Conversation c;
    // Conversation::Initialize leaves the field out altogether when it gets null, so the first
    // case runs on the defaults 100 and 10.
    c.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}},
                 t.options.is_null() ? Json(nullptr) : Json{{"options", t.options}});
    std::size_t warnings = 0;
    // The messages are collected from everything sent so far, as the options are read during
    // Initialize, whose own answer holds the result only.
    for (const Json& m : c.sent()) warnings += m.value("method", "") == "window/showMessage";
    EXPECT_EQ(warnings, t.refused) << t.name;
    std::vector<std::string> logged;
    for (const Json& m : c.sent()) {
      if (m.value("method", "") == "window/logMessage") logged.push_back(m["params"]["message"]);
    }
    // Must stop the test when the sizes differ: the loop below uses the index of `logged` for
    // `leftOut` too.
    ASSERT_EQ(logged.size(), t.leftOut.size()) << t.name;
    for (std::size_t i = 0; i < logged.size(); ++i) {
      EXPECT_EQ(logged[i], "velprep-lsp: option " + t.leftOut[i] +
                               " concerns the files and exit status of the command line; the server writes no file, "
                               "so it is left out")
          << t.name;
    }
    c.Open("PRINT 1\nA: GOTO A\n");
    // Position 1:0 is the label A, so the hover gives the number of the second statement in its
    // headline, in the statement and as the target of GOTO.
    EXPECT_EQ(c.Result("textDocument/hover", Conversation::At(1, 0))["contents"]["value"], t.hoverAtSecondStatement)
        << t.name;
  }
}

TEST(Options, FromWorkspaceConfiguration) {
  Conversation c;
  // The steps are sent by hand here, because Conversation::Initialize drops what the server sends
  // in reply to `initialized`, and that is the message this test needs.
  const Json result = c.Result("initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}}});
  EXPECT_TRUE(result.contains("capabilities"));
  const std::vector<Json> sent = c.Notify("initialized", Json::object());
  // The server has to wait for `initialized` before it sends a request of its own. Then it asks
  // for the settings, since the client said that it can give them.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "workspace/configuration");
  EXPECT_EQ(sent[0]["params"]["items"][0]["section"], "velprep");
  c.Open("A: GOTO A\n");
  // Runs the analysis with the default options first, so that the diagnostics seen after the
  // answer can only come from a second run.
  c.Diagnostics();
  // A response is matched to its request by the id the server chose. The result is a list with one
  // entry for each item asked for, which is one here.
  c.SendBody(Json{{"jsonrpc", "2.0"}, {"id", sent[0]["id"]}, {"result", {{{"options", {"-N500"}}}}}}.dump());
  // The new options analyse the open document again.
  EXPECT_EQ(c.Diagnostics(), Json::array());
  // The first 12 characters are the headline with its line feed, so the comparison leaves out the
  // statement below it.
  EXPECT_EQ(
      c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
      "A: line 500\n");
  // A second answer to the same request is dropped.
  EXPECT_TRUE(c.SendBody(Json{{"jsonrpc", "2.0"}, {"id", sent[0]["id"]}, {"result", {{{"options", {"-N700"}}}}}}.dump())
                  .empty());
  EXPECT_EQ(
      c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
      "A: line 500\n");
  // A change of configuration pushed with the settings, and one that asks again.
  const std::vector<Json> asked =
      c.Notify("workspace/didChangeConfiguration", {{"settings", {{"velprep", {{"options", "-N900"}}}}}});
  // The settings sent along are used, and the server also asks for them by a request, because some
  // clients push settings and others only say that something changed.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "workspace/configuration");
  // -N900 holds already, before the request just sent has been answered.
  EXPECT_EQ(
      c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
      "A: line 900\n");
  // An error for an answer is logged; the options stay, and the server goes on.
  const std::vector<Json> refused = c.SendBody(
      Json{{"jsonrpc", "2.0"}, {"id", asked[0]["id"]}, {"error", {{"code", -32603}, {"message", "no settings"}}}}
          .dump());
  // The error ends the request without touching the options, so the 900 that was pushed stays in
  // force.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["method"], "window/logMessage");
  EXPECT_EQ(refused[0]["params"]["message"],
            "velprep-lsp: the client did not give the velprep settings; the options stay as they were");
  EXPECT_EQ(
      c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
      "A: line 900\n");
}

}  // namespace
}  // namespace velprep::lsp::testing

namespace velprep::lsp::testing {
namespace {

TEST(Features, WorkspaceSymbolsOverEveryOpenDocument) {
  Conversation c;
  c.Initialize();
  c.Open("MAIN: GOSUB SHOW\nSHOW: RETURN\n", "file:///a.bas");
  c.Open("SHOWN: PRINT 1\nOTHER: END\n", "file:///b.bas");
  // Writes URI, name and range of each symbol in one string, so that the comparison covers the
  // file, the place and the order of the answer together.
  const auto names = [&](const char* query) {
    std::vector<std::string> found;
    for (const Json& s : c.Result("workspace/symbol", {{"query", query}})) {
      found.push_back(s["location"]["uri"].get<std::string>() + " " + s["name"].get<std::string>() + " " +
                      RangeText(s["location"]["range"]));
    }
    return found;
  };
  // The query is in small letters and the labels are in capitals. SHOW is listed once, at its
  // definition and not at the GOSUB, and the range is the name without its colon.
  EXPECT_EQ(names("show"), (std::vector<std::string>{"file:///a.bas SHOW 1:0-1:4", "file:///b.bas SHOWN 0:0-0:5"}));
  // An empty query holds no letter that could be missing, so all four labels match.
  EXPECT_EQ(names("").size(), 4u);
  // An edit and a close are seen at once.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///a.bas"}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "MAIN: END\n"}}}}});
  c.Notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///b.bas"}}}});
  // No RunPendingWork stands between the edit and this request. The search reads the documents as
  // they are now and not as they were last analysed.
  EXPECT_EQ(names(""), (std::vector<std::string>{"file:///a.bas MAIN 0:0-0:4"}));
  // A missing query is an error, unlike an empty one.
  EXPECT_EQ(c.Request("workspace/symbol", Json::object())["error"]["code"], kInvalidParams);
}

// Call hierarchy on what is no label, outside the document, on items the client made up
// or kept past an edit: an empty answer or an error, and the server goes on.
TEST(Features, CallHierarchyOnBadInput) {
  Conversation c;
  c.Initialize();
  c.Open("  GOSUB S\nEND\nS: GOSUB T\nRETURN\nT: RETURN\n");
  // A place outside the document and one on a word that is no label both give null and no error,
  // since a client may ask anywhere.
  EXPECT_TRUE(c.Result("textDocument/prepareCallHierarchy", Conversation::At(99, 99)).is_null());
  EXPECT_TRUE(c.Result("textDocument/prepareCallHierarchy", Conversation::At(1, 1)).is_null());
  // Character 8 of the first line is the S behind GOSUB. The item describes the label S, which is
  // defined two lines further down.
  const Json items = c.Result("textDocument/prepareCallHierarchy", Conversation::At(0, 8));
  ASSERT_EQ(items.size(), 1u) << items.dump();
  Json item = items[0];
  EXPECT_EQ(item["name"], "S");
  // One caller: the GOSUB on the first line, which stands in front of any label.
  EXPECT_EQ(c.Result("callHierarchy/incomingCalls", {{"item", item}}).size(), 1u);

  // The statements in front of the first label: called by nothing, calling S.
  Json front = c.Result("callHierarchy/incomingCalls", {{"item", item}})[0]["from"];
  // Those statements have no label to be named by, so the item carries the file's name, and its
  // data has null where a label's name would be. That null lets it be sent back and recognised.
  EXPECT_EQ(front["name"], "prog.bas");
  EXPECT_EQ(front["data"]["label"], nullptr);
  // Nothing can jump to a place without a label, so the list is empty and the request is no error.
  EXPECT_EQ(c.Result("callHierarchy/incomingCalls", {{"item", front}}), Json::array());
  const Json fromFront = c.Result("callHierarchy/outgoingCalls", {{"item", front}});
  ASSERT_EQ(fromFront.size(), 1u) << fromFront.dump();
  EXPECT_EQ(fromFront[0]["to"]["name"], "S");

  // An item without its data is found by its name, in any letter case.
  Json named = item;
  // Without `data` the server has the name alone to go by. The small letter checks that letter
  // case does not matter there either.
  named.erase("data");
  named["name"] = "s";
  const Json fromS = c.Result("callHierarchy/outgoingCalls", {{"item", named}});
  ASSERT_EQ(fromS.size(), 1u) << fromS.dump();
  EXPECT_EQ(fromS[0]["to"]["name"], "T");

  // Items of another document, of none, or not items at all.
  Json elsewhere = item;
  // The item is well formed, but its document is not open, so there is no text to look for calls
  // in.
  elsewhere["uri"] = "file:///closed.bas";
  EXPECT_EQ(c.Request("callHierarchy/incomingCalls", {{"item", elsewhere}})["error"]["code"], kInvalidParams);
  EXPECT_EQ(c.Request("callHierarchy/outgoingCalls", Json::object())["error"]["code"], kInvalidParams);
  EXPECT_EQ(c.Request("callHierarchy/outgoingCalls", {{"item", "S"}})["error"]["code"], kInvalidParams);
  Json noName = item;
  // With both `data` and `name` gone nothing says which label is meant, and the request is
  // refused.
  noName.erase("data");
  noName.erase("name");
  EXPECT_EQ(c.Request("callHierarchy/incomingCalls", {{"item", noName}})["error"]["code"], kInvalidParams);
  Json oddData = item;
  // A label that is a number is no usable data. The server falls back on the name S and finds the
  // same single call as before.
  oddData["data"] = {{"label", 7}};
  EXPECT_EQ(c.Result("callHierarchy/incomingCalls", {{"item", oddData}}).size(), 1u);

  // The label is gone after an edit: nothing calls it and it calls nothing.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///prog.bas"}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "  GOSUB R\nR: RETURN\n"}}}}});
  // `item` was made before the edit. S no longer exists in the new text, so both directions are
  // empty, and a client that kept an old item gets no error for it.
  EXPECT_EQ(c.Result("callHierarchy/incomingCalls", {{"item", item}}), Json::array());
  EXPECT_EQ(c.Result("callHierarchy/outgoingCalls", {{"item", item}}), Json::array());
  EXPECT_EQ(c.Request("textDocument/foldingRange", {{"textDocument", {{"uri", "file:///none.bas"}}}})["error"]["code"],
            kInvalidParams);
}

}  // namespace
}  // namespace velprep::lsp::testing

namespace velprep::lsp::testing {
namespace {

// The places past the limits are read in pieces between messages; a request on a line
// they have not reached reads that line for itself. Whatever the pieces have read when a
// request comes, the answers are the same, and no place is found twice.
TEST(Features, PlacesPastTheLimitsReadBetweenMessages) {
  // One line for L, 4000 lines that each call it and one for M make up the text, far past the
  // 600th statement, so most references lie where the run does not reach.
  std::string program = "L: PRINT 0\n";
  for (int i = 0; i < 4000; ++i) program += "PRINT " + std::to_string(i) + ":GOSUB L\n";
  program += "M: GOTO L\n";
  const std::uint64_t last = 4001;  // the line of M
  const Json referencesOfL = {{"textDocument", {{"uri", "file:///prog.bas"}}},
                              {"position", {{"line", 0}, {"character", 0}}},
                              {"context", {{"includeDeclaration", true}}}};
  // This server is asked without any RunPendingWork in between, so it has to find everything for
  // the request itself. Its answers are the measure for the other one.
  Conversation whole;
  whole.Initialize();
  whole.Open(program);
  const Json hover = whole.Result("textDocument/hover", Conversation::At(last, 8));
  const Json definition = whole.Result("textDocument/definition", Conversation::At(last, 8));
  EXPECT_EQ(hover["contents"]["value"], "L: line 100\n\n100 PRINT 0");
  ASSERT_EQ(definition.size(), 1u) << definition.dump();
  // The definition, 4000 times GOSUB and the GOTO on the last line make 4002. A place found twice
  // or left out would change the number.
  EXPECT_EQ(whole.Result("textDocument/references", referencesOfL).size(), 4002u);

  Conversation sliced;
  sliced.Initialize();
  sliced.Open(program);
  // Runs the analysis of the program. Work is still waiting afterwards, and it is the places past
  // the limits, read piece by piece.
  sliced.Diagnostics();
  ASSERT_TRUE(sliced.server().HasPendingWork());
  int slices = 0;
  while (sliced.server().HasPendingWork()) {
    // Asked on a line the pieces have not reached, on one they have, and again.
    EXPECT_EQ(sliced.Result("textDocument/hover", Conversation::At(last, 8)), hover) << slices;
    // Asked in each round on the last line, so that the line is read ahead of the pieces in the
    // early rounds and by them in the last.
    EXPECT_EQ(sliced.Result("textDocument/definition", Conversation::At(last, 8)), definition) << slices;
    EXPECT_EQ(sliced.Result("textDocument/hover", Conversation::At(40, 15))["contents"]["value"],
              "L: line 100\n\n100 PRINT 0");
    // Taken after the requests and their answers, so that only messages sent by RunPendingWork
    // itself would make a difference.
    const std::size_t sent = sliced.sent().size();
    sliced.server().RunPendingWork();
    EXPECT_EQ(sliced.sent().size(), sent) << "reading the pieces sends nothing";
    ++slices;
  }
  // With a single piece the loop would not have asked anything in a state where some places are
  // read and others are not, and the test would show nothing.
  EXPECT_GT(slices, 1);
  // The lists are compared as wholes, order included. The requests in the loop read single lines
  // early, and those places must not appear a second time when a piece comes to them.
  EXPECT_EQ(sliced.Result("textDocument/references", referencesOfL),
            whole.Result("textDocument/references", referencesOfL));
  // Asked once more after the last piece, when no line is left to be read for the request.
  EXPECT_EQ(sliced.Result("textDocument/hover", Conversation::At(last, 8)), hover);
}

}  // namespace
}  // namespace velprep::lsp::testing
