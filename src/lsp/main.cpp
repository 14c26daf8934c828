// velprep-lsp: the language server for labelled BASIC, over standard input and output.
// It reads whatever has arrived, handles every whole message in it, and computes the
// diagnostics of changed documents only when no further message is waiting, so a burst
// of edits is analysed once; while no message waits it goes on reading a large
// document's places past the limits, a few milliseconds at a time.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "exit_status.h"
#include "language_server.h"
#include "program.h"
#include "protocol/message_reader.h"

namespace {

std::string Usage() {
  return "Usage: velprep-lsp\n"
         "The velprep language server: speaks the Language Server Protocol on standard input and\n"
         "output. An editor starts it; see man velprep-lsp.\n";
}

// True when bytes wait on standard input (or it is closed), without waiting.
bool InputWaiting() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

// Serves one client until it exits or goes away; answers the exit status.
int Serve(const std::vector<std::string>& args, velprep::Console& console) {
  for (const std::string& arg : args) {
    // Clients often pass --stdio; standard input and output is all this server speaks.
    if (arg != "--stdio") {
      console.Problem("unknown argument " + arg);
      console.Err() << Usage();
      return velprep::kExitFailed;
    }
  }
  // A client that goes away must not kill the server in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);

  bool outputBroken = false;
  velprep::lsp::LanguageServer server([&](const std::string& body) {
    if (!outputBroken) outputBroken = !console.WriteOutNow(velprep::lsp::FrameMessage(body));
  });
  velprep::lsp::MessageReader reader;
  std::string chunk(1 << 16, '\0');
  while (!server.Exited() && !outputBroken) {
    if (server.HasPendingWork() && !InputWaiting()) {
      server.RunPendingWork();
      continue;
    }
    const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the client closed the connection
    reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    for (auto event = reader.Next(); event.kind != velprep::lsp::MessageReader::Event::kNothing && !server.Exited();
         event = reader.Next()) {
      if (event.kind == velprep::lsp::MessageReader::Event::kMessage) {
        server.HandleMessage(event.text);
      } else {
        server.HandleFramingError(event.text);
      }
    }
  }
  return server.Exited() ? server.ExitCode() : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output carries the protocol: nothing for people may go there.
  static constexpr velprep::ProgramInfo kProgram{"velprep-lsp", Usage, false};
  return velprep::RunProgram(kProgram, argc, argv, Serve);
}
