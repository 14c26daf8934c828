// One run of the core's two passes over a document's text, with a reporter that keeps
// what the passes tell instead of printing it: the diagnostics with their texts, every
// label as it is bound, every reference as it is replaced or refused. The output file
// goes nowhere; the statements are read off the document afterwards.
#include "features/analysis.h"

#include <algorithm>
#include <array>
#include <istream>
#include <iterator>
#include <ostream>
#include <streambuf>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "checks/subroutines.h"
#include "checks/warning_check.h"
#include "checks/warnings.h"
#include "model/document.h"
#include "model/reporter.h"
#include "model/token.h"
#include "read/included_sources.h"
#include "text/char_class.h"
#include "text/dos_text_input.h"
#include "text/vel_string.h"

namespace velprep::lsp {
namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

// Reads a string in place, without a copy: a document may be many megabytes.
class MemoryBuffer : public std::streambuf {
 public:
  explicit MemoryBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Takes the output file's bytes and drops them: the server writes no file. The write pass
// counts the bytes for the size rule itself.
class DiscardBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Keeps what the passes report, each at the place the core gives it.
class Collector : public Reporter {
 public:
  // `lineShift` is added to every input line: the text read starts behind that many lines.
  explicit Collector(Analysis& analysis, std::uint64_t lineShift = 0) : analysis_(analysis), shift_(lineShift) {}

  bool WantsEvents() const override { return true; }

  void Report(const Diagnostic& d) override {
    AnalysisDiagnostic diagnostic;
    diagnostic.message = d.Text();
    diagnostic.at.line = d.inputLine + shift_;
    // The place the core gives every diagnostic; the output size names no line.
    if (d.range.begin.Placed()) diagnostic.at = SpanOf(d.range);
    diagnostic.kind = d.kind;
    switch (d.kind) {
      case DiagnosticKind::kLabelNotFound:
        diagnostic.label = std::string(d.label);
        analysis_.references.push_back(
            {std::string(d.label), diagnostic.at, std::nullopt, d.keyword, KeywordSpan(d.keyword, d.keywordAt), false});
        break;
      case DiagnosticKind::kDuplicateLabel: AddDuplicate(d, diagnostic); break;
      // The directive's line as a whole: the message says what of it went wrong.
      case DiagnosticKind::kDirectiveError:
        diagnostic.at = {d.range.begin.line + shift_, 0, 0, d.range.begin.file};
        break;
      default: break;
    }
    analysis_.diagnostics.push_back(std::move(diagnostic));
  }

  void LabelBound(const LabelBinding& binding) override {
    const std::size_t index = analysis_.definitions.size();
    analysis_.definitions.push_back(
        {std::string(binding.label),
         {binding.labelLine + shift_, binding.lineColumn, binding.label.size(), binding.range.begin.file},
         0,
         false,
         std::nullopt});
    boundTo_.push_back(binding.statement);
    definitionIndex_.emplace(UpperCase(binding.label), index);
  }

  void ReferenceReplaced(const Replacement& r) override {
    const auto found = definitionIndex_.find(UpperCase(r.label));
    analysis_.references.push_back(
        {std::string(r.label), SpanOf(r.LabelRange()),
         found == definitionIndex_.end() ? std::nullopt : std::optional<std::size_t>(found->second), r.keyword,
         KeywordSpan(r.keyword, r.KeywordAt()), false});
  }

  void IncludeNamed(const IncludeLine& line) override {
    analysis_.includeLinks.push_back(
        {SpanOf(line.name), line.source == IncludeLine::kNotRead ? std::nullopt : std::optional(line.source)});
  }

  void ConditionClosed(const ConditionalLines& lines) override {
    analysis_.conditionals.push_back({lines.begin.line + shift_, lines.end.line + shift_, lines.begin.file});
  }

