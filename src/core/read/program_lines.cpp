// The line feed of the read pass: see program_lines.h.
#include "read/program_lines.h"

#include <algorithm>
#include <cstring>
#include <streambuf>
#include <utility>

#include "model/document.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/dos_text_input.h"
#include "text/vel_string.h"

namespace velprep {
namespace {

// Hands on the bytes of another buffer and hashes them as they pass, so that the input's
// size and content hash are known once it is read, without a second reading.
class HashingBuffer : public std::streambuf {
 public:
  explicit HashingBuffer(std::streambuf* from) : from_(from) {}
  // Reads the rest of the input, behind a control-Z too, into the hash; false when a read
  // fails on the way. The buffer below tells a read error by throwing, as it does to a
  // stream, which turns bad on it; here no stream stands between, so it is caught here.
  bool Drain() {
    try {
      while (underflow() != traits_type::eof()) setg(buffer_, egptr(), egptr());
    } catch (...) {
      return false;
    }
    return true;
  }
  const ContentHasher& Hasher() const { return hasher_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::streamsize got = from_->sgetn(buffer_, sizeof buffer_);
    if (got <= 0) return traits_type::eof();
    hasher_.Add(std::string_view(buffer_, static_cast<std::size_t>(got)));
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::streambuf* from_;
  ContentHasher hasher_;
  char buffer_[1 << 16];
};

// The directive words, as the messages name them.
enum class Word { kInclude, kDefine, kUndef, kIfdef, kIfndef, kElse, kEndif, kError, kNone };
constexpr std::string_view kWords[] = {"#include", "#define", "#undef", "#ifdef",
                                       "#ifndef",  "#else",   "#endif", "#error"};

// Whether `word` is `lower` (small letters) in any letter case.
bool IsWordOf(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Setting bit 5 turns a capital into its small letter and no other byte into one.
    if ((word[i] | 0x20) != lower[i]) return false;
  }
  return true;
}

// The word behind `#`: only the one word with its length and first letter is compared.
Word WordOf(std::string_view word) {
  if (word.size() < 4) return Word::kNone;
  Word candidate = Word::kNone;
  switch (word[0] | 0x20) {
    case 'i': candidate = word.size() == 7 ? Word::kInclude : word.size() == 6 ? Word::kIfndef : Word::kIfdef; break;
    case 'd': candidate = Word::kDefine; break;
    case 'u': candidate = Word::kUndef; break;
    case 'e': candidate = word.size() == 4 ? Word::kElse : (word[1] | 0x20) == 'n' ? Word::kEndif : Word::kError; break;
    default: return Word::kNone;
  }
  return IsWordOf(word, kWords[static_cast<std::size_t>(candidate)].substr(1)) ? candidate : Word::kNone;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A hash of `bytes` 32 at a time, in four lanes that do not wait for each other: enough
// to tell two readings of one file apart.
std::uint64_t QuickHash(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t lanes[4] = {bytes.size() * kMultiplier, 1, 2, 3};
  const auto mix = [](std::uint64_t lane, std::uint64_t word) {
    lane = (lane ^ word) * kMultiplier;
    return lane ^ (lane >> 29);
  };
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, bytes.data() + i, sizeof words);
    for (int lane = 0; lane < 4; ++lane) lanes[lane] = mix(lanes[lane], words[lane]);
  }
  std::uint64_t hash = lanes[0];
  for (int lane = 1; lane < 4; ++lane) hash = mix(hash, lanes[lane]);
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    hash = mix(hash, word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

// A name of a directive: label characters, not starting with a digit.
bool IsName(std::string_view text) {
  if (text.empty() || IsDigit(text[0])) return false;
  return std::all_of(text.begin(), text.end(), IsLabelChar);
}

// The label characters at the front of `text`.
std::size_t LabelCharsAtFront(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && IsLabelChar(text[end])) ++end;
  return end;
}

}  // namespace

struct ProgramLines::Frame {
  // The input, read through the stream the run gave.
  Frame(std::istream& input, bool hash) {
    if (hash) {
      hashing = std::make_unique<HashingBuffer>(input.rdbuf());
      stream = std::make_unique<std::istream>(hashing.get());
      text = std::make_unique<DosTextInput>(*stream);
    } else {
      text = std::make_unique<DosTextInput>(input);
    }
  }
  // An included file, whose bytes are here already: its lines are read where they are.
  Frame(std::string bytesRead, std::uint32_t index, std::string key)
      : bytes(std::move(bytesRead)), file(index), identity(std::move(key)) {
    text = std::make_unique<DosTextInput>(std::string_view(bytes));
  }

