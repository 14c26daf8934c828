// velprep's methods on the protocol's endpoint. Each handler checks its parameters,
// asks the features, and makes the client's positions of their byte offsets.
#include "language_server.h"

#include <utility>

#include "features/completion.h"
#include "features/diagnostics.h"
#include "features/hover.h"
#include "features/workspace_symbols.h"
#include "version.h"

namespace velprep::lsp {
namespace {

Json ToJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

// The last part of a document's URI: the name a person knows the file by.
std::string FileNameOf(const std::string& uri) {
  const std::size_t slash = uri.find_last_of('/');
  return slash == std::string::npos || slash + 1 == uri.size() ? uri : uri.substr(slash + 1);
}

}  // namespace

std::vector<Endpoint::Method> LanguageServer::Methods(LanguageServer& s) {
  const auto request = [&s](Json (LanguageServer::*handle)(const Json&)) {
    return [&s, handle](const Json& params) { return (s.*handle)(params); };
  };
  const auto notification = [&s](void (LanguageServer::*handle)(const Json&)) {
    return [&s, handle](const Json& params) { (s.*handle)(params); };
  };
  const auto nothing = [](const Json&) {};
  return {
      {"initialized", nullptr, notification(&LanguageServer::Initialized), "", nullptr},
      {"workspace/didChangeConfiguration", nullptr, notification(&LanguageServer::DidChangeConfiguration), "", nullptr},
      {"textDocument/didOpen", nullptr, notification(&LanguageServer::DidOpen), "/textDocumentSync/openClose", true},
      {"textDocument/didChange", nullptr, notification(&LanguageServer::DidChange), "/textDocumentSync/change", 2},
      {"textDocument/didClose", nullptr, notification(&LanguageServer::DidClose), "", nullptr},
      // Nothing to do: the text is the one the client holds.
      {"textDocument/didSave", nullptr, nothing, "", nullptr},
      {"textDocument/definition", request(&LanguageServer::Definition), nullptr, "/definitionProvider", true},
      {"textDocument/references", request(&LanguageServer::References), nullptr, "/referencesProvider", true},
      {"textDocument/prepareRename", request(&LanguageServer::PrepareRename), nullptr,
       "/renameProvider/prepareProvider", true},
      {"textDocument/rename", request(&LanguageServer::Rename), nullptr, "", nullptr},
      {"textDocument/documentSymbol", request(&LanguageServer::DocumentSymbols), nullptr, "/documentSymbolProvider",
       true},
      {"textDocument/hover", request(&LanguageServer::Hover), nullptr, "/hoverProvider", true},
      {"textDocument/foldingRange", request(&LanguageServer::FoldingRanges), nullptr, "/foldingRangeProvider", true},
      {"textDocument/prepareCallHierarchy", request(&LanguageServer::PrepareCallHierarchy), nullptr,
       "/callHierarchyProvider", true},
      {"callHierarchy/incomingCalls", request(&LanguageServer::IncomingCalls), nullptr, "", nullptr},
      {"callHierarchy/outgoingCalls", request(&LanguageServer::OutgoingCalls), nullptr, "", nullptr},
      {"workspace/symbol", request(&LanguageServer::WorkspaceSymbols), nullptr, "/workspaceSymbolProvider", true},
      {"textDocument/completion",
       request(&LanguageServer::Completion),
       nullptr,
       "/completionProvider",
       {{"triggerCharacters", Json::array({" "})}}},
  };
}

LanguageServer::LanguageServer(Sender send)
    : endpoint_(std::move(send), Methods(*this),
                {[this](const Json& params) { return Initialize(params); }, [this] { Shutdown(); }}) {}

// ---------------------------------------------------------------------------------------
// Lifecycle and configuration.

Json LanguageServer::Initialize(const Json& params) {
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
  if (const Json* options = Find(params, {"initializationOptions"})) ApplyOptions(*options);
  return {
      {"capabilities", {{"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"}}},
      {"serverInfo", {{"name", "velprep-lsp"}, {"version", kVersion}}},
  };
}

void LanguageServer::Shutdown() {
  documents_.clear();
  unpublished_.clear();
}

void LanguageServer::Initialized(const Json&) {
  if (pullConfiguration_) RequestConfiguration();
}

void LanguageServer::RequestConfiguration() {
  endpoint_.Request("workspace/configuration", {{"items", Json::array({{{"section", "velprep"}}})}},
                    [this](const Json* result, const Json* error) {
                      if (error != nullptr) {
                        endpoint_.LogMessage(2,
                                             "velprep-lsp: the client did not give the velprep settings; the "
                                             "options stay as they were");
                        return;
                      }
                      // One item per section asked for: the "velprep" section.
                      if (result->is_array() && !result->empty()) ApplyOptions((*result)[0]);
                    });
}

void LanguageServer::DidChangeConfiguration(const Json& params) {
  if (const Json* section = Find(params, {"settings", "velprep"})) ApplyOptions(*section);
  if (pullConfiguration_) RequestConfiguration();
}

void LanguageServer::ApplyOptions(const Json& section) {
  const Json* given = Find(section, {"options"});
  if (given == nullptr) return;
  // The strings, each as on the command line, or one string typed as there. Anything
  // else is refused by its type alone: it is neither copied nor printed, since a client
  // may send a value of any size.
  std::vector<std::string> strings;
  if (given->is_string()) {
    strings = SplitOptions(given->get_ref<const std::string&>());
  } else if (given->is_array()) {
    for (const Json& item : *given) {
      if (item.is_string()) {
        strings.push_back(item.get_ref<const std::string&>());
      } else {
        endpoint_.ShowMessage(2, "velprep-lsp: an option that is " + TypeName(item) +
                                     ", not a string, is not one velprep takes; it is left out");
      }
    }
  } else {
    endpoint_.ShowMessage(2, "velprep-lsp: the options are " + TypeName(*given) +
                                 ", not a string or an array of strings; the defaults are used");
  }
  const ParsedOptions parsed = ParseRunOptions(strings);
  for (const std::string& refused : parsed.refused) {
    endpoint_.ShowMessage(2, "velprep-lsp: option " + refused + " is not one velprep takes; it is left out");
  }
  for (const std::string& option : parsed.leftOut) {
    endpoint_.LogMessage(3, "velprep-lsp: option " + option +
                                " concerns the files and exit status of the command line; the server writes no file, "
                                "so it is left out");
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
  const Json& version = Member(
      item, "version", [](const Json& j) { return j.is_number_integer(); }, "an integer");
  documents_[uri] =
      std::make_unique<OpenDocument>(TextDocument(StringMember(item, "text"), version.get<std::int64_t>(), encoding_));
  unpublished_.insert(uri);
}

void LanguageServer::DidChange(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const Json& changes = Member(
      params, "contentChanges", [](const Json& j) { return j.is_array(); }, "an array");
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
  endpoint_.Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

LanguageServer::OpenDocument& LanguageServer::DocumentOf(const Json& params) {
  return DocumentAt(StringMember(ObjectMember(params, "textDocument"), "uri"));
}

LanguageServer::OpenDocument& LanguageServer::DocumentAt(const std::string& uri) {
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
  Json diagnostics = Json::array();
  for (const ShownDiagnostic& d : DiagnosticsToShow(AnalysisOf(document), document.text.text())) {
    Json diagnostic = {
        {"range", RangeOf(document, d.span)},
        {"severity", static_cast<int>(d.severity)},
        {"source", "velprep"},
        {"message", d.message},
    };
    if (!d.code.empty()) diagnostic["code"] = d.code;
    if (d.related) {
      diagnostic["relatedInformation"] = Json::array(
          {{{"location", {{"uri", uri}, {"range", RangeOf(document, *d.related)}}}, {"message", d.relatedMessage}}});
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  endpoint_.Notify("textDocument/publishDiagnostics",
                   {{"uri", uri}, {"version", document.text.version()}, {"diagnostics", std::move(diagnostics)}});
}

// ---------------------------------------------------------------------------------------
// Places.

Json LanguageServer::RangeOf(OpenDocument& document, TextSpan span) {
  const Range range = document.text.RangeOf(span.begin, span.end);
  return {{"start", ToJson(range.start)}, {"end", ToJson(range.end)}};
}

Json LanguageServer::RangeOf(OpenDocument& document, const SourceSpan& place) {
  return RangeOf(document, SpanOf(AnalysisOf(document), document.text.text(), place));
}

std::size_t LanguageServer::OffsetOfPosition(OpenDocument& document, const Json& params) {
  const Json& position = ObjectMember(params, "position");
  return document.text.OffsetAt({UnsignedMember(position, "line"), UnsignedMember(position, "character")});
}

const Analysis& LanguageServer::NavigationOf(OpenDocument& document) {
  AnalysisOf(document);
  AddPlacesPastTheLimits(*document.analysis, document.text.text(), options_);
  return *document.analysis;
}

std::optional<LabelAt> LanguageServer::LabelAtPosition(OpenDocument& document, const Json& params) {
  const std::size_t offset = OffsetOfPosition(document, params);
  return FindLabelAt(NavigationOf(document), document.text.text(), offset);
}

// ---------------------------------------------------------------------------------------
// Requests on a document.

Json LanguageServer::Definition(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = LabelAtPosition(document, params);
  if (!label || !label->definition) return nullptr;
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  const SourceSpan& at = AnalysisOf(document).definitions[*label->definition].at;
  return Json::array({{{"uri", uri}, {"range", RangeOf(document, at)}}});
}

Json LanguageServer::References(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = LabelAtPosition(document, params);
  if (!label) return nullptr;
  const Json* declaration = Find(params, {"context", "includeDeclaration"});
  const bool withDefinitions = declaration != nullptr && declaration->is_boolean() && declaration->get<bool>();
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  Json locations = Json::array();
  for (const SourceSpan& site : SitesOf(NavigationOf(document), *label, withDefinitions)) {
    locations.push_back({{"uri", uri}, {"range", RangeOf(document, site)}});
  }
  return locations;
}

Json LanguageServer::PrepareRename(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = LabelAtPosition(document, params);
  if (!label) return nullptr;
  if (const std::optional<std::string> refusal = RenameRefusal(*label)) Fail(kRequestFailed, *refusal);
  return {{"range", RangeOf(document, label->at)}, {"placeholder", label->text}};
}

Json LanguageServer::Rename(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::string& newName = StringMember(params, "newName");
  const std::optional<LabelAt> label = LabelAtPosition(document, params);
  if (!label) Fail(kRequestFailed, "there is no label here to rename");
  if (const std::optional<std::string> refusal = RenameRefusal(*label)) Fail(kRequestFailed, *refusal);
  const Analysis& analysis = NavigationOf(document);
  if (const std::optional<std::string> refusal = NewNameRefusal(analysis, *label, newName)) {
    Fail(kRequestFailed, *refusal);
  }
  Json edits = Json::array();
  for (const SourceSpan& site : SitesOf(analysis, *label, true)) {
    edits.push_back({{"range", RangeOf(document, site)}, {"newText", newName}});
  }
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  return {{"changes", {{uri, std::move(edits)}}}};
}

Json LanguageServer::DocumentSymbols(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  Json symbols = Json::array();
  for (const LabelSymbol& symbol : LabelSymbols(AnalysisOf(document), document.text.text())) {
    symbols.push_back({{"name", symbol.name},
                       {"detail", "line " + std::to_string(symbol.number)},
                       {"kind", 12},
                       {"range", RangeOf(document, symbol.whole)},
                       {"selectionRange", RangeOf(document, symbol.name_span)}});
  }
  return symbols;
}

Json LanguageServer::Hover(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::size_t offset = OffsetOfPosition(document, params);
  const std::optional<HoverText> hover = HoverAt(NavigationOf(document), document.text.text(), offset);
  if (!hover) return nullptr;
  std::string text = hover->title;
  if (!hover->code.empty()) text += "\n\n" + (markdownHover_ ? "```\n" + hover->code + "\n```" : hover->code);
  Json answer = {{"contents", {{"kind", markdownHover_ ? "markdown" : "plaintext"}, {"value", text}}}};
  if (hover->label) answer["range"] = RangeOf(document, *hover->label);
  return answer;
}

Json LanguageServer::Completion(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::size_t offset = OffsetOfPosition(document, params);
  const Completions completions = CompleteAt(AnalysisOf(document), document.text.text(), offset);
  Json items = Json::array();
  if (completions.items.empty()) return items;
  const Json replaced = RangeOf(document, completions.replaced);
  for (const LabelCompletion& item : completions.items) {
    items.push_back({{"label", item.label},
                     {"kind", 18},
                     {"detail", item.detail},
                     {"textEdit", {{"range", replaced}, {"newText", item.label}}}});
  }
  return items;
}

Json LanguageServer::FoldingRanges(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  Json ranges = Json::array();
  for (const Fold& fold : Folds(AnalysisOf(document), document.text.text())) {
    const Range range = document.text.RangeOf(fold.span.begin, fold.span.end);
    // A fold that the client's lines put on one line folds nothing.
    if (range.end.line <= range.start.line) continue;
    ranges.push_back({{"startLine", range.start.line}, {"endLine", range.end.line}, {"kind", "region"}});
  }
  return ranges;
}

// ---------------------------------------------------------------------------------------
// Calls and the workspace.

Json LanguageServer::CallItem(const std::string& uri, OpenDocument& document, const CallUnit& unit) {
  const bool label = unit.definition.has_value();
  return {{"name", label ? unit.name : FileNameOf(uri)},
          {"kind", label ? 12 : 1},
          {"detail", label ? "line " + std::to_string(unit.number) : std::string("in front of the first label")},
          {"uri", uri},
          {"range", RangeOf(document, unit.whole)},
          {"selectionRange", RangeOf(document, unit.name_span)},
          {"data", {{"label", label ? Json(unit.name) : Json(nullptr)}}}};
}

Json LanguageServer::PrepareCallHierarchy(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const std::optional<LabelAt> label = LabelAtPosition(document, params);
  if (!label || !label->definition) return nullptr;
  const std::optional<CallUnit> unit = UnitOfLabel(AnalysisOf(document), document.text.text(), *label->definition);
  if (!unit) return nullptr;
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  return Json::array({CallItem(uri, document, *unit)});
}

LanguageServer::ItemUnit LanguageServer::UnitOfItem(const Json& params) {
  const Json& item = ObjectMember(params, "item");
  OpenDocument& document = DocumentAt(StringMember(item, "uri"));
  const Analysis& analysis = AnalysisOf(document);
  // The label comes back in the item's data; a client that drops the data still sends
  // the name.
  const Json* data = Find(item, {"data", "label"});
  if (data != nullptr && data->is_null()) return {&document, std::nullopt, true};
  const std::string& name =
      data != nullptr && data->is_string() ? data->get_ref<const std::string&>() : StringMember(item, "name");
  const std::optional<std::size_t> definition = analysis.DefinitionOf(name);
  return {&document, definition, definition.has_value()};
}

Json LanguageServer::IncomingCalls(const Json& params) {
  const ItemUnit unit = UnitOfItem(params);
  Json calls = Json::array();
  // Nothing calls the statements in front of the first label.
  if (!unit.found || !unit.definition) return calls;
  OpenDocument& document = *unit.document;
  const std::string& uri = params["item"]["uri"].get_ref<const std::string&>();
  for (const Calls& c : velprep::lsp::IncomingCalls(AnalysisOf(document), document.text.text(), *unit.definition)) {
    Json from = Json::array();
    for (const TextSpan& at : c.at) from.push_back(RangeOf(document, at));
    calls.push_back({{"from", CallItem(uri, document, c.other)}, {"fromRanges", std::move(from)}});
  }
  return calls;
}

Json LanguageServer::OutgoingCalls(const Json& params) {
  const ItemUnit unit = UnitOfItem(params);
  Json calls = Json::array();
  if (!unit.found) return calls;
  OpenDocument& document = *unit.document;
  const std::string& uri = params["item"]["uri"].get_ref<const std::string&>();
  for (const Calls& c : velprep::lsp::OutgoingCalls(AnalysisOf(document), document.text.text(), unit.definition)) {
    Json from = Json::array();
    for (const TextSpan& at : c.at) from.push_back(RangeOf(document, at));
    calls.push_back({{"to", CallItem(uri, document, c.other)}, {"fromRanges", std::move(from)}});
  }
  return calls;
}

Json LanguageServer::WorkspaceSymbols(const Json& params) {
  const std::string& query = StringMember(params, "query");
  // Every open document is a source of labels; the files they take in would join here.
  std::vector<SymbolSource> sources;
  std::vector<std::pair<const std::string*, OpenDocument*>> documents;
  for (auto& [uri, document] : documents_) {
    sources.push_back({&AnalysisOf(*document), document->text.text()});
    documents.emplace_back(&uri, document.get());
  }
  Json symbols = Json::array();
  for (const FoundLabel& found : LabelsMatching(sources, query)) {
    const auto& [uri, document] = documents[found.source];
    symbols.push_back({{"name", found.symbol.name},
                       {"kind", 12},
                       {"location", {{"uri", *uri}, {"range", RangeOf(*document, found.symbol.name_span)}}}});
  }
  return symbols;
}

}  // namespace velprep::lsp
