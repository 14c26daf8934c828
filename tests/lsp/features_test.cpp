// Conversations for each request kind on labelled programs: diagnostics, definition,
// references, rename, symbols, hover, completion, and the options of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "conversation.h"
#include "text_document.h"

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

class Features : public ::testing::Test {
 protected:
  void SetUp() override {
    c.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}});
    c.Open(kProgram);
  }
  std::string HoverText(std::uint64_t line, std::uint64_t character) {
    const Json hover = c.Result("textDocument/hover", Conversation::At(line, character));
    return hover.is_null() ? std::string() : hover["contents"]["value"].get<std::string>();
  }
  Conversation c;
};

// Applies a WorkspaceEdit's edits for one document, last first.
std::string ApplyEdits(std::string text, const Json& edits) {
  TextDocument document(std::move(text), 1, PositionEncoding::kUtf16);
  std::vector<Json> sorted(edits.begin(), edits.end());
  std::sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
    const auto at = [](const Json& e) {
      return std::pair(e["range"]["start"]["line"].get<int>(), e["range"]["start"]["character"].get<int>());
    };
    return at(a) > at(b);
  });
  for (const Json& e : sorted) {
    const auto pos = [&](const char* end) {
      return Position{e["range"][end]["line"].get<std::uint64_t>(), e["range"][end]["character"].get<std::uint64_t>()};
    };
    document.Edit({pos("start"), pos("end")}, e["newText"].get<std::string>());
  }
  return document.text();
}

TEST_F(Features, DefinitionFromEachKindOfReference) {
  c.Open("A: PRINT 1\nGOTO A\nGOSUB a\nON K GOTO A,XX A\nIF X THEN XX A\n", "file:///refs.bas");
  struct Case {
    std::uint64_t line, character;
  };
  for (const Case at : {Case{1, 5}, Case{2, 6}, Case{2, 7}, Case{3, 10}, Case{3, 15}, Case{4, 13}, Case{0, 0}}) {
    const Json result = c.Result("textDocument/definition", Conversation::At(at.line, at.character, "file:///refs.bas"));
    ASSERT_TRUE(result.is_array() && result.size() == 1) << at.line << ":" << at.character << " " << result.dump();
    EXPECT_EQ(result[0]["range"], RangeJson(0, 0, 1)) << at.line << ":" << at.character;
  }
  // Not on a label: nothing.
  EXPECT_TRUE(c.Result("textDocument/definition", Conversation::At(0, 5, "file:///refs.bas")).is_null());
}

TEST_F(Features, ReferencesWithAndWithoutTheDefinition) {
  c.Open("LOOP: PRINT 1\nGOTO loop\nGOSUB Loop\nGOTO LOOPX\n", "file:///r.bas");
  Json params = Conversation::At(0, 2, "file:///r.bas");
  params["context"] = {{"includeDeclaration", true}};
  Json with = c.Result("textDocument/references", params);
  ASSERT_EQ(with.size(), 3u) << with.dump();
  EXPECT_EQ(with[0]["range"], RangeJson(0, 0, 4));
  EXPECT_EQ(with[1]["range"], RangeJson(1, 5, 9));
  EXPECT_EQ(with[2]["range"], RangeJson(2, 6, 10));
  params["context"]["includeDeclaration"] = false;
  EXPECT_EQ(c.Result("textDocument/references", params).size(), 2u);
}

TEST_F(Features, RenameEditsEveryPlaceWhateverItsCase) {
  c.Open("Show: PRINT 1\nGOSUB SHOW\nGOSUB show:GOTO SHOW\n", "file:///n.bas");
  Json params = Conversation::At(1, 8, "file:///n.bas");
  const Json prepared = c.Result("textDocument/prepareRename", params);
  EXPECT_EQ(prepared["range"], RangeJson(1, 6, 10));
  EXPECT_EQ(prepared["placeholder"], "SHOW");
  params["newName"] = "Display";
  const Json edit = c.Result("textDocument/rename", params);
  EXPECT_EQ(ApplyEdits("Show: PRINT 1\nGOSUB SHOW\nGOSUB show:GOTO SHOW\n", edit["changes"]["file:///n.bas"]),
            "Display: PRINT 1\nGOSUB Display\nGOSUB Display:GOTO Display\n");
}

