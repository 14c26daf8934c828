// The second reading of velprep's rules.
#include "rules.h"

#include <algorithm>
#include <map>

#include "checks/warnings.h"
#include "model/document.h"
#include "scramble/scrambler.h"

namespace velprep::rules {

std::string DiagnosticLine(int type, std::uint64_t inputLine) {
  return std::string(kDiagnosticHeads[type]).append(std::to_string(inputLine));
}

// The key is read out of `file` itself, so `file` must reach past the key bytes and each position
// must lie inside it; neither is checked here. UndoFile makes sure of both before it calls.
std::string UndoTransform(std::string_view file, const std::vector<std::size_t>& positions) {
  const auto key = [&](std::size_t i) { return static_cast<std::uint8_t>(file[kKeyOffset + i]); };
  std::uint8_t chain = kInitialChainByte;
  std::string plain;
  for (std::size_t n = 0; n < positions.size(); ++n) {
    // The rotation runs from 1 to 7, so neither this shift nor the one by 8 minus it is ever by 0
    // or 8.
    const unsigned rotation = static_cast<unsigned>(n % 7) + 1;
    const std::uint8_t scrambled = static_cast<std::uint8_t>(file[positions[n]]);
    const unsigned mixed = static_cast<unsigned>(scrambled ^ key(n % 8) ^ chain);
    // The chain carries the scrambled byte, not the plain one, as Transform::Scramble does; it
    // must be set after `mixed` has used the old value.
    chain = scrambled;
    // `mixed` fits in 8 bits, so the two shifts together rotate it right and the mask drops what
    // went above the byte: 0x01 rotated by 1 gives 0x80.
    plain.push_back(static_cast<char>(((mixed >> rotation) | (mixed << (8 - rotation))) & 0xFFu));
  }
  return plain;
}

// A file too short to hold the whole key gives an empty string. Without an end marker the whole
// plain text comes back.
std::string UndoFile(std::string_view file) {
  if (file.size() < kKeyOffset + kKeySize) return "";
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < file.size(); ++i) {
    // Leaving the key bytes out keeps the cycles running across the gap: byte 308 is number 300 of
    // the stream, so it takes rotation 7 (300 % 7 + 1) and key byte 4 (300 % 8).
    if (i < kKeyOffset || i >= kKeyOffset + kKeySize) positions.push_back(i);
  }
  std::string plain = UndoTransform(file, positions);
  const std::size_t marker = plain.find(static_cast<char>(kEndMarker));
  if (marker != std::string::npos) plain.erase(marker + 1);
  return plain;
}

// Eight bytes are copied, so `key` must point to at least that many and need not outlive the
// constructor.
Transform::Transform(const std::uint8_t* key) : chain_(kInitialChainByte) { std::copy(key, key + 8, key_); }

// The forward direction of UndoTransform: rotate left, then XOR with key and chain. Each call
// moves the state on, so bytes must come in stream order, with a new object for each stream. In
// the first call 0x81 rotates by 1 to 0x03 before the XOR.
std::uint8_t Transform::Scramble(std::uint8_t plain) {
  const unsigned rotation = static_cast<unsigned>(count_ % 7) + 1;
  const auto rotated = static_cast<std::uint8_t>((plain << rotation) | (plain >> (8 - rotation)));
  chain_ = static_cast<std::uint8_t>(rotated ^ key_[count_ % 8] ^ chain_);
  ++count_;
  return chain_;
}

// Only the upper end is cut: 32760 + 10 gives 32767, while negative values pass unchanged.
std::int64_t Saturated(std::int64_t value) { return std::min<std::int64_t>(value, 32767); }

namespace {
// Worked out here from the rules alone, apart from the tool's code: the reader, the
// label table, the replacement of references and the assembly of lines, so that a run
// whose output keeps every rule above and is still wrong shows as well.

bool IsSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLabelChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}
// The first place at or after `from` where the upper-case `word` stands, in any case.
std::size_t Find(std::string_view text, std::string_view word, std::size_t from) {
  // Written as a sum so that a text shorter than `word` ends the loop at once, where a subtraction
  // of sizes would wrap. The match may lie inside a longer word or in quotes: REM is found in
  // PREMIUM.
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && Upper(text[i + k]) == word[k]) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