  std::string bytes;
  std::unique_ptr<HashingBuffer> hashing;
  std::unique_ptr<std::istream> stream;
  std::unique_ptr<DosTextInput> text;
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  std::string identity;
  std::size_t conditionsBase = 0;
  bool done = false;
  // Whether the whole file, blank lines aside, is one #ifndef NAME ... #endif without
  // #else (an include guard): such a file read again while NAME is defined gives nothing,
  // and is not read line by line.
  enum class Guard : std::uint8_t { kStart, kInside, kClosed, kNone } guard = Guard::kStart;
  std::string guardName;
  std::uint64_t errorsAtOpen = 0;
};

ProgramLines::ProgramLines(VelBasicDocument& document, std::istream& input, Reporter& reporter)
    : document_(document), reporter_(reporter), on_(document.directives.on) {
  frames_.push_back(std::make_unique<Frame>(input, on_ && document.directives.hashSources));
  if (!on_) return;
  SourceProvider* provider = document_.directives.provider;
  const std::string& inputPath = document_.sources[0].path;
  frames_.back()->identity = provider != nullptr ? provider->IdentityOf(inputPath) : inputPath;
  // Room for the names given at once, so that a thousand of them are not rehashed on the
  // way: the table holds them at most a quarter full, as Define grows it.
  const std::size_t given = document_.directives.defines.size();
  names_.reserve(given + 64);
  texts_.reserve(given + 64);
  std::size_t bytes = 0;
  for (const auto& [name, text] : document_.directives.defines) bytes += text.size();
  textBytes_.reserve(bytes + 1024);
  if (given > 0) {
    std::size_t size = 64;
    while (size < (given + 1) * 4) size *= 2;
    slots_.assign(size, NameSlot{0, kNoEntry});
  }
  for (const auto& [name, text] : document_.directives.defines) Define(name, text, SourceLocation{});
}

ProgramLines::~ProgramLines() = default;

bool ProgramLines::Next(std::string& line) {
  while (!frames_.empty()) {
    Frame& frame = *frames_.back();
    if (frame.done) {
      CloseFrame();
      continue;
    }
    frame.text->ReadLine(line);
    if (frame.text->Failed()) {
      failed_ = true;
      return false;
    }
    if (frame.text->AtEnd()) {
      frame.done = true;
      // The read behind an included file's last line feed finds no line: the file's lines
      // end there, and no empty line of the reader's stands between it and the next line.
      if (line.empty() && frames_.size() > 1) continue;
    }
    ++frame.line;
    file_ = frame.file;
    line_ = frame.line;
    if (!on_) return true;
    // A directive: the first byte other than a blank or a tab is `#`.
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first < line.size() && line[first] == '#') {
      // The line is the document's while it counts in the places; keep it there too. It
      // holds no statement, so it gives no warning: where only the lines that may give one
      // are kept, it is counted and not looked at.
      document_.places.AddLine(line, file_, line_, line.size());
      const Frame::Guard before = frame.guard;
      Directive(line, first);
      if (failed_) return false;
      // An include guard opens with the file's first directive and closes with its last.
      if (before == Frame::Guard::kStart) {
        const bool opened = conditions_.size() == frame.conditionsBase + 1 && conditions_.back().at.line == line_ &&
                            conditions_.back().word == "#ifndef" && conditions_.back().parentActive;
        frame.guard = opened ? Frame::Guard::kInside : Frame::Guard::kNone;
        if (opened) frame.guardName = conditions_.back().name;
      } else if (before == Frame::Guard::kClosed) {
        frame.guard = Frame::Guard::kNone;
      }
      continue;
    }
    if (first < line.size() && frame.guard != Frame::Guard::kInside) frame.guard = Frame::Guard::kNone;
    if (!Active()) {
      document_.places.AddLine(line, file_, line_, line.size());
      continue;
    }
    return true;
  }
  return false;
}

