// Quick fixes beyond one request: the marker fix on every program of the guide, fixes of
// diagnostics the client shows from before an edit, and the edit forms a client takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "conversation.h"
#include "protocol/text_document.h"

namespace velprep::lsp::testing {
namespace {

namespace fs = std::filesystem;

const std::string kUri = "file:///prog.bas";

Json CodeActionParams(const Json& range, const Json& diagnostics, const std::string& uri = kUri) {
  return {{"textDocument", {{"uri", uri}}}, {"range", range}, {"context", {{"diagnostics", diagnostics}}}};
}

// The text with the edits put in, last first; edits of one place keep their order.
std::string Applied(std::string text, std::vector<Json> edits) {
  TextDocument document(std::move(text), 1, PositionEncoding::kUtf16);
  const auto at = [&](const Json& e) {
    return document.OffsetAt(
        {e["range"]["start"]["line"].get<std::uint64_t>(), e["range"]["start"]["character"].get<std::uint64_t>()});
  };
  std::stable_sort(edits.begin(), edits.end(), [&](const Json& a, const Json& b) { return at(a) > at(b); });
  for (const Json& e : edits) {
    const auto pos = [&](const char* end) {
      return Position{e["range"][end]["line"].get<std::uint64_t>(), e["range"][end]["character"].get<std::uint64_t>()};
    };
    document.Edit({pos("start"), pos("end")}, e["newText"].get<std::string>());
  }
  return document.text();
}

// The warnings velprep prints on standard error for a program, by name ("unreplaced", ...).
std::multiset<std::string> CommandLineWarnings(const std::string& program, const std::vector<std::string>& options) {
  const fs::path work = fs::temp_directory_path() / ("velprep-lsp-fixes-" + std::to_string(::getpid()));
  std::ofstream(work.string() + ".bas", std::ios::binary) << program;
  std::string command = std::string(VELPREP_BINARY) + " '" + work.string() + ".bas' '" + work.string() + ".out'";
  for (const std::string& o : options) command += " " + o;
  EXPECT_NE(std::system((command + " --warn >/dev/null 2>'" + work.string() + ".errors'").c_str()), -1);
  std::multiset<std::string> warnings;
  std::ifstream errors(work.string() + ".errors", std::ios::binary);
  for (std::string line; std::getline(errors, line);) {
    if (line.find(": warning: ") == std::string::npos) continue;
    const std::size_t name = line.rfind("[-W");
    warnings.insert(name == std::string::npos ? line : line.substr(name + 3, line.size() - name - 4));
  }
  for (const char* end : {".bas", ".out", ".errors"}) fs::remove(work.string() + end);
  return warnings;
}

struct GuideProgram {
  std::string page;
  std::string text;
  std::vector<std::string> options;
};

// Every fenced basic block of the guide, with the options written after its word.
std::vector<GuideProgram> GuidePrograms() {
  std::vector<GuideProgram> programs;
  for (const auto& entry : fs::directory_iterator(fs::path(VELPREP_SOURCE_DIR) / "docs")) {
    if (entry.path().extension() != ".md") continue;
    std::ifstream page(entry.path(), std::ios::binary);
    GuideProgram* open = nullptr;
    for (std::string line; std::getline(page, line);) {
      if (open != nullptr) {
        if (line == "```") {
          open = nullptr;
        } else {
          open->text += line + "\n";
        }
      } else if (line.rfind("```basic", 0) == 0) {
        programs.push_back({entry.path().filename().string(), "", {}});
        std::istringstream words(line.substr(8));
        for (std::string word; words >> word;) programs.back().options.push_back(word);
        open = &programs.back();
      }
    }
  }
  return programs;
}

// The marker fix of every `unreplaced` warning of the guide's programs, applied, gives a
// program velprep converts without that warning, and without any warning the program did
// not have before.
TEST(CodeActions, TheMarkerFixMendsEveryUnreplacedTargetOfTheGuide) {
  std::size_t fixed = 0;
  for (const GuideProgram& program : GuidePrograms()) {
    Conversation c;
    Json options = Json::array();
    for (const std::string& o : program.options) options.push_back(o);
    c.Initialize(Json::object(), {{"options", options}});
    c.Open(program.text);
    std::vector<Json> edits;
    for (const Json& d : c.Diagnostics()) {
      if (d.value("code", "") != "unreplaced") continue;
      const Json actions = c.Result("textDocument/codeAction", CodeActionParams(d["range"], Json::array({d})));
      const auto marker = std::find_if(actions.begin(), actions.end(), [](const Json& a) {
        return a["title"].get<std::string>().rfind("Write XX in front of ", 0) == 0;
      });
      ASSERT_NE(marker, actions.end()) << program.page << ": no marker fix for " << d.dump() << "\n" << program.text;
      EXPECT_EQ((*marker)["diagnostics"], Json::array({d}));
      for (const Json& e : (*marker)["edit"]["changes"][kUri]) edits.push_back(e);
      ++fixed;
    }
    if (edits.empty()) continue;
    std::multiset<std::string> want = CommandLineWarnings(program.text, program.options);
    ASSERT_GT(want.count("unreplaced"), 0u) << program.page << "\n" << program.text;
    want.erase("unreplaced");
    const std::string mended = Applied(program.text, edits);
    // Labels the marker now refers to are used: their warnings go too.
    const std::multiset<std::string> left = CommandLineWarnings(mended, program.options);
    EXPECT_TRUE(std::includes(want.begin(), want.end(), left.begin(), left.end())) << program.page << "\n"
                                                                                   << mended << "\n"
                                                                                   << Json(left).dump();
  }
  // The guide shows the warning in several programs.
  EXPECT_GE(fixed, 4u);
}

TEST(CodeActions, NoFixForDiagnosticsFromBeforeAnEdit) {
  Conversation c;
  c.Initialize();
  c.Open("LOOP: PRINT 1\nIF A THEN LOOP\nGOTO LOOP\n");
  const Json shown = c.Diagnostics();
  ASSERT_EQ(shown.size(), 1u);
  const Json range = shown[0]["range"];
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(range, shown)).size(), 1u);
  // A line put in front moves the warning: the one the client still shows is stale.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"range", RangeJson(0, 0, 0)}, {"text", "PRINT 0\n"}}}}});
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(range, shown)), Json::array());
  // The fixed warning gone, nothing is left to fix on its line.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                                      {"contentChanges", {{{"text", "LOOP: PRINT 1\nIF A THEN XX LOOP\n"}}}}});
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(RangeJson(1, 0, 17), Json::array())), Json::array());
  // Diagnostics that are no diagnostics match none.
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(RangeJson(1, 0, 17), Json::array({1, "x", nullptr}))),
            Json::array());
}