// A token: white space skipped, then everything up to white space outside quotes.
struct Token {
  std::size_t begin;
  std::size_t end;
  bool atEnd;  // the text ran out
};
// A quote inside a token keeps its blanks, so `"A B"` is one token, and an unclosed quote runs to
// the end of the text. The last token also comes back with atEnd set, so callers must use the
// token before they test the flag.
Token ReadToken(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsSpace(static_cast<unsigned char>(text[pos]))) ++pos;
  const std::size_t begin = pos;
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    if (!quoted && IsSpace(static_cast<unsigned char>(text[pos]))) return {begin, pos, false};
    if (text[pos] == '"') quoted = !quoted;
  }
  return {begin, std::max(begin, pos), true};
}

// Joins the tokens with single blanks: `  A   "B  C" ` becomes `A "B  C"`. An empty last token
// only adds a blank, which the trimming at the end takes off.
std::string Compact(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0;;) {
    const Token t = ReadToken(text, pos);
    out.append(text.substr(t.begin, t.end - t.begin)).push_back(' ');
    if (t.atEnd) break;
    pos = t.end;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Under --all-targets: the spans of the words that stand alone where a line number is
// expected without GOTO or GOSUB in front (after THEN, ELSE, RESTORE, RUN, RESUME, GO TO,
// GO SUB, and the list entries of ON ... GOTO and ON ... GOSUB behind the first), in text
// order. Worked out character by character with a quote flag.
std::vector<std::pair<std::size_t, std::size_t>> TargetSpans(std::string_view t) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  const auto blanks = [&](std::size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return i;
  };
  const auto wordAt = [&](std::size_t i) {
    std::size_t e = i;
    while (e < t.size() && IsLetter(static_cast<unsigned char>(t[e]))) ++e;
    return Upper(t.substr(i, e - i));
  };
  // Records the word behind i only if a colon, a comma, ELSE or the end of the text follows. THEN
  // START ELSE gives START; THEN X = 5 gives nothing, because of the equals sign.
  const auto take = [&](std::size_t i, bool resume) {
    i = blanks(i);
    std::size_t e = i;
    while (e < t.size() && IsLabelChar(static_cast<unsigned char>(t[e]))) ++e;
    if (e == i) return;
    const std::size_t after = blanks(e);
    if (!(after == t.size() || t[after] == ':' || t[after] == ',' || wordAt(after) == "ELSE")) return;
    const std::string word = Upper(t.substr(i, e - i));
    // References marked with XX are left to the keyword loop in PlainRun.
    if (word.rfind("XX", 0) == 0) return;
    // RESUME 0 is no reference to a line, so a word made of zeros alone is passed over after
    // RESUME.
    if (resume && word.find_first_not_of('0') == std::string::npos) return;
    if (!IsDigit(static_cast<unsigned char>(word[0])) && IsBasicKeyword(word)) return;
    spans.emplace_back(i, e);
  };
  // The list behind i: its entries up to a colon or the end, quotes kept together.
  const auto list = [&](std::size_t i, bool first) {
    // The first entry is taken only for the spelling in two words; behind GOTO and GOSUB the
    // keyword loop in PlainRun replaces it.
    if (first) take(i, false);
    bool quoted = false;
    for (; i < t.size(); ++i) {
      if (t[i] == '"') quoted = !quoted;
      if (quoted) continue;
      if (t[i] == ':') break;
      if (t[i] == ',') take(i + 1, false);
    }
    return i;
  };
  bool quoted = false;
  bool on = false;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == '"') quoted = !quoted;
    if (quoted || !IsLetter(static_cast<unsigned char>(t[i])) ||
        (i > 0 && IsLetter(static_cast<unsigned char>(t[i - 1])))) {
      if (!quoted && t[i] == ':') on = false;
      ++i;
      continue;
    }
    const std::string word = wordAt(i);
    // Only the keyword is stepped over here. `take` does not move i, so the target is scanned
    // again as an ordinary word and an ELSE behind it is still found.
    i += word.size();
    if (word == "REM") break;
    if (word == "DATA") {
      bool q = false;
      while (i < t.size() && (q || t[i] != ':')) {
        if (t[i] == '"') q = !q;
        ++i;
      }
    } else if (word == "ON") {
      on = true;
    } else if (word == "GOTO" || word == "GOSUB") {
      if (on) i = list(i, false);
      on = false;
    } else if (word == "GO") {
      const std::size_t j = blanks(i);
      const std::string second = j > i ? wordAt(j) : "";
      if (second == "TO" || second == "SUB") {
        i = j + second.size();
        if (on) {
          i = list(i, true);
        } else {
          take(i, false);
        }
        on = false;
      }
    } else if (word == "THEN" || word == "ELSE" || word == "RESTORE" || word == "RUN" || word == "RESUME") {
      take(i, word == "RESUME");
    }
  }
  return spans;
}

