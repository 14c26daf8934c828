// The SARIF log of a run: see sarif.h.
#include "sarif.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/reporter.h"
#include "version.h"

namespace velprep {
namespace {

// ---------------------------------------------------------------------------------------
// JSON, written as it goes: a log may hold a million results.

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject() { Begin('{'); }
  void EndObject() { End('}'); }
  void BeginArray() { Begin('['); }
  void EndArray() { End(']'); }
  // The name of the next member of an object.
  void Key(std::string_view name) {
    Next();
    Quote(name);
    out_ << ": ";
    afterKey_ = true;
  }
  void String(std::string_view text) {
    Next();
    Quote(text);
  }
  void Number(std::uint64_t value) {
    Next();
    out_ << value;
  }
  void Bool(bool value) {
    Next();
    out_ << (value ? "true" : "false");
  }
  void Member(std::string_view name, std::string_view text) {
    Key(name);
    String(text);
  }
  void Member(std::string_view name, std::uint64_t value) {
    Key(name);
    Number(value);
  }
  // {"text": TEXT}, the form of every message.
  void Message(std::string_view name, std::string_view text) {
    Key(name);
    BeginObject();
    Member("text", text);
    EndObject();
  }

 private:
  void Begin(char bracket) {
    Next();
    out_ << bracket;
    empty_.push_back(true);
  }
  void End(char bracket) {
    const bool empty = empty_.back();
    empty_.pop_back();
    if (!empty) Indent();
    out_ << bracket;
    if (empty_.empty()) out_ << '\n';
  }
  // Before a value or a key: the comma behind the one before, and the line it stands on.
  void Next() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_ << ',';
    empty_.back() = false;
    Indent();
  }
  void Indent() { out_ << '\n' << std::string(2 * empty_.size(), ' '); }

  // A JSON string of `text`: a byte sequence that is no UTF-8 character becomes U+FFFD,
  // so that the log is valid UTF-8 whatever the input holds.
  void Quote(std::string_view text) {
    out_ << '"';
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if (c == '"' || c == '\\') {
          out_ << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
          out_ << "\\n";
        } else if (c == '\t') {
          out_ << "\\t";
        } else if (c < 0x20 || c == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ << "\\u00" << kHex[c >> 4] << kHex[c & 15];
        } else {
          out_ << static_cast<char>(c);
        }
        ++i;
        continue;
      }
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        out_ << "\xEF\xBF\xBD";
        ++i;
      } else {
        out_ << text.substr(i, length);
        i += length;
      }
    }
    out_ << '"';
  }

  // The length of the well-formed UTF-8 character at `i` (led by a byte of 0x80 or
  // more), or 0.
  static std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    }
    return length;
  }

  std::ostream& out_;
  std::vector<bool> empty_;  // per open object or array: nothing written in it yet
  bool afterKey_ = false;
};

// ---------------------------------------------------------------------------------------
// The rules: the warnings under the names --warn takes, then the diagnostics, then the
// bytes a scrambled file loses.

struct Rule {
  std::string_view id;
  std::string_view description;
};

constexpr Rule kWarningRules[kWarningKinds] = {
    {"unreplaced", "A target that BASIC reads as a line number is not replaced by one"},
    {"in-string", "A replacement inside a string literal"},
    {"in-name", "A replacement inside a longer word"},
    {"in-remark", "A replacement inside a remark kept by -R"},
    {"go-to", "A target after GO TO or GO SUB written in two words, which is not replaced"},
    {"unused-label", "A label that nothing refers to"},
    {"label-is-keyword", "A label spelled like a BASIC keyword, or beginning with GOTO, GOSUB or XX"},
    {"define-is-label", "A name of #define that is also a label, so that references to the label are replaced"},
    {"unused-define", "A name of #define that no line uses"},
};

constexpr std::size_t kDiagnosticKinds = 7;
constexpr Rule kDiagnosticRules[kDiagnosticKinds] = {
    {"label-not-found", "Label Not Found: no statement carries the label after GOTO, GOSUB or XX"},
    {"no-label", "No Label: nothing follows GOTO, GOSUB or XX"},
    {"line-number-limit", "Maximum Line #(30000) Reached"},
    {"line-length-limit", "Maximum Char. Per Line(160) Reached"},
    {"statement-limit", "Maximum Number Of Output Lines Reached(600)"},
    {"duplicate-label", "A label defined a second time; the first definition stays in force"},
    {"output-size-limit", "The output file passed 30000 bytes"},
};

constexpr Rule kLossRule = {"scrambled-loss", "Bytes of a scrambled file that the target does not see"};

constexpr std::size_t kLossRuleIndex = kWarningKinds + kDiagnosticKinds;

constexpr Rule kDirectiveRule = {"directive-error",
                                 "A directive line that could not be followed: a file not found or not readable, "
                                 "a cycle of includes, #error, a condition not balanced, a malformed directive"};

constexpr std::size_t kDirectiveRuleIndex = kLossRuleIndex + 1;

std::string_view WarningRuleId(WarningKind kind) { return kWarningRules[static_cast<std::size_t>(kind)].id; }