void ProgramLines::CloseFrame() {
  Frame& frame = *frames_.back();
  if (frame.file != 0 && frame.guard == Frame::Guard::kClosed && frame.errorsAtOpen == document_.directiveErrors) {
    guardOf_.emplace(frame.file, frame.guardName);
  }
  for (std::size_t n = frame.conditionsBase; n < conditions_.size(); ++n) {
    Error(conditions_[n].at, conditions_[n].word + " without #endif", false, conditions_[n].endColumn);
  }
  conditions_.resize(std::min(conditions_.size(), frame.conditionsBase));
  if (frames_.size() == 1 && frame.hashing) {
    // A read error behind the program's last line is a read error of the input all the same.
    if (!frame.hashing->Drain()) failed_ = true;
    document_.sources[0].size = frame.hashing->Hasher().Size();
    document_.sources[0].hash = frame.hashing->Hasher().Hash();
  }
  frames_.pop_back();
}

void ProgramLines::Error(const SourceLocation& at, std::string message, bool readFault, std::size_t endColumn) {
  Diagnostic diagnostic(DiagnosticKind::kDirectiveError, at.line);
  diagnostic.file = at.file;
  diagnostic.message = message;
  diagnostic.readFault = readFault;
  if (endColumn == 0 && at.file == file_ && at.line == line_) endColumn = directiveEnd_;
  diagnostic.range = {at, {at.file, at.line, std::max(endColumn, at.column)}};
  ++document_.directiveErrors;
  reporter_.Report(diagnostic);
}

std::uint32_t ProgramLines::NameHash(std::string_view name) {
  // Bit 5 set in every byte: a letter hashes as in either case (two names that differ
  // otherwise may share a hash, which the comparison then tells apart).
  constexpr std::uint64_t kCaseBits = 0x2020202020202020u;
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = name.size() * kMultiplier;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + i, 8);
    hash = ((hash ^ (word | kCaseBits)) * kMultiplier);
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, name.data() + i, name.size() - i);
  hash = (hash ^ (tail | kCaseBits)) * kMultiplier;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t ProgramLines::FindName(std::string_view name) const { return FindName(name, NameHash(name)); }

std::size_t ProgramLines::FindName(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return kNotDefined;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = slots_[i];
    if (slot.entry == kNoEntry) return kNotDefined;
    if (slot.entry != kRemoved && slot.hash == hash && TextEquals(names_[slot.entry].name, name)) return slot.entry;
  }
}

void ProgramLines::Define(std::string_view name, std::string_view text, const SourceLocation& at) {
  if (name.empty()) return;
  // At most half the slots are taken, so every search ends at a free one.
  if ((slotsTaken_ + 1) * 2 > slots_.size()) {
    std::vector<NameSlot> old = std::move(slots_);
    std::size_t size = 64;
    while (size < (namesInForce_ + 1) * 4) size *= 2;
    slots_.assign(size, NameSlot{0, kNoEntry});
    slotsTaken_ = 0;
    for (const NameSlot& slot : old) {
      if (slot.entry == kNoEntry || slot.entry == kRemoved) continue;
      std::size_t i = slot.hash & (slots_.size() - 1);
      while (slots_[i].entry != kNoEntry) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
      ++slotsTaken_;
    }
  }
  const std::uint32_t hash = NameHash(name);
  const auto entry = static_cast<std::uint32_t>(names_.size());
  // Room for a thousand at the first, so that a program's block of #define lines does
  // not move the entries again and again.
  if (names_.size() == names_.capacity() && names_.size() < 1024) {
    names_.reserve(1024);
    texts_.reserve(1024);
  }
  const auto add = [&] {
    DefinedName& added = names_.emplace_back();
    added.name.assign(name.data(), name.size());
    added.at = at;
    texts_.push_back({textBytes_.size(), text.size()});
    textBytes_.append(text);
  };
  longestName_ = std::max(longestName_, name.size());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    NameSlot& slot = slots_[i];
    if (slot.entry == kNoEntry) break;
    if (slot.entry != kRemoved && slot.hash == hash && TextEquals(names_[slot.entry].name, name)) {
      // A second definition replaces the first.
      slot.entry = entry;
      add();
      return;
    }
  }
  slots_[i] = NameSlot{hash, entry};
  ++slotsTaken_;
  ++namesInForce_;
  ++namesByFirst_[static_cast<unsigned char>(ToUpper(name[0]))];
  scanKindsStale_ = true;
  add();
}

