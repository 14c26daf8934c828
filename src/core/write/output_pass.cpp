// The write pass: replaces the references of every line and writes its block, plainly or
// scrambled, then checks the size of the output and reports the error total.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "model/document.h"
#include "scramble/scrambler.h"

namespace velprep {
namespace {

// Counts every byte and hands it on to the output file's own buffer: the size rule
// counts what was written, since a pipe or a device cannot tell its size. Small writes
// (a statement's block) gather here first, so that the file's buffer sees few and large
// ones; Forward hands on what is gathered.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::streambuf* file) : file_(file) { setp(gathered_, gathered_ + sizeof gathered_); }
  CountingBuffer(const CountingBuffer&) = delete;
  CountingBuffer& operator=(const CountingBuffer&) = delete;
  ~CountingBuffer() override { Forward(); }
  std::uint64_t Count() const { return count_ + static_cast<std::uint64_t>(pptr() - pbase()); }
  // Hands what is gathered on to the file; false when the file took less.
  bool Forward() {
    const std::streamsize size = pptr() - pbase();
    setp(gathered_, gathered_ + sizeof gathered_);
    count_ += static_cast<std::uint64_t>(size);
    return size == 0 || Put(gathered_, size) == size;
  }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize n) override {
    if (n <= epptr() - pptr()) {
      std::memcpy(pptr(), bytes, static_cast<std::size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!Forward()) return 0;
    if (n >= static_cast<std::streamsize>(sizeof gathered_)) {
      count_ += static_cast<std::uint64_t>(n);
      return Put(bytes, n);
    }
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!Forward()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Forward() && file_ != nullptr ? file_->pubsync() : -1; }

 private:
  std::streamsize Put(const char* bytes, std::streamsize n) { return file_ != nullptr ? file_->sputn(bytes, n) : 0; }

  std::streambuf* file_;
  std::uint64_t count_ = 0;
  char gathered_[4096];
};

}  // namespace

void VelBasicDocument::WriteOutput(std::ostream& file, Reporter& reporter) {
  CountingBuffer counting(file.rdbuf());
  std::ostream out(&counting);
  DrawKey();  // on every run, also when nothing is scrambled
  const KeywordSearch gotoKeyword(kGotoKeyword);
  const KeywordSearch gosubKeyword(kGosubKeyword);
  const KeywordSearch marker(kMarkerKeyword);
  std::uint64_t total = 0;
  // The blocks go into the file as they are, or through the byte transform.
  const bool scrambling = (options & OptScramble) != 0;
  ScramblingBuffer scrambled(scrambler, out);
  std::ostream scrambledStream(&scrambled);
  std::ostream& sink = scrambling ? scrambledStream : out;

  const bool allTargets = (options & OptAllTargets) != 0;
  // A diagnostic of a statement from an included file names the file behind its text.
  std::vector<std::string> fileSuffixes(sources.size());
  for (std::size_t file = 1; file < sources.size(); ++file) fileSuffixes[file] = FileSuffix(sources[file].path);
  for (const std::unique_ptr<VelBasicLine>& line : lines) {
    if (allTargets) ReplaceLineNumberPlaces(*line, reporter);
    ReplaceReferences(gotoKeyword, *line, reporter);
    ReplaceReferences(gosubKeyword, *line, reporter);
    ReplaceReferences(marker, *line, reporter);
    // A record for a run of empty lines gives its block once for each of them.
    for (std::uint64_t n = 0; n < line->lineCount; ++n) {
      line->WriteBlock(sink, reporter, &places, line->file < fileSuffixes.size() ? fileSuffixes[line->file] : "");
      if (scrambling) scrambled.EndBlock();
    }
    total += line->errors.size();
  }

  if (scrambling && scrambler.bytesCounted < kScrambledFileSize) CloseScrambledOutput(out);

  if (!counting.Forward()) out.setstate(std::ios::badbit);
  if (!out) file.setstate(std::ios::badbit);
  if (counting.Count() > kMaxOutputBytes) {
    reporter.Report(Diagnostic(DiagnosticKind::kOutputTooLarge));
    ++total;
  }
  reporter.Total(total);
  errorTotal = total;
}

}  // namespace velprep
