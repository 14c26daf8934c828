// libFuzzer target for the language server: arbitrary bytes go through the message
// reader, in pieces of a size the first byte chooses, and every message through the
// dispatcher; pending diagnostics are computed between pieces. With the first byte's low
// bit set, the conversation starts initialized with a program open, so that the fuzzer
// reaches the requests on a document at once. Every message the server sends must be a
// JSON-RPC 2.0 object; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "language_server.h"
#include "protocol/message_reader.h"

namespace {

void CheckSent(const std::string& body) {
  const nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  const bool valid = message.is_object() && message.value("jsonrpc", "") == "2.0" &&
                     (message.contains("method") ||
                      (message.contains("id") && (message.contains("result") != message.contains("error"))));
  if (!valid) {
    std::fprintf(stderr, "velprep-lsp fuzz: the server sent a message that is no JSON-RPC 2.0:\n%s\n", body.c_str());
    std::abort();
  }
}

const char* const kOpening[] = {
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{"workspace":{"configuration":true},"textDocument":{"hover":{"contentFormat":["markdown"]}}},"initializationOptions":{"options":"-N10 -I5"}}})",
    R"({"jsonrpc":"2.0","method":"initialized","params":{}})",
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.bas","languageId":"velbasic","version":1,"text":"START: PRINT \"HI\"\n  GOSUB SHOW\n  GOTO NOWHERE\nSHOW:\nSHOW: PRINT X:XX START\n  IF X THEN START ELSE GO TO SHOW\n  RETURN\r\n\rFINISH: GOTO\n"}}})",
};

void Feed(velprep::lsp::LanguageServer& server, velprep::lsp::MessageReader& reader, std::string_view bytes) {
  reader.Feed(bytes);
  for (auto event = reader.Next(); event.kind != velprep::lsp::MessageReader::Event::kNothing; event = reader.Next()) {
    if (event.kind == velprep::lsp::MessageReader::Event::kMessage) {
      server.HandleMessage(event.text);
    } else {
      server.HandleFramingError(event.text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  velprep::lsp::LanguageServer server(CheckSent);
  velprep::lsp::MessageReader reader;
  if (control & 1) {
    for (const char* body : kOpening) Feed(server, reader, velprep::lsp::FrameMessage(body));
  }
  const std::size_t piece = (control >> 1) == 0 ? rest.size() + 1 : (control >> 1);
  while (!rest.empty()) {
    const std::size_t n = rest.size() < piece ? rest.size() : piece;
    Feed(server, reader, rest.substr(0, n));
    rest.remove_prefix(n);
    if (server.HasPendingWork()) server.RunPendingWork();
  }
  server.RunPendingWork();
  return 0;
}