TEST(CodeActions, VersionedEditsKindsAndBadRanges) {
  Conversation c;
  const Json capabilities =
      c.Initialize({{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}})["capabilities"];
  EXPECT_EQ(capabilities["codeActionProvider"]["codeActionKinds"], Json::array({"quickfix"}));
  c.Open("LOOP: PRINT 1\nGOTO B\n");
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 7}}},
                                      {"contentChanges", {{{"text", "LOOP: PRINT 1\nGOTO LOPO\n"}}}}});
  // A label not found, with LOOP offered: the edit names the version it was made for.
  const Json actions = c.Result("textDocument/codeAction", CodeActionParams(RangeJson(1, 5, 5), Json::array()));
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  EXPECT_EQ(actions[0]["title"], "Change LOPO to LOOP");
  const Json& change = actions[0]["edit"]["documentChanges"][0];
  EXPECT_EQ(change["textDocument"], Json({{"uri", kUri}, {"version", 7}}));
  EXPECT_EQ(Applied("LOOP: PRINT 1\nGOTO LOPO\n", change["edits"]), "LOOP: PRINT 1\nGOTO LOOP\n");
  // A client that asks only for other kinds gets none.
  Json params = CodeActionParams(RangeJson(1, 5, 5), Json::array());
  params["context"]["only"] = {"refactor"};
  EXPECT_EQ(c.Result("textDocument/codeAction", params), Json::array());
  params["context"]["only"] = {"refactor", "quickfix"};
  EXPECT_EQ(c.Result("textDocument/codeAction", params).size(), 1u);
  // A range outside the document holds nothing; a range or context of the wrong shape,
  // or a document not open, is refused; the server goes on.
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(RangeJson(50, 0, 9), Json::array())), Json::array());
  EXPECT_EQ(c.Request("textDocument/codeAction", CodeActionParams("no range", Json::array()))["error"]["code"],
            kInvalidParams);
  EXPECT_EQ(c.Request("textDocument/codeAction", CodeActionParams(RangeJson(1, 5, 5), "none"))["error"]["code"],
            kInvalidParams);
  EXPECT_EQ(c.Request("textDocument/codeAction",
                      CodeActionParams(RangeJson(1, 5, 5), Json::array(), "file:///x.bas"))["error"]["code"],
            kInvalidParams);
  EXPECT_EQ(c.Result("textDocument/codeAction", CodeActionParams(RangeJson(1, 5, 5), Json::array())).size(), 1u);
}