  // Fills the statements from the document once both passes have run, and ties every
  // label to its statement.
  void Finish(const VelBasicDocument& document) {
    std::unordered_map<const VelBasicLine*, std::size_t> statementOf;
    for (const auto& line : document.lines) {
      statementOf.emplace(line.get(), analysis_.statements.size());
      // Where the statement begins on its line, as the core places its first character.
      const SourceLocation first = document.places.On() ? document.places.Locate(*line, 0) : SourceLocation();
      analysis_.statements.push_back({line->inputLineNumber + shift_, first.column == 0 ? 0 : first.column - 1,
                                      line->number,
                                      std::to_string(line->number) + " " + std::string(line->text().view()), line->file,
                                      SubroutineReturnAt(line->text().view()) != std::string_view::npos});
      // A run of empty lines kept as they are gives a statement line for each of them.
      for (std::uint64_t n = 1; n < line->lineCount; ++n) {
        analysis_.statements.push_back(
            {line->inputLineNumber + shift_ + n, 0, line->number, std::to_string(line->number) + " ", line->file});
      }
    }
    std::size_t bound = 0, duplicate = 0;
    for (LabelDefinition& d : analysis_.definitions) {
      const VelBasicLine* named = d.duplicate ? duplicateOf_[duplicate++] : boundTo_[bound++];
      const auto it = statementOf.find(named);
      d.statement = it != statementOf.end() ? it->second : 0;
    }
    // Without a statement nothing is bound: a label names nothing then.
    if (analysis_.statements.empty()) analysis_.definitions.clear();
  }

 private:
  void AddDuplicate(const Diagnostic& d, AnalysisDiagnostic& diagnostic) {
    const bool placed = d.lineColumn != Diagnostic::kUnknown;
    const SourceSpan at{(placed ? d.labelLine : d.inputLine) + shift_, placed ? d.lineColumn : 0,
                        placed ? d.label.size() : 0, d.range.begin.file};
    diagnostic.at = at;
    if (at.line != d.inputLine + shift_) diagnostic.throughLine = d.inputLine + shift_;
    LabelDefinition definition{std::string(d.label), at, 0, true, std::nullopt};
    if (const auto first = definitionIndex_.find(UpperCase(d.label)); first != definitionIndex_.end()) {
      definition.first = first->second;
      diagnostic.related = analysis_.definitions[first->second].at;
      diagnostic.relatedMessage = "the first definition of " + analysis_.definitions[first->second].text;
    }
    duplicateOf_.push_back(d.firstDefinition);
    analysis_.definitions.push_back(std::move(definition));
  }

  // Where a keyword stands: GOTO, GOSUB or the marker, from its first character; the
  // places that take a line number have none of their own.
  SourceSpan KeywordSpan(ReferenceKeyword keyword, const SourceLocation& at) const {
    if (!at.Placed() || at.column == 0 || keyword == ReferenceKeyword::kLineNumberPlace) return {};
    const std::string_view word = keyword == ReferenceKeyword::kGoto    ? kGotoKeyword
                                  : keyword == ReferenceKeyword::kGosub ? kGosubKeyword
                                                                        : kMarkerKeyword;
    return {at.line + shift_, at.column - 1, word.size(), at.file};
  }

  // A place of the core as a span: 0-based column and length on its first line (an
  // empty range is the place between two characters); one the core could not place
  // gives the whole line.
  SourceSpan SpanOf(const SourceRange& range) const {
    if (range.begin.column == 0) return {range.begin.line + shift_, 0, 0, range.begin.file};
    return {range.begin.line + shift_, range.begin.column - 1, range.Length(), range.begin.file};
  }

  Analysis& analysis_;
  std::uint64_t shift_;
  std::unordered_map<std::string, std::size_t> definitionIndex_;  // upper-case label -> definition in force
  std::vector<const VelBasicLine*> boundTo_;                      // per bound definition, in order
  std::vector<const VelBasicLine*> duplicateOf_;                  // per duplicate: what the first names
};

}  // namespace

namespace {

// Calls `found` with the offset of every `c` in `text`, first to last. Sixteen bytes are
// compared at a time: lines are short, and a search call per line cost more than the
// comparing.
template <typename Found>
void EachPlaceOf(char c, std::string_view text, Found&& found) {
  const char* const data = text.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))); mask != 0;
         mask &= mask - 1) {
      found(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (data[i] == c) found(i);
  }
}

}  // namespace

