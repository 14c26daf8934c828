// The language server: the protocol's endpoint with velprep's methods. It keeps the open
// documents, runs the core's passes over each when it changed, and answers the client's
// requests from what the passes reported, turning the features' byte offsets into the
// client's positions. It speaks through a sender it is given, so the program, the tests
// and the fuzz target each decide where the messages go.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/diagnostics.h"
#include "features/navigation.h"
#include "features/run_options.h"
#include "features/subroutines.h"
#include "protocol/endpoint.h"
#include "protocol/text_document.h"

namespace velprep::lsp {

class LanguageServer {
 public:
  using Sender = Endpoint::Sender;

  explicit LanguageServer(Sender send);

  // Handles one message body.
  void HandleMessage(std::string_view body) { endpoint_.HandleMessage(body); }
  // Answers a header block that framed no message.
  void HandleFramingError(std::string_view what) { endpoint_.HandleFramingError(what); }

  // True when documents changed since their diagnostics were last sent, or a document's
  // places past the limits are still being read.
  bool HasPendingWork() const;
  // Sends the diagnostics of every changed document; when none changed, reads a few more
  // pieces of a document's places past the limits. The program calls it when no further
  // message is waiting, so a burst of edits is analysed once, and a large document is
  // read between messages, never while one waits for its answer.
  void RunPendingWork();

  bool Exited() const { return endpoint_.Exited(); }
  // 0 after shutdown and exit, 1 after an exit without shutdown.
  int ExitCode() const { return endpoint_.ExitCode(); }

 private:
  struct OpenDocument {
    OpenDocument(TextDocument d, std::optional<std::string> p) : text(std::move(d)), path(std::move(p)) {}
    TextDocument text;
    // The file its URI names, which its #include lines are looked up from; none for a URI
    // that names no file.
    std::optional<std::string> path;
    // The run with this document as the program: filled on demand, dropped on every
    // change of it or of a file it read.
    std::optional<Analysis> analysis;
    // The URI of each file the run read through #include (file k is includedUris[k - 1]),
    // and the set of them, which stays while the analysis is dropped until the next run.
    std::vector<std::string> includedUris;
    std::set<std::string> reads;
    std::set<std::string> readPaths;  // the same files by their paths as found
    // The texts of included files that are not open, for their positions; made on demand.
    std::vector<std::unique_ptr<TextDocument>> includedTexts;
    // The semantic tokens last sent for it, which a delta is made against, and their id.
    std::string tokensId;
    std::vector<std::uint32_t> tokens;
  };

  // Where a document's places are: the open document whose run reads it (the document
  // itself when no other open document includes it) and its file index in that run.
  struct ProgramPlace {
    std::string uri;
    OpenDocument* program;
    std::uint32_t file;
  };

  // The one table of methods: what each dispatches to and the capability it advertises.
  static std::vector<Endpoint::Method> Methods(LanguageServer& server);

  // Lifecycle and configuration.
  Json Initialize(const Json& params);
  void Shutdown();
  void Initialized(const Json& params);
  void ApplyOptions(const Json& options);
  // Asks the client for the inlay hints again, when it takes the request.
  void RefreshInlayHints();
  void RequestConfiguration();
  void DidChangeConfiguration(const Json& params);

  // Documents.
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidClose(const Json& params);
  void DidChangeWatchedFiles(const Json& params);
  OpenDocument& DocumentOf(const Json& params);
  OpenDocument& DocumentAt(const std::string& uri);
  const Analysis& AnalysisOf(OpenDocument& document);
  // The analysis with the places the run did not read, for the requests that navigate.
  const Analysis& NavigationOf(OpenDocument& document);
  // Drops the runs that read `uri`, the file at `path` (its text changed, or now comes
  // from elsewhere), and marks them for publishing.
  void DropRunsThatRead(const std::string& uri, const std::optional<std::string>& path);
  // The open document whose run shows the places of `uri`: the top of the documents
  // that include it, or the document itself; empty when no open document reads it.
  std::string ProgramOf(const std::string& uri) const;
  ProgramPlace PlaceOf(const std::string& uri);
  // Publishes the diagnostics of a program's run that stand in each of `uris`.
  void Publish(const std::string& programUri, OpenDocument& program, const std::set<std::string>& uris);
  void PublishNone(const std::string& uri);
  // A diagnostic as the client is sent it, in the places of `place`'s program.
  Json DiagnosticJson(const ProgramPlace& place, const ShownDiagnostic& d);

