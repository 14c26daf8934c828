// Shared helpers for the tests.
#include "support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace velprep {

// The sizes are compared first, so the loop can index both sides with the same i.
bool operator==(const DiagnosticList& list, const std::vector<std::string>& want) {
  if (list.size() != want.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != want[i]) return false;
  }
  return true;
}

}  // namespace velprep

namespace velprep::testing {

// Writes each line as number|text|errors, with the errors joined by semicolons. A record with a
// lineCount of 3 gives three equal rows, all with the record's own number, and one with 0 gives
// none.
std::string DumpLines(const VelBasicDocument& document) {
  std::string out;
  for (const auto& line : document.lines) {
    // A record that stands for a run of empty lines is shown as that many records.
    for (std::uint64_t n = 0; n < line->lineCount; ++n) {
      out += std::to_string(line->number) + "|" + line->text().str() + "|";
      for (std::size_t i = 0; i < line->errors.size(); ++i) {
        if (i > 0) out += ';';
        out += line->errors[i];
      }
      out += "\n";
    }
  }
  return out;
}

std::string DumpLabels(const VelBasicDocument& document) {
  std::vector<std::string> entries;
  document.labels.ForEach([&](std::string_view label, const VelBasicLine* line) {
    entries.push_back(std::string(label) + "->" + std::to_string(line->number));
  });
  // Sorting makes the dump independent of the order in which ForEach visits the labels, so two
  // documents with the same labels give the same text.
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const std::string& entry : entries) out += entry + "\n";
  return out;
}

std::string Dump(const VelBasicDocument& document) { return DumpLines(document) + DumpLabels(document); }

InMemoryRun RunInMemory(const std::string& input, std::uint16_t options, std::int16_t start, std::int16_t step,
                        std::uint64_t clockSeconds) {
  return fuzzing::RunDocument(RunSettings{"in.bas", "out.bas", options, start, step}, input, clockSeconds);
}

// Runs the program through the shell from within `workDir`, so relative paths in `args` are looked
// up there. If the cd fails, the program is not started and the status is that of the cd. Standard
// input is empty, and the two outputs are kept apart in files of their own.
BinaryRun RunBinary(const std::string& binary, const std::vector<std::string>& args, const std::string& workDir) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes running side by side apart, and the atomic counter does
  // the same for calls within one process, also from several threads.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string outPath = std::filesystem::temp_directory_path() / ("velprep-stdout-" + tag);
  const std::string errPath = std::filesystem::temp_directory_path() / ("velprep-stderr-" + tag);
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      if (c == '\'') {
        // Within single quotes the shell has no escape, so the quoting is closed, an escaped quote
        // added and the quoting opened again: it's becomes 'it'\''s'.
        q.append("'\\''");
      } else {
        q.push_back(c);
      }
    }
    q.push_back('\'');
    return q;
  };
  // Built by appending: GCC 12 warns falsely on chains of operator+ here.
  std::string command = "cd ";
  command.append(quote(workDir)).append(" && ").append(quote(binary));
  for (const std::string& arg : args) command.append(" ").append(quote(arg));
  command.append(" >").append(quote(outPath)).append(" 2>").append(quote(errPath)).append(" </dev/null");
  const int status = std::system(command.c_str());
  BinaryRun run;
  // The value from system is a wait status, not an exit code. A shell that did not end by a normal
  // exit gives -1.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.console = ReadFileBytes(outPath);
  run.errors = ReadFileBytes(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

BinaryRun RunVelprepBinary(const std::vector<std::string>& args, const std::string& workDir) {
  return RunBinary(VELPREP_BINARY, args, workDir);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velprep-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in `pattern`, so it needs a writable buffer, and
  // the path can be taken from it only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Entries cannot be removed from a directory whose owner lacks write and search rights, so these
  // are given back first, to the top directory alone. Both calls report through `ec`, as a
  // destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WithoutCaretLines(const std::string& errors) {
  std::string kept;
  for (std::size_t begin = 0; begin < errors.size();) {
    // Without a final line feed, find gives npos and min turns that into the end of the text, so
    // the last line is handled as well.
    const std::size_t end = std::min(errors.find('\n', begin), errors.size());
    const std::string_view line = std::string_view(errors).substr(begin, end - begin);
    const std::size_t gutter = line.find_first_not_of(" 0123456789");
    // Matches lines such as "   12 | GOTO X", where only spaces and digits stand before a "| "
    // that begins at column 5 or later. Testing the column first also keeps gutter - 1 from going
    // below 0 for a line that starts with a letter.
    const bool caretLine =
        gutter != std::string_view::npos && gutter >= 5 && line.substr(gutter, 2) == "| " && line[gutter - 1] == ' ';
    // A kept last line without a line feed does not gain one.
    if (!caretLine) kept.append(line).append(end < errors.size() ? "\n" : "");
    begin = end + 1;
  }
  return kept;
}

std::vector<Fence> ReadFences(const std::string& page) {
  std::istringstream in(page);
  std::vector<Fence> fences;
  std::string text;
  std::size_t number = 0;
  bool inside = false;
  while (std::getline(in, text)) {
    ++number;
    // Any line that starts with three backquotes opens or closes a fence in turn; an indented one
    // is body text.
    if (text.rfind("```", 0) == 0) {
      // The fence records the text behind its opening backquotes and the number of that line,
      // counted from 1. Text behind closing backquotes is ignored, and a fence left open runs to
      // the end of the page.
      if (!inside) fences.push_back(Fence{text.substr(3), number, {}});
      inside = !inside;
      continue;
    }
    if (inside) fences.back().body.push_back(text);
  }
  return fences;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Binary mode and the explicit size keep line ends and zero bytes as they are; what the file
  // held before is dropped.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velprep::testing