InputPlaces::InputPlaces(std::string_view whole) {
  // A control-Z ends the text as velprep reads it: no input line stands behind it.
  const std::string_view text = whole.substr(0, whole.find(kEndOfText));
  end_ = text.size();
  // A UTF-8 byte order mark in front is not part of the first line, as velprep reads it.
  starts_.push_back(text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0);
  EachPlaceOf('\n', text, [&](std::size_t at) { starts_.push_back(at + 1); });
  EachPlaceOf('\r', text, [&](std::size_t at) { returns_.push_back(at); });
}

std::string_view InputPlaces::LineText(std::string_view text, std::uint64_t line) const {
  if (line == 0 || line > starts_.size()) return {};
  const std::size_t begin = starts_[line - 1];
  std::size_t end = line < starts_.size() ? starts_[line] - 1 : std::min(end_, text.size());
  return text.substr(begin, end - begin);
}

std::pair<std::size_t, std::size_t> InputPlaces::Offsets(std::string_view text, const SourceSpan& span) const {
  const std::string_view input = LineText(text, span.line == 0 ? 1 : span.line);
  const std::size_t lineStart = static_cast<std::size_t>(input.data() - text.data());
  if (span.length == 0 && span.column == 0) {
    std::size_t end = input.size();
    while (end > 0 && input[end - 1] == '\r') --end;
    return {lineStart, lineStart + end};
  }
  // A span begins at its first byte and ends right behind its last, so a carriage return
  // on either side of it (a line end for the client) is never part of it.
  const std::size_t lineEnd = lineStart + input.size();
  const std::size_t begin = std::min(OffsetOf(lineStart, input.size(), span.column), lineEnd);
  const std::size_t last = OffsetOf(lineStart, input.size(), span.column + span.length - 1);
  return {begin, std::max(begin, std::min(last + 1, lineEnd))};
}

std::size_t InputPlaces::OffsetOf(std::size_t lineStart, std::size_t lineSize, std::size_t column) const {
  // The column counts the line's bytes without its carriage returns. The returns of the
  // line are found in the index of them all, so a place costs the same however many
  // there are on its line, and however many places it holds: the byte of `column` stands
  // behind every return whose place, less the returns in front of it, is not past it.
  const auto first = std::lower_bound(returns_.begin(), returns_.end(), lineStart);
  const auto after = std::lower_bound(first, returns_.end(), lineStart + lineSize);
  const auto behind = std::partition_point(first, after, [&](const std::size_t& r) {
    return r - lineStart - static_cast<std::size_t>(&r - &*first) <= column;
  });
  return lineStart + column + static_cast<std::size_t>(behind - first);
}

std::size_t InputPlaces::ReturnsIn(std::size_t begin, std::size_t end) const {
  return static_cast<std::size_t>(std::lower_bound(returns_.begin(), returns_.end(), end) -
                                  std::lower_bound(returns_.begin(), returns_.end(), begin));
}

std::string InputPlaces::LineAsRead(std::string_view text, std::uint64_t line) const {
  std::string input(LineText(text, line));
  input.erase(std::remove(input.begin(), input.end(), '\r'), input.end());
  return input;
}

SourceSpan InputPlaces::WordAt(std::string_view text, std::uint64_t line, std::size_t column) const {
  if (line == 0 || line > starts_.size()) return {line, 0, 0};
  const std::string_view input = LineText(text, line);
  const std::size_t lineStart = static_cast<std::size_t>(input.data() - text.data());
  const std::size_t lineEnd = lineStart + input.size();
  if (column >= input.size() - ReturnsIn(lineStart, lineEnd)) return {line, 0, 0};
  // The word read as velprep reads it, passing over the carriage returns inside it.
  std::size_t length = 0;
  for (std::size_t at = OffsetOf(lineStart, input.size(), column); at < lineEnd; ++at) {
    if (text[at] == '\r') continue;
    if (!IsLabelChar(text[at])) break;
    ++length;
  }
  return {line, column, std::max<std::size_t>(length, 1)};
}

std::uint64_t InputPlaces::InputLineOf(std::string_view, std::size_t offset) const {
  // An offset inside the byte order mark belongs to the first line.
  return std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()));
}

