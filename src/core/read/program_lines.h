// The lines of a program as the read pass takes them: the input's lines, and with
// directives on the lines of every file an #include names, in place of the directive,
// with the directive lines and the lines of branches not taken consumed here. Each line
// handed out names its file and its line in that file; directive lines and skipped lines
// count in their file too, so a program without #include keeps every line number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/reporter.h"
#include "model/source_files.h"
#include "model/source_places.h"
#include "read/included_sources.h"

namespace velprep {

class VelBasicDocument;

// A name of #define or --define, for the warnings about names: where it was defined and
// whether a statement used it.
struct DefinedName {
  std::string name;
  SourceLocation at;  // unplaced for --define
  bool used = false;
};

class ProgramLines {
 public:
  ProgramLines(VelBasicDocument& document, std::istream& input, Reporter& reporter);
  ~ProgramLines();
  ProgramLines(const ProgramLines&) = delete;
  ProgramLines& operator=(const ProgramLines&) = delete;

  // Reads the next line of the program into `line`; false at the end of the program, or
  // when a file could not be read to its end (Failed).
  bool Next(std::string& line);
  // The file and the 1-based line in it of the line handed out last.
  std::uint32_t File() const { return file_; }
  std::uint64_t Line() const { return line_; }
  // True when the input or an included file could not be read whole.
  bool Failed() const { return failed_; }

  // Replaces each defined name in `text` from `from` on: whole label-character words
  // outside quoted text and in front of a REM token, letter case ignored; what replaces
  // them is not looked at again. Answers whether anything changed; each replacement is
  // appended to `edits` when it is given, its offsets counted from the start of `text`. With no name defined it costs
  // nothing.
  bool AnyDefined() const { return namesInForce_ > 0; }
  bool ReplaceDefined(std::string& text, std::size_t from, std::vector<DefinedEdit>* edits) {
    return namesInForce_ > 0 && ReplaceNames(text, from, edits);
  }

  // The names defined during the run, in the order defined; a name defined again has an
  // entry per definition.
  std::vector<DefinedName> TakeDefinedNames() { return std::move(names_); }

 private:
  struct Frame;
  struct Condition {
    bool taken;         // the condition held
    bool parentActive;  // the lines around it were taken
    bool sawElse;
    std::size_t depth;  // the frame it was opened in
    SourceLocation at;
    std::size_t endColumn;  // behind the directive's text
    std::string word;       // "#ifdef" or "#ifndef"
    std::string name = {};  // the name it asks for
  };

  bool Active() const { return conditions_.empty() || ConditionActive(conditions_.back()); }
  static bool ConditionActive(const Condition& c) { return c.parentActive && (c.sawElse ? !c.taken : c.taken); }
  void CloseFrame();
  void Directive(std::string_view line, std::size_t hash);
  // `argumentAt`: where `rest` begins in the line.
  void Include(std::string_view rest, const SourceLocation& at, const SourceLocation& argumentAt);
  // An error of the directive at `at`, which stretches to `endColumn` (0: to the end of
  // the text of the directive read last, when `at` is on its line).
  void Error(const SourceLocation& at, std::string message, bool readFault = false, std::size_t endColumn = 0);
  void Define(std::string_view name, std::string_view text, const SourceLocation& at);
  void Undefine(std::string_view name);
  bool ReplaceNames(std::string& text, std::size_t from, std::vector<DefinedEdit>* edits);
  // The entry of `found` in the table of sources, made when it is new: its path moves there.
  std::uint32_t SourceIndexOf(IncludedSource& found);

  VelBasicDocument& document_;
  Reporter& reporter_;
  const bool on_;
  std::vector<std::unique_ptr<Frame>> frames_;
  std::vector<Condition> conditions_;
  std::uint32_t file_ = 0;
  std::uint64_t line_ = 0;
  std::size_t directiveEnd_ = 0;  // the column behind the text of the directive read last
  bool failed_ = false;
  // The names in force: an open-addressed table of entries in `names_` (the latest
  // definition of each name), found letter case blind. The texts of all definitions
  // stand one after the other in `textBytes_`, so that a text costs no string of its own.
  struct NameSlot {
    std::uint32_t hash;
    std::uint32_t entry;  // kNoEntry: never used; kRemoved: its name was undefined
  };
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;
  static constexpr std::uint32_t kRemoved = UINT32_MAX - 1;
  static constexpr std::size_t kNotDefined = static_cast<std::size_t>(-1);
  static std::uint32_t NameHash(std::string_view name);
  // The entry in force for `name`, or kNotDefined.
  std::size_t FindName(std::string_view name) const;
  std::size_t FindName(std::string_view name, std::uint32_t hash) const;
  std::vector<NameSlot> slots_;
  std::size_t slotsTaken_ = 0;  // entries and removed ones
  std::size_t namesInForce_ = 0;
  struct TextPlace {
    std::size_t at;  // in textBytes_
    std::size_t size;
  };
  std::string_view TextOf(std::size_t entry) const {
    return std::string_view(textBytes_).substr(texts_[entry].at, texts_[entry].size);
  }
  std::vector<DefinedName> names_;
  std::vector<TextPlace> texts_;
  std::string textBytes_;
  // How many names begin with each byte (upper case), and the longest name: most words
  // are passed over without a look-up.
  std::array<std::uint32_t, 256> namesByFirst_{};
  std::size_t longestName_ = 0;
  // What the scan for names makes of each byte, from namesByFirst_ (rebuilt when stale).
  static constexpr std::uint8_t kMayBeginName = 1;
  static constexpr std::uint8_t kMayBeginRemark = 2;  // R or r
  static constexpr std::uint8_t kQuoteByte = 4;
  static constexpr std::uint8_t kNulByte = 8;
  void SortBytes();
  std::array<std::uint8_t, 256> scanKinds_{};
  bool scanKindsStale_ = true;
  // The sources read so far by identity, size and a quick hash, so that a file read
  // again with the same bytes keeps its one entry.
  std::unordered_map<std::string, std::uint32_t> sourceByKey_;
  // The include guards found, by source: the name (upper case) that guards it.
  std::unordered_map<std::uint32_t, std::string> guardOf_;
};

}  // namespace velprep
