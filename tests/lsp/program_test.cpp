// The velprep-lsp program itself: a conversation through its standard input and output,
// messages cut anywhere, and its exit status.
#include <gtest/gtest.h>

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
  std::size_t unread;  // bytes of the input the server left unread
};

// Runs the server with `input` on its standard input and reads back what it sent.
// `streams` replaces the redirection of standard output (">&-" closes it, ">/dev/full"
// makes every write fail, "<&-" closes standard input instead of giving it `input`). A server that does not stop within
// 20 seconds is killed, and its status is 124.
ProgramRun RunServer(const std::string& input, const std::string& arguments = "", const std::string& streams = "") {
  const fs::path base = fs::temp_directory_path() / ("velprep-lsp-" + std::to_string(::getpid()));
  const std::string in = base.string() + "-in", out = base.string() + "-out", status = base.string() + "-status",
                    rest = base.string() + "-rest";
  std::ofstream(in, std::ios::binary) << input;
  // The subshell's standard input is the server's: what is left of it is counted after.
  const std::string redirections = streams == "<&-"  ? "<&- >'" + out + "'"
                                   : streams.empty() ? ">'" + out + "'"
                                                     : streams;
  const std::string command = "( timeout 20 " + std::string(VELPREP_LSP_BINARY) + " " + arguments + " " + redirections +
                              " 2>/dev/null; echo $? >'" + status + "'; wc -c >'" + rest + "' ) <'" + in + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ostringstream sent;
  sent << std::ifstream(out, std::ios::binary).rdbuf();
  ProgramRun run{-1, {}, 0};
  std::ifstream(status) >> run.status;
  std::ifstream(rest) >> run.unread;
  for (const std::string& file : {in, out, status, rest}) fs::remove(file);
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
      Framed(
          {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}}) +
      Framed({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}}) +
      Framed({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument",
                 {{"uri", "file:///p.bas"}, {"version", 1}, {"languageId", "velbasic"}, {"text", "GOTO X\n"}}}}}}) +
      "Content-Type: nothing else\r\n\r\n" +
      Framed({{"jsonrpc", "2.0"},
              {"id", 2},
              {"method", "textDocument/hover"},
              {"params", Conversation::At(0, 6, "file:///p.bas")}}) +
      Framed({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "shutdown"}}) +
      Framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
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
  // Far more than one read: a server that stops at once leaves most of it unread.
  std::string requests;
  while (requests.size() < 300000) {
    requests += Framed({{"jsonrpc", "2.0"},
                        {"id", 2},
                        {"method", "textDocument/hover"},
                        {"params", Conversation::At(0, 0, "file:///none.bas")}});
  }
  struct Case {
    const char* name;
    std::string input;
    const char* arguments;
    int status;
    const char* streams = "";
    bool readsAll = true;  // reads its whole input before it stops
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"exit without shutdown", initialize + Framed({{"jsonrpc", "2.0"}, {"method", "exit"}}), "", 1},
      {"the client goes away", initialize + requests, "", 1},
      {"--stdio changes nothing", initialize + Framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}) +
                                      Framed({{"jsonrpc", "2.0"}, {"method", "exit"}}), "--stdio", 0},
      {"an unknown argument", "", "--tcp", 2},
      {"--version", "", "--version", 0},
      {"--help", "", "--help", 0},
      // Nothing can reach the client: the server stops at the first answer it cannot send,
      // without reading further.
      {"standard output that takes nothing", initialize + requests, "", 2, ">/dev/full", false},
      // A closed standard output is opened on /dev/null, as for every program of velprep.
      {"standard output closed", initialize + requests, "", 1, ">&-"},
      {"standard input closed", "", "", 1, "<&-"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ProgramRun run = RunServer(c.input, c.arguments, c.streams);
    EXPECT_EQ(run.status, c.status) << c.name;
    if (c.readsAll) {
      EXPECT_EQ(run.unread, 0u) << c.name;
    } else {
      EXPECT_GT(run.unread, c.input.size() / 2) << c.name;
    }
  }
}

// A body one byte longer than its Content-Length costs that message only: the 20
// requests behind it are answered.
TEST(Program, GoesOnAfterABodyLongerThanItsLength) {
  std::string conversation =
      Framed({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
  const std::string body = Json{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", {{"x", "\xC3\xA9"}}}}.dump();
  conversation += "Content-Length: " + std::to_string(body.size() - 1) + "\r\n\r\n" + body;
  for (int id = 1; id <= 20; ++id) {
    conversation += Framed({{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", "textDocument/hover"},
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