TEST(Rename, FindsEveryReferenceOnCrowdedLines) {
  struct Case {
    const char* name;
    std::string program;
    std::string renamed;
    const char* options;
  };
  const std::vector<Case> cases = {
      {"a list of targets", "L: PRINT 1\nON K GOTO L,XX L,XX L:GOSUB L\n", "NEW: PRINT 1\nON K GOTO NEW,XX NEW,XX NEW:GOSUB NEW\n", ""},
      {"runs of white space", "L: PRINT 1\nIF A   THEN   XX   L  :  GOTO \t  L\n",
       "NEW: PRINT 1\nIF A   THEN   XX   NEW  :  GOTO \t  NEW\n", ""},
      {"white space kept", "L: PRINT 1\nIF A   THEN   XX   L  :  GOTO \t  L\n",
       "NEW: PRINT 1\nIF A   THEN   XX   NEW  :  GOTO \t  NEW\n", "-W"},
      {"behind a label of the line", "L: PRINT 1\nM: GOTO L:GOSUB l:XX L\nGOTO M\n", "NEW: PRINT 1\nM: GOTO NEW:GOSUB NEW:XX NEW\nGOTO M\n", ""},
      {"behind references that are not found", "L: PRINT 1\nGOTO NOPE:XX NOPE:GOSUB NOPE:XX L:GOTO L\n",
       "NEW: PRINT 1\nGOTO NOPE:XX NOPE:GOSUB NOPE:XX NEW:GOTO NEW\n", ""},
      {"longer numbers in front", "L: PRINT 1\nGOTO L:GOTO L:GOSUB L:GOSUB L:XX L:XX L\n",
       "NEW: PRINT 1\nGOTO NEW:GOTO NEW:GOSUB NEW:GOSUB NEW:XX NEW:XX NEW\n", "-N10000"},
      {"in a string, as velprep replaces it", "L: PRINT \"GOTO L\"\n", "NEW: PRINT \"GOTO NEW\"\n", ""},
      {"a line with a carriage return inside", "L: PRINT 1\nGOTO L:\rGOTO L\n", "NEW: PRINT 1\nGOTO NEW:\rGOTO NEW\n", ""},
  };
  for (const Case& t : cases) {
    Conversation c;
    c.Initialize(Json::object(), {{"options", t.options}});
    c.Open(t.program);
    Json params = Conversation::At(0, 0);
    params["newName"] = "NEW";
    const Json edit = c.Result("textDocument/rename", params);
    ASSERT_TRUE(edit.contains("changes")) << t.name << ": " << edit.dump();
    EXPECT_EQ(ApplyEdits(t.program, edit["changes"]["file:///prog.bas"]), t.renamed) << t.name;
  }
}

TEST_F(Features, RenameRefusals) {
  struct Case {
    const char* name;
    std::uint64_t line, character;
    const char* newName;
    const char* inMessage;
  };
  const std::vector<Case> cases = {
      {"a clash with a label in another letter case", 1, 9, "start", "START"},
      {"not a label name", 1, 9, "TWO WORDS", "no label name"},
      {"starts with a digit", 1, 9, "9LIVES", "no label name"},
      {"empty", 1, 9, "", "no label name"},
      {"nothing to rename here", 4, 3, "X", "no label here"},
  };
  for (const Case& r : cases) {
    Json params = Conversation::At(r.line, r.character);
    params["newName"] = r.newName;
    const Json response = c.Request("textDocument/rename", params);
    ASSERT_TRUE(response.contains("error")) << r.name;
    EXPECT_EQ(response["error"]["code"], kRequestFailed) << r.name;
    EXPECT_NE(response["error"]["message"].get<std::string>().find(r.inMessage), std::string::npos)
        << r.name << ": " << response["error"]["message"];
  }
  // Renaming to the same label in another case is no clash.
  Json params = Conversation::At(1, 9);
  params["newName"] = "Show";
  EXPECT_TRUE(c.Request("textDocument/rename", params).contains("result"));
  // A line number written in the source is no name to rename.
  c.Open("100 PRINT 1\nGOTO 100\n", "file:///num.bas");
  EXPECT_TRUE(c.Request("textDocument/prepareRename", Conversation::At(1, 6, "file:///num.bas")).contains("error"));
  // Not on a label: prepareRename answers null.
  EXPECT_TRUE(c.Result("textDocument/prepareRename", Conversation::At(4, 3)).is_null());
}

TEST_F(Features, DocumentSymbolsAreTheLabels) {
  const Json symbols = c.Result("textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///prog.bas"}}}});
  ASSERT_EQ(symbols.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"START", "line 100"}, {"SHOW", "line 130"}, {"FINISH", "line 150"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(symbols[i]["name"], expected[i].first);
    EXPECT_EQ(symbols[i]["detail"], expected[i].second);
  }
  EXPECT_EQ(symbols[1]["selectionRange"], RangeJson(3, 0, 4));
  // SHOW heads its part of the program, up to the line before FINISH.
  EXPECT_EQ(symbols[1]["range"]["start"]["line"], 3);
  EXPECT_EQ(symbols[1]["range"]["end"]["line"], 5);
}

