// Micro-benchmarks of the operations whose cost grows with the input: compaction,
// reference replacement, label lookup and binding, the case-blind search, the two
// passes over a typical program, and velprep-import on that program numbered. Console
// text goes to a discarding buffer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console_reporter.h"
#include "disk_sources.h"
#include "files.h"
#include "import.h"
#include "model/document.h"
#include "model/line.h"
#include "text/vel_string.h"

namespace velprep {
namespace {

// A stream buffer that drops everything, so that diagnostics cost what formatting costs.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The command line's console, printing into the null buffer.
class QuietConsole : public ConsoleReporter {
 public:
  QuietConsole() : ConsoleReporter(stream_) {}

 private:
  NullBuffer null_;
  std::ostream stream_{&null_};
};

std::string Repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text.append(piece);
  return text;
}

std::string LabelName(std::size_t i) {
  std::string name = std::to_string(i);
  return std::string("L").append(7 - std::min<std::size_t>(7, name.size()), '0').append(name);
}

// A typical program: the 60 blocks of ten statements that bench/run times as W1.
std::string TypicalProgram() {
  std::string program;
  for (int i = 1; i <= 60; ++i) {
    const std::string n = std::to_string(i);
    const std::string next = std::to_string(i % 60 + 1);
    program.append("REM ---- block ").append(n).append(": count, branch and call ----\n");
    program.append("SUB").append(n).append(":\n");
    program.append("    PRINT \"BLOCK ").append(n).append("\"        : REM say where we are\n");
    program.append("    FOR J = 1 TO 10\n");
    program.append("\t\tGOSUB HLP").append(n).append("\n");
    program.append("    NEXT J\n");
    program.append("    ON K GOTO LP").append(n).append(",XX DN").append(n).append("\n");
    program.append("LP").append(n).append(":  A = A + 1\n");
    program.append("    IF A < 5 THEN GOTO LP").append(n).append("\n");
    program.append("DN").append(n).append(":  PRINT A;   B;   C\n");
    program.append("    GOTO SUB").append(next).append("\n");
    program.append("HLP").append(n).append(":   B = B + J  :  RETURN\n\n");
  }
  return program;
}

// ---- compaction

// Compacts a fresh copy of `text` in one statement line each iteration.
void CompressEachIteration(benchmark::State& state, const std::string& text) {
  VelBasicCompressedLine line(100, "", 1);
  for (auto _ : state) {
    line.text().str() = text;
    line.CompressLine();
    benchmark::DoNotOptimize(line.text().str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CompactTypicalStatement(benchmark::State& state) {
  const std::string text = "  IF A  <  5 THEN   PRINT \"A   IS  SMALL\" :\tGOTO   LOOP   ";
  CompressEachIteration(state, text);
}
BENCHMARK(BM_CompactTypicalStatement);

// A statement line compacted where it stands, as the reader does it: range 1 holds runs
// of blanks to close up, range 0 is already compact (a long generated line).
void BM_CompressStatementLine(benchmark::State& state) {
  const std::string text =
      Repeated(state.range(1) ? ":GOTO   L1" : ":GOTO L1", static_cast<std::size_t>(state.range(0)));
  CompressEachIteration(state, text);
}
BENCHMARK(BM_CompressStatementLine)->Args({1 << 20, 0})->Args({1 << 20, 1});

// ---- case-blind search

void BM_FindKeywordAbsent(benchmark::State& state) {
  const std::string text = Repeated(":PRINT XX NOSUCHLBL1", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TextFind(text, "GOSUB", 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindKeywordAbsent)->Arg(1 << 10)->Arg(1 << 20);

// ---- reference replacement

// A document whose table holds L1, naming line 100.
struct OneLabelDocument {
  OneLabelDocument() : document(kDefaultOptions, kDefaultStartNumber, kDefaultStep) {
    document.lines.push_back(std::make_unique<VelBasicLine>(100, "PRINT 1", 1));
    document.labels.AddLabel("L1", document.lines.back().get());
  }
  VelBasicDocument document;
};

void BM_ReplaceManyReferences(benchmark::State& state) {
  OneLabelDocument fixture;
  QuietConsole quiet;
  const std::string text = Repeated(":GOTO L1", static_cast<std::size_t>(state.range(0)));
  const VelBasicString keyword("GOTO");
  VelBasicLine line(110, "", 2);
  for (auto _ : state) {
    line.text().str() = text;
    fixture.document.ReplaceReferences(keyword, line, quiet);
    benchmark::DoNotOptimize(line.text().str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceManyReferences)->Arg(1 << 10)->Arg(1 << 20);

void BM_ReplaceMissingLabels(benchmark::State& state) {
  OneLabelDocument fixture;
  QuietConsole quiet;
  const std::string text = Repeated(":PRINT XX NOSUCHLBL1", static_cast<std::size_t>(state.range(0)));
  const VelBasicString marker("XX");
  for (auto _ : state) {
    VelBasicLine line(110, text, 2);
    fixture.document.ReplaceReferences(marker, line, quiet);
    benchmark::DoNotOptimize(line.errors.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceMissingLabels)->Arg(1 << 10)->Arg(1 << 17);

// ---- label table

void BM_LabelLookup(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  VelBasicLine line(100, "PRINT", 1);
  BasicLabelTable table;
  for (std::size_t i = 0; i < count; ++i) table.StageLabel(LabelName(i));
  table.BindStaged(&line);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string name = LabelName((i++ * 7919) % count);
    benchmark::DoNotOptimize(table.FindLine(name));
  }
}
BENCHMARK(BM_LabelLookup)->Arg(1 << 10)->Arg(1 << 20);

void BM_StageAndBindLabels(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  VelBasicLine line(100, "PRINT", 1);
  for (auto _ : state) {
    BasicLabelTable table;
    for (std::size_t i = 0; i < count; ++i) table.StageLabel(LabelName(i));
    benchmark::DoNotOptimize(table.BindStaged(&line));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StageAndBindLabels)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// ---- both passes over a typical program

void BM_TypicalProgramBothPasses(benchmark::State& state) {
  const std::string program = TypicalProgram();
  QuietConsole quiet;
  for (auto _ : state) {
    VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
    document.clock = [] { return std::uint64_t{12345}; };
    std::istringstream in(program);
    std::ostringstream out;
    RunPasses(document, in, out, quiet);
    benchmark::DoNotOptimize(out.str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_TypicalProgramBothPasses)->Unit(benchmark::kMicrosecond);

// ---- velprep-import on a numbered program of 600 statements, and velprep on its result

// The typical program as velprep numbers it: 600 statements, REM dropped.
std::string NumberedTypicalProgram() {
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  std::istringstream in(TypicalProgram());
  std::ostringstream out;
  QuietConsole quiet;
  RunPasses(document, in, out, quiet);
  return out.str();
}

// The conversion with its check through velprep's passes: at most 3 times the run below.
void BM_ImportNumbered600(benchmark::State& state) {
  const std::string numbered = NumberedTypicalProgram();
  for (auto _ : state) {
    const import::ImportResult result = import::ImportProgram(numbered, {});
    benchmark::DoNotOptimize(result.labelled.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * numbered.size()));
}
BENCHMARK(BM_ImportNumbered600)->Unit(benchmark::kMicrosecond);

// One velprep run on what velprep-import wrote, with the options it printed (-R -W -N100 -I10).
void BM_VelprepOnImported600(benchmark::State& state) {
  const import::ImportResult result = import::ImportProgram(NumberedTypicalProgram(), {});
  QuietConsole quiet;
  for (auto _ : state) {
    VelBasicDocument document(OptAutoNumber, kDefaultStartNumber, kDefaultStep);
    document.clock = [] { return std::uint64_t{12345}; };
    std::istringstream in(result.labelled);
    std::ostringstream out;
    RunPasses(document, in, out, quiet);
    benchmark::DoNotOptimize(out.str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.labelled.size()));
}
BENCHMARK(BM_VelprepOnImported600)->Unit(benchmark::kMicrosecond);

// Renumbering the numbered program, without and with --all-targets: at most 1.1 apart.
void BM_RenumberNumbered600(benchmark::State& state) {
  const std::string numbered = NumberedTypicalProgram();
  const std::uint16_t options =
      state.range(0) != 0 ? kDefaultOptions | OptAutoNumber | OptAllTargets : kDefaultOptions | OptAutoNumber;
  QuietConsole quiet;
  for (auto _ : state) {
    VelBasicDocument document(options, 10, 10);
    document.clock = [] { return std::uint64_t{12345}; };
    std::istringstream in(numbered);
    std::ostringstream out;
    RunPasses(document, in, out, quiet);
    benchmark::DoNotOptimize(out.str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * numbered.size()));
}
BENCHMARK(BM_RenumberNumbered600)->Arg(0)->Arg(1)->ArgName("all_targets")->Unit(benchmark::kMicrosecond);

// ---- programs of many files

// A folder below the temporary folder, removed with its files when the object goes.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = "/tmp/velprep-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchFolder() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  // Writes `bytes` to the folder's file `name` and answers its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = path_;
    path.append("/").append(name);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    files_.push_back(path);
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Both passes over `program`, whose #include lines `sources` answers (none: directives
// are not read), the input named `inputPath`.
void RunProgram(benchmark::State& state, const std::string& program, SourceProvider* sources,
                const std::string& inputPath) {
  QuietConsole quiet;
  for (auto _ : state) {
    VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
    document.clock = [] { return std::uint64_t{12345}; };
    document.directives.on = sources != nullptr;
    document.directives.provider = sources;
    document.sources[0].path = inputPath;
    std::istringstream in(program);
    std::ostringstream out;
    RunPasses(document, in, out, quiet);
    benchmark::DoNotOptimize(out.str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}

// File `i` of a program split into 1,000 files of 100 lines: a label, a statement in
// the first 600 files (the target takes 600), remarks for the rest of its lines.
std::string SplitProgramFile(std::size_t i) {
  std::string file = LabelName(i);
  file.append(":\n");
  if (i < 600) file.append("  PRINT ").append(std::to_string(i)).append(": GOSUB ").append(LabelName(i)).append("\n");
  while (std::count(file.begin(), file.end(), '\n') < 100) file.append("REM a remark of the library's text\n");
  return file;
}

// Arg 0: the 1,000 files in one; arg 1: the main file includes each of them from the disk.
void BM_ThousandIncludedFiles(benchmark::State& state) {
  BenchFolder folder;
  std::string whole;
  std::string main;
  for (std::size_t i = 0; i < 1000; ++i) {
    const std::string file = SplitProgramFile(i);
    whole.append(file);
    std::string name = "f";
    name.append(std::to_string(i)).append(".bas");
    if (state.range(0) == 1) folder.Write(name, file);
    main.append("#include \"").append(name).append("\"\n");
  }
  folder.Write("out.bas", "100 PRINT\r\n");
  // As the command line looks: the output and the map are never read.
  DiskSources sources({}, {{std::string(folder.path()).append("/out.bas"), "the output file"},
                           {std::string(folder.path()).append("/out.map"), "the map"}});
  if (state.range(0) == 0) {
    RunProgram(state, whole, nullptr, std::string(folder.path()).append("/whole.bas"));
  } else {
    RunProgram(state, main, &sources, std::string(folder.path()).append("/main.bas"));
  }
}
BENCHMARK(BM_ThousandIncludedFiles)->Arg(0)->Arg(1)->ArgName("split")->Unit(benchmark::kMillisecond);

// The floor of a program of 1,000 files: the same 1,000 files only opened, their status
// taken, read whole and closed, as an #include reads one, with nothing made of the bytes.
// Against BM_ThousandIncludedFiles/split:0 it shows what the system calls alone cost.
void BM_ThousandFilesReadBare(benchmark::State& state) {
  BenchFolder folder;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 1000; ++i) {
    std::string name = "f";
    name.append(std::to_string(i)).append(".bas");
    paths.push_back(folder.Write(name, SplitProgramFile(i)));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      WholeFile file = ReadWholeFile(path);
      bytes += file.bytes.size();
      benchmark::DoNotOptimize(file.bytes.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ThousandFilesReadBare)->Unit(benchmark::kMillisecond);

// Arg 0: the typical program; arg 1: the same behind 10,000 #include lines of one file
// whose guard skips it after the first.
void BM_GuardedIncludeTenThousandTimes(benchmark::State& state) {
  BenchFolder folder;
  folder.Write("guard.bas", "#ifndef GUARD_BAS\n#define GUARD_BAS\nBEEP: PRINT CHR$(7): RETURN\n" +
                                Repeated("REM a line of the library\n", 100) + "#endif\n");
  std::string program = TypicalProgram();
  if (state.range(0) == 1) program = Repeated("#include \"guard.bas\"\n", 10000).append(program);
  DiskSources sources({}, {{std::string(folder.path()).append("/out.bas"), "the output file"},
                           {std::string(folder.path()).append("/out.map"), "the map"}});
  RunProgram(state, program, state.range(0) == 1 ? &sources : nullptr, std::string(folder.path()).append("/main.bas"));
}
BENCHMARK(BM_GuardedIncludeTenThousandTimes)->Arg(0)->Arg(1)->ArgName("included")->Unit(benchmark::kMillisecond);

// The typical program (600 statements) with 1,000 names defined, one of them (K) a name
// the program uses on 60 lines. Arg 0: without directives; arg 1: the names given as
// --define gives them; arg 2: the same as 1,000 #define lines in front of the program;
// arg 3: the same lines inside a branch not taken, so that they are read and nothing is
// defined: against arg 0, what reading 1,000 more lines costs.
void BM_ThousandDefines(benchmark::State& state) {
  std::string program = TypicalProgram();
  std::vector<std::pair<std::string, std::string>> names;
  for (std::size_t i = 0; i < 999; ++i) names.emplace_back(std::string("D").append(LabelName(i)), "1");
  names.emplace_back("K", "KK");
  if (state.range(0) >= 2) {
    std::string lines = state.range(0) == 3 ? "#ifdef NOT_DEFINED\n" : "";
    for (const auto& [name, text] : names) lines.append("#define ").append(name).append(" ").append(text).append("\n");
    if (state.range(0) == 3) lines.append("#endif\n");
    program = lines.append(program);
  }
  QuietConsole quiet;
  for (auto _ : state) {
    VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
    document.clock = [] { return std::uint64_t{12345}; };
    document.directives.on = state.range(0) != 0;
    if (state.range(0) == 1) document.directives.defines = names;
    std::istringstream in(program);
    std::ostringstream out;
    RunPasses(document, in, out, quiet);
    benchmark::DoNotOptimize(out.str().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ThousandDefines)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("defines")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velprep

BENCHMARK_MAIN();
