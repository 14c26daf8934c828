// The server's conversation: JSON-RPC requests and notifications in, answers and
// diagnostics out. Every message is checked before it is used: a body that is no JSON, a
// message that is no JSON-RPC, a method the server does not know, a request before
// `initialize` or after `shutdown`, parameters of the wrong shape and a document that was
// never opened each get their JSON-RPC error (or, for a notification, a log message),
// and the server goes on.
#include "language_server.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/char_class.h"
#include "model/token.h"
#include "version.h"

namespace velprep::lsp {
namespace {

using Json = nlohmann::json;

// A request that cannot be answered with a result: its error code and message.
struct RequestError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(int code, std::string message) { throw RequestError{code, std::move(message)}; }

// The member `key` of `object`, which must be there with the type `is` checks.
template <typename Check>
const Json& Member(const Json& object, const char* key, Check is, const char* what) {
  if (!object.is_object()) Fail(kInvalidParams, "parameters must be an object");
  const auto it = object.find(key);
  if (it == object.end() || !is(*it)) Fail(kInvalidParams, std::string("\"") + key + "\" must be " + what);
  return *it;
}

const Json& ObjectMember(const Json& o, const char* key) {
  return Member(o, key, [](const Json& j) { return j.is_object(); }, "an object");
}
const std::string& StringMember(const Json& o, const char* key) {
  return Member(o, key, [](const Json& j) { return j.is_string(); }, "a string").get_ref<const std::string&>();
}
std::uint64_t UnsignedMember(const Json& o, const char* key) {
  const Json& j = Member(
      o, key, [](const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); },
      "a number of 0 or more");
  return j.get<std::uint64_t>();
}

// A member found by following `path`, or null when any step is missing.
const Json* Find(const Json& root, std::initializer_list<const char*> path) {
  const Json* at = &root;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

bool OffersValue(const Json& root, std::initializer_list<const char*> path, const char* value) {
  const Json* list = Find(root, path);
  if (list == nullptr || !list->is_array()) return false;
  return std::any_of(list->begin(), list->end(), [&](const Json& v) { return v.is_string() && v == value; });
}

Json ToJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }
Json ToJson(const Range& r) { return {{"start", ToJson(r.start)}, {"end", ToJson(r.end)}}; }

std::string NumberText(std::int64_t n) { return std::to_string(n); }

// A name that can stand as a label definition "NAME:" and after GOTO: label characters,
// the first of them no digit (a word that starts with a digit is a written line number).
bool IsLabelName(std::string_view name) {
  return !name.empty() && !IsDigit(name.front()) && LabelRunEnd(name, 0) == name.size();
}

// Dumps JSON whatever bytes its strings hold: a document may be any bytes.
std::string Dump(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

LanguageServer::LanguageServer(Sender send) : send_(std::move(send)) {}

// ---------------------------------------------------------------------------------------
// Messages out.

void LanguageServer::Send(const Json& message) { send_(Dump(message)); }

void LanguageServer::Respond(const Json& id, Json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LanguageServer::RespondError(const Json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void LanguageServer::Notify(const std::string& method, Json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void LanguageServer::Request(const std::string& method, Json params) {
  const std::int64_t id = nextRequestId_++;
  pendingRequests_[NumberText(id)] = method;
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
}

void LanguageServer::ShowMessage(int type, const std::string& text) {
  Notify("window/showMessage", {{"type", type}, {"message", text}});
}

void LanguageServer::LogMessage(int type, const std::string& text) {
  Notify("window/logMessage", {{"type", type}, {"message", text}});
}

// ---------------------------------------------------------------------------------------
// Messages in.

void LanguageServer::HandleFramingError(std::string_view what) {
  // No request can be named: the error goes out with a null id, as for a body that is no
  // JSON.
  RespondError(nullptr, kInvalidRequest, std::string(what));
}

void LanguageServer::HandleMessage(std::string_view body) {
  if (state_ == State::kExited) return;
  Json message = Json::parse(body, nullptr, false);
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
  const bool validId = id != message.end() && (id->is_string() || id->is_number_integer());
  if (method == message.end()) {
    if (validId && (message.contains("result") || message.contains("error"))) {
      HandleResponse(message);
    } else {
      RespondError(validId ? *id : Json(nullptr), kInvalidRequest, "a message needs a \"method\", or an \"id\" and a \"result\" or \"error\"");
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
  static const Json kNoParams = Json::object();
  const auto params = message.find("params");
  Dispatch(method->get<std::string>(), validId ? &*id : nullptr, params == message.end() ? kNoParams : *params);
}

void LanguageServer::HandleResponse(const Json& message) {
  const Json& id = message["id"];
  const std::string key = id.is_string() ? id.get<std::string>() : Dump(id);
  const auto pending = pendingRequests_.find(key);
  if (pending == pendingRequests_.end()) return;  // an answer to nothing asked: dropped
  const std::string method = pending->second;
  pendingRequests_.erase(pending);
  if (method != "workspace/configuration") return;
  // The answer holds one item per section asked for: the "velprep" section.
  const auto result = message.find("result");
  if (result != message.end() && result->is_array() && !result->empty()) ApplyOptions((*result)[0]);
}

void LanguageServer::Dispatch(const std::string& method, const Json* id, const Json& params) {
  // Notifications.
  if (id == nullptr) {
    if (method == "exit") {
      state_ = State::kExited;
      return;
    }
    if (state_ != State::kRunning) return;  // before initialize or after shutdown: dropped
    try {
      if (method == "initialized") {
        Initialized();
      } else if (method == "textDocument/didOpen") {
        DidOpen(params);
      } else if (method == "textDocument/didChange") {
        DidChange(params);
      } else if (method == "textDocument/didClose") {
        DidClose(params);
      } else if (method == "workspace/didChangeConfiguration") {
        DidChangeConfiguration(params);
      } else if (method.rfind("$/", 0) != 0 && method != "textDocument/didSave") {
        LogMessage(2, "velprep-lsp: notification " + method + " is not handled");
      }
    } catch (const RequestError& e) {
      LogMessage(1, "velprep-lsp: " + method + ": " + e.message);
    } catch (const Json::exception& e) {
      LogMessage(1, "velprep-lsp: " + method + ": " + e.what());
    }
    return;
  }

  // Requests.
  if (state_ == State::kWaiting && method != "initialize") {
    RespondError(*id, kServerNotInitialized, "the server is not initialized: \"initialize\" comes first");
    return;
  }
  if (state_ == State::kShutDown) {
    RespondError(*id, kInvalidRequest, "the server is shut down: only \"exit\" is taken");
    return;
  }
  try {
    using Handler = Json (LanguageServer::*)(const Json&);
    static const std::map<std::string, Handler> handlers = {
        {"textDocument/definition", &LanguageServer::Definition},
        {"textDocument/references", &LanguageServer::References},
        {"textDocument/prepareRename", &LanguageServer::PrepareRename},
        {"textDocument/rename", &LanguageServer::Rename},
        {"textDocument/documentSymbol", &LanguageServer::DocumentSymbols},
        {"textDocument/hover", &LanguageServer::Hover},
        {"textDocument/completion", &LanguageServer::Completion},
    };
    if (method == "initialize") {
      if (state_ != State::kWaiting) Fail(kInvalidRequest, "the server is initialized already");
      Respond(*id, Initialize(params));
      state_ = State::kRunning;
    } else if (method == "shutdown") {
      documents_.clear();
      unpublished_.clear();
      state_ = State::kShutDown;
      shutdownRequested_ = true;
      Respond(*id, nullptr);
    } else if (const auto handler = handlers.find(method); handler != handlers.end()) {
      Respond(*id, (this->*(handler->second))(params));
    } else {
      RespondError(*id, kMethodNotFound, "method not found: " + method);
    }
  } catch (const RequestError& e) {
    RespondError(*id, e.code, e.message);
  } catch (const Json::exception& e) {
    RespondError(*id, kInvalidParams, e.what());
  }
}

// ---------------------------------------------------------------------------------------
// Lifecycle and configuration.

LanguageServer::Json LanguageServer::Initialize(const Json& params) {
  if (!params.is_object()) Fail(kInvalidParams, "parameters must be an object");
  static const Json kNone = Json::object();
  const Json* capabilities = Find(params, {"capabilities"});
  const Json& client = capabilities != nullptr ? *capabilities : kNone;
  // UTF-8 is the text's own encoding and the cheapest to count; UTF-16 is what every
  // client understands.
  encoding_ = OffersValue(client, {"general", "positionEncodings"}, "utf-8") ? PositionEncoding::kUtf8
                                                                               : PositionEncoding::kUtf16;
  markdownHover_ = OffersValue(client, {"textDocument", "hover", "contentFormat"}, "markdown");
  const Json* configuration = Find(client, {"workspace", "configuration"});
  pullConfiguration_ = configuration != nullptr && configuration->is_boolean() && configuration->get<bool>();
  if (const Json* options = Find(params, {"initializationOptions", "options"})) ApplyOptions({{"options", *options}});

  return {
      {"capabilities",
       {
           {"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
           {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
           {"definitionProvider", true},
           {"referencesProvider", true},
           {"renameProvider", {{"prepareProvider", true}}},
           {"documentSymbolProvider", true},
           {"hoverProvider", true},
           {"completionProvider", {{"triggerCharacters", Json::array({" "})}}},
       }},
      {"serverInfo", {{"name", "velprep-lsp"}, {"version", kVersion}}},
  };
}

void LanguageServer::Initialized() {
  if (pullConfiguration_) RequestConfiguration();
}

void LanguageServer::RequestConfiguration() {
  Request("workspace/configuration", {{"items", Json::array({{{"section", "velprep"}}})}});
}

void LanguageServer::DidChangeConfiguration(const Json& params) {
  if (const Json* section = Find(params, {"settings", "velprep"})) ApplyOptions(*section);
  if (pullConfiguration_) RequestConfiguration();
}

void LanguageServer::ApplyOptions(const Json& section) {
  const Json* given = Find(section, {"options"});
  if (given == nullptr) return;
  const ParsedOptions parsed = ParseRunOptions(*given);
  for (const std::string& refused : parsed.refused) {
    ShowMessage(2, "velprep-lsp: option " + refused + " is not one velprep takes; it is left out");
  }
  if (parsed.run == options_) return;
  options_ = parsed.run;
  for (auto& [uri, document] : documents_) {
    document->analysis.reset();
    unpublished_.insert(uri);
  }
}

// ---------------------------------------------------------------------------------------
// Documents.

void LanguageServer::DidOpen(const Json& params) {
  const Json& item = ObjectMember(params, "textDocument");
  const std::string& uri = StringMember(item, "uri");
  const Json& version = Member(item, "version", [](const Json& j) { return j.is_number_integer(); }, "an integer");
  documents_[uri] = std::make_unique<OpenDocument>(TextDocument(StringMember(item, "text"), version.get<std::int64_t>(), encoding_));
  unpublished_.insert(uri);
}

void LanguageServer::DidChange(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const Json& changes = Member(params, "contentChanges", [](const Json& j) { return j.is_array(); }, "an array");
  // Every change is checked before any is applied, so a bad one leaves the text as it was.
  for (const Json& change : changes) {
    StringMember(change, "text");
    if (change.contains("range")) {
      const Json& range = ObjectMember(change, "range");
      for (const char* end : {"start", "end"}) {
        const Json& position = ObjectMember(range, end);
        UnsignedMember(position, "line");
        UnsignedMember(position, "character");
      }
    }
  }
  for (const Json& change : changes) {
    const std::string& text = change["text"].get_ref<const std::string&>();
    if (change.contains("range")) {
      const Json& range = change["range"];
      const auto at = [&](const char* end) {
        return Position{range[end]["line"].get<std::uint64_t>(), range[end]["character"].get<std::uint64_t>()};
      };
      document.text.Edit({at("start"), at("end")}, text);
    } else {
      document.text.Replace(text);
    }
  }
  if (const Json* version = Find(params, {"textDocument", "version"}); version && version->is_number_integer()) {
    document.text.SetVersion(version->get<std::int64_t>());
  }
  document.analysis.reset();
  unpublished_.insert(StringMember(ObjectMember(params, "textDocument"), "uri"));
}

void LanguageServer::DidClose(const Json& params) {
  const std::string& uri = StringMember(ObjectMember(params, "textDocument"), "uri");
  if (documents_.erase(uri) == 0) Fail(kInvalidParams, "document is not open: " + uri);
  unpublished_.erase(uri);
  // The client clears what it shows for a closed document when told so.
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

LanguageServer::OpenDocument& LanguageServer::DocumentOf(const Json& params) {
  const std::string& uri = StringMember(ObjectMember(params, "textDocument"), "uri");
  const auto it = documents_.find(uri);
  if (it == documents_.end()) Fail(kInvalidParams, "document is not open: " + uri);
  return *it->second;
}

const Analysis& LanguageServer::AnalysisOf(OpenDocument& document) {
  if (!document.analysis) document.analysis = Analyze(document.text.text(), options_);
  return *document.analysis;
}

void LanguageServer::RunPendingWork() {
  const std::set<std::string> uris = std::move(unpublished_);
  unpublished_.clear();
  for (const std::string& uri : uris) {
    const auto it = documents_.find(uri);
    if (it != documents_.end()) Publish(uri, *it->second);
  }
}

void LanguageServer::Publish(const std::string& uri, OpenDocument& document) {
  const Analysis& analysis = AnalysisOf(document);
  Json diagnostics = Json::array();
  const std::size_t shown = std::min(analysis.diagnostics.size(), kMaxPublishedDiagnostics);
  for (std::size_t i = 0; i < shown; ++i) {
    const AnalysisDiagnostic& d = analysis.diagnostics[i];
    Range range = RangeOf(document, d.at);
    if (d.throughLine > d.at.line) range.end = RangeOf(document, {d.throughLine, 0, 0}).end;
    Json diagnostic = {
        {"range", ToJson(range)},
        {"severity", d.warning ? 2 : 1},
        {"source", "velprep"},
        {"message", d.message},
    };
    if (!d.code.empty()) diagnostic["code"] = d.code;
    if (d.related) {
      diagnostic["relatedInformation"] = Json::array(
          {{{"location", LocationOf(uri, document, *d.related)}, {"message", d.relatedMessage}}});
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  if (shown < analysis.diagnostics.size()) {
    const SourceSpan last{analysis.diagnostics[shown].at.line, 0, 0};
    diagnostics.push_back({{"range", ToJson(RangeOf(document, last))},
                           {"severity", 3},
                           {"source", "velprep"},
                           {"message", NumberText(static_cast<std::int64_t>(analysis.diagnostics.size() - shown)) +
                                           " more diagnostics are not shown"}});
  }
  Notify("textDocument/publishDiagnostics",
         {{"uri", uri}, {"version", document.text.version()}, {"diagnostics", std::move(diagnostics)}});
}

// ---------------------------------------------------------------------------------------
// Places.

Range LanguageServer::RangeOf(OpenDocument& document, const SourceSpan& span) {
  const auto [begin, end] = AnalysisOf(document).places.Offsets(document.text.text(), span);
  return document.text.RangeOf(begin, end);
}

Json LanguageServer::LocationOf(const std::string& uri, OpenDocument& document, const SourceSpan& span) {
  return {{"uri", uri}, {"range", ToJson(RangeOf(document, span))}};
}

std::size_t LanguageServer::OffsetOfPosition(OpenDocument& document, const Json& params) {
  const Json& position = ObjectMember(params, "position");
  return document.text.OffsetAt({UnsignedMember(position, "line"), UnsignedMember(position, "character")});
}

std::optional<LanguageServer::LabelAt> LanguageServer::FindLabelAt(OpenDocument& document, std::size_t offset) {
  const Analysis& analysis = AnalysisOf(document);
  const std::string& text = document.text.text();
  // A place counts when it is on the label's characters or directly behind them.
  const auto covers = [&](const SourceSpan& span) {
    const auto [begin, end] = analysis.places.Offsets(text, span);
    return span.length > 0 && offset >= begin && offset <= end;
  };
  for (std::size_t i = 0; i < analysis.definitions.size(); ++i) {
    const LabelDefinition& d = analysis.definitions[i];
    if (covers(d.at)) return LabelAt{d.duplicate ? d.first : std::optional<std::size_t>(i), std::nullopt, d.at, d.text};
  }
  for (std::size_t i = 0; i < analysis.references.size(); ++i) {
    const LabelReference& r = analysis.references[i];
    if (covers(r.at)) return LabelAt{r.definition, i, r.at, r.text};
  }
  return std::nullopt;
}

std::vector<SourceSpan> LanguageServer::SitesOf(OpenDocument& document, const LabelAt& label, bool withDefinitions) {
  const Analysis& analysis = AnalysisOf(document);
  std::vector<SourceSpan> sites;
  if (withDefinitions) {
    for (const LabelDefinition& d : analysis.definitions) {
      if (SameLabel(d.text, label.text)) sites.push_back(d.at);
    }
  }
  for (const LabelReference& r : analysis.references) {
    if (r.at.length > 0 && SameLabel(r.text, label.text)) sites.push_back(r.at);
  }
  return sites;
}

// ---------------------------------------------------------------------------------------
// Requests on a document.

LanguageServer::Json LanguageServer::Definition(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = FindLabelAt(document, OffsetOfPosition(document, params));
  if (!label || !label->definition) return nullptr;
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  return Json::array({LocationOf(uri, document, AnalysisOf(document).definitions[*label->definition].at)});
}

LanguageServer::Json LanguageServer::References(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = FindLabelAt(document, OffsetOfPosition(document, params));
  if (!label) return nullptr;
  const Json* declaration = Find(params, {"context", "includeDeclaration"});
  const bool withDefinitions = declaration != nullptr && declaration->is_boolean() && declaration->get<bool>();
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  Json locations = Json::array();
  for (const SourceSpan& site : SitesOf(document, *label, withDefinitions)) locations.push_back(LocationOf(uri, document, site));
  return locations;
}

std::optional<LanguageServer::LabelAt> LanguageServer::RenamableLabelAt(OpenDocument& document, const Json& params) {
  std::optional<LabelAt> label = FindLabelAt(document, OffsetOfPosition(document, params));
  if (!label) return std::nullopt;
  if (!IsLabelName(label->text)) {
    Fail(kRequestFailed, label->text + " is a line number written in the source, not a label name; it is not renamed");
  }
  return label;
}

LanguageServer::Json LanguageServer::PrepareRename(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = RenamableLabelAt(document, params);
  if (!label) return nullptr;
  return {{"range", ToJson(RangeOf(document, label->span))}, {"placeholder", label->text}};
}

LanguageServer::Json LanguageServer::Rename(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::string& newName = StringMember(params, "newName");
  const std::optional<LabelAt> label = RenamableLabelAt(document, params);
  if (!label) Fail(kRequestFailed, "there is no label here to rename");
  if (!IsLabelName(newName)) {
    Fail(kRequestFailed, "\"" + newName + "\" is no label name: letters, digits and underscores, not starting with a digit");
  }
  const Analysis& analysis = AnalysisOf(document);
  if (!SameLabel(newName, label->text)) {
    for (const LabelDefinition& d : analysis.definitions) {
      if (SameLabel(d.text, newName)) {
        Fail(kRequestFailed, "a label " + d.text + " exists already (input line " + NumberText(static_cast<std::int64_t>(d.at.line)) +
                                 "); letter case does not tell labels apart, so " + label->text + " is not renamed");
      }
    }
  }
  Json edits = Json::array();
  for (const SourceSpan& site : SitesOf(document, *label, true)) {
    edits.push_back({{"range", ToJson(RangeOf(document, site))}, {"newText", newName}});
  }
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  return {{"changes", {{uri, std::move(edits)}}}};
}

LanguageServer::Json LanguageServer::DocumentSymbols(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const Analysis& analysis = AnalysisOf(document);
  // Each label heads the part of the program up to the next label.
  std::vector<const LabelDefinition*> heads;
  for (const LabelDefinition& d : analysis.definitions) {
    if (!d.duplicate) heads.push_back(&d);
  }
  Json symbols = Json::array();
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const LabelDefinition& d = *heads[i];
    const Range selection = RangeOf(document, d.at);
    Range whole = selection;
    whole.start.character = 0;
    const std::uint64_t lastLine = i + 1 < heads.size() ? heads[i + 1]->at.line - 1 : analysis.places.LineCount();
    if (lastLine >= d.at.line) {
      const Range last = RangeOf(document, {lastLine, 0, 0});
      whole.end = document.text.PositionAt(document.text.LineEnd(static_cast<std::size_t>(last.start.line)));
    }
    if (whole.end.line < selection.end.line ||
        (whole.end.line == selection.end.line && whole.end.character < selection.end.character)) {
      whole.end = selection.end;
    }
    const Statement& statement = analysis.statements[d.statement];
    symbols.push_back({{"name", d.text},
                       {"detail", "line " + NumberText(statement.number)},
                       {"kind", 12},
                       {"range", ToJson(whole)},
                       {"selectionRange", ToJson(selection)}});
  }
  return symbols;
}

LanguageServer::Json LanguageServer::Hover(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::size_t offset = OffsetOfPosition(document, params);
  const Analysis& analysis = AnalysisOf(document);
  const auto code = [&](const std::string& text) {
    return markdownHover_ ? "```\n" + text + "\n```" : text;
  };
  std::string text;
  std::optional<SourceSpan> span;
  if (const std::optional<LabelAt> label = FindLabelAt(document, offset)) {
    span = label->span;
    if (label->definition) {
      const Statement& s = analysis.statements[analysis.definitions[*label->definition].statement];
      text = label->text + ": line " + NumberText(s.number) + "\n\n" + code(s.output);
    } else {
      text = label->text + ": no label of this name is defined";
    }
  } else {
    const std::uint64_t line = analysis.places.InputLineOf(document.text.text(), offset);
    const Statement* s = analysis.StatementOn(line);
    if (s == nullptr) return nullptr;
    text = "line " + NumberText(s->number) + ": " + NumberText(static_cast<std::int64_t>(s->output.size())) + " of " +
           NumberText(kLongestOutputLine) + " characters\n\n" + code(s->output);
  }
  Json hover = {{"contents", {{"kind", markdownHover_ ? "markdown" : "plaintext"}, {"value", text}}}};
  if (span) hover["range"] = ToJson(RangeOf(document, *span));
  return hover;
}

LanguageServer::Json LanguageServer::Completion(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::size_t offset = OffsetOfPosition(document, params);
  const std::string& text = document.text.text();
  // Only where a label is read: behind GOTO, GOSUB or the XX marker, and the white space
  // after it, with part of a label typed or none.
  const std::size_t lineStart = document.text.LineStart(static_cast<std::size_t>(document.text.PositionAt(offset).line));
  std::size_t wordStart = offset;
  while (wordStart > lineStart && IsLabelChar(text[wordStart - 1])) --wordStart;
  std::size_t keywordEnd = wordStart;
  while (keywordEnd > lineStart && (text[keywordEnd - 1] == ' ' || text[keywordEnd - 1] == '\t')) --keywordEnd;
  const std::string_view before(text.data() + lineStart, keywordEnd - lineStart);
  const auto endsWith = [&](std::string_view keyword) {
    return before.size() >= keyword.size() && SameLabel(before.substr(before.size() - keyword.size()), keyword);
  };
  const bool afterMarker = endsWith("XX") && keywordEnd < wordStart;  // the marker takes the character after it
  if (!endsWith("GOTO") && !endsWith("GOSUB") && !afterMarker) return Json::array();
  const Analysis& analysis = AnalysisOf(document);
  const Range replaced = document.text.RangeOf(wordStart, offset);
  Json items = Json::array();
  for (const LabelDefinition& d : analysis.definitions) {
    if (d.duplicate) continue;
    const Statement& s = analysis.statements[d.statement];
    items.push_back({{"label", d.text},
                     {"kind", 18},
                     {"detail", "line " + NumberText(s.number) + ": " + s.output},
                     {"textEdit", {{"range", ToJson(replaced)}, {"newText", d.text}}}});
  }
  return items;
}

}  // namespace velprep::lsp