TEST_F(Features, HoverShowsLineNumbersAndLengths) {
  EXPECT_EQ(HoverText(1, 9), "SHOW: line 130\n\n130 PRINT X");
  EXPECT_EQ(HoverText(6, 2), "FINISH: line 150\n\n150 END");
  EXPECT_EQ(HoverText(2, 3), "line 120: 12 of 160 characters\n\n120 GOTO 150");
  EXPECT_EQ(HoverText(3, 5), "");  // a label alone on its line, past its end: no statement
  c.Open("GOTO NOWHERE\n", "file:///h.bas");
  const Json hover = c.Result("textDocument/hover", Conversation::At(0, 7, "file:///h.bas"));
  EXPECT_EQ(hover["contents"]["value"], "NOWHERE: no label of this name is defined");
  EXPECT_EQ(hover["range"], RangeJson(0, 5, 12));
}

TEST_F(Features, HoverInMarkdownWhenTheClientTakesIt) {
  Conversation m;
  m.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}});
  m.Open(kProgram);
  const Json hover = m.Result("textDocument/hover", Conversation::At(1, 9));
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  EXPECT_EQ(hover["contents"]["value"], "SHOW: line 130\n\n```\n130 PRINT X\n```");
}

TEST_F(Features, CompletionOfLabelsAfterTheKeywords) {
  c.Open("LOOP: PRINT 1\nDONE: END\nGOTO \nGOSUB LO\nON K GOTO LOOP,XX \nPRINT \nXXGOTO\n", "file:///c.bas");
  struct Case {
    std::uint64_t line, character;
    bool offered;
  };
  for (const Case at : {Case{2, 5, true}, Case{3, 8, true}, Case{4, 18, true}, Case{5, 6, false}, Case{6, 2, false}}) {
    const Json items = c.Result("textDocument/completion", Conversation::At(at.line, at.character, "file:///c.bas"));
    std::vector<std::string> labels;
    for (const Json& item : items) labels.push_back(item["label"]);
    const std::vector<std::string> expected = at.offered ? std::vector<std::string>{"LOOP", "DONE"} : std::vector<std::string>();
    EXPECT_EQ(labels, expected) << at.line << ":" << at.character;
  }
  const Json items = c.Result("textDocument/completion", Conversation::At(3, 8, "file:///c.bas"));
  EXPECT_EQ(items[0]["textEdit"]["range"], RangeJson(3, 6, 8));  // replaces what is typed of the label
}

TEST_F(Features, DiagnosticsWithTheirRanges) {
  const std::string program =
      "A: PRINT 1\n"                       // 1
      "  GOTO NOWHERE\n"                   // 2
      "A:\n"                               // 3: duplicate, alone on its line
      "  GOSUB\n"                          // 4
      "  PRINT \"" + std::string(160, 'y') + "\"\n"  // 5
      "B: GOTO  a :GOTO B\n";              // 6
  c.Open(program, "file:///d.bas");
  const Json diagnostics = c.Diagnostics("file:///d.bas");
  ASSERT_EQ(diagnostics.size(), 4u) << diagnostics.dump(1);
  const auto find = [&](const std::string& message) {
    for (const Json& d : diagnostics) {
      if (d["message"] == message) return d;
    }
    ADD_FAILURE() << "no diagnostic " << message;
    return Json::object();
  };
  const Json missing = find("**Error**  Label Not Found!  Input File Line # 2");
  EXPECT_EQ(missing["range"], RangeJson(1, 7, 14));
  EXPECT_EQ(missing["severity"], 1);
  EXPECT_EQ(missing["source"], "velprep");
  const Json duplicate = find("**Error**  Duplicate Label Found!  Input File Line # 4");
  EXPECT_EQ(duplicate["range"]["start"], RangeJson(2, 0, 1)["start"]);
  EXPECT_EQ(duplicate["range"]["end"]["line"], 3);
  EXPECT_EQ(duplicate["relatedInformation"][0]["location"]["range"], RangeJson(0, 0, 1));
  EXPECT_EQ(duplicate["relatedInformation"][0]["location"]["uri"], "file:///d.bas");
  EXPECT_EQ(find("**Error**  No Label!  Input File Line # 4")["range"], RangeJson(3, 2, 7));
  EXPECT_EQ(find("**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 5")["range"], RangeJson(4, 0, 170));
}

