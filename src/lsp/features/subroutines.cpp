#include "features/subroutines.h"

#include <algorithm>
#include <unordered_map>

namespace velprep::lsp {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A subroutine: a label that a GOSUB names, from its input line to the line of the first
// statement at or behind it that ends with RETURN.
struct Body {
  std::size_t definition;
  std::uint64_t first;
  std::uint64_t last;
};

bool IsCall(const LabelReference& r) { return r.keyword == ReferenceKeyword::kGosub && r.definition.has_value(); }

// What the program's units are: its subroutines and the labels that head its parts.
class Units {
 public:
  explicit Units(const Analysis& analysis) : analysis_(analysis) {
    std::vector<bool> called(analysis.definitions.size(), false);
    for (const LabelReference& r : analysis.references) {
      if (IsCall(r)) called[*r.definition] = true;
    }
    // The first statement at or behind each one that ends a subroutine.
    std::vector<std::size_t> nextReturn(analysis.statements.size() + 1, kNone);
    for (std::size_t i = analysis.statements.size(); i-- > 0;) {
      nextReturn[i] = analysis.statements[i].returns ? i : nextReturn[i + 1];
    }
    for (std::size_t d = 0; d < analysis.definitions.size(); ++d) {
      const LabelDefinition& definition = analysis.definitions[d];
      if (definition.duplicate) continue;
      heads_.push_back(d);
      const std::size_t end = nextReturn[definition.statement];
      if (called[d] && end != kNone) {
        bodies_.push_back({d, definition.at.line, analysis.statements[end].inputLine});
      }
    }
  }

  const std::vector<Body>& bodies() const { return bodies_; }

  // The unit that a GOSUB on input line `line` belongs to: the innermost subroutine that
  // holds the line, else the part of the label last in front of it, else none (the
  // statements in front of the first label).
  std::optional<std::size_t> CallerOn(std::uint64_t line) {
    if (const auto cached = callers_.find(line); cached != callers_.end()) return cached->second;
    std::optional<std::size_t> caller;
    std::uint64_t from = 0;
    for (const Body& b : bodies_) {
      if (b.first <= line && line <= b.last && (!caller || b.first >= from)) {
        caller = b.definition;
        from = b.first;
      }
    }
    if (!caller) {
      const auto after = std::upper_bound(heads_.begin(), heads_.end(), line, [&](std::uint64_t l, std::size_t d) {
        return l < analysis_.definitions[d].at.line;
      });
      if (after != heads_.begin()) caller = *(after - 1);
    }
    callers_.emplace(line, caller);
    return caller;
  }

  // The last input line of a unit: its RETURN's for a subroutine, else the one in front
  // of the next label (or the text's last).
  std::uint64_t LastLineOf(std::size_t definition) const {
    std::uint64_t last = 0;
    for (const Body& b : bodies_) {
      if (b.definition == definition) last = std::max(last, b.last);
    }
    if (last != 0) return last;
    const auto it = std::find(heads_.begin(), heads_.end(), definition);
    const std::uint64_t line = analysis_.definitions[definition].at.line;
    if (it == heads_.end() || it + 1 == heads_.end()) return std::max(line, analysis_.places.LineCount());
    return std::max(line, analysis_.definitions[*(it + 1)].at.line - 1);
  }

  // The input line in front of the first label (0 when the first label is on line 1).
  std::uint64_t LastLineInFront() const {
    return heads_.empty() ? analysis_.places.LineCount() : analysis_.definitions[heads_.front()].at.line - 1;
  }

 private:
  const Analysis& analysis_;
  std::vector<std::size_t> heads_;  // the definitions in force, in input order
  std::vector<Body> bodies_;
  std::unordered_map<std::uint64_t, std::optional<std::size_t>> callers_;
};

TextSpan LinesOf(const Analysis& analysis, std::string_view text, std::uint64_t first, std::uint64_t last) {
  return {SpanOf(analysis, text, {first, 0, 0}).begin, SpanOf(analysis, text, {last, 0, 0}).end};
}

CallUnit UnitOf(const Analysis& analysis, std::string_view text, Units& units, std::optional<std::size_t> definition) {
  if (!definition) return UnitInFront(analysis, text);
  const LabelDefinition& d = analysis.definitions[*definition];
  const TextSpan name = SpanOf(analysis, text, d.at);
  TextSpan whole = LinesOf(analysis, text, d.at.line, units.LastLineOf(*definition));
  whole.begin = std::min(whole.begin, name.begin);
  whole.end = std::max(whole.end, name.end);
  return {definition, d.text, analysis.statements[d.statement].number, name, whole};
}

// Groups calls by the unit `key` gives each, in the order of each unit's first call.
template <typename Key>
std::vector<Calls> Grouped(const Analysis& analysis, std::string_view text, Units& units, Key key) {
  std::vector<Calls> calls;
  std::vector<std::optional<std::size_t>> order;
  for (const LabelReference& r : analysis.references) {
    if (!IsCall(r)) continue;
    const std::optional<std::optional<std::size_t>> unit = key(r);
    if (!unit) continue;
    const auto it = std::find(order.begin(), order.end(), *unit);
    std::size_t index = static_cast<std::size_t>(it - order.begin());
    if (it == order.end()) {
      order.push_back(*unit);
      calls.push_back({UnitOf(analysis, text, units, *unit), {}});
    }
    calls[index].at.push_back(SpanOf(analysis, text, r.at));
  }
  return calls;
}

}  // namespace

std::optional<CallUnit> UnitOfLabel(const Analysis& analysis, std::string_view text, std::size_t definition) {
  if (definition >= analysis.definitions.size()) return std::nullopt;
  const LabelDefinition& d = analysis.definitions[definition];
  const std::optional<std::size_t> inForce = d.duplicate ? d.first : std::optional<std::size_t>(definition);
  if (!inForce) return std::nullopt;
  Units units(analysis);
  return UnitOf(analysis, text, units, inForce);
}

CallUnit UnitInFront(const Analysis& analysis, std::string_view text) {
  const Units units(analysis);
  const std::uint64_t last = units.LastLineInFront();
  CallUnit unit;
  unit.whole = last == 0 ? TextSpan{0, 0} : LinesOf(analysis, text, 1, last);
  unit.name_span = {unit.whole.begin, unit.whole.begin};
  return unit;
}

std::vector<Calls> IncomingCalls(const Analysis& analysis, std::string_view text, std::size_t definition) {
  Units units(analysis);
  return Grouped(analysis, text, units, [&](const LabelReference& r) -> std::optional<std::optional<std::size_t>> {
    if (*r.definition != definition) return std::nullopt;
    return units.CallerOn(r.at.line);
  });
}

std::vector<Calls> OutgoingCalls(const Analysis& analysis, std::string_view text,
                                 std::optional<std::size_t> definition) {
  Units units(analysis);
  return Grouped(analysis, text, units, [&](const LabelReference& r) -> std::optional<std::optional<std::size_t>> {
    if (units.CallerOn(r.at.line) != definition) return std::nullopt;
    return r.definition;
  });
}

std::vector<Fold> Folds(const Analysis& analysis, std::string_view text) {
  std::vector<Fold> folds;
  const Units units(analysis);
  for (const Body& b : units.bodies()) {
    if (b.last > b.first) folds.push_back({LinesOf(analysis, text, b.first, b.last)});
  }
  // The blocks of the conditional directives (#ifdef to #endif) are folds as well; they
  // join here once the reader keeps directives and gives their places.
  return folds;
}

}  // namespace velprep::lsp
