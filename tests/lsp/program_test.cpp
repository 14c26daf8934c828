// The velprep-lsp program itself: a conversation through its standard input and output,
// messages cut anywhere, and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversation.h"
#include "protocol/message_reader.h"

namespace velprep::lsp::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status;
  std::vector<Json> messages;
};

// Runs the server with `input` on its standard input and reads back what it sent.
// `streams` replaces the redirection of standard output (">&-" closes it, "<&-" closes
// standard input instead of giving it `input`).
ProgramRun RunServer(const std::string& input, const std::string& arguments = "", const std::string& streams = "") {
  const fs::path in = fs::temp_directory_path() / ("velprep-lsp-in-" + std::to_string(::getpid()));
  const fs::path out = fs::temp_directory_path() / ("velprep-lsp-out-" + std::to_string(::getpid()));
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      std::string(VELPREP_LSP_BINARY) + " " + arguments +
      (streams == "<&-" ? " <&- >'" + out.string() + "'" : " <'" + in.string() + "' " + (streams.empty() ? ">'" + out.string() + "'" : streams)) +
      " 2>/dev/null";
  const int raw = std::system(command.c_str());
  std::ostringstream sent;
  sent << std::ifstream(out, std::ios::binary).rdbuf();
  fs::remove(in);
  fs::remove(out);
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}};
  MessageReader reader;
  reader.Feed(sent.str());
  for (auto e = reader.Next(); e.kind == MessageReader::Event::kMessage; e = reader.Next()) {
    run.messages.push_back(Json::parse(e.text));
  }
  return run;
}

std::string Framed(const Json& message) { return FrameMessage(message.dump()); }

TEST(Program, AnswersThroughItsStandardOutput) {
  const std::string conversation =
      Framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}}) +
      Framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}}) +
      Framed({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params", {{"textDocument", {{"uri", "file:///p.bas"}, {"version", 1}, {"languageId", "velbasic"}, {"text", "GOTO X\n"}}}}}}) +
      "Content-Type: nothing else\r\n\r\n" +
      Framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"}, {"params", Conversation::At(0, 6, "file:///p.bas")}}) +
      Framed({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "shutdown"}}) + Framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  const ProgramRun run = RunServer(conversation);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> seen;
  for (const Json& m : run.messages) {
    seen.push_back(m.contains("method") ? m["method"].get<std::string>()
                                        : "response " + m["id"].dump() + (m.contains("error") ? " error" : ""));
  }
  // The diagnostics go out once no message is waiting; here everything came at once, so
  // the document was closed by the shutdown before then.
  const std::vector<std::string> expected = {"response 1", "response null error", "response 2", "response 3"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(run.messages[2]["result"]["contents"]["value"], "X: no label of this name is defined");
}

TEST(Program, ExitStatus) {
  const std::string initialize =
      Framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
  struct Case {
    const char* name;
    std::string input;
    const char* arguments;
    int status;
    const char* streams = "";
  };
  const std::vector<Case> cases = {
      {"exit without shutdown", initialize + Framed({{"jsonrpc", "2.0"}, {"method", "exit"}}), "", 1},
      {"the client goes away", initialize, "", 1},
      {"--stdio changes nothing", initialize + Framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}) +
                                      Framed({{"jsonrpc", "2.0"}, {"method", "exit"}}), "--stdio", 0},
      {"an unknown argument", "", "--tcp", 2},
      {"--version", "", "--version", 0},
      {"--help", "", "--help", 0},
      // Nothing can reach the client: the server stops at the first answer it cannot send.
      {"standard output closed", initialize + initialize + initialize, "", 1, ">&-"},
      {"standard input closed", "", "", 1, "<&-"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunServer(c.input, c.arguments, c.streams).status, c.status) << c.name;
}

// A body one byte longer than its Content-Length costs that message only: the 20
// requests behind it are answered.
TEST(Program, GoesOnAfterABodyLongerThanItsLength) {
  std::string conversation =
      Framed({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
  const std::string body = Json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", {{"x", "\xC3\xA9"}}}}.dump();
  conversation += "Content-Length: " + std::to_string(body.size() - 1) + "\r\n\r\n" + body;
  for (int id = 1; id <= 20; ++id) {
    conversation += Framed({{"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/hover"},
                            {"params", Conversation::At(0, 0, "file:///none.bas")}});
  }
  conversation += Framed({{"jsonrpc", "2.0"}, {"id", 21}, {"method", "shutdown"}}) +
                  Framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  const ProgramRun run = RunServer(conversation);
  EXPECT_EQ(run.status, 0);
  std::vector<int> answered;
  for (const Json& m : run.messages) {
    if (m["id"].is_number_integer() && m["id"] != 0 && m["id"] != 21) answered.push_back(m["id"]);
  }
  EXPECT_EQ(answered.size(), 20u);
}

}  // namespace
}  // namespace velprep::lsp::testing
