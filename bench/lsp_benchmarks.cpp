// The language server's answer to a change: one edit of a 600-statement program, then
// the diagnostics computed and framed as the client receives them; the same for a 10 MB
// document; references and rename of a label named very often on one line or on many;
// the editor's inlay hints, semantic tokens and code actions on the 600-statement program;
// and the message reader on a stream of small messages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "language_server.h"
#include "protocol/message_reader.h"

namespace velprep::lsp {
namespace {

using Json = nlohmann::json;

// 600 statements in blocks of six, each with a label, a loop, a call, a jump to the next
// block and, in every tenth block, a reference to a label that is not there.
std::string ProgramOf(std::size_t blocks) {
  std::string program;
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i);
    const std::string next = std::to_string((i + 1) % blocks);
    program += "B" + n + ":  PRINT \"BLOCK " + n + "\"   : REM where we are\n";
    program += "    FOR J = 1 TO 10 : GOSUB S" + n + " : NEXT J\n";
    program += "    IF A > 5 THEN XX E" + n + "\n";
    program += (i % 10 == 9) ? "    GOTO MISSING" + n + "\n" : "    GOTO B" + next + "\n";
    program += "S" + n + ":  A = A + J\n";
    program += "E" + n + ":  RETURN\n";
  }
  return program;
}

