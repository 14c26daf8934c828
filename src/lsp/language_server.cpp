// velprep's methods on the protocol's endpoint. Each handler checks its parameters,
// asks the features, and makes the client's positions of their byte offsets.
#include "language_server.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "document_sources.h"
#include "features/code_actions.h"
#include "features/completion.h"
#include "features/diagnostics.h"
#include "features/hover.h"
#include "features/inlay_hints.h"
#include "features/semantic_tokens.h"
#include "features/workspace_symbols.h"
#include "protocol/file_uri.h"
#include "version.h"

namespace velprep::lsp {
namespace {

// The pieces of a document's places past the limits read between two looks for a
// message: about a millisecond each on a program of short lines.
constexpr std::size_t kPiecesBetweenMessages = 4;

// The line and character are sent as they stand: a TextDocument has already counted them in the
// client's encoding.
Json ToJson(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

// The legend is read by index. SemanticData sends a token's type as a number cast from span.type,
// so kTokenTypeNames must keep the order of those values. It sends 1 for a declaration, which is
// bit 0 and so means the first name in kTokenModifierNames.
Json SemanticTokensCapability() {
  Json types = Json::array();
  for (const std::string_view name : kTokenTypeNames) types.push_back(name);
  Json modifiers = Json::array();
  for (const std::string_view name : kTokenModifierNames) modifiers.push_back(name);
  return {{"legend", {{"tokenTypes", types}, {"tokenModifiers", modifiers}}}, {"full", {{"delta", true}}}};
}

// The last part of a document's URI: the name a person knows the file by.
std::string FileNameOf(const std::string& uri) {
  // A URI with no slash, or with one at its very end, comes back whole rather than as an empty
  // name: x/y/prog gives prog, while x/y/ stays x/y/.
  const std::size_t slash = uri.find_last_of('/');
  return slash == std::string::npos || slash + 1 == uri.size() ? uri : uri.substr(slash + 1);
}

}  // namespace

// Builds the endpoint's table. A row has a request handler or a notification handler, the other
// being null, then the path of a server capability and its value. Some methods have an empty path
// because another row speaks for them: rename is covered by the renameProvider of prepareRename,
// and the incoming and outgoing calls by prepareCallHierarchy.
std::vector<Endpoint::Method> LanguageServer::Methods(LanguageServer& s) {
  // The inner lambda keeps a reference to the server and a pointer to its member function, so the
  // table must not outlive the server it was built for, nor be used after that server has moved
  // elsewhere.
  const auto request = [&s](Json (LanguageServer::*handle)(const Json&)) {
    return [&s, handle](const Json& params) { return (s.*handle)(params); };
  };
  const auto notification = [&s](void (LanguageServer::*handle)(const Json&)) {
    return [&s, handle](const Json& params) { (s.*handle)(params); };
  };
  const auto nothing = [](const Json&) {};
  // The 2 for didChange is the protocol's incremental sync: the client may send ranges with their
  // new text, which is why DidChange handles both an edit and a whole replacement.
  return {
      {"initialized", nullptr, notification(&LanguageServer::Initialized), "", nullptr},
      {"workspace/didChangeConfiguration", nullptr, notification(&LanguageServer::DidChangeConfiguration), "", nullptr},
      {"textDocument/didOpen", nullptr, notification(&LanguageServer::DidOpen), "/textDocumentSync/openClose", true},
      {"textDocument/didChange", nullptr, notification(&LanguageServer::DidChange), "/textDocumentSync/change", 2},
      {"textDocument/didClose", nullptr, notification(&LanguageServer::DidClose), "", nullptr},
      // Nothing to do: the text is the one the client holds.
      {"textDocument/didSave", nullptr, nothing, "", nullptr},
      {"workspace/didChangeWatchedFiles", nullptr, notification(&LanguageServer::DidChangeWatchedFiles), "", nullptr},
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
      {"textDocument/documentLink",
       request(&LanguageServer::DocumentLinks),
       nullptr,
       "/documentLinkProvider",
       {{"resolveProvider", false}}},
      {"textDocument/completion",
       request(&LanguageServer::Completion),
       nullptr,
       "/completionProvider",
       {{"triggerCharacters", Json::array({" "})}}},
      {"textDocument/inlayHint", request(&LanguageServer::InlayHints), nullptr, "/inlayHintProvider", true},
      {"textDocument/codeAction",
       request(&LanguageServer::CodeActions),
       nullptr,
       "/codeActionProvider",
       {{"codeActionKinds", Json::array({"quickfix"})}}},
      {"textDocument/semanticTokens/full", request(&LanguageServer::SemanticTokens), nullptr, "/semanticTokensProvider",
       SemanticTokensCapability()},
      {"textDocument/semanticTokens/full/delta", request(&LanguageServer::SemanticTokensDelta), nullptr, "", nullptr},
  };
}

// Methods(*this) runs while the server is still being built. That works because it just binds the
// reference and the member pointers and calls no handler; anything added there must not read
// members either. Initialize and Shutdown are handed over apart from the table.
LanguageServer::LanguageServer(Sender send)
    : endpoint_(std::move(send), Methods(*this),
                {[this](const Json& params) { return Initialize(params); }, [this] { Shutdown(); }}) {}

// ---------------------------------------------------------------------------------------
// Lifecycle and configuration.

Json LanguageServer::Initialize(const Json& params) {
  // An empty object takes the place of absent capabilities, so the lookups below find nothing and
  // settle on the defaults: UTF-16, plain text hovers, no pulled configuration, no refresh request
  // and edits without versions.
  static const Json kNone = Json::object();
  const Json* capabilities = Find(params, {"capabilities"});
  const Json& client = capabilities != nullptr ? *capabilities : kNone;
  // UTF-8 is the text's own encoding and the cheapest to count; UTF-16 is what every
  // client understands.
  encoding_ = OffersValue(client, {"general", "positionEncodings"}, "utf-8") ? PositionEncoding::kUtf8
                                                                             : PositionEncoding::kUtf16;
  markdownHover_ = OffersValue(client, {"textDocument", "hover", "contentFormat"}, "markdown");
  // This flag and the two after it count only when they are real booleans. A value of another type
  // reads as false instead of making get<bool>() throw and the whole initialize fail.
  const Json* configuration = Find(client, {"workspace", "configuration"});
  pullConfiguration_ = configuration != nullptr && configuration->is_boolean() && configuration->get<bool>();
  const Json* refresh = Find(client, {"workspace", "inlayHint", "refreshSupport"});
  inlayHintRefresh_ = refresh != nullptr && refresh->is_boolean() && refresh->get<bool>();
  const Json* versioned = Find(client, {"workspace", "workspaceEdit", "documentChanges"});
  documentChanges_ = versioned != nullptr && versioned->is_boolean() && versioned->get<bool>();
  if (const Json* options = Find(params, {"initializationOptions"})) ApplyOptions(*options);
  // The client has to count in the encoding named here. Each TextDocument is given encoding_ when
  // it is built, so the choice must be made before the first document opens and must not change
  // later.
  return {
      {"capabilities", {{"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"}}},
      {"serverInfo", {{"name", "velprep-lsp"}, {"version", kVersion}}},
  };
}

// With no documents and nothing unpublished, HasPendingWork has nothing left to report, so no
// analysis or publishing follows the shutdown.
void LanguageServer::Shutdown() {
  documents_.clear();
  unpublished_.clear();
}

// The settings are asked for here and not in Initialize, since the protocol lets a server send
// requests only once its initialize answer is out.
void LanguageServer::Initialized(const Json&) {
  if (pullConfiguration_) RequestConfiguration();
}

// The answer comes later, through the callback. Until then the server works with the options it
// has; if the answer differs, ApplyOptions drops the analyses made meanwhile and marks the
// documents again.
void LanguageServer::RequestConfiguration() {
  endpoint_.Request("workspace/configuration", {{"items", Json::array({{{"section", "velprep"}}})}},
                    [this](const Json* result, const Json* error) {
                      if (error != nullptr) {
                        // In the protocol's message types 2 is a warning and 3 is information.
                        endpoint_.LogMessage(2,
                                             "velprep-lsp: the client did not give the velprep settings; the "
                                             "options stay as they were");
                        return;
                      }
                      // One item per section asked for: the "velprep" section.
                      if (result->is_array() && !result->empty()) ApplyOptions((*result)[0]);
                    });
}

// A client may push the settings in the notification or just say that they changed. Pushed
// settings are applied at once; where the client can also be asked, its answer comes afterwards
// and decides.
void LanguageServer::DidChangeConfiguration(const Json& params) {
  if (const Json* section = Find(params, {"settings", "velprep"})) ApplyOptions(*section);
  if (pullConfiguration_) RequestConfiguration();
}

// Takes one velprep section, from initializationOptions, a pushed change or a pulled
// configuration. The two settings stand apart: an absent member leaves its setting alone, and a
// bad inlayHints does not stop the options from being read. Options that are present replace the
// earlier ones as a whole and are not added to them.
void LanguageServer::ApplyOptions(const Json& section) {
  if (const Json* hints = Find(section, {"inlayHints"})) {
    if (!hints->is_boolean()) {
      endpoint_.ShowMessage(2, "velprep-lsp: the setting inlayHints is " + TypeName(*hints) +
                                   ", not true or false; the inlay hints stay as they were");
    } else if (hints->get<bool>() != inlayHints_) {
      // Set before the refresh goes out, because the client answers a refresh by asking for hints
      // again, and InlayHints looks at this flag.
      inlayHints_ = hints->get<bool>();
      RefreshInlayHints();
    }
  }
  // An empty array is not the same as no member: it goes on to the parse with no strings, and so
  // takes away options given before.
  const Json* given = Find(section, {"options"});
  if (given == nullptr) return;
  // The strings, each as on the command line, or one string typed as there. Anything
  // else is refused by its type alone: it is neither copied nor printed, since a client
  // may send a value of any size.
  std::vector<std::string> strings;
  if (given->is_string()) {
    strings = SplitOptions(given->get_ref<const std::string&>());
  } else if (given->is_array()) {
    // Items are judged one by one, so one bad item does not cost the others: an array of two
    // strings and a number keeps the two strings and shows one message.
    for (const Json& item : *given) {
      if (item.is_string()) {
        strings.push_back(item.get_ref<const std::string&>());
      } else {
        endpoint_.ShowMessage(2, "velprep-lsp: an option that is " + TypeName(item) +
                                     ", not a string, is not one velprep takes; it is left out");
      }
    }
  } else {
    // No return here: strings stays empty and still goes through the parse below, which is what
    // puts the defaults in force.
    endpoint_.ShowMessage(2, "velprep-lsp: the options are " + TypeName(*given) +
                                 ", not a string or an array of strings; the defaults are used");
  }
  const ParsedOptions parsed = ParseRunOptions(strings);
  // A refused option is shown to the user as a mistake. One in leftOut is known on the command
  // line but has no meaning here, so it goes to the log alone.
  for (const std::string& refused : parsed.refused) {
    endpoint_.ShowMessage(2, "velprep-lsp: option " + refused + " is not one velprep takes; it is left out");
  }
  for (const std::string& option : parsed.leftOut) {
    endpoint_.LogMessage(3, "velprep-lsp: option " + option +
                                " concerns the files and exit status of the command line; the server writes no file, "
                                "so it is left out");
  }
  // A client that both pushes and answers a pull sends the same options twice. Stopping here keeps
  // the second time from throwing away the analyses and publishing everything again.
  if (parsed.run == options_) return;
  options_ = parsed.run;
  // options_ is already the new value, as AnalysisOf runs with it. Only the analysis is dropped:
  // reads and includedUris keep what the last run found, so ProgramOf can still tell who includes
  // whom until the next run.
  for (auto& [uri, document] : documents_) {
    document->analysis.reset();
    unpublished_.insert(uri);
  }
  // The numbers change with the options.
  RefreshInlayHints();
}

void LanguageServer::RefreshInlayHints() {
  // ApplyOptions is also called from Initialize, so the endpoint is asked whether it is running
  // before a request is sent to the client.
  if (!inlayHintRefresh_ || !endpoint_.Running()) return;
  // The answer carries nothing of use, so the callback ignores result and error alike.
  endpoint_.Request("workspace/inlayHint/refresh", nullptr, [](const Json*, const Json*) {});
}

// ---------------------------------------------------------------------------------------
// Documents.

void LanguageServer::DidOpen(const Json& params) {
  const Json& item = ObjectMember(params, "textDocument");
  const std::string& uri = StringMember(item, "uri");
  const Json& version = Member(
      item, "version", [](const Json& j) { return j.is_number_integer(); }, "an integer");
  // Opening a URI that is already open replaces its document whole, along with its analysis, the
  // list of files it read and its last semantic tokens. The path lets other runs find this text
  // when they read the file by its name on the disk.
  documents_[uri] = std::make_unique<OpenDocument>(
      TextDocument(StringMember(item, "text"), version.get<std::int64_t>(), encoding_), PathOfFileUri(uri));
  // The document is just marked here and analysed in RunPendingWork or by the first request that
  // needs it. The set holds a URI once, however many messages mark it before then.
  unpublished_.insert(uri);
  // A run that read the file from the disk reads the client's text now.
  DropRunsThatRead(uri, documents_[uri]->path);
}

void LanguageServer::DidChange(const Json& params) {
  OpenDocument& document = DocumentOf(params);
  const Json& changes = Member(
      params, "contentChanges", [](const Json& j) { return j.is_array(); }, "an array");
  // Every change is checked before any is applied, so a bad one leaves the text as it was.
  for (const Json& change : changes) {
    // The calls in this loop are made for their checks; what they return is not used.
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
  // Changes apply in the order sent, and each range counts in the text left by the ones before it.
  // From abc, removing characters 0 to 1 leaves bc, and an insertion at character 1 then falls
  // between b and c.
  for (const Json& change : changes) {
    const std::string& text = change["text"].get_ref<const std::string&>();
    if (change.contains("range")) {
      const Json& range = change["range"];
      // The first loop has made sure that both ends and their members are there, which indexing a
      // const Json requires.
      const auto at = [&](const char* end) {
        return Position{range[end]["line"].get<std::uint64_t>(), range[end]["character"].get<std::uint64_t>()};
      };
      document.text.Edit({at("start"), at("end")}, text);
    } else {
      // A change without a range carries the whole new text.
      document.text.Replace(text);
    }
  }
  // A client may leave the version out or send null. The text then keeps its old number, which is
  // the one that later diagnostics and code action edits carry.
  if (const Json* version = Find(params, {"textDocument", "version"}); version && version->is_number_integer()) {
    document.text.SetVersion(version->get<std::int64_t>());
  }
  // The old analysis holds places in the old text and must not be asked again. What the last run
  // read is kept until the next one, as ProgramOf needs it.
  document.analysis.reset();
  const std::string& uri = StringMember(ObjectMember(params, "textDocument"), "uri");
  unpublished_.insert(uri);
  DropRunsThatRead(uri, document.path);
}

void LanguageServer::DidClose(const Json& params) {
  const std::string uri = StringMember(ObjectMember(params, "textDocument"), "uri");
  const auto it = documents_.find(uri);
  if (it == documents_.end()) Fail(kInvalidParams, "document is not open: " + uri);
  // The files it read may be shown by another program now, or by none.
  for (const std::string& read : it->second->reads) unpublished_.insert(read);
  // The files this document's run last published for. They are taken out of shownFrom_ here, and
  // the loop below either clears each one or hands it to another program.
  std::set<std::string> showed;
  if (const auto shown = shownFrom_.find(uri); shown != shownFrom_.end()) {
    showed = std::move(shown->second);
    shownFrom_.erase(shown);
  }
  // Copied because the document is gone by the time DropRunsThatRead needs it. The erase has to
  // come before the loop below, or ProgramOf could still name the closed document as the program
  // of its files.
  const std::optional<std::string> path = it->second->path;
  documents_.erase(it);
  unpublished_.erase(uri);
  // The runs that read its text read the disk now.
  DropRunsThatRead(uri, path);
  // The client clears what it shows for a closed document, and for each file whose
  // diagnostics it showed, when told so, unless another program reads the file.
  showed.insert(uri);
  for (const std::string& file : showed) {
    // An entry that names another program is left alone: that program has taken the file over and
    // still shows diagnostics in it.
    if (const auto by = shownBy_.find(file); by != shownBy_.end() && by->second == uri) shownBy_.erase(by);
    // For example, a closed file that an open program includes is not cleared here. It is marked,
    // and RunPendingWork publishes that program again, now with the file's text from the disk.
    if (!ProgramOf(file).empty()) {
      unpublished_.insert(file);
      continue;
    }
    PublishNone(file);
    // The loop over reads above may have marked this file. It has no program now and its
    // diagnostics have just been cleared, so there is nothing left to publish.
    unpublished_.erase(file);
  }
}

void LanguageServer::DidChangeWatchedFiles(const Json& params) {
  const Json& changes = Member(
      params, "changes", [](const Json& j) { return j.is_array(); }, "an array");
  // A file on the disk changed, came or went: the programs that read it, and those with
  // an #include that found nothing, read again. A file that is open is read as the
  // editor holds it, whatever the disk says.
  bool any = false;
  for (const Json& change : changes) {
    const std::string& uri = StringMember(change, "uri");
    if (documents_.count(uri) != 0) continue;
    DropRunsThatRead(uri, PathOfFileUri(uri));
    any = true;
  }
  // When the changes were all to open files, no text that a run reads has changed, so the search
  // below is skipped.
  if (!any) return;
  for (auto& [uri, document] : documents_) {
    if (!document->analysis) continue;
    const auto& links = document->analysis->includeLinks;
    // An #include that found nothing leaves no entry in reads or readPaths, so DropRunsThatRead
    // cannot match it to a file that has just appeared. Such a document is therefore run again
    // whichever file changed.
    if (std::any_of(links.begin(), links.end(), [](const Analysis::IncludeLink& l) { return !l.file; })) {
      document->analysis.reset();
      unpublished_.insert(uri);
    }
  }
}

// Drops the analysis of each other document whose last run read this file. The URI alone is not
// enough: a run made while the file was closed noted it by FileUriOfPath, which the client may
// spell differently, so the path is compared as well. A document already waiting for its run still
// matches, as its sets last until then.
void LanguageServer::DropRunsThatRead(const std::string& uri, const std::optional<std::string>& path) {
  for (auto& [other, document] : documents_) {
    if (other == uri) continue;
    if (document->reads.count(uri) != 0 || (path && document->readPaths.count(*path) != 0)) {
      document->analysis.reset();
      unpublished_.insert(other);
    }
  }
}

// Names the open document whose run covers this URI: the URI itself if it is open and nothing else
// reads it, or an empty string if neither it nor a reader of it is open. It goes by the last runs,
// even those whose analysis has been dropped, so the answer can change once the documents are run
// again.
std::string LanguageServer::ProgramOf(const std::string& uri) const {
  // Up the documents that read it, the first of them in order each time, as far as one
  // that no other open document reads (or back to one already passed, in a cycle).
  std::set<std::string> passed;
  std::string at = uri;
  // The insertion fails when a URI comes up a second time, which ends a cycle. If a reads b and b
  // reads a, the walk from a goes to b and back to a and stops there, so each of the two is its
  // own program.
  while (passed.insert(at).second) {
    std::string reader;
    for (const auto& [other, document] : documents_) {
      // A document that includes itself does not count as its own reader.
      if (other != at && document->reads.count(at) != 0) {
        reader = other;
        break;
      }
    }
    if (reader.empty()) break;
    at = reader;
  }
  // After the first step the walk stands on an open document, so this test fails just for a closed
  // file that no open document reads.
  return documents_.count(at) != 0 ? at : std::string();
}

// Finds the program a request on this URI is answered from, and the number of the file within it:
// 0 for the program's own text, n for entry n - 1 of its included files. A file that is open but
// also included is thus answered with the labels of the program around it.
LanguageServer::ProgramPlace LanguageServer::PlaceOf(const std::string& uri) {
  // Which document includes which is known from their runs: each open document that no
  // other one reads is run first, if it has not been since it changed.
  for (bool ran = true; ran;) {
    // A run can change who reads whom and so turn up another document to run, hence the repeat. It
    // ends because each further pass follows at least one new analysis, and nothing in the loop
    // drops one.
    ran = false;
    for (auto& [other, document] : documents_) {
      if (!document->analysis && ProgramOf(other) == other) {
        AnalysisOf(*document);
        ran = true;
      }
    }
  }
  const std::string program = ProgramOf(uri);
  if (!program.empty() && program != uri) {
    OpenDocument& document = *documents_.at(program);
    // includedUris is filled by AnalysisOf, so the run must be there before the search below.
    AnalysisOf(document);
    const auto& uris = document.includedUris;
    const auto found = std::find(uris.begin(), uris.end(), uri);
    if (found != uris.end()) {
      // A match at index 2 becomes file 3, since 0 is the program's own text. A file that is
      // included twice gets the number of its first reading.
      return {program, &document, static_cast<std::uint32_t>(found - uris.begin() + 1)};
    }
  }
  // No open document includes it (any more): it is a program of its own.
  const auto it = documents_.find(uri);
  if (it == documents_.end()) Fail(kInvalidParams, "document is not open: " + uri);
  return {uri, it->second.get(), 0};
}

LanguageServer::OpenDocument& LanguageServer::DocumentOf(const Json& params) {
  return DocumentAt(StringMember(ObjectMember(params, "textDocument"), "uri"));
}

// A URI that is not open ends the request with kInvalidParams. The reference holds until that
// document is closed or opened anew.
LanguageServer::OpenDocument& LanguageServer::DocumentAt(const std::string& uri) {
  const auto it = documents_.find(uri);
  if (it == documents_.end()) Fail(kInvalidParams, "document is not open: " + uri);
  return *it->second;
}

// Gives the analysis the document holds or, if that was dropped, runs a new one and rebuilds the
// lists of files read to match. Handlers may call it freely, since a second call costs nothing.
// References into the result last until an edit, an option change or a changed file resets it.
const Analysis& LanguageServer::AnalysisOf(OpenDocument& document) {
  if (document.analysis) return *document.analysis;
  // The #include lines read the open documents first, as the client holds them.
  DocumentSources sources(
      [this](const std::string& path) -> const std::string* {
        for (const auto& [uri, open] : documents_) {
          // The text handed out is the open document's own, unsaved edits included. This is why a
          // change to an open file must drop the runs that read it.
          if (open->path && *open->path == path) return &open->text.text();
        }
        return nullptr;
      },
      options_.includeDirs);
  document.analysis = Analyze(document.text.text(), options_, document.path.value_or(""), &sources);
  // These lists describe one run. includedTexts in particular is kept by file number, and the same
  // number may mean another file after this run.
  document.includedUris.clear();
  document.includedTexts.clear();
  document.reads.clear();
  document.readPaths.clear();
  // includedUris must follow the order of analysis->included, repeats included, because file
  // number n means entry n - 1 in both. The two sets just answer whether a file was read.
  for (const IncludedFile& file : document.analysis->included) {
    document.readPaths.insert(file.path);
    // An open document is named by the client's URI for it.
    std::string uri = FileUriOfPath(file.path);
    for (const auto& [other, open] : documents_) {
      if (open->path && *open->path == file.path) {
        // Using the client's spelling lets the URI be found in documents_ later, and sends
        // diagnostics and edits to the document the client has open.
        uri = other;
        break;
      }
    }
    // The set takes its copy first, since the next line moves the string away.
    document.reads.insert(uri);
    document.includedUris.push_back(std::move(uri));
  }
  // One empty pointer for each included file; TextOf fills it when a position in that file is
  // first needed.
  document.includedTexts.resize(document.includedUris.size());
  return *document.analysis;
}

// Looks at the two kinds of work RunPendingWork does. A document without an analysis counts only
// by being in unpublished_, as there are no places to add to until it has been run.
bool LanguageServer::HasPendingWork() const {
  if (!unpublished_.empty()) return true;
  for (const auto& [uri, document] : documents_) {
    if (document->analysis && !document->analysis->everyPlace) return true;
  }
  return false;
}

void LanguageServer::RunPendingWork() {
  if (unpublished_.empty()) {
    // A few pieces of one document's places past the limits: a few milliseconds, so that
    // a message that arrives meanwhile waits no longer than that.
    for (auto& [uri, document] : documents_) {
      if (document->analysis && !document->analysis->everyPlace) {
        // Just one document is served in a call. The next call finds the same one again, until its
        // everyPlace is set and the search passes on to another.
        AddPlacesPastTheLimits(*document->analysis, document->text.text(), options_, kPiecesBetweenMessages);
        return;
      }
    }
    return;
  }
  // Copied into a list that can grow, because each program run below adds the files it reads and
  // those it showed before.
  std::vector<std::string> work(unpublished_.begin(), unpublished_.end());
  unpublished_.clear();
  // The program of each URI asked for is run again where it changed; the files it reads,
  // and read before, may have another program now, so they are asked for too.
  std::set<std::string> asked, programs;
  while (!work.empty()) {
    const std::string uri = std::move(work.back());
    work.pop_back();
    // Each URI goes through once, which ends the loop even when files include each other.
    if (!asked.insert(uri).second) continue;
    const std::string program = ProgramOf(uri);
    // If a marked file is included by program main, main is run and the files it reads join the
    // work. Those lead back to main, which programs already holds, so it is not handled twice.
    if (program.empty() || !programs.insert(program).second) continue;
    OpenDocument& document = *documents_.at(program);
    AnalysisOf(document);
    work.insert(work.end(), document.reads.begin(), document.reads.end());
    // The earlier set can hold files the program no longer reads, and they need clearing or a new
    // program. It normally holds the program's own URI too, which brings the program into asked
    // and its old set into before.
    const auto shown = shownFrom_.find(program);
    if (shown != shownFrom_.end()) work.insert(work.end(), shown->second.begin(), shown->second.end());
  }
  // Each program publishes its document and the files it shows; a URI it showed before
  // and shows no more is cleared, unless another program shows it now.
  std::map<std::string, std::set<std::string>> before;
  // A document that used to be a program and is now included by another loses its entry here as
  // well. Its old set stays in before, so that the last loop can clear what nobody shows any more.
  for (const std::string& uri : asked) {
    const auto shown = shownFrom_.find(uri);
    if (shown != shownFrom_.end()) before[uri] = std::move(shown->second);
    shownFrom_.erase(uri);
  }
  for (const std::string& program : programs) {
    OpenDocument& document = *documents_.at(program);
    std::set<std::string>& shows = shownFrom_[program];
    // The bound is inclusive, as file 0 is the program itself: with two included files the numbers
    // run 0, 1, 2.
    for (std::uint32_t file = 0; file <= document.includedUris.size(); ++file) {
      const std::string& uri = file == 0 ? program : document.includedUris[file - 1];
      // ProgramOf is asked again because the runs above may have changed the answer. A file that
      // two programs read goes to one of them: a publish replaces the client's whole list for a
      // URI, so two programs would overwrite each other.
      if (ProgramOf(uri) != program) continue;
      shows.insert(uri);
      shownBy_[uri] = program;
    }
    Publish(program, document, shows);
  }
  // This has to follow the loop above, which brings shownBy_ up to date. A URI is left alone if
  // its program still shows it, or if shownBy_ now names another program; clearing it then would
  // wipe the diagnostics just sent.
  for (const auto& [program, uris] : before) {
    const auto now = shownFrom_.find(program);
    for (const std::string& uri : uris) {
      if (now != shownFrom_.end() && now->second.count(uri) != 0) continue;
      const auto by = shownBy_.find(uri);
      if (by == shownBy_.end() || by->second != program) continue;
      shownBy_.erase(by);
      PublishNone(uri);
    }
  }
}

// Publish and CodeActions both build diagnostics here, and CodeActions finds the ones the client
// sends back by comparing their range and message with this result. The two must therefore keep
// using the same form.
Json LanguageServer::DiagnosticJson(const ProgramPlace& place, const ShownDiagnostic& d) {
  OpenDocument& program = *place.program;
  Json diagnostic = {
      {"range", RangeOf(program, d.file, d.span)},
      {"severity", static_cast<int>(d.severity)},
      {"source", "velprep"},
      {"message", d.message},
  };
  if (!d.code.empty()) diagnostic["code"] = d.code;
  // The related place may lie in another file than the diagnostic itself, so it gets a URI and a
  // range of its own.
  if (d.related) {
    const Json location = {{"uri", UriOf(place, d.relatedFile)},
                           {"range", RangeOf(program, d.relatedFile, *d.related)}};
    diagnostic["relatedInformation"] = Json::array({{{"location", location}, {"message", d.relatedMessage}}});
  }
  return diagnostic;
}

void LanguageServer::Publish(const std::string& programUri, OpenDocument& program, const std::set<std::string>& uris) {
  const ProgramPlace place{programUri, &program, 0};
  std::map<std::string, Json> byUri;
  // Each file starts with an empty list, so one whose last problem is gone still gets a message
  // and the client drops the old entries.
  for (const std::string& uri : uris) byUri[uri] = Json::array();
  for (const ShownDiagnostic& d : DiagnosticsToShow(AnalysisOf(program), program.text.text())) {
    const auto to = byUri.find(UriOf(place, d.file));
    // A diagnostic in a file that is not in uris is left out, as that file belongs to another
    // program. A file the run read twice has two numbers but one URI, so both gather in one list.
    if (to == byUri.end()) continue;
    Json diagnostic = DiagnosticJson(place, d);
    to->second.push_back(std::move(diagnostic));
  }
  for (auto& [uri, diagnostics] : byUri) {
    Json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
    // The version is that of the file named, not the program's. A file that is not open in the
    // client has none to send.
    if (const auto open = documents_.find(uri); open != documents_.end()) {
      params["version"] = open->second->text.version();
    }
    endpoint_.Notify("textDocument/publishDiagnostics", std::move(params));
  }
}

// In the protocol an empty list takes away what was shown for the URI before.
void LanguageServer::PublishNone(const std::string& uri) {
  endpoint_.Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

// ---------------------------------------------------------------------------------------
// Places.

const std::string& LanguageServer::UriOf(const ProgramPlace& place, std::uint32_t file) const {
  // File 0 is the program's own text, so included file n sits at index n - 1. The reference lasts
  // until the next run rebuilds includedUris.
  return file == 0 ? place.uri : place.program->includedUris[file - 1];
}

// Chooses the text by which byte offsets in a file become the client's positions: the program's
// own, that of an open document, or the one the run read from elsewhere. An open document's text
// matches what the run saw, because DidChange drops the runs that read it.
const TextDocument& LanguageServer::TextOf(OpenDocument& program, std::uint32_t file) {
  if (file == 0) return program.text;
  if (const auto open = documents_.find(program.includedUris[file - 1]); open != documents_.end()) {
    return open->second->text;
  }
  std::unique_ptr<TextDocument>& text = program.includedTexts[file - 1];
  // Built on first use and kept for as long as the run's lists are. The version 0 does not reach
  // the client: versions are sent from open documents only.
  if (!text) text = std::make_unique<TextDocument>(*AnalysisOf(program).included[file - 1].text, 0, encoding_);
  return *text;
}

Json LanguageServer::RangeOf(OpenDocument& program, std::uint32_t file, TextSpan span) {
  const Range range = TextOf(program, file).RangeOf(span.begin, span.end);
  return {{"start", ToJson(range.start)}, {"end", ToJson(range.end)}};
}

// Turns a line and column place into a byte span first, then into the client's range in the file
// that the place names.
Json LanguageServer::RangeOf(OpenDocument& program, const SourceSpan& place) {
  return RangeOf(program, place.file, SpanOf(AnalysisOf(program), program.text.text(), place));
}

Json LanguageServer::LocationOf(const ProgramPlace& place, const SourceSpan& at) {
  return {{"uri", UriOf(place, at.file)}, {"range", RangeOf(*place.program, at)}};
}

// Offsets are counted in the document the request names, which need not be the program it is
// answered from. The two ends come back as the client gave them; CodeActions puts them in order
// itself.
TextSpan LanguageServer::SpanOfRange(OpenDocument& document, const Json& params) {
  const Json& range = ObjectMember(params, "range");
  const auto offset = [&](const char* end) {
    const Json& position = ObjectMember(range, end);
    return document.text.OffsetAt({UnsignedMember(position, "line"), UnsignedMember(position, "character")});
  };
  return {offset("start"), offset("end")};
}

std::size_t LanguageServer::OffsetOfPosition(OpenDocument& document, const Json& params) {
  const Json& position = ObjectMember(params, "position");
  return document.text.OffsetAt({UnsignedMember(position, "line"), UnsignedMember(position, "character")});
}

// Finishes the places past the limits in one go, without the piece count that RunPendingWork
// gives. It serves answers that would be wrong with places missing, such as references, renames
// and semantic tokens, and so may take longer than AnalysisOf on a large program.
const Analysis& LanguageServer::NavigationOf(OpenDocument& document) {
  AnalysisOf(document);
  AddPlacesPastTheLimits(*document.analysis, document.text.text(), options_);
  return *document.analysis;
}

// For a request about a single position. In the program's own text it is enough to have the places
// of the line that holds the offset; in an included file all of them are completed. The caller
// owns line so that the PlacesOnLine built over the analysis is still alive while the returned
// reference is used.
const Analysis& LanguageServer::PlacesAt(const ProgramPlace& place, std::size_t offset,
                                         std::optional<PlacesOnLine>& line) {
  OpenDocument& program = *place.program;
  AnalysisOf(program);
  // The pieces read only the document's own text.
  if (place.file != 0) return NavigationOf(program);
  Analysis& analysis = *program.analysis;
  line.emplace(analysis, program.text.text(), options_, analysis.places.InputLineOf(program.text.text(), offset));
  return analysis;
}

// The offset is counted in the document asked about, while the search gets the program's text and
// the file number to tell it where that offset belongs. The line's places end with this method, so
// callers that need more go back to AnalysisOf or NavigationOf.
std::optional<LabelAt> LanguageServer::LabelAtPosition(const ProgramPlace& place, const Json& params) {
  const std::size_t offset = OffsetOfPosition(DocumentOf(params), params);
  std::optional<PlacesOnLine> line;
  return FindLabelAt(PlacesAt(place, offset, line), place.program->text.text(), offset, place.file);
}

// ---------------------------------------------------------------------------------------
// Requests on a document.

LanguageServer::ProgramPlace LanguageServer::PlaceOfRequest(const Json& params) {
  // Called for its checks. PlaceOf alone would accept a closed file that an open program includes,
  // and the indexing below needs textDocument and uri to be there.
  DocumentOf(params);
  return PlaceOf(params["textDocument"]["uri"].get_ref<const std::string&>());
}

Json LanguageServer::Definition(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::optional<LabelAt> label = LabelAtPosition(place, params);
  // Null is the protocol's answer for nothing found, both off any label and on a label that has no
  // definition.
  if (!label || !label->definition) return nullptr;
  return Json::array({LocationOf(place, AnalysisOf(*place.program).definitions[*label->definition].at)});
}

Json LanguageServer::References(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::optional<LabelAt> label = LabelAtPosition(place, params);
  if (!label) return nullptr;
  // A request without the flag, or with one that is not a boolean, gets the uses without the
  // definitions.
  const Json* declaration = Find(params, {"context", "includeDeclaration"});
  const bool withDefinitions = declaration != nullptr && declaration->is_boolean() && declaration->get<bool>();
  Json locations = Json::array();
  // A reference may lie past the limits of the first analysis, hence NavigationOf and not
  // AnalysisOf.
  for (const SourceSpan& site : SitesOf(NavigationOf(*place.program), *label, withDefinitions)) {
    locations.push_back(LocationOf(place, site));
  }
  return locations;
}

Json LanguageServer::PrepareRename(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::optional<LabelAt> label = LabelAtPosition(place, params);
  if (!label) return nullptr;
  // Rename makes the same check again, since a client may skip the prepare step. Null above says
  // that there is nothing to rename here; a failure gives the user the reason.
  if (const std::optional<std::string> refusal = RenameRefusal(*label)) Fail(kRequestFailed, *refusal);
  return {{"range", RangeOf(*place.program, label->at)}, {"placeholder", label->text}};
}

Json LanguageServer::Rename(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::string& newName = StringMember(params, "newName");
  const std::optional<LabelAt> label = LabelAtPosition(place, params);
  if (!label) Fail(kRequestFailed, "there is no label here to rename");
  if (const std::optional<std::string> refusal = RenameRefusal(*label)) Fail(kRequestFailed, *refusal);
  // The reference stays good through the loop below: RangeOf asks AnalysisOf again, which finds
  // this analysis held and does not replace it.
  const Analysis& analysis = NavigationOf(*place.program);
  if (const std::optional<std::string> refusal = NewNameRefusal(analysis, *label, newName)) {
    Fail(kRequestFailed, *refusal);
  }
  // Every file that holds the label gets its edits.
  Json changes = Json::object();
  // A file read twice holds each of its places twice: each place is edited once.
  std::set<std::tuple<std::string, std::uint64_t, std::size_t, std::size_t>> edited;
  for (const SourceSpan& site : SitesOf(analysis, *label, true)) {
    const std::string& uri = UriOf(place, site.file);
    if (!edited.emplace(uri, site.line, site.column, site.length).second) continue;
    // Indexing a URI for the first time creates a null, which becomes the array its edits are put
    // in.
    Json& edits = changes[uri];
    if (edits.is_null()) edits = Json::array();
    edits.push_back({{"range", RangeOf(*place.program, site)}, {"newText", newName}});
  }
  // With no site at all, the answer still names the program's file, with an empty list of edits.
  if (changes.empty()) changes[place.uri] = Json::array();
  return {{"changes", std::move(changes)}};
}

Json LanguageServer::DocumentSymbols(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& program = *place.program;
  Json symbols = Json::array();
  // Labels of the whole program are known, but the client asked for one document, so only those of
  // place.file are listed. The protocol wants selectionRange inside range, so name_span must lie
  // within whole.
  for (const LabelSymbol& symbol : LabelSymbols(AnalysisOf(program), program.text.text(), place.file)) {
    symbols.push_back({{"name", symbol.name},
                       {"detail", "line " + std::to_string(symbol.number)},
                       {"kind", 12},
                       {"range", RangeOf(program, place.file, symbol.whole)},
                       {"selectionRange", RangeOf(program, place.file, symbol.name_span)}});
  }
  return symbols;
}

Json LanguageServer::DocumentLinks(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const Analysis& analysis = AnalysisOf(*place.program);
  Json links = Json::array();
  // The file name of each #include line that was followed leads to the file it read.
  for (const Analysis::IncludeLink& link : analysis.includeLinks) {
    // Lines in the program's other files belong to those files' own requests, and an #include that
    // found nothing has no target to offer.
    if (link.name.file != place.file || !link.file) continue;
    links.push_back({{"range", RangeOf(*place.program, link.name)}, {"target", UriOf(place, *link.file)}});
  }
  return links;
}

Json LanguageServer::Hover(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::size_t offset = OffsetOfPosition(DocumentOf(params), params);
  std::optional<PlacesOnLine> line;
  const std::optional<HoverText> hover =
      HoverAt(PlacesAt(place, offset, line), place.program->text.text(), offset, place.file);
  if (!hover) return nullptr;
  std::string text = hover->title;
  // The fence is added only for a client that renders markdown; another would show the backticks
  // as text. A hover without code is its title alone.
  if (!hover->code.empty()) text += "\n\n" + (markdownHover_ ? "```\n" + hover->code + "\n```" : hover->code);
  Json answer = {{"contents", {{"kind", markdownHover_ ? "markdown" : "plaintext"}, {"value", text}}}};
  // The range tells the client which text the hover belongs to. Without a label it is left out,
  // and the client decides for itself.
  if (hover->label) answer["range"] = RangeOf(*place.program, *hover->label);
  return answer;
}

Json LanguageServer::Completion(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& document = DocumentOf(params);
  const std::size_t offset = OffsetOfPosition(document, params);
  // The labels of the whole program, offered in the text of the document asked about.
  const Completions completions = CompleteAt(AnalysisOf(*place.program), document.text.text(), offset);
  Json items = Json::array();
  if (completions.items.empty()) return items;
  const Range range = document.text.RangeOf(completions.replaced.begin, completions.replaced.end);
  const Json replaced = {{"start", ToJson(range.start)}, {"end", ToJson(range.end)}};
  for (const LabelCompletion& item : completions.items) {
    // A label is a reference; a defined name a constant.
    items.push_back({{"label", item.label},
                     {"kind", item.definedName ? 21 : 18},
                     {"detail", item.detail},
                     {"textEdit", {{"range", replaced}, {"newText", item.label}}}});
  }
  return items;
}

Json LanguageServer::FoldingRanges(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& program = *place.program;
  const TextDocument& text = TextOf(program, place.file);
  const Analysis& analysis = AnalysisOf(program);
  Json ranges = Json::array();
  // A fold that the client's lines put on one line folds nothing.
  const auto add = [&](std::size_t begin, std::size_t end) {
    const std::uint64_t first = text.PositionAt(begin).line, last = text.PositionAt(end).line;
    if (last > first) ranges.push_back({{"startLine", first}, {"endLine", last}, {"kind", "region"}});
  };
  // Each #ifdef or #ifndef folds through its #endif, each subroutine through its RETURN.
  for (const TextSpan& block : ConditionalBlocks(analysis, program.text.text(), place.file))
    add(block.begin, block.end);
  for (const Fold& fold : Folds(analysis, program.text.text(), place.file)) add(fold.span.begin, fold.span.end);
  return ranges;
}

// ---------------------------------------------------------------------------------------
// Calls and the workspace.

Json LanguageServer::CallItem(const ProgramPlace& place, const CallUnit& unit) {
  // A unit without a definition is the statements in front of a file's first label. It is shown by
  // the file's name, with the protocol's kind for a file (1) instead of a function (12), and its
  // data holds a null label, which UnitOfItem reads back as this same unit.
  const bool label = unit.definition.has_value();
  const std::string& uri = UriOf(place, unit.file);
  return {{"name", label ? unit.name : FileNameOf(uri)},
          {"kind", label ? 12 : 1},
          {"detail", label ? "line " + std::to_string(unit.number) : std::string("in front of the first label")},
          {"uri", uri},
          {"range", RangeOf(*place.program, unit.file, unit.whole)},
          {"selectionRange", RangeOf(*place.program, unit.file, unit.name_span)},
          {"data", {{"label", label ? Json(unit.name) : Json(nullptr)}}}};
}

Json LanguageServer::PrepareCallHierarchy(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const std::optional<LabelAt> label = LabelAtPosition(place, params);
  if (!label || !label->definition) return nullptr;
  // The hierarchy starts at the label's definition even when the request was made on a use of it,
  // so a label without one has already been answered with null.
  const std::optional<CallUnit> unit =
      UnitOfLabel(AnalysisOf(*place.program), place.program->text.text(), *label->definition);
  if (!unit) return nullptr;
  return Json::array({CallItem(place, *unit)});
}

// Finds again the unit of an item the client sends back. The text may have been edited since
// CallItem made it, so the label is looked up by name in the present run and the item's ranges are
// not used.
LanguageServer::ItemUnit LanguageServer::UnitOfItem(const Json& params) {
  const Json& item = ObjectMember(params, "item");
  const ProgramPlace place = PlaceOf(StringMember(item, "uri"));
  const Analysis& analysis = AnalysisOf(*place.program);
  // The label comes back in the item's data; a client that drops the data still sends
  // the name.
  const Json* data = Find(item, {"data", "label"});
  // A null label and a missing one differ. Null means the statements in front of the first label:
  // found, though without a definition. Missing means the client dropped the data, so the item's
  // name is used.
  if (data != nullptr && data->is_null()) return {place, std::nullopt, true};
  const std::string& name =
      data != nullptr && data->is_string() ? data->get_ref<const std::string&>() : StringMember(item, "name");
  // A label that has been removed or renamed since gives found as false, and both callers then
  // answer with an empty list.
  const std::optional<std::size_t> definition = analysis.DefinitionOf(name);
  return {place, definition, definition.has_value()};
}

Json LanguageServer::IncomingCalls(const Json& params) {
  const ItemUnit unit = UnitOfItem(params);
  Json calls = Json::array();
  // Nothing calls the statements in front of the first label.
  if (!unit.found || !unit.definition) return calls;
  OpenDocument& program = *unit.place.program;
  // The name is qualified because the member function of the same name would otherwise hide the
  // feature's function.
  for (const Calls& c : velprep::lsp::IncomingCalls(AnalysisOf(program), program.text.text(), *unit.definition)) {
    Json from = Json::array();
    for (const SourceSpan& at : c.at) from.push_back(RangeOf(program, at));
    calls.push_back({{"from", CallItem(unit.place, c.other)}, {"fromRanges", std::move(from)}});
  }
  return calls;
}

Json LanguageServer::OutgoingCalls(const Json& params) {
  const ItemUnit unit = UnitOfItem(params);
  Json calls = Json::array();
  // Unlike IncomingCalls, this goes on without a definition: the statements in front of the first
  // label can make calls, and place.file says which file's statements are meant.
  if (!unit.found) return calls;
  OpenDocument& program = *unit.place.program;
  for (const Calls& c :
       velprep::lsp::OutgoingCalls(AnalysisOf(program), program.text.text(), unit.place.file, unit.definition)) {
    // These ranges lie in the unit asked about, where the calls are written, and not in the unit
    // that is called.
    Json from = Json::array();
    for (const SourceSpan& at : c.at) from.push_back(RangeOf(program, at));
    calls.push_back({{"to", CallItem(unit.place, c.other)}, {"fromRanges", std::move(from)}});
  }
  return calls;
}

Json LanguageServer::WorkspaceSymbols(const Json& params) {
  const std::string& query = StringMember(params, "query");
  // Every open document that is a program of its own, with every file its run reads; an
  // open document that another one takes in is searched through that one's run.
  std::vector<SymbolSource> sources;
  std::vector<ProgramPlace> places;
  for (auto& [uri, document] : documents_) {
    if (ProgramOf(uri) != uri) continue;
    const Analysis& analysis = AnalysisOf(*document);
    for (std::uint32_t file = 0; file <= analysis.included.size(); ++file) {
      // sources and places grow together, so found.source indexes both. The file number is taken
      // from sources; the place's own stays 0 and serves to name the program. The pointers hold
      // because nothing resets an analysis before the search is done.
      sources.push_back({&analysis, document->text.text(), file});
      places.push_back({uri, document.get(), 0});
    }
  }
  Json symbols = Json::array();
  std::set<std::pair<std::string, std::string>> shown;  // a file read twice shows its labels once
  for (const FoundLabel& found : LabelsMatching(sources, query)) {
    const ProgramPlace& place = places[found.source];
    const std::uint32_t file = sources[found.source].file;
    Json location = {{"uri", UriOf(place, file)}, {"range", RangeOf(*place.program, file, found.symbol.name_span)}};
    // The key is the URI with the printed range, so the same label met through file 1 and file 2
    // of a program, or through two programs that share a file, is listed once.
    if (!shown.emplace(location["uri"].get<std::string>(), location["range"].dump()).second) continue;
    symbols.push_back({{"name", found.symbol.name}, {"kind", 12}, {"location", std::move(location)}});
  }
  return symbols;
}

Json LanguageServer::InlayHints(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  const TextSpan range = SpanOfRange(DocumentOf(params), params);
  Json hints = Json::array();
  // Tested after the range has been read, so a malformed request fails in the same way whether
  // hints are on or off.
  if (!inlayHints_) return hints;
  const TextDocument& text = TextOf(*place.program, place.file);
  for (const InlayHint& hint :
       InlayHintsIn(AnalysisOf(*place.program), place.program->text.text(), place.file, range)) {
    Json item = {{"position", ToJson(text.PositionAt(hint.offset))}, {"label", hint.label}};
    // A statement number gets its gap on the right, between it and the text it precedes; other
    // hints get theirs on the left.
    item[hint.statementNumber ? "paddingRight" : "paddingLeft"] = true;
    hints.push_back(std::move(item));
  }
  return hints;
}

// Builds the protocol's flat list of tokens, five numbers each: lines down from the last token,
// start, length, type and modifiers. It needs the places past the limits too, or the tail of a
// long program would stay uncoloured.
std::vector<std::uint32_t> LanguageServer::SemanticData(const ProgramPlace& place) {
  const Analysis& analysis = NavigationOf(*place.program);
  const std::string& text = place.program->text.text();
  const TextDocument& document = TextOf(*place.program, place.file);
  std::vector<std::uint32_t> data;
  Position last;
  for (const ColouredSpan& span : ColouredSpans(analysis, text, place.file)) {
    const TextSpan bytes = SpanOf(analysis, text, span.at);
    const Range range = document.RangeOf(bytes.begin, bytes.end);
    // A token may not run over a line end of the client's (a lone carriage return inside
    // a string); such a one is left uncoloured.
    if (range.start.line != range.end.line || range.end.character <= range.start.character) continue;
    const std::uint64_t lineDelta = range.start.line - last.line;
    const std::uint64_t start = lineDelta == 0 ? range.start.character - last.character : range.start.character;
    for (const std::uint64_t n : {lineDelta, start, range.end.character - range.start.character,
                                  static_cast<std::uint64_t>(span.type), std::uint64_t{span.declaration ? 1u : 0u}}) {
      data.push_back(static_cast<std::uint32_t>(n));
    }
    // Only a token that was sent moves last. One skipped above must not, because the client counts
    // from the token it received before.
    last = range.start;
  }
  return data;
}

Json LanguageServer::SemanticTokens(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& document = DocumentOf(params);
  // The tokens are kept with the document asked about, for SemanticTokensDelta to compare with.
  // The counter is shared by all documents, so an id is not given out again after a document is
  // closed and reopened.
  document.tokens = SemanticData(place);
  document.tokensId = std::to_string(nextTokensId_++);
  return {{"resultId", document.tokensId}, {"data", document.tokens}};
}

Json LanguageServer::SemanticTokensDelta(const Json& params) {
  const std::string& previous = StringMember(params, "previousResultId");
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& document = DocumentOf(params);
  // Just the latest result is kept. An older id, or any id for a document that has been reopened
  // and has no tokens yet, cannot be compared, so the client is told to start afresh.
  if (document.tokensId.empty() || previous != document.tokensId) {
    Fail(kInvalidParams, "velprep-lsp: no semantic tokens of that result id; ask for the full tokens");
  }
  std::vector<std::uint32_t> tokens = SemanticData(place);
  const std::vector<std::uint32_t>& old = document.tokens;
  // One edit: what lies between the numbers the two have in common at the front and back.
  std::size_t front = 0;
  while (front < old.size() && front < tokens.size() && old[front] == tokens[front]) ++front;
  std::size_t back = 0;
  // Taking front away from both sizes keeps the two runs from overlapping. With old 1 1 and new 1
  // 1 1, front is 2 and back stays 0, so the edit inserts a single 1 at 2 and deletes nothing.
  while (back < old.size() - front && back < tokens.size() - front &&
         old[old.size() - 1 - back] == tokens[tokens.size() - 1 - back]) {
    ++back;
  }
  Json edits = Json::array();
  // Old 7 1 2 9 and new 7 1 5 5 9 give front 2 and back 1, so the edit starts at 2, deletes 4 - 2
  // - 1 = 1 number and puts in 5 5. Equal lists give no edit at all.
  if (front != old.size() || front != tokens.size()) {
    edits.push_back({{"start", front},
                     {"deleteCount", old.size() - front - back},
                     {"data", std::vector<std::uint32_t>(tokens.begin() + static_cast<std::ptrdiff_t>(front),
                                                         tokens.end() - static_cast<std::ptrdiff_t>(back))}});
  }
  // This comes after the edit is made, as old refers to document.tokens. The new list becomes the
  // base for the next delta, under a new id.
  document.tokens = std::move(tokens);
  document.tokensId = std::to_string(nextTokensId_++);
  return {{"resultId", document.tokensId}, {"edits", std::move(edits)}};
}

Json LanguageServer::CodeActions(const Json& params) {
  const ProgramPlace place = PlaceOfRequest(params);
  OpenDocument& document = DocumentOf(params);
  const TextSpan range = SpanOfRange(document, params);
  // The client may send a selection with its ends the wrong way round, and the overlap test below
  // needs the smaller offset first.
  const TextSpan asked{std::min(range.begin, range.end), std::max(range.begin, range.end)};
  const Json& context = ObjectMember(params, "context");
  // The diagnostics the client shows: a fix is offered only for one that is still the
  // run's (same range and message); one from before an edit gets none.
  const Json& given = Member(
      context, "diagnostics", [](const Json& j) { return j.is_array(); }, "an array");
  Json actions = Json::array();
  // Every action here is a quick fix: a client that asks for other kinds only gets none.
  if (Find(context, {"only"}) != nullptr && !OffersValue(context, {"only"}, "quickfix")) return actions;
  const std::string& uri = params["textDocument"]["uri"].get_ref<const std::string&>();
  const Analysis& analysis = AnalysisOf(*place.program);
  const std::string& text = place.program->text.text();
  const std::vector<ShownDiagnostic> shown = DiagnosticsToShow(analysis, text);
  // The index serves both lists: shown[i] must be the shown form of analysis.diagnostics[i],
  // because QuickFixesOf is given i. Entries past the end of either list get no fixes.
  for (std::size_t i = 0; i < shown.size() && i < analysis.diagnostics.size(); ++i) {
    const ShownDiagnostic& d = shown[i];
    // Touching counts as overlap: with a diagnostic over bytes 4 to 10, a cursor at 10 still gets
    // its fixes.
    if (d.file != place.file || d.span.begin > asked.end || d.span.end < asked.begin) continue;
    const Json diagnostic = DiagnosticJson(place, d);
    // An empty list from the client does not filter anything. An entry that lacks a range or
    // message yields null there, which matches no diagnostic.
    if (!given.empty() && std::none_of(given.begin(), given.end(), [&](const Json& g) {
          return g.is_object() && g.value("range", Json()) == diagnostic["range"] &&
                 g.value("message", Json()) == diagnostic["message"];
        })) {
      continue;
    }
    for (const QuickFix& fix : QuickFixesOf(analysis, text, i)) {
      Json edits = Json::array();
      for (const TextEdit& edit : fix.edits) {
        edits.push_back({{"range", RangeOf(*place.program, place.file, edit.span)}, {"newText", edit.newText}});
      }
      // With documentChanges the edit carries the version it was made for, so the client can
      // refuse it if the text has moved on. Other clients get the plain map from URI to edits,
      // which has no room for a version.
      Json change = documentChanges_
                        ? Json{{"documentChanges",
                                Json::array({{{"textDocument", {{"uri", uri}, {"version", document.text.version()}}},
                                              {"edits", std::move(edits)}}})}}
                        : Json{{"changes", {{uri, std::move(edits)}}}};
      actions.push_back({{"title", fix.title},
                         {"kind", "quickfix"},
                         {"diagnostics", Json::array({diagnostic})},
                         {"isPreferred", fix.preferred},
                         {"edit", std::move(change)}});
    }
  }
  return actions;
}

}  // namespace velprep::lsp