void WriteRule(JsonWriter& json, const Rule& rule, std::string_view level) {
  json.BeginObject();
  json.Member("id", rule.id);
  json.Message("shortDescription", rule.description);
  json.Key("defaultConfiguration");
  json.BeginObject();
  json.Member("level", level);
  json.EndObject();
  json.EndObject();
}

// ---------------------------------------------------------------------------------------
// The places.

// The files of a run as the log's artifacts: the input first, then each included file
// the run read, once each however often it was read. A relative path is taken from the
// folder of the run.
struct Artifacts {
  explicit Artifacts(const SarifRun& run) {
    paths.push_back(run.inputPath);
    indexOf.push_back(0);
    const std::size_t sources = run.check != nullptr ? run.check->SourceCount() : 1;
    for (std::uint32_t file = 1; file < sources; ++file) {
      const std::string_view path = run.check->SourcePath(file);
      const auto known = std::find(paths.begin(), paths.end(), path);
      indexOf.push_back(static_cast<std::size_t>(known - paths.begin()));
      if (known == paths.end()) paths.push_back(path);
    }
  }
  static bool Relative(std::string_view path) { return path.empty() || path[0] != '/'; }
  std::size_t IndexOf(std::uint32_t file) const { return file < indexOf.size() ? indexOf[file] : 0; }

  std::vector<std::string_view> paths;
  std::vector<std::size_t> indexOf;  // by source: its artifact
};

void WriteArtifactLocation(JsonWriter& json, const SarifRun& run, const Artifacts& artifacts, std::uint32_t file) {
  const std::size_t index = artifacts.IndexOf(file);
  const std::string_view path = artifacts.paths[index];
  json.Key("artifactLocation");
  json.BeginObject();
  json.Member("uri", FileUri(path));
  if (Artifacts::Relative(path) && !run.folder.empty()) json.Member("uriBaseId", "SRCROOT");
  json.Member("index", index);
  json.EndObject();
}