class Session {
 public:
  explicit Session(const std::string& text)
      : server_([this](const std::string& body) { bytes_ += FrameMessage(body).size(); }) {
    server_.HandleMessage(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    server_.HandleMessage(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    server_.HandleMessage(Json{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument", {{"uri", "file:///b.bas"}, {"version", 1}, {"languageId", "velbasic"}, {"text", text}}}}}}
                              .dump());
    server_.RunPendingWork();
  }
  // One edit and the server's answer to it: the diagnostics computed and framed.
  void EditAndAnswer() {
    Edit();
    server_.RunPendingWork();
  }
  // A request on the document at line 0, character 0, answered and framed.
  void Request(const std::string& method, const Json& extra) {
    Json params = {{"textDocument", {{"uri", "file:///b.bas"}}}, {"position", {{"line", 0}, {"character", 0}}}};
    params.update(extra);
    server_.HandleMessage(Json{{"jsonrpc", "2.0"}, {"id", ++requests_}, {"method", method}, {"params", params}}.dump());
  }
  // One edit, then a request that runs the passes on the changed text before it answers.
  void EditAndRequest(const std::string& method, const Json& extra) {
    Edit();
    Request(method, extra);
  }
  std::size_t bytes() const { return bytes_; }
  // The work the program does when no message waits: diagnostics, then pieces of the
  // places past the limits.
  void Work() { server_.RunPendingWork(); }
  bool WorkPending() const { return server_.HasPendingWork(); }
  void Edited() { Edit(); }

 private:
  // Types one character on the third line, or takes it away again.
  void Edit() {
    const bool insert = (version_ % 2) == 0;
    const Json range = {{"start", {{"line", 2}, {"character", 4}}},
                        {"end", {{"line", 2}, {"character", insert ? 4 : 5}}}};
    server_.HandleMessage(Json{{"jsonrpc", "2.0"},
                               {"method", "textDocument/didChange"},
                               {"params",
                                {{"textDocument", {{"uri", "file:///b.bas"}, {"version", ++version_}}},
                                 {"contentChanges", {{{"range", range}, {"text", insert ? " " : ""}}}}}}}
                              .dump());
  }

  std::size_t bytes_ = 0;
  std::int64_t version_ = 1;
  std::int64_t requests_ = 1;
  LanguageServer server_;
};

void BM_DiagnosticsAfterAChange(benchmark::State& state) {
  Session session(ProgramOf(100));
  for (auto _ : state) session.EditAndAnswer();
  benchmark::DoNotOptimize(session.bytes());
}
BENCHMARK(BM_DiagnosticsAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_DiagnosticsOfTenMegabytes(benchmark::State& state) {
  // About 10 MB: the program repeated, which makes it pass every limit as well.
  std::string text;
  const std::string block = ProgramOf(100);
  while (text.size() < (std::size_t{10} << 20)) text += block;
  Session session(text);
  for (auto _ : state) session.EditAndAnswer();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DiagnosticsOfTenMegabytes)->Unit(benchmark::kMillisecond);

// About 10 MB: the program of 600 statements repeated, so that it passes every limit.
std::string TenMegabytes() {
  std::string text;
  const std::string block = ProgramOf(100);
  while (text.size() < (std::size_t{10} << 20)) text += block;
  return text;
}

// A hover while the server works on a 10 MB document: right after an edit and its
// diagnostics, before any piece of the places past the limits is read, on the line of
// `state.range(0)` percent of the text (a reference to a label after GOSUB).
void BM_HoverWhileTenMegabytesAreRead(benchmark::State& state) {
  const std::string text = TenMegabytes();
  const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  // The second line of a block of six: "    FOR J = 1 TO 10 : GOSUB Sn : NEXT J".
  const std::int64_t line = (lines - 6) * state.range(0) / 100 / 6 * 6 + 1;
  Session session(text);
  for (auto _ : state) {
    state.PauseTiming();
    session.Edited();
    session.Work();
    state.ResumeTiming();
    session.Request("textDocument/hover", {{"position", {{"line", line}, {"character", 29}}}});
  }
}
// A fixed count: the edit and the diagnostics in front of each hover take far longer
// than the hover, and the timer is stopped for them.
BENCHMARK(BM_HoverWhileTenMegabytesAreRead)
    ->ArgName("percent")
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// The longest a message waits while the server reads a 10 MB document's places past the
// limits: one turn of the work between messages.
void BM_OneTurnOfWorkOnTenMegabytes(benchmark::State& state) {
  Session session(TenMegabytes());
  for (auto _ : state) {
    state.PauseTiming();
    session.Edited();
    session.Work();  // the diagnostics
    state.ResumeTiming();
    session.Work();
  }
}
BENCHMARK(BM_OneTurnOfWorkOnTenMegabytes)->Iterations(100)->Unit(benchmark::kMillisecond);

// All of the places past the limits of a 10 MB document after an edit, turn after turn.
void BM_EveryPlaceOfTenMegabytes(benchmark::State& state) {
  Session session(TenMegabytes());
  std::int64_t turns = 0;
  for (auto _ : state) {
    session.EditAndAnswer();
    while (session.WorkPending()) {
      session.Work();
      ++turns;
    }
  }
  state.counters["turns"] = benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EveryPlaceOfTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_DiagnosticsOfOneCrowdedLine(benchmark::State& state) {
  // One input line of about 1 MB: references found and not found, a statement each.
  std::string text = "A: PRINT 1\n";
  while (text.size() < (std::size_t{1} << 20)) text += "GOTO A:GOSUB NOWHERE:";
  Session session(text + "\nPRINT 2\nPRINT 3\n");
  for (auto _ : state) session.EditAndAnswer();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DiagnosticsOfOneCrowdedLine)->Unit(benchmark::kMillisecond);

// References and rename of a label named `state.range(0)` times on each of
// `state.range(1)` lines, which end in CR LF when `state.range(2)` is 1, asked on its
// definition once the document is analysed: the answer must grow with the number of
// references, not with its square (8 times the references, at most 16 times the time).
std::string LinesOfReferences(const benchmark::State& state) {
  const std::string end = state.range(2) == 1 ? "\r\n" : "\n";
  std::string line;
  for (std::int64_t i = 0; i < state.range(0); ++i) line += "GOTO L:";
  line += end;
  std::string text = "L: PRINT 1" + end;
  for (std::int64_t i = 0; i < state.range(1); ++i) text += line;
  return text;
}

void ReferenceCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"refs", "lines", "crlf"});
  for (const std::int64_t crlf : {0, 1}) {
    b->Args({25000, 1, crlf});
    b->Args({200000, 1, crlf});
    b->Args({1000, 600, crlf});
  }
  b->Unit(benchmark::kMillisecond);
}

void BM_References(benchmark::State& state) {
  Session session(LinesOfReferences(state));
  session.Request("textDocument/references", {{"context", {{"includeDeclaration", true}}}});
  for (auto _ : state) session.Request("textDocument/references", {{"context", {{"includeDeclaration", true}}}});
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_References)->Apply(ReferenceCases);

void BM_Rename(benchmark::State& state) {
  Session session(LinesOfReferences(state));
  for (auto _ : state) session.Request("textDocument/rename", {{"newName", "M"}});
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_Rename)->Apply(ReferenceCases);

// The same with the document opened anew each time: the run of the passes and the answer.
void BM_OpenAndReferences(benchmark::State& state) {
  const std::string text = LinesOfReferences(state);
  for (auto _ : state) {
    Session session(text);
    session.Request("textDocument/references", {{"context", {{"includeDeclaration", true}}}});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_OpenAndReferences)->Apply(ReferenceCases);

// The editor's requests on the 600-statement program over the whole of it (each must
// answer within 5 ms): on the document as analysed, and (edited) right after a change,
// with the run of the passes that the answer waits for.
const Json kWholeProgram = {
    {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 600}, {"character", 0}}}}},
    {"context", {{"diagnostics", Json::array()}}}};

