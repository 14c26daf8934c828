#include "features/subroutines.h"

#include <algorithm>
#include <map>
#include <utility>

namespace velprep::lsp {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A subroutine: a label that a GOSUB names, from its input line to the line of the first
// statement at or behind it that ends with RETURN, in the label's source.
struct Body {
  std::size_t definition;
  std::uint32_t file;
  std::uint64_t first;
  std::uint64_t last;
};

// A GOSUB of a defined label in a statement the run read: past the limits no statement
// is numbered, and no RETURN known, so the calls there are left out.
bool IsCall(const LabelReference& r) {
  return r.keyword == ReferenceKeyword::kGosub && r.definition.has_value() && !r.unread;
}

// A unit as a key: its source and its label (none: the statements in front of the first).
using UnitKey = std::pair<std::uint32_t, std::optional<std::size_t>>;

// What the program's units are: its subroutines and the labels that head the parts of
// each source.
class Units {
 public:
  explicit Units(const Analysis& analysis) : analysis_(analysis) {
    std::vector<bool> called(analysis.definitions.size(), false);
    for (const LabelReference& r : analysis.references) {
      if (IsCall(r) && *r.definition < called.size()) called[*r.definition] = true;
    }
    // The first statement at or behind each one that ends a subroutine.
    std::vector<std::size_t> nextReturn(analysis.statements.size() + 1, kNone);
    for (std::size_t i = analysis.statements.size(); i-- > 0;) {
      nextReturn[i] = analysis.statements[i].returns ? i : nextReturn[i + 1];
    }
    for (std::size_t d = 0; d < analysis.definitions.size(); ++d) {
      const LabelDefinition& definition = analysis.definitions[d];
      if (definition.duplicate || definition.statement >= analysis.statements.size()) continue;
      heads_[definition.at.file].push_back(d);
      const std::size_t end = nextReturn[definition.statement];
      if (!called[d] || end == kNone) continue;
      // A subroutine whose RETURN stands in another source has no range of its own.
      const Statement& returns = analysis.statements[end];
      if (returns.file == definition.at.file && returns.inputLine >= definition.at.line) {
        bodies_.push_back({d, definition.at.file, definition.at.line, returns.inputLine});
      }
    }
  }

  const std::vector<Body>& bodies() const { return bodies_; }

  // The unit that a GOSUB on input line `line` of `file` belongs to: the innermost
  // subroutine that holds the line, else the part of the label last in front of it, else
  // the statements in front of the source's first label.
  UnitKey CallerOn(std::uint32_t file, std::uint64_t line) {
    const std::pair<std::uint32_t, std::uint64_t> at{file, line};
    if (const auto cached = callers_.find(at); cached != callers_.end()) return cached->second;
    std::optional<std::size_t> caller;
    std::uint64_t from = 0;
    for (const Body& b : bodies_) {
      if (b.file == file && b.first <= line && line <= b.last && (!caller || b.first >= from)) {
        caller = b.definition;
        from = b.first;
      }
    }
    if (!caller) {
      const std::vector<std::size_t>& heads = HeadsOf(file);
      const auto after = std::upper_bound(heads.begin(), heads.end(), line, [&](std::uint64_t l, std::size_t d) {
        return l < analysis_.definitions[d].at.line;
      });
      if (after != heads.begin()) caller = *(after - 1);
    }
    callers_.emplace(at, UnitKey{file, caller});
    return {file, caller};
  }

  // The last input line of a label's unit: its RETURN's for a subroutine, else the one in
  // front of the next label of its source (or the source's last).
  std::uint64_t LastLineOf(std::size_t definition) const {
    std::uint64_t last = 0;
    for (const Body& b : bodies_) {
      if (b.definition == definition) last = std::max(last, b.last);
    }
    if (last != 0) return last;
    const LabelDefinition& d = analysis_.definitions[definition];
    const std::vector<std::size_t>& heads = HeadsOf(d.at.file);
    const auto it = std::find(heads.begin(), heads.end(), definition);
    if (it == heads.end() || it + 1 == heads.end())
      return std::max(d.at.line, analysis_.PlacesOf(d.at.file).LineCount());
    return std::max(d.at.line, analysis_.definitions[*(it + 1)].at.line - 1);
  }

  // The input line in front of the first label of `file` (0 when it is on line 1).
  std::uint64_t LastLineInFront(std::uint32_t file) const {
    const std::vector<std::size_t>& heads = HeadsOf(file);
    return heads.empty() ? analysis_.PlacesOf(file).LineCount() : analysis_.definitions[heads.front()].at.line - 1;
  }