void ProgramLines::Undefine(std::string_view name) {
  if (slots_.empty()) return;
  const std::uint32_t hash = NameHash(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    NameSlot& slot = slots_[i];
    if (slot.entry == kNoEntry) return;
    if (slot.entry != kRemoved && slot.hash == hash && TextEquals(names_[slot.entry].name, name)) {
      slot.entry = kRemoved;
      --namesInForce_;
      --namesByFirst_[static_cast<unsigned char>(ToUpper(name[0]))];
      scanKindsStale_ = true;
      return;
    }
  }
}

void ProgramLines::Directive(std::string_view line, std::size_t hash) {
  const SourceLocation at{file_, line_, hash + 1};
  std::size_t last = line.size();
  while (last > hash + 1 && (IsBlank(line[last - 1]) || line[last - 1] == '\r')) --last;
  directiveEnd_ = last + 1;
  const std::size_t end = hash + 1 + LabelCharsAtFront(line.substr(hash + 1));
  const std::string_view written = line.substr(hash + 1, end - hash - 1);
  const Word word = WordOf(written);
  const std::string_view rest = line.substr(end);
  const bool active = Active();
  // Behind the word comes a blank, a tab or the end of the line (for #include a quote too).
  const bool separated = rest.empty() || IsBlank(rest[0]) || (word == Word::kInclude && rest[0] == '"');

  if (!active && word != Word::kIfdef && word != Word::kIfndef && word != Word::kElse && word != Word::kEndif) return;
  if (word == Word::kNone || !separated) {
    if (!active) return;
    const std::size_t wordEnd = std::min(line.size(), line.find_first_of(" \t", hash));
    Error(at, wordEnd == hash + 1 ? std::string("# is not followed by a directive")
                                  : "unknown directive " + std::string(line.substr(hash, wordEnd - hash)));
    return;
  }
  const std::string_view name = std::string_view(kWords[static_cast<std::size_t>(word)]);
  const std::string_view argument = TrimBlanks(rest);
  switch (word) {
    case Word::kInclude:
      Include(argument, at, {file_, line_, static_cast<std::size_t>(argument.data() - line.data()) + 1});
      return;
    case Word::kDefine: {
      // `argument` begins with the name, all label characters up to a blank or the end.
      const std::size_t nameEnd = LabelCharsAtFront(argument);
      if (nameEnd == 0 || IsDigit(argument[0]) || (nameEnd < argument.size() && !IsBlank(argument[nameEnd]))) {
        Error(at, "#define expects a name of letters, digits and underscores");
        return;
      }
      Define(argument.substr(0, nameEnd), TrimBlanks(argument.substr(nameEnd)), at);
      return;
    }
    case Word::kUndef:
    case Word::kIfdef:
    case Word::kIfndef: {
      if (!active && word == Word::kUndef) return;
      if (!IsName(argument)) {
        if (!active) {
          // A branch inside one not taken opens whatever it names.
          conditions_.push_back({false, false, false, frames_.size(), at, directiveEnd_, std::string(name)});
          return;
        }
        Error(at, std::string(name) + " expects one name of letters, digits and underscores");
        if (word == Word::kUndef) return;
        // The branch still opens, so that its #endif finds it; its lines are not taken.
        conditions_.push_back({false, false, false, frames_.size(), at, directiveEnd_, std::string(name)});
        return;
      }
      if (word == Word::kUndef) {
        Undefine(argument);
        return;
      }
      // A name asked for by a condition is used, whether or not a statement names it.
      const std::size_t definition = FindName(argument);
      const bool isDefined = definition != kNotDefined;
      if (isDefined) names_[definition].used = true;
      conditions_.push_back({word == Word::kIfdef ? isDefined : !isDefined, active, false, frames_.size(), at,
                             directiveEnd_, std::string(name), std::string(argument)});
      return;
    }
    case Word::kElse:
    case Word::kEndif: {
      const bool open = conditions_.size() > frames_.back()->conditionsBase;
      if (!open) {
        if (active) Error(at, std::string(name) + " without #ifdef");
        return;
      }
      Condition& condition = conditions_.back();
      if (!argument.empty() && condition.parentActive) Error(at, "unexpected text after " + std::string(name));
      Frame& frame = *frames_.back();
      if (word == Word::kEndif) {
        if (frame.guard == Frame::Guard::kInside && conditions_.size() == frame.conditionsBase + 1) {
          frame.guard = condition.sawElse ? Frame::Guard::kNone : Frame::Guard::kClosed;
        }
        if (reporter_.WantsEvents()) reporter_.ConditionClosed({condition.at, at});
        conditions_.pop_back();
        return;
      }
      if (condition.sawElse) {
        if (condition.parentActive) Error(at, "#else after #else");
        return;
      }
      condition.sawElse = true;
      return;
    }
    case Word::kError: Error(at, argument.empty() ? std::string("#error") : std::string(argument)); return;
    case Word::kNone: return;
  }
}