// A file the program includes gets the hints, fixes and tokens of its places in the
// program's run, each in its own positions.
TEST(CodeActions, InAFileTheProgramIncludes) {
  Conversation c;
  c.Initialize(Json::object(), {{"options", "--directives"}});
  const std::string lib = "file:///work/lib.bas";
  const std::string program = "file:///work/main.bas";
  const std::string libText = "SUB: PRINT 1\n  IF A THEN SUB\n  RETURN\n";
  c.Open(libText, lib);
  c.Open("PRINT 0\n#include \"lib.bas\"\nGOSUB SUB\n", program);
  c.Diagnostics(program);
  const Json whole = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 9}, {"character", 0}}}};
  const auto hints = [&](const std::string& uri) {
    std::vector<std::string> labels;
    for (const Json& h : c.Result("textDocument/inlayHint", {{"textDocument", {{"uri", uri}}}, {"range", whole}})) {
      labels.push_back(h["position"]["line"].dump() + ":" + h["position"]["character"].dump() + " " +
                       h["label"].get<std::string>());
    }
    return labels;
  };
  EXPECT_EQ(hints(lib), (std::vector<std::string>{"0:5 110", "1:2 120", "2:2 130"}));
  EXPECT_EQ(hints(program), (std::vector<std::string>{"0:0 100", "2:0 140", "2:9 \u2192 110"}));
  const Json actions = c.Result("textDocument/codeAction", CodeActionParams(RangeJson(1, 12, 12), Json::array(), lib));
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  EXPECT_EQ(Applied(libText, actions[0]["edit"]["changes"][lib]), "SUB: PRINT 1\n  IF A THEN XX SUB\n  RETURN\n");
  // SUB's definition leads the library's tokens; the program's lead with PRINT.
  const Json tokens = c.Result("textDocument/semanticTokens/full", {{"textDocument", {{"uri", lib}}}})["data"];
  ASSERT_GE(tokens.size(), 5u);
  EXPECT_EQ(Json(std::vector<Json>(tokens.begin(), tokens.begin() + 5)), Json::array({0, 0, 3, 0, 1}));
  const Json own = c.Result("textDocument/semanticTokens/full", {{"textDocument", {{"uri", program}}}})["data"];
  ASSERT_GE(own.size(), 5u);
  EXPECT_EQ(Json(std::vector<Json>(own.begin(), own.begin() + 5)), Json::array({0, 0, 5, 1, 0}));
}

}  // namespace
}  // namespace velprep::lsp::testing