void EditorRequest(benchmark::State& state, const std::string& method) {
  Session session(ProgramOf(100));
  session.Request(method, kWholeProgram);
  if (state.range(0) == 1) {
    for (auto _ : state) session.EditAndRequest(method, kWholeProgram);
  } else {
    for (auto _ : state) session.Request(method, kWholeProgram);
  }
  benchmark::DoNotOptimize(session.bytes());
}

void EditorCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"edited"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

void BM_InlayHints(benchmark::State& state) { EditorRequest(state, "textDocument/inlayHint"); }
BENCHMARK(BM_InlayHints)->Apply(EditorCases);

void BM_SemanticTokens(benchmark::State& state) { EditorRequest(state, "textDocument/semanticTokens/full"); }
BENCHMARK(BM_SemanticTokens)->Apply(EditorCases);

void BM_CodeActions(benchmark::State& state) { EditorRequest(state, "textDocument/codeAction"); }
BENCHMARK(BM_CodeActions)->Apply(EditorCases);

// The same on about 10 MB: the program repeated past every limit.
void BM_EditorRequestsOfTenMegabytes(benchmark::State& state) {
  static const char* const kMethods[] = {"textDocument/inlayHint", "textDocument/semanticTokens/full",
                                         "textDocument/codeAction"};
  std::string text;
  const std::string block = ProgramOf(100);
  while (text.size() < (std::size_t{10} << 20)) text += block;
  Session session(text);
  const Json whole = {
      {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1u << 30}, {"character", 0}}}}},
      {"context", {{"diagnostics", Json::array()}}}};
  // The first answer reads the places past the limits too, as the first hover does.
  session.Request(kMethods[state.range(0)], whole);
  for (auto _ : state) session.Request(kMethods[state.range(0)], whole);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EditorRequestsOfTenMegabytes)
    ->ArgNames({"request"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_ReadSmallMessages(benchmark::State& state) {
  std::string stream;
  for (int i = 0; i < 1000; ++i) {
    stream += FrameMessage(
        R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
        R"(,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///b.bas"},"position":{"line":3,"character":9}}})");
  }
  for (auto _ : state) {
    MessageReader reader;
    reader.Feed(stream);
    std::size_t messages = 0;
    while (reader.Next().kind == MessageReader::Event::kMessage) ++messages;
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReadSmallMessages);

}  // namespace
}  // namespace velprep::lsp

BENCHMARK_MAIN();