void ProgramLines::Include(std::string_view argument, const SourceLocation& at, const SourceLocation& argumentAt) {
  if (argument.size() < 2 || argument.front() != '"' || argument.find('"', 1) != argument.size() - 1) {
    Error(at, "#include expects a file name in double quotes");
    return;
  }
  const std::string_view name = argument.substr(1, argument.size() - 2);
  if (name.empty()) {
    Error(at, "#include expects a file name in double quotes");
    return;
  }
  // The name between the quotes, for a reporter that links it to the file read.
  IncludeLine named;
  if (reporter_.WantsEvents()) {
    const SourceLocation nameAt{argumentAt.file, argumentAt.line, argumentAt.column + 1};
    named.name = {nameAt, {nameAt.file, nameAt.line, nameAt.column + name.size()}};
  }
  struct Announce {
    Reporter& reporter;
    const IncludeLine& line;
    ~Announce() {
      if (reporter.WantsEvents()) reporter.IncludeNamed(line);
    }
  } announce{reporter_, named};
  if (frames_.size() > kMaxIncludeDepth) {
    Error(at,
          "#include \"" + std::string(name) + "\" nests deeper than " + std::to_string(kMaxIncludeDepth) + " files");
    return;
  }
  SourceProvider* provider = document_.directives.provider;
  if (provider == nullptr) {
    Error(at, "#include \"" + std::string(name) + "\": no files can be read here");
    return;
  }
  IncludedSource found = provider->Read(name, document_.sources[frames_.back()->file].path);
  if (found.outcome == IncludedSource::Outcome::kReadFault) {
    Error(at, found.problem, true);
    failed_ = true;
    return;
  }
  if (found.outcome != IncludedSource::Outcome::kRead) {
    Error(at, found.problem);
    return;
  }
  std::string identity = found.identity.empty() ? found.path : found.identity;
  const auto open = std::find_if(frames_.begin(), frames_.end(),
                                 [&](const std::unique_ptr<Frame>& frame) { return frame->identity == identity; });
  if (open != frames_.end()) {
    std::string chain;
    for (auto frame = open; frame != frames_.end(); ++frame) {
      chain += document_.sources[(*frame)->file].path;
      chain += " -> ";
    }
    chain += found.path;
    Error(at, "#include \"" + std::string(name) + "\" is a cycle: " + chain);
    return;
  }
  const std::uint32_t index = SourceIndexOf(found);
  named.source = index;
  // A guarded file whose guard is defined gives nothing: it is not read again.
  if (const auto guard = guardOf_.find(index); guard != guardOf_.end()) {
    if (const std::size_t definition = FindName(guard->second); definition != kNotDefined) {
      names_[definition].used = true;
      return;
    }
  }
  frames_.push_back(std::make_unique<Frame>(std::move(found.bytes), index, std::move(identity)));
  frames_.back()->conditionsBase = conditions_.size();
  frames_.back()->errorsAtOpen = document_.directiveErrors;
}

