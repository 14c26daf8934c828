// The server's side of a JSON-RPC conversation under the Language Server Protocol's
// lifecycle: `initialize` first, then any request or notification of the method table,
// `shutdown`, `exit`. Every message is checked before it is used: a body that is no
// JSON or nests too deeply, a message that is no JSON-RPC, a method not in the table, a
// request before `initialize` or after `shutdown` each get their JSON-RPC error (or, for
// a notification, a log message), and the conversation goes on. The capabilities the
// server advertises are gathered from the same table that dispatches, so a method and
// its capability cannot part. The endpoint knows nothing of what the methods do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json_rpc.h"

namespace velprep::lsp {

class Endpoint {
 public:
  using Sender = std::function<void(const std::string& body)>;

  // One method the server takes: a request (answered with what `request` returns, or
  // with the RequestError it throws) or a notification (`notification`, errors logged).
  struct Method {
    std::string name;
    std::function<Json(const Json& params)> request;
    std::function<void(const Json& params)> notification;
    // Where its capability goes in the server's capabilities (a JSON pointer such as
    // "/hoverProvider"), and its value; no pointer for a method that advertises none.
    std::string capability;
    Json capabilityValue;
  };

  struct Lifecycle {
    // Answers `initialize` with the result (serverInfo and the capabilities that are
    // negotiated rather than tied to a method); the table's capabilities are added.
    std::function<Json(const Json& params)> initialize;
    // Drops what the server holds once `shutdown` is asked.
    std::function<void()> shutdown;
  };

  Endpoint(Sender send, std::vector<Method> methods, Lifecycle lifecycle);

  // Handles one message body.
  void HandleMessage(std::string_view body);
  // Answers a header block that framed no message.
  void HandleFramingError(std::string_view what);

  // The capabilities of the method table.
  Json Capabilities() const;

  bool Running() const { return state_ == State::kRunning; }
  bool Exited() const { return state_ == State::kExited; }
  // 0 after shutdown and exit, 1 after an exit without shutdown.
  int ExitCode() const { return shutdownRequested_ ? 0 : 1; }

  // Messages out.
  void Notify(const std::string& method, Json params);
  // Sends a request to the client; `answered` gets its result, or null and its error.
  // A second answer to the same request, or one to nothing asked, is dropped.
  using Answer = std::function<void(const Json* result, const Json* error)>;
  void Request(const std::string& method, Json params, Answer answered);
  // window/showMessage and window/logMessage (1 error, 2 warning, 3 info, 4 log).
  void ShowMessage(int type, const std::string& text);
  void LogMessage(int type, const std::string& text);

 private:
  enum class State { kWaiting, kRunning, kShutDown, kExited };

  void Send(const Json& message);
  void Respond(const Json& id, Json result);
  void RespondError(const Json& id, int code, const std::string& message);
  void HandleResponse(const Json& message);
  void HandleNotification(const std::string& method, const Json& params);
  void HandleRequest(const std::string& method, const Json& id, const Json& params);

  Sender send_;
  std::map<std::string, Method, std::less<>> methods_;
  Lifecycle lifecycle_;
  State state_ = State::kWaiting;
  bool shutdownRequested_ = false;
  std::int64_t nextRequestId_ = 1;
  std::map<std::int64_t, Answer> pending_;  // our requests' ids and what takes their answers
};

}  // namespace velprep::lsp