// The output file the server never writes still counts for the size rule: a program
// whose output passes it gets the message, which names no line, on the first line.
TEST_F(Features, OutputTooLargeThoughNothingIsWritten) {
  std::string program;
  for (int i = 0; i < 400; ++i) program += "PRINT \"" + std::string(100, 'z') + "\"\n";
  c.Open(program, "file:///big.bas");
  const Json diagnostics = c.Diagnostics("file:///big.bas");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump(1);
  EXPECT_EQ(diagnostics[0]["message"], "**Error** Maximum Output File Size Reached(30000 Bytes)!");
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);
}

// A refused reference's range is its own label (or, without one, its keyword), also where
// the text at that place before the earlier keywords' replacements reads as an earlier
// GOTO's reference.
TEST_F(Features, RefusedReferencesAtTheirOwnKeyword) {
  struct Case {
    std::string what;
    std::string program;
    std::vector<Json> ranges;  // of the errors, in the order published
  };
  const Case kCases[] = {
      {"a GOSUB label where a GOTO one stood", "LONGLABELNAM: PRINT 1\nGOTO LONGLABELNAM:GOTO NF:GOSUB NF\n",
       {RangeJson(1, 23, 25), RangeJson(1, 32, 34)}},
      {"no label after GOSUB where a GOTO stood", "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO X:GOSUB\n",
       {RangeJson(1, 21, 22), RangeJson(1, 23, 28)}},
      {"no label after XX where a GOTO stood", "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO X:XX\n",
       {RangeJson(1, 21, 22), RangeJson(1, 23, 25)}},
      {"a GOSUB label that begins with GOTO", "A: PRINT 1\nGOSUB GOTOX:GOTO A\n",
       {RangeJson(1, 10, 11), RangeJson(1, 6, 11)}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    c.Open(k.program, "file:///k.bas");
    std::vector<Json> ranges;
    for (const Json& d : c.Diagnostics("file:///k.bas")) {
      if (d["severity"] == 1) ranges.push_back(d["range"]);
    }
    EXPECT_EQ(k.ranges, ranges);
  }
}

TEST_F(Features, LinesAsVelprepCountsThem) {
  // velprep drops carriage returns: a lone one is a line break for the client only.
  c.Open("A: PRINT 1\r\nB: PRINT 2\rGOTO NOWHERE\nGOTO A:GOTO B\n", "file:///cr.bas");
  const Json diagnostics = c.Diagnostics("file:///cr.bas");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["message"], "**Error**  Label Not Found!  Input File Line # 2");
  EXPECT_EQ(diagnostics[0]["range"], RangeJson(2, 5, 12));
  const Json definition = c.Result("textDocument/definition", Conversation::At(3, 5, "file:///cr.bas"));
  EXPECT_EQ(definition[0]["range"], RangeJson(0, 0, 1));
}

TEST_F(Features, ByteOrderMarkInFrontIsNoPartOfTheProgram) {
  // An editor that saved the file with a mark hands it on; the first label is START all
  // the same, and places on the first line stand behind the mark (one UTF-16 unit).
  c.Open("\xEF\xBB\xBFSTART: IF A THEN START\n  GOTO START\n", "file:///bom.bas");
  const Json diagnostics = c.Diagnostics("file:///bom.bas");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "unreplaced");
  EXPECT_EQ(diagnostics[0]["range"], RangeJson(0, 18, 23));
  const Json definition = c.Result("textDocument/definition", Conversation::At(1, 8, "file:///bom.bas"));
  EXPECT_EQ(definition[0]["range"], RangeJson(0, 1, 6));
}

TEST_F(Features, IncrementalChangesAreAnalysedAgain) {
  c.Open("GOTO DONE\n", "file:///e.bas");
  EXPECT_EQ(c.Diagnostics("file:///e.bas").size(), 1u);
  c.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 2}}},
            {"contentChanges", {{{"range", RangeJson(1, 0, 0)}, {"text", "DONE: END\n"}}}}});
  EXPECT_TRUE(c.Diagnostics("file:///e.bas").empty());
  // A full replacement, then a bad change that leaves the text as it was.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 3}}},
                                      {"contentChanges", {{{"text", "GOSUB X\nGOSUB Y\n"}}}}});
  EXPECT_EQ(c.Diagnostics("file:///e.bas").size(), 2u);
  const std::vector<Json> sent = c.Notify("textDocument/didChange",
                                          {{"textDocument", {{"uri", "file:///e.bas"}, {"version", 4}}},
                                           {"contentChanges", {{{"text", "END\n"}}, {{"range", "bad"}, {"text", ""}}}}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  EXPECT_EQ(c.Diagnostics("file:///e.bas"), Json());  // nothing changed, nothing published
  // Closing clears the diagnostics; the document is gone afterwards.
  const std::vector<Json> closed = c.Notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///e.bas"}}}});
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["params"]["diagnostics"], Json::array());
  EXPECT_EQ(c.Request("textDocument/hover", Conversation::At(0, 0, "file:///e.bas"))["error"]["code"], kInvalidParams);
}