std::uint32_t ProgramLines::SourceIndexOf(IncludedSource& found) {
  // A file read again is known by where it is, its size and a hash of its bytes: the
  // content hash when the run keeps one, a quick one otherwise.
  const bool hashed = document_.directives.hashSources;
  const std::uint64_t contentHash = hashed ? ContentHash(found.bytes) : 0;
  const std::uint64_t fingerprint = hashed ? contentHash : QuickHash(found.bytes);
  const std::string& identity = found.identity.empty() ? found.path : found.identity;
  const std::uint64_t size = found.bytes.size();
  std::string key;
  key.reserve(identity.size() + 1 + sizeof size + sizeof(std::uint64_t));
  key.append(identity)
      .append(1, '\n')
      .append(reinterpret_cast<const char*>(&size), sizeof size)
      .append(reinterpret_cast<const char*>(&fingerprint), sizeof fingerprint);
  const auto known = sourceByKey_.find(key);
  if (known != sourceByKey_.end()) return known->second;
  const auto index = static_cast<std::uint32_t>(document_.sources.size());
  // The path is not looked at again: it moves to the table of sources.
  document_.sources.push_back({std::move(found.path), found.bytes.size(), contentHash});
  sourceByKey_.emplace(std::move(key), index);
  return index;
}

void ProgramLines::SortBytes() {
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    std::uint8_t kind = namesByFirst_[static_cast<unsigned char>(ToUpper(byte))] > 0 ? kMayBeginName : 0;
    if (ToUpper(byte) == 'R') kind |= kMayBeginRemark;
    scanKinds_[static_cast<std::size_t>(c)] = kind;
  }
  scanKinds_['"'] = kQuoteByte;
  scanKinds_[0] = kNulByte;
  scanKindsStale_ = false;
}

bool ProgramLines::ReplaceNames(std::string& text, std::size_t from, std::vector<DefinedEdit>* edits) {
  const std::size_t size = text.size();
  if (from > size) return false;
  if (scanKindsStale_) SortBytes();
  std::string out;
  bool changed = false;
  std::size_t copied = 0;  // text before it is in `out` (once something changed)
  // The byte behind the text is always NUL, which stops every scan below: a scan needs
  // no test of where the text ends until it meets a NUL.
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + size;
  const unsigned char* const first = begin + from;
  // The words outside quoted text, up to a REM that is a token of its own (white space or
  // the ends of the text on both sides), which begins a remark. Only the bytes a name or
  // REM may begin with, quotes and NUL stop the scan; most bytes are passed over.
  for (const unsigned char* p = first;;) {
    std::uint8_t kind;
    while ((kind = scanKinds_[*p]) == 0) ++p;
    if ((kind & kNulByte) != 0) {
      if (p == end) break;
      ++p;
      continue;
    }
    if ((kind & kQuoteByte) != 0) {
      // Quoted text runs to the next quote, or to the end of the text.
      const void* const close = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
      if (close == nullptr) break;
      p = static_cast<const unsigned char*>(close) + 1;
      continue;
    }
    // Inside a word: its beginning was passed over, or looked at.
    if (p != first && IsLabelChar(static_cast<char>(p[-1]))) {
      ++p;
      continue;
    }
    const unsigned char* wordEnd = p + 1;
    while (IsLabelChar(static_cast<char>(*wordEnd))) ++wordEnd;
    const auto length = static_cast<std::size_t>(wordEnd - p);
    if ((kind & kMayBeginRemark) != 0 && length == 3 && (p == first || IsWhiteSpace(static_cast<char>(p[-1]))) &&
        (wordEnd == end || IsWhiteSpace(static_cast<char>(*wordEnd))) &&
        TextEquals(std::string_view(reinterpret_cast<const char*>(p), 3), "REM")) {
      break;
    }
    if ((kind & kMayBeginName) != 0 && length <= longestName_) {
      const std::size_t definition = FindName(std::string_view(reinterpret_cast<const char*>(p), length));
      if (definition != kNotDefined) {
        names_[definition].used = true;
        const std::string_view replacement = TextOf(definition);
        if (!changed) {
          out.reserve(size + replacement.size());
          changed = true;
        }
        const auto at = static_cast<std::size_t>(p - begin);
        out.append(text, copied, at - copied);
        if (edits != nullptr) edits->push_back({out.size(), replacement.size(), at, length});
        out.append(replacement);
        copied = at + length;
      }
    }
    p = wordEnd;
  }
  if (!changed) return false;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
  return true;
}

}  // namespace velprep