struct Record {
  // 0 for a line without text, and -1 while the line waits for a number at the end of reading.
  std::int64_t number;
  std::string text;
  std::uint64_t inputLine;
  std::vector<std::string> errors;
};

}  // namespace

// Works in two passes, because a reference may name a label further down: the first reads lines,
// numbers them and collects labels, the second replaces references and builds the output.
// Diagnostics go to the console at once and are also kept with their record, from which the total
// is counted.
Run PlainRun(const RunSettings& settings, std::string_view input) {
  Run run;
  run.console = "Reading File...\n";
  const bool compact = (settings.options & OptCompactSpace) != 0;
  const bool dropRem = (settings.options & OptDropRem) != 0;
  bool autoNumber = (settings.options & OptAutoNumber) != 0;
  bool explicitNumbers = false;
  std::int64_t next = settings.startNumber;
  std::int64_t step = settings.step;
  const auto autoNumberNext = [&] {
    const std::int64_t n = next;
    next = Saturated(next + step);
    return n;
  };
  // Numbers a line in one of two modes. An unnumbered line met before any explicit number switches
  // automatic numbering on for good, and later written numbers then serve only as labels. After an
  // explicit number, unnumbered lines get -1 and are numbered once reading is done.
  const auto numberFor = [&](const std::string& label) -> std::int64_t {
    if (!label.empty() && IsDigit(static_cast<unsigned char>(label[0]))) {
      if (autoNumber) return autoNumberNext();
      std::int64_t value = 0;
      for (std::size_t i = 0; i < label.size() && IsDigit(static_cast<unsigned char>(label[i])); ++i) {
        // Cutting after each digit keeps long numbers from overflowing: 99999 ends as 32767, which
        // is still above 30000 and so gets reported.
        value = Saturated(value * 10 + (label[i] - '0'));
      }
      next = Saturated(value + 1);
      explicitNumbers = true;
      return value;
    }
    if (explicitNumbers) return -1;
    autoNumber = true;
    return autoNumberNext();
  };
  const auto raise = [&](Record& record, int type) {
    std::string text = std::string(kDiagnosticHeads[type]) + std::to_string(record.inputLine);
    run.console.append(text).push_back('\n');
    record.errors.push_back(std::move(text));
  };

  // DOS text: a UTF-8 byte order mark in front is passed over, nothing behind a
  // control-Z counts, no carriage return; one read per line feed and one more.
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  // Without a control-Z, find gives npos and the minimum takes the whole input.
  std::string text(input.substr(0, std::min(input.find('\x1a'), input.size())));
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> sourceLines(1);
  for (char c : text) {
    if (c == '\n') {
      sourceLines.emplace_back();
    } else {
      sourceLines.back().push_back(c);
    }
  }

  std::vector<Record> records;
  // The index is stored rather than the number, since a deferred record gets its number only after
  // the loop.
  std::map<std::string, std::size_t> labels;  // upper-case label -> record
  std::vector<std::string> pending;
  std::vector<std::size_t> deferred;
  std::uint64_t count = 0;
  bool stopped = false;
  for (std::size_t n = 0; n < sourceLines.size() && !stopped; ++n) {
    const std::uint64_t inputLine = n + 1;
    std::string line = sourceLines[n];
    std::size_t p = 0;
    while (p < line.size() && line[p] == ' ') ++p;
    std::size_t e = p;
    std::string label;
    if (p < line.size() && IsDigit(static_cast<unsigned char>(line[p]))) {
      while (e < line.size() && !IsSpace(static_cast<unsigned char>(line[e]))) ++e;
      label = line.substr(p, e - p);
    } else {
      while (e < line.size() && IsLabelChar(static_cast<unsigned char>(line[e]))) ++e;
      if (e < line.size() && line[e] == ':') label = line.substr(p, e - p);
    }
    if (!label.empty()) {
      line.erase(0, std::min(line.size(), e + 1));
      pending.push_back(label);
      // A named label alone on its line makes no record; it stays in `pending` for the next line
      // with text, so several names can lead to one record.
      if (IsLetter(static_cast<unsigned char>(label[0])) && line.empty()) continue;
    }
    if (compact && line.empty()) continue;
    // Find is only a first test. The tokens decide, so PREMIUM or `X=1:REM` stays, while `X=1 REM
    // note` is cut at the end of the token before REM and leaves `X=1`.
    if (dropRem && Find(line, "REM", 0) != std::string::npos) {
      for (std::size_t pos = 0;;) {
        const Token t = ReadToken(line, pos);
        if (Upper(std::string_view(line).substr(t.begin, t.end - t.begin)) == "REM") {
          line.erase(pos);
          while (!line.empty() && line.back() == ' ') line.pop_back();
          break;
        }
        if (t.atEnd) break;
        pos = t.end;
      }
      if (line.empty()) continue;
    }
    std::int64_t number = 0;
    if (!line.empty()) {
      ++count;
      number = numberFor(label);
    }
    Record record{number, compact ? Compact(line) : line, inputLine, {}};
    // This record is never added, so its error shows on the console but neither in the output nor
    // in errorTotal.
    if (number > 30000) {
      raise(record, kMaxLineNumber);
      ++run.consoleOnlyErrors;
      stopped = true;
      break;
    }
    if (!record.text.empty()) {
      for (const std::string& waiting : pending) {
        // records.size() is the index this record is about to get, so this must come before the
        // push_back. For a duplicate, emplace keeps the first definition.
        if (!labels.emplace(Upper(waiting), records.size()).second) {
          run.console.append(kDuplicateHead).append(std::to_string(inputLine)).push_back('\n');
          ++run.consoleOnlyErrors;
        }
      }
      pending.clear();
    }
    records.push_back(std::move(record));
    if (number == -1) deferred.push_back(records.size() - 1);
    // The 601st line with text is still written, with the error on its record; reading ends behind
    // it.
    if (count > 600) {
      raise(records.back(), kMaxLines);
      stopped = true;
    }
  }
  if (!stopped) {
    for (const std::size_t index : deferred) {
      // Deferred lines count on by 1 from the last explicit number read, whatever the step
      // setting: after 100 they get 101, 102 and so on. If reading stopped early they keep -1.
      step = 1;
      records[index].number = autoNumberNext();
      if (records[index].number > 30000) {
        raise(records[index], kMaxLineNumber);
        break;
      }
    }
  }

  run.console.append("Writing Output File...\n");
  const bool allTargets = (settings.options & OptAllTargets) != 0;
  for (Record& record : records) {
    if (allTargets) {
      const auto spans = TargetSpans(record.text);
      // Going from the back keeps the earlier spans valid when a number is shorter or longer than
      // the label it replaces. Unknown words stay as they are, without an error.
      for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        const auto found = labels.find(Upper(record.text.substr(s->first, s->second - s->first)));
        if (found != labels.end()) {
          record.text.replace(s->first, s->second - s->first, std::to_string(records[found->second].number));
        }
      }
    }
    for (const std::string_view keyword :
         {std::string_view("GOTO"), std::string_view("GOSUB"), std::string_view("XX")}) {
      const bool marker = keyword == "XX";
      std::string& t = record.text;
      std::size_t pos = Find(t, keyword, 0);
      if (pos != std::string::npos && marker) t.erase(pos, 2);
      while (pos != std::string::npos) {
        // XX has already been erased, so pos is at the character behind it, and that one is passed
        // over. With XX at the very end, `read` lies one past the text and ReadToken gives an
        // empty token, which is reported as a missing label.
        const std::size_t read = pos + (marker ? 1 : keyword.size());
        const Token token = ReadToken(t, read);
        if (token.begin == token.end) {
          raise(record, kNoLabel);
          break;
        }
        // Only the leading label characters count, so `GOTO SHOW:PRINT` looks up SHOW and leaves
        // the rest of the token alone.
        std::size_t end = token.begin;
        while (end < token.end && IsLabelChar(static_cast<unsigned char>(t[end]))) ++end;
        const auto found =
            end == token.begin ? labels.end() : labels.find(Upper(t.substr(token.begin, end - token.begin)));
        if (found == labels.end()) {
          raise(record, kLabelNotFound);
        } else {
          t.replace(token.begin, end - token.begin, std::to_string(records[found->second].number));
        }
        pos = Find(t, keyword, read);
        if (pos != std::string::npos && marker) t.erase(pos, 2);
      }
    }
    std::string block = std::to_string(record.number) + " " + record.text;
    // Measured before the line end is added, and raised before the errors are appended, so that
    // this one is written too. A block of exactly 160 characters passes.
    if (block.size() > 160) raise(record, kMaxChars);
    block.append("\r\n");
    for (const std::string& error : record.errors) block.append(error).push_back('\n');
    run.output.append(block);
    run.errorTotal += record.errors.size();
  }
  // The size includes the diagnostics and line ends. This message adds to the total but is not
  // written to the output.
  if (run.output.size() > 30000) {
    run.console.append(kSizeMessage).push_back('\n');
    ++run.errorTotal;
  }
  run.console.append(kTotalHead).append(std::to_string(run.errorTotal)).push_back('\n');
  return run;
}

}  // namespace velprep::rules
