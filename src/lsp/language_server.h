// The language server: reads JSON-RPC messages, keeps the open documents, runs the
// core's passes over each and answers the client's requests from what they reported.
// It speaks through a sender it is given, so the program, the tests and the fuzz target
// each decide where the messages go.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis.h"
#include "server_options.h"
#include "text_document.h"

namespace velprep::lsp {

// JSON-RPC and LSP error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// The most diagnostics sent for one document; a note on the last line says how many more
// there are. A program of many megabytes may raise millions, which no editor shows.
inline constexpr std::size_t kMaxPublishedDiagnostics = 5000;

class LanguageServer {
 public:
  using Sender = std::function<void(const std::string& body)>;

  explicit LanguageServer(Sender send);

  // Handles one message body.
  void HandleMessage(std::string_view body);
  // Answers a header block that framed no message.
  void HandleFramingError(std::string_view what);

  // True when documents changed since their diagnostics were last sent.
  bool HasPendingWork() const { return !unpublished_.empty(); }
  // Sends the diagnostics of every changed document. The program calls it when no
  // further message is waiting, so a burst of edits is analysed once.
  void RunPendingWork();

  bool Exited() const { return state_ == State::kExited; }
  // 0 after shutdown and exit, 1 after an exit without shutdown.
  int ExitCode() const { return shutdownRequested_ ? 0 : 1; }

 private:
  enum class State { kWaiting, kRunning, kShutDown, kExited };

  struct OpenDocument {
    explicit OpenDocument(TextDocument d) : text(std::move(d)) {}
    TextDocument text;
    // Filled on demand and dropped on every change.
    std::optional<Analysis> analysis;
  };

  using Json = nlohmann::json;

  void Send(const Json& message);
  void Respond(const Json& id, Json result);
  void RespondError(const Json& id, int code, const std::string& message);
  void Notify(const std::string& method, Json params);
  void Request(const std::string& method, Json params);
  void ShowMessage(int type, const std::string& text);
  void LogMessage(int type, const std::string& text);

  void Dispatch(const std::string& method, const Json* id, const Json& params);
  void HandleResponse(const Json& message);

  // Lifecycle and configuration.
  Json Initialize(const Json& params);
  void Initialized();
  void ApplyOptions(const Json& options);
  void RequestConfiguration();
  void DidChangeConfiguration(const Json& params);

  // Documents.
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidClose(const Json& params);
  OpenDocument& DocumentOf(const Json& params);
  const Analysis& AnalysisOf(OpenDocument& document);
  void Publish(const std::string& uri, OpenDocument& document);

  // Requests on a document.
  Json Definition(const Json& params);
  Json References(const Json& params);
  Json PrepareRename(const Json& params);
  Json Rename(const Json& params);
  Json DocumentSymbols(const Json& params);
  Json Hover(const Json& params);
  Json Completion(const Json& params);

  // Places: between the client's positions and velprep's input lines and columns.
  Range RangeOf(OpenDocument& document, const SourceSpan& span);
  // The byte offset of the request's "position".
  std::size_t OffsetOfPosition(OpenDocument& document, const Json& params);
  Json LocationOf(const std::string& uri, OpenDocument& document, const SourceSpan& span);
  // The label definition or reference at a place, as the definition it names (or, for a
  // reference that names none, the reference itself).
  struct LabelAt {
    std::optional<std::size_t> definition;
    std::optional<std::size_t> reference;
    SourceSpan span;  // of what the place is on
    std::string text;
  };
  std::optional<LabelAt> FindLabelAt(OpenDocument& document, std::size_t offset);
  // The label at the request's position when it may be renamed; fails for a line number.
  std::optional<LabelAt> RenamableLabelAt(OpenDocument& document, const Json& params);
  // Every site of one label: its definitions and references, definitions first.
  std::vector<SourceSpan> SitesOf(OpenDocument& document, const LabelAt& label, bool withDefinitions);

  Sender send_;
  State state_ = State::kWaiting;
  bool shutdownRequested_ = false;
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  bool markdownHover_ = false;
  bool pullConfiguration_ = false;
  RunOptions options_ = DefaultRunOptions();
  std::int64_t nextRequestId_ = 1;
  std::map<std::string, std::string> pendingRequests_;  // our request id (as text) -> method
  std::map<std::string, std::unique_ptr<OpenDocument>> documents_;
  std::set<std::string> unpublished_;
};

}  // namespace velprep::lsp