// The column in characters (code points) of byte column `byteColumn` of `lineText`, both
// counted from 1: the core places by bytes, a log counts characters. A line the check did
// not keep is taken for ASCII.
std::size_t CharacterColumn(std::string_view lineText, std::size_t byteColumn) {
  const std::size_t bytes = byteColumn - 1;
  const std::size_t known = std::min(bytes, lineText.size());
  std::size_t characters = bytes - known;
  for (std::size_t i = 0; i < known; ++i) {
    if ((static_cast<unsigned char>(lineText[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters + 1;
}

// Line, column and length as the core placed them, in bytes of `lineText`; a column of 0
// names the line as a whole, a line of 0 no line (the output's size). A length of 0 is a
// place alone, or with `empty` a place between two characters (where a fix inserts).
void WriteRegion(JsonWriter& json, std::string_view name, std::string_view lineText, std::uint64_t line,
                 std::size_t column, std::size_t length = 0, bool empty = false) {
  json.Key(name);
  json.BeginObject();
  json.Member("startLine", line);
  if (column > 0) {
    json.Member("startColumn", CharacterColumn(lineText, column));
    if (empty || length > 0) json.Member("endColumn", CharacterColumn(lineText, column + length));
  }
  json.EndObject();
}

std::string_view InputLineOf(const SarifRun& run, std::uint32_t file, std::uint64_t line) {
  return run.check != nullptr && line > 0 ? run.check->InputLine(file, line) : std::string_view();
}

void WriteLocations(JsonWriter& json, const SarifRun& run, const Artifacts& artifacts, std::uint32_t file,
                    std::uint64_t line, std::size_t column, std::size_t length) {
  json.Key("locations");
  json.BeginArray();
  json.BeginObject();
  json.Key("physicalLocation");
  json.BeginObject();
  WriteArtifactLocation(json, run, artifacts, file);
  if (line > 0) WriteRegion(json, "region", InputLineOf(run, file, line), line, column, length);
  json.EndObject();
  json.EndObject();
  json.EndArray();
}

// The fix of a target that velprep did not replace: the marker in front of it, which
// hands the target to the replacement ("THEN DONE" becomes "THEN XX DONE").
void WriteMarkerFix(JsonWriter& json, const SarifRun& run, const Artifacts& artifacts, std::uint32_t file,
                    std::uint64_t line, std::size_t column) {
  json.Key("fixes");
  json.BeginArray();
  json.BeginObject();
  json.Message("description", "write XX in front of the target");
  json.Key("artifactChanges");
  json.BeginArray();
  json.BeginObject();
  WriteArtifactLocation(json, run, artifacts, file);
  json.Key("replacements");
  json.BeginArray();
  json.BeginObject();
  WriteRegion(json, "deletedRegion", InputLineOf(run, file, line), line, column, 0, true);
  json.Key("insertedContent");
  json.BeginObject();
  json.Member("text", "XX ");
  json.EndObject();
  json.EndObject();
  json.EndArray();
  json.EndObject();
  json.EndArray();
  json.EndObject();
  json.EndArray();
}

void WriteResult(JsonWriter& json, const SarifRun& run, const Artifacts& artifacts, std::string_view ruleId,
                 std::size_t ruleIndex, std::string_view level, std::string_view text, std::uint32_t file,
                 std::uint64_t line, std::size_t column, std::size_t length, bool markerFix) {
  json.BeginObject();
  json.Member("ruleId", ruleId);
  json.Member("ruleIndex", ruleIndex);
  json.Member("level", level);
  json.Message("message", text);
  WriteLocations(json, run, artifacts, file, line, column, length);
  if (markerFix && line > 0 && column > 0) WriteMarkerFix(json, run, artifacts, file, line, column);
  json.EndObject();
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string PercentEncoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c) || c == '/') {
      encoded.push_back(ch);
    } else {
      encoded.append(1, '%').append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
    }
  }
  return encoded;
}

}  // namespace

std::string FileUri(std::string_view path) {
  // A colon is escaped too, so that no relative name reads as a scheme.
  if (!path.empty() && path[0] == '/') return "file://" + PercentEncoded(path);
  return PercentEncoded(path);
}

void WriteSarifLog(const SarifRun& run, std::ostream& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json");
  json.Member("version", "2.1.0");
  json.Key("runs");
  json.BeginArray();
  json.BeginObject();

  json.Key("tool");
  json.BeginObject();
  json.Key("driver");
  json.BeginObject();
  json.Member("name", "velprep");
  json.Member("version", kVersion);
  json.Key("rules");
  json.BeginArray();
  for (const Rule& rule : kWarningRules) WriteRule(json, rule, run.warningsAreErrors ? "error" : "warning");
  for (const Rule& rule : kDiagnosticRules) WriteRule(json, rule, "error");
  WriteRule(json, kLossRule, "error");
  WriteRule(json, kDirectiveRule, "error");
  json.EndArray();
  json.EndObject();
  json.EndObject();

  json.Key("invocations");
  json.BeginArray();
  json.BeginObject();
  json.Key("executionSuccessful");
  json.Bool(true);
  if (!run.commandLineWarnings.empty()) {
    json.Key("toolExecutionNotifications");
    json.BeginArray();
    for (const std::string& warning : run.commandLineWarnings) {
      json.BeginObject();
      json.Member("level", "warning");
      json.Message("message", warning);
      json.EndObject();
    }
    json.EndArray();
  }
  json.EndObject();
  json.EndArray();

  const Artifacts artifacts(run);
  const bool relative = std::any_of(artifacts.paths.begin(), artifacts.paths.end(), Artifacts::Relative);
  if (relative && !run.folder.empty()) {
    json.Key("originalUriBaseIds");
    json.BeginObject();
    json.Key("SRCROOT");
    json.BeginObject();
    std::string folder(run.folder);
    if (folder.back() != '/') folder.push_back('/');
    json.Member("uri", FileUri(folder));
    json.EndObject();
    json.EndObject();
  }
  json.Key("artifacts");
  json.BeginArray();
  for (const std::string_view path : artifacts.paths) {
    json.BeginObject();
    json.Key("location");
    json.BeginObject();
    json.Member("uri", FileUri(path));
    if (Artifacts::Relative(path) && !run.folder.empty()) json.Member("uriBaseId", "SRCROOT");
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();
  // Columns count the characters of the input line (its UTF-8 code points).
  json.Member("columnKind", "unicodeCodePoints");

  json.Key("results");
  json.BeginArray();
  // In the order of standard error: the directive errors, the losses, then the findings by
  // their place.
  for (const SarifRun::DirectiveError& error : run.directiveErrors) {
    WriteResult(json, run, artifacts, kDirectiveRule.id, kDirectiveRuleIndex, "error", error.message, error.file,
                error.line, error.column, error.length, false);
  }
  for (const ScrambleLoss& loss : run.losses) {
    WriteResult(json, run, artifacts, kLossRule.id, kLossRuleIndex, "error", loss.text, loss.file, loss.inputLine, 0, 0,
                false);
  }
  if (run.check != nullptr) {
    const std::string_view warningLevel = run.warningsAreErrors ? "error" : "warning";
    run.check->ForEachLocated([&](const WarningCheck::Located& l) {
      if (l.kind) {
        const auto index = static_cast<std::size_t>(*l.kind);
        if (run.warningOff[index]) return;
        const bool markerFix = *l.kind == WarningKind::kUnreplaced || *l.kind == WarningKind::kGoTo;
        WriteResult(json, run, artifacts, WarningRuleId(*l.kind), index, warningLevel, l.text, l.file, l.inputLine,
                    l.column, l.length, markerFix);
      } else {
        const auto index = static_cast<std::size_t>(l.diagnostic);
        WriteResult(json, run, artifacts, kDiagnosticRules[index].id, kWarningKinds + index, "error", l.text, l.file,
                    l.inputLine, l.column, l.length, false);
      }
    });
  }
  json.EndArray();

  json.EndObject();
  json.EndArray();
  json.EndObject();
}

}  // namespace velprep