TEST_F(Features, WarningsAsWarnings) {
  const std::string program =
      "LOOP: PRINT 1\n"
      "IF A THEN LOOP\n"
      "GOTO LOOP\n"
      "SPARE: END\n";
  c.Open(program, "file:///w.bas");
  const Json diagnostics = c.Diagnostics("file:///w.bas");
  std::vector<std::tuple<std::string, int, Json>> got;
  for (const Json& d : diagnostics) got.emplace_back(d.value("code", ""), d["severity"].get<int>(), d["range"]);
  const std::vector<std::tuple<std::string, int, Json>> expected = {
      {"unreplaced", 2, RangeJson(1, 10, 14)},
      {"unused-label", 2, RangeJson(3, 0, 5)},
  };
  EXPECT_EQ(got, expected) << diagnostics.dump(1);
  EXPECT_EQ(diagnostics[1]["message"], "label SPARE is defined but nothing refers to it");

  // Left out as on the command line.
  Conversation quiet;
  quiet.Initialize(Json::object(), {{"options", {"--warn=no-unused-label"}}});
  quiet.Open(program);
  const Json fewer = quiet.Diagnostics();
  ASSERT_EQ(fewer.size(), 1u) << fewer.dump();
  EXPECT_EQ(fewer[0]["code"], "unreplaced");
}

TEST(Options, FromInitializationOptionsAsCommandLineStrings) {
  struct Case {
    const char* name;
    Json options;
    const char* hoverAtSecondStatement;
    std::size_t refused;
  };
  const std::vector<Case> cases = {
      {"defaults", nullptr, "A: line 110\n\n110 GOTO 110", 0},
      {"one string", "-N1000 -I5", "A: line 1005\n\n1005 GOTO 1005", 0},
      {"an array, the last -N wins", Json::array({"-n7", "-N20", "-i2"}), "A: line 22\n\n22 GOTO 22", 0},
      {"refused strings are left out", Json::array({"-N50", "-X", "-N-5", "-R1"}), "A: line 60\n\n60 GOTO 60", 3},
  };
  for (const Case& t : cases) {
    Conversation c;
    c.Initialize({{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}},
                 t.options.is_null() ? Json(nullptr) : Json{{"options", t.options}});
    std::size_t warnings = 0;
    for (const Json& m : c.sent()) warnings += m.value("method", "") == "window/showMessage";
    EXPECT_EQ(warnings, t.refused) << t.name;
    c.Open("PRINT 1\nA: GOTO A\n");
    EXPECT_EQ(c.Result("textDocument/hover", Conversation::At(1, 0))["contents"]["value"], t.hoverAtSecondStatement) << t.name;
  }
}

TEST(Options, FromWorkspaceConfiguration) {
  Conversation c;
  const Json result = c.Result("initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}}});
  EXPECT_TRUE(result.contains("capabilities"));
  const std::vector<Json> sent = c.Notify("initialized", Json::object());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "workspace/configuration");
  EXPECT_EQ(sent[0]["params"]["items"][0]["section"], "velprep");
  c.Open("A: GOTO A\n");
  c.Diagnostics();
  c.SendBody(Json{{"jsonrpc", "2.0"}, {"id", sent[0]["id"]}, {"result", {{{"options", {"-N500"}}}}}}.dump());
  // The new options analyse the open document again.
  EXPECT_EQ(c.Diagnostics(), Json::array());
  EXPECT_EQ(c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
            "A: line 500\n");
  // A change of configuration pushed with the settings, and one that asks again.
  const std::vector<Json> asked =
      c.Notify("workspace/didChangeConfiguration", {{"settings", {{"velprep", {{"options", "-N900"}}}}}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["method"], "workspace/configuration");
  EXPECT_EQ(c.Result("textDocument/hover", Conversation::At(0, 0))["contents"]["value"].get<std::string>().substr(0, 12),
            "A: line 900\n");
}

}  // namespace
}  // namespace velprep::lsp::testing