  // Requests on a document.
  ProgramPlace PlaceOfRequest(const Json& params);
  Json Definition(const Json& params);
  Json References(const Json& params);
  Json PrepareRename(const Json& params);
  Json Rename(const Json& params);
  Json DocumentSymbols(const Json& params);
  Json DocumentLinks(const Json& params);
  Json FoldingRanges(const Json& params);
  Json Hover(const Json& params);
  Json Completion(const Json& params);
  Json InlayHints(const Json& params);
  Json CodeActions(const Json& params);
  Json SemanticTokens(const Json& params);
  Json SemanticTokensDelta(const Json& params);
  // The tokens of a document as the protocol's numbers, five per token.
  std::vector<std::uint32_t> SemanticData(const ProgramPlace& place);

  // The calls between subroutines, and the labels of every open document.
  Json PrepareCallHierarchy(const Json& params);
  Json IncomingCalls(const Json& params);
  Json OutgoingCalls(const Json& params);
  Json WorkspaceSymbols(const Json& params);
  // A unit of the program as the client's call hierarchy item, and back.
  Json CallItem(const ProgramPlace& place, const CallUnit& unit);
  struct ItemUnit {
    ProgramPlace place;
    std::optional<std::size_t> definition;  // none: the statements in front of the first label
    bool found;                             // false when the item's label is gone
  };
  ItemUnit UnitOfItem(const Json& params);

  // The edge between the features' places and the client's positions.
  std::size_t OffsetOfPosition(OpenDocument& document, const Json& params);
  // The byte offsets of the request's "range".
  TextSpan SpanOfRange(OpenDocument& document, const Json& params);
  // The URI and the text of file `file` of a program's run.
  const std::string& UriOf(const ProgramPlace& place, std::uint32_t file) const;
  const TextDocument& TextOf(OpenDocument& program, std::uint32_t file);
  Json RangeOf(OpenDocument& program, std::uint32_t file, TextSpan span);
  Json RangeOf(OpenDocument& program, const SourceSpan& place);
  Json LocationOf(const ProgramPlace& place, const SourceSpan& at);
  // The analysis that knows the places at `offset` of the request's file: the run's, the
  // pieces read so far and, while `line` lives, those of the offset's line.
  const Analysis& PlacesAt(const ProgramPlace& place, std::size_t offset, std::optional<PlacesOnLine>& line);
  // The label at the request's position, when there is one.
  std::optional<LabelAt> LabelAtPosition(const ProgramPlace& place, const Json& params);

  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  bool markdownHover_ = false;
  bool pullConfiguration_ = false;
  bool inlayHints_ = true;  // the "inlayHints" setting
  bool inlayHintRefresh_ = false;
  bool documentChanges_ =
      false;  // the client takes versioned edits of documents  // the client asks for the hints again when told
  RunOptions options_ = DefaultRunOptions();
  std::uint64_t nextTokensId_ = 1;
  std::map<std::string, std::unique_ptr<OpenDocument>> documents_;
  std::set<std::string> unpublished_;
  // The program whose diagnostics each URI shows, and the URIs each program's
  // diagnostics were published to, so that a file that no longer has any is cleared.
  std::map<std::string, std::string> shownBy_;
  std::map<std::string, std::set<std::string>> shownFrom_;
  Endpoint endpoint_;
};

}  // namespace velprep::lsp