 private:
  const std::vector<std::size_t>& HeadsOf(std::uint32_t file) const {
    static const std::vector<std::size_t> kNoHeads;
    const auto it = heads_.find(file);
    return it == heads_.end() ? kNoHeads : it->second;
  }

  const Analysis& analysis_;
  std::map<std::uint32_t, std::vector<std::size_t>> heads_;  // the definitions in force of each source, in order
  std::vector<Body> bodies_;
  std::map<std::pair<std::uint32_t, std::uint64_t>, UnitKey> callers_;
};

TextSpan LinesOf(const Analysis& analysis, std::string_view text, std::uint32_t file, std::uint64_t first,
                 std::uint64_t last) {
  return {SpanOf(analysis, text, {first, 0, 0, file}).begin, SpanOf(analysis, text, {last, 0, 0, file}).end};
}

CallUnit UnitOf(const Analysis& analysis, std::string_view text, const Units& units, const UnitKey& key) {
  if (!key.second) return UnitInFront(analysis, text, key.first);
  const LabelDefinition& d = analysis.definitions[*key.second];
  const TextSpan name = SpanOf(analysis, text, d.at);
  TextSpan whole = LinesOf(analysis, text, d.at.file, d.at.line, units.LastLineOf(*key.second));
  whole.begin = std::min(whole.begin, name.begin);
  whole.end = std::max(whole.end, name.end);
  return {d.at.file, key.second, d.text, analysis.statements[d.statement].number, name, whole};
}

// Groups the calls by the unit `key` gives each, in the order of each unit's first call.
template <typename Key>
std::vector<Calls> Grouped(const Analysis& analysis, std::string_view text, const Units& units, Key key) {
  std::vector<Calls> calls;
  std::vector<UnitKey> order;
  for (const LabelReference& r : analysis.references) {
    if (!IsCall(r)) continue;
    const std::optional<UnitKey> unit = key(r);
    if (!unit) continue;
    const auto it = std::find(order.begin(), order.end(), *unit);
    const std::size_t index = static_cast<std::size_t>(it - order.begin());
    if (it == order.end()) {
      order.push_back(*unit);
      calls.push_back({UnitOf(analysis, text, units, *unit), {}});
    }
    calls[index].at.push_back(r.at);
  }
  return calls;
}

}  // namespace

std::optional<CallUnit> UnitOfLabel(const Analysis& analysis, std::string_view text, std::size_t definition) {
  if (definition >= analysis.definitions.size()) return std::nullopt;
  const LabelDefinition& d = analysis.definitions[definition];
  const std::optional<std::size_t> inForce = d.duplicate ? d.first : std::optional<std::size_t>(definition);
  if (!inForce || analysis.definitions[*inForce].statement >= analysis.statements.size()) return std::nullopt;
  const Units units(analysis);
  return UnitOf(analysis, text, units, {analysis.definitions[*inForce].at.file, inForce});
}

CallUnit UnitInFront(const Analysis& analysis, std::string_view text, std::uint32_t file) {
  const Units units(analysis);
  const std::uint64_t last = units.LastLineInFront(file);
  CallUnit unit;
  unit.file = file;
  unit.whole = last == 0 ? TextSpan{0, 0} : LinesOf(analysis, text, file, 1, last);
  unit.name_span = {unit.whole.begin, unit.whole.begin};
  return unit;
}

std::vector<Calls> IncomingCalls(const Analysis& analysis, std::string_view text, std::size_t definition) {
  Units units(analysis);
  return Grouped(analysis, text, units, [&](const LabelReference& r) -> std::optional<UnitKey> {
    if (*r.definition != definition) return std::nullopt;
    return units.CallerOn(r.at.file, r.at.line);
  });
}

std::vector<Calls> OutgoingCalls(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                 std::optional<std::size_t> definition) {
  Units units(analysis);
  const UnitKey caller{definition ? analysis.definitions[*definition].at.file : file, definition};
  return Grouped(analysis, text, units, [&](const LabelReference& r) -> std::optional<UnitKey> {
    if (units.CallerOn(r.at.file, r.at.line) != caller) return std::nullopt;
    const LabelDefinition& called = analysis.definitions[*r.definition];
    return UnitKey{called.at.file, r.definition};
  });
}

std::vector<Fold> Folds(const Analysis& analysis, std::string_view text, std::uint32_t file) {
  std::vector<Fold> folds;
  const Units units(analysis);
  for (const Body& b : units.bodies()) {
    if (b.file == file && b.last > b.first) folds.push_back({LinesOf(analysis, text, file, b.first, b.last)});
  }
  return folds;
}

}  // namespace velprep::lsp
