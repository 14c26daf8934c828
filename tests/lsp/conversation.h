// A conversation with the language server in-process: messages go in as JSON, and what
// the server sends back is kept in order for the test to look at.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "language_server.h"

namespace velprep::lsp::testing {

using Json = nlohmann::json;

class Conversation {
 public:
  Conversation() : server_([this](const std::string& body) { sent_.push_back(Json::parse(body)); }) {}

  // Sends a raw body and answers everything the server sent for it.
  std::vector<Json> SendBody(const std::string& body) {
    const std::size_t before = sent_.size();
    server_.HandleMessage(body);
    return {sent_.begin() + static_cast<std::ptrdiff_t>(before), sent_.end()};
  }

  // Sends a request and answers the response to it (the one message with its id).
  Json Request(const std::string& method, Json params) {
    const int id = nextId_++;
    for (const Json& message :
         SendBody(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump())) {
      if (message.contains("id") && message["id"] == id && !message.contains("method")) return message;
    }
    ADD_FAILURE() << "no response to " << method;
    return Json::object();
  }
  Json Result(const std::string& method, Json params) {
    const Json response = Request(method, std::move(params));
    EXPECT_TRUE(response.contains("result")) << response.dump();
    return response.value("result", Json());
  }

  std::vector<Json> Notify(const std::string& method, Json params) {
    return SendBody(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
  }

  // initialize and initialized, with the client's capabilities and options.
  Json Initialize(Json capabilities = Json::object(), Json initializationOptions = nullptr) {
    Json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}};
    if (!initializationOptions.is_null()) params["initializationOptions"] = initializationOptions;
    const Json result = Result("initialize", params);
    Notify("initialized", Json::object());
    return result;
  }

  void Open(const std::string& text, const std::string& uri = "file:///prog.bas") {
    Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "velbasic"}, {"version", 1}, {"text", text}}}});
  }

  // Runs the analysis the server does when no message waits, and answers the
  // diagnostics last published for `uri`.
  Json Diagnostics(const std::string& uri = "file:///prog.bas") {
    const std::size_t before = sent_.size();
    server_.RunPendingWork();
    Json found;
    for (std::size_t i = before; i < sent_.size(); ++i) {
      if (sent_[i].value("method", "") == "textDocument/publishDiagnostics" && sent_[i]["params"]["uri"] == uri) {
        found = sent_[i]["params"]["diagnostics"];
      }
    }
    return found;
  }

  // Runs the analysis the server does when no message waits, and answers the
  // diagnostics last published for each URI that got any, by URI.
  std::map<std::string, Json> AllDiagnostics() {
    const std::size_t before = sent_.size();
    server_.RunPendingWork();
    std::map<std::string, Json> found;
    for (std::size_t i = before; i < sent_.size(); ++i) {
      if (sent_[i].value("method", "") == "textDocument/publishDiagnostics") {
        found[sent_[i]["params"]["uri"]] = sent_[i]["params"]["diagnostics"];
      }
    }
    return found;
  }

  // The parameters of a request at a position of the open document.
  static Json At(std::uint64_t line, std::uint64_t character, const std::string& uri = "file:///prog.bas") {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
  }

  LanguageServer& server() { return server_; }
  const std::vector<Json>& sent() const { return sent_; }

 private:
  std::vector<Json> sent_;
  LanguageServer server_;
  int nextId_ = 1;
};

inline Json RangeJson(std::uint64_t line, std::uint64_t from, std::uint64_t to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

}  // namespace velprep::lsp::testing