const Statement* Analysis::StatementOn(std::uint64_t line, std::uint32_t file) const {
  // The statements of several files interleave; those of the document alone stand in the
  // order of its lines.
  if (!included.empty()) {
    const auto found = std::find_if(statements.begin(), statements.end(),
                                    [&](const Statement& s) { return s.file == file && s.inputLine == line; });
    return found != statements.end() ? &*found : nullptr;
  }
  const auto it = std::lower_bound(statements.begin(), statements.end(), line,
                                   [](const Statement& s, std::uint64_t l) { return s.inputLine < l; });
  return it != statements.end() && it->inputLine == line ? &*it : nullptr;
}

bool SameLabel(std::string_view a, std::string_view b) { return TextEquals(a, b); }

// Answers the #include lines from the front end's sources and keeps the bytes of each
// file read, for the places in it.
class KeptSources : public SourceProvider {
 public:
  explicit KeptSources(SourceProvider* sources) : sources_(sources) {}

  IncludedSource Read(std::string_view name, std::string_view includingPath) override {
    if (sources_ == nullptr) {
      IncludedSource refused;
      refused.problem.append(1, '"').append(name).append("\" is not looked for: the document names no file");
      return refused;
    }
    IncludedSource found = sources_->Read(name, includingPath);
    if (found.outcome == IncludedSource::Outcome::kRead) {
      bytes_[found.path] = std::make_shared<const std::string>(found.bytes);
    }
    return found;
  }
  std::string IdentityOf(std::string_view path) override {
    return sources_ != nullptr ? sources_->IdentityOf(path) : std::string(path);
  }

  std::shared_ptr<const std::string> BytesOf(const std::string& path) const {
    const auto it = bytes_.find(path);
    return it != bytes_.end() ? it->second : std::make_shared<const std::string>();
  }

 private:
  SourceProvider* sources_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> bytes_;
};

Analysis Analyze(std::string_view text, const RunOptions& options, const std::string& path, SourceProvider* sources) {
  Analysis analysis;
  analysis.places = InputPlaces(text);
  Collector collector(analysis);
  // Scrambling changes no diagnostic, and would draw a key from the clock.
  VelBasicDocument document(static_cast<std::uint16_t>(options.options & ~OptScramble), options.startNumber,
                            options.step);
  KeptSources kept(sources);
  document.directives.on = options.directives;
  document.directives.defines = options.defines;
  document.directives.provider = &kept;
  document.sources[0].path = path;
  MemoryBuffer inputBuffer(text);
  std::istream input(&inputBuffer);
  DiscardBuffer outputBuffer;
  std::ostream output(&outputBuffer);
  // The warning checks stand between the passes and the collector, as between the passes
  // and the console of `velprep --warn`.
  WarningCheck check(collector, document, WarningsShown{{}, true, options.unusedLabelsEverywhere});
  RunPasses(document, input, output, check);
  collector.Finish(document);
  for (std::size_t k = 1; k < document.sources.size(); ++k) {
    const std::string& found = document.sources[k].path;
    std::shared_ptr<const std::string> bytes = kept.BytesOf(found);
    InputPlaces places(*bytes);
    analysis.included.push_back({found, std::move(bytes), std::move(places)});
  }
  for (const DefinedName& name : document.definedNames) {
    const bool known = std::any_of(analysis.definedNames.begin(), analysis.definedNames.end(),
                                   [&](const std::string& d) { return SameLabel(d, name.name); });
    if (!known) analysis.definedNames.push_back(name.name);
  }
  for (const Warning& w : check.Warnings()) {
    if (options.warningOff[static_cast<std::size_t>(w.kind)]) continue;
    AnalysisDiagnostic warning;
    warning.warning = true;
    warning.message = w.text;
    warning.code = std::string(WarningName(w.kind));
    const std::uint32_t file = w.file <= analysis.included.size() ? w.file : 0;
    warning.at =
        analysis.PlacesOf(file).WordAt(analysis.TextOf(text, file), w.inputLine, w.column == 0 ? 0 : w.column - 1);
    warning.at.file = file;
    analysis.diagnostics.push_back(std::move(warning));
  }
  return analysis;
}

}  // namespace velprep::lsp

