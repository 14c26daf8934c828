/*
 * Sorts each incoming JSON-RPC body into an answer, a request or a notification and runs what is
 * registered for it. HandleMessage checks the shape of the message first, so the three handlers
 * behind it can rely on a valid id and a string method. They share state_, which decides what is
 * accepted, and pending_, which ties an answer to the request that asked for it. Outgoing messages
 * are built as JSON and pass through Send to the sender given at construction.
 */
#include "protocol/endpoint.h"

#include <utility>

namespace velprep::lsp {

Endpoint::Endpoint(Sender send, std::vector<Method> methods, Lifecycle lifecycle)
    : send_(std::move(send)), lifecycle_(std::move(lifecycle)) {
  for (Method& m : methods) {
    // The key is copied before m is moved from. With two methods of one name, emplace keeps the
    // first and drops the second.
    std::string name = m.name;
    methods_.emplace(std::move(name), std::move(m));
  }
}

Json Endpoint::Capabilities() const {
  Json capabilities = Json::object();
  for (const auto& [name, method] : methods_) {
    // Indexing by JSON pointer creates missing parent objects, so "/a/b" and "/a/c" end up side by
    // side under "a".
    if (!method.capability.empty()) capabilities[Json::json_pointer(method.capability)] = method.capabilityValue;
  }
  return capabilities;
}

// ---------------------------------------------------------------------------------------
// Messages out.

void Endpoint::Send(const Json& message) { send_(Dump(message)); }

void Endpoint::Respond(const Json& id, Json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Endpoint::RespondError(const Json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Endpoint::Notify(const std::string& method, Json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void Endpoint::Request(const std::string& method, Json params, Answer answered) {
  const std::int64_t id = nextRequestId_++;
  // Registered before sending, so an answer delivered from within the sender already finds its
  // entry.
  pending_.emplace(id, std::move(answered));
  Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  // A request without parameters has no "params" member: JSON-RPC allows no null there.
  if (!params.is_null()) message["params"] = std::move(params);
  Send(message);
}

void Endpoint::ShowMessage(int type, const std::string& text) {
  Notify("window/showMessage", {{"type", type}, {"message", text}});
}

void Endpoint::LogMessage(int type, const std::string& text) {
  Notify("window/logMessage", {{"type", type}, {"message", text}});
}

// ---------------------------------------------------------------------------------------
// Messages in.

void Endpoint::HandleFramingError(std::string_view what) {
  // No request can be named: the error goes out with a null id, as for a body that is no
  // JSON.
  RespondError(nullptr, kInvalidRequest, std::string(what));
}

void Endpoint::HandleMessage(std::string_view body) {
  if (state_ == State::kExited) return;
  // Measured on the raw text, before a tree is built from it; the id is not known yet, so the
  // error carries null.
  if (NestsDeeperThan(body, kMaxNesting)) {
    RespondError(
        nullptr, kInvalidRequest,
        "the message nests arrays and objects deeper than " + std::to_string(kMaxNesting) + " levels; dropped");
    return;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value.
  const Json message = Json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "the message is not valid JSON");
    return;
  }
  if (!message.is_object()) {
    RespondError(nullptr, kInvalidRequest, "a message must be a JSON object");
    return;
  }
  const auto method = message.find("method");
  const auto id = message.find("id");
  // 7 and "a" are valid ids; null and 1.5 are not. An invalid id is told apart from an absent one
  // below, because only an absent id makes a notification.
  const bool validId = id != message.end() && (id->is_string() || id->is_number_integer());
  if (method == message.end()) {
    if (validId && (message.contains("result") || message.contains("error"))) {
      HandleResponse(message);
    } else {
      RespondError(validId ? *id : Json(nullptr), kInvalidRequest,
                   "a message needs a \"method\", or an \"id\" and a \"result\" or \"error\"");
    }
    return;
  }
  if (!method->is_string()) {
    RespondError(validId ? *id : Json(nullptr), kInvalidRequest, "\"method\" must be a string");
    return;
  }
  if (id != message.end() && !validId) {
    RespondError(nullptr, kInvalidRequest, "\"id\" must be a string or an integer");
    return;
  }
  // Handlers get an empty object when "params" is absent, but an explicit null reaches them as
  // null.
  static const Json kNoParams = Json::object();
  const auto params = message.find("params");
  const Json& given = params == message.end() ? kNoParams : *params;
  const std::string& name = method->get_ref<const std::string&>();
  if (validId) {
    HandleRequest(name, *id, given);
  } else {
    HandleNotification(name, given);
  }
}

void Endpoint::HandleResponse(const Json& message) {
  const Json& id = message["id"];
  if (!id.is_number_integer()) return;  // our ids are integers: an answer to nothing asked
  const auto pending = pending_.find(id.get<std::int64_t>());
  if (pending == pending_.end()) return;  // an answer to nothing asked, or a second one: dropped
  // Taken out of the map before the call, so the callback may itself send requests, and a repeated
  // answer finds nothing.
  const Answer answered = std::move(pending->second);
  pending_.erase(pending);
  const auto result = message.find("result");
  const auto error = message.find("error");
  // A result wins if both members are present; otherwise HandleMessage has made sure that "error"
  // exists.
  if (result != message.end()) {
    answered(&*result, nullptr);
  } else {
    answered(nullptr, &*error);
  }
}

void Endpoint::HandleNotification(const std::string& method, const Json& params) {
  // Tested ahead of the state check, so "exit" works before initialize and after shutdown too.
  if (method == "exit") {
    state_ = State::kExited;
    return;
  }
  if (state_ != State::kRunning) return;  // before initialize or after shutdown: dropped
  const auto handler = methods_.find(method);
  if (handler == methods_.end() || !handler->second.notification) {
    // Names starting with "$/" are optional in the protocol, so unknown ones are dropped without a
    // log message.
    if (method.rfind("$/", 0) != 0) LogMessage(2, "velprep-lsp: notification " + method + " is not handled");
    return;
  }
  try {
    handler->second.notification(params);
  } catch (const RequestError& e) {
    LogMessage(1, "velprep-lsp: " + method + ": " + e.message);
  } catch (const Json::exception& e) {
    LogMessage(1, "velprep-lsp: " + method + ": " + e.what());
  }
}

void Endpoint::HandleRequest(const std::string& method, const Json& id, const Json& params) {
  // The state checks come before the method lookup, so an unknown method sent too early gets the
  // "not initialized" error.
  if (state_ == State::kWaiting && method != "initialize") {
    RespondError(id, kServerNotInitialized, "the server is not initialized: \"initialize\" comes first");
    return;
  }
  if (state_ == State::kShutDown) {
    RespondError(id, kInvalidRequest, "the server is shut down: only \"exit\" is taken");
    return;
  }
  try {
    if (method == "initialize") {
      if (state_ != State::kWaiting) Fail(kInvalidRequest, "the server is initialized already");
      if (!params.is_object()) Fail(kInvalidParams, "parameters must be an object");
      Json result = lifecycle_.initialize(params);
      const Json table = Capabilities();
      Json& capabilities = result["capabilities"];
      // Merged by top-level key: an entry from the table replaces the whole value that initialize
      // returned under the same key.
      for (auto it = table.begin(); it != table.end(); ++it) capabilities[it.key()] = it.value();
      Respond(id, std::move(result));
      // Reached only when nothing above threw, so after a failed initialize the state is still
      // kWaiting and the client can try again.
      state_ = State::kRunning;
    } else if (method == "shutdown") {
      lifecycle_.shutdown();
      state_ = State::kShutDown;
      // Kept apart from state_, which "exit" overwrites, so that ExitCode can still tell an
      // orderly end.
      shutdownRequested_ = true;
      Respond(id, nullptr);
    } else if (const auto handler = methods_.find(method); handler != methods_.end() && handler->second.request) {
      Respond(id, handler->second.request(params));
    } else {
      // Also the answer for a name that is in the table only as a notification.
      RespondError(id, kMethodNotFound, "method not found: " + method);
    }
  } catch (const RequestError& e) {
    RespondError(id, e.code, e.message);
  } catch (const Json::exception& e) {
    // JSON exceptions, such as a missing key or a wrong type met while a handler reads its
    // parameters, are reported as invalid parameters.
    RespondError(id, kInvalidParams, e.what());
  }
}

}  // namespace velprep::lsp