namespace velprep::lsp {

namespace {

// One piece of the text the run did not read: a run of the passes from input line
// `readThrough` + 1 on, as far as the limits let it read. Its places go into `into`,
// each reference tied to the definition in force of the analysis (`inForce`, by label);
// answers the last input line it read, or none when nothing but blanks is left. A piece
// that reads no statement (a written number past the largest in front) is passed over
// by a line.
std::optional<std::uint64_t> ReadPiece(const Analysis& analysis, Analysis& into, std::string_view text,
                                       std::uint16_t bits, std::uint64_t readThrough,
                                       const std::unordered_map<std::string, std::size_t>& inForce) {
  if (readThrough >= analysis.places.LineCount()) return std::nullopt;
  const std::size_t from =
      static_cast<std::size_t>(analysis.places.LineText(text, readThrough + 1).data() - text.data());
  const std::string_view rest = text.substr(from);
  if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
  Analysis piece;
  Collector collector(piece, readThrough);
  VelBasicDocument document(bits, kDefaultStartNumber, kDefaultStep);
  MemoryBuffer inputBuffer(rest);
  std::istream input(&inputBuffer);
  DiscardBuffer outputBuffer;
  std::ostream output(&outputBuffer);
  RunPasses(document, input, output, collector);
  collector.Finish(document);
  for (LabelReference& r : piece.references) {
    const auto found = inForce.find(UpperCase(r.text));
    r.definition = found == inForce.end() ? std::nullopt : std::optional<std::size_t>(found->second);
    r.unread = true;
    into.references.push_back(std::move(r));
  }
  for (const LabelDefinition& d : piece.definitions)
    into.unreadDefinitions.push_back({d.text, d.at, 0, false, std::nullopt});
  return piece.statements.empty() ? readThrough + 1 : piece.statements.back().inputLine;
}

// The numbering of the pieces is velprep's default, so that a start number near the
// largest does not end each piece after a statement or two; the numbers are not used.
std::uint16_t PieceBits(const RunOptions& options) {
  return static_cast<std::uint16_t>(options.options & ~(OptScramble | OptAutoNumber));
}

// The definitions in force by label, looked up once for each of the many references.
std::unordered_map<std::string, std::size_t> DefinitionsInForce(const Analysis& analysis) {
  std::unordered_map<std::string, std::size_t> inForce;
  for (std::size_t i = 0; i < analysis.definitions.size(); ++i) {
    if (!analysis.definitions[i].duplicate) inForce.emplace(UpperCase(analysis.definitions[i].text), i);
  }
  return inForce;
}

}  // namespace

std::uint64_t Analysis::PlacesReadThrough() const {
  if (piecesReadThrough) return *piecesReadThrough;
  // The document's own lines are read as far as its last statement; an included file's
  // statements count in their own file.
  std::uint64_t readThrough = 0;
  for (const Statement& s : statements) {
    if (s.file == 0) readThrough = std::max(readThrough, s.inputLine);
  }
  return readThrough;
}

bool AddPlacesPastTheLimits(Analysis& analysis, std::string_view text, const RunOptions& options, std::size_t pieces) {
  if (analysis.everyPlace) return true;
  const std::uint16_t bits = PieceBits(options);
  const auto inForce = DefinitionsInForce(analysis);
  for (std::size_t n = 0; n < pieces; ++n) {
    const std::optional<std::uint64_t> readThrough =
        ReadPiece(analysis, analysis, text, bits, analysis.PlacesReadThrough(), inForce);
    if (!readThrough) {
      analysis.everyPlace = true;
      return true;
    }
    analysis.piecesReadThrough = *readThrough;
  }
  return false;
}

PlacesOnLine::PlacesOnLine(Analysis& analysis, std::string_view text, const RunOptions& options, std::uint64_t line)
    : analysis_(analysis), references_(analysis.references.size()), definitions_(analysis.unreadDefinitions.size()) {
  if (analysis.everyPlace || line <= analysis.PlacesReadThrough()) return;
  ReadPiece(analysis, analysis, text, PieceBits(options), line - 1, DefinitionsInForce(analysis));
}

PlacesOnLine::~PlacesOnLine() {
  analysis_.references.resize(references_);
  analysis_.unreadDefinitions.resize(definitions_);
}

std::optional<std::size_t> Analysis::DefinitionOf(std::string_view label) const {
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (!definitions[i].duplicate && SameLabel(definitions[i].text, label)) return i;
  }
  return std::nullopt;
}

}  // namespace velprep::lsp
