// The console of a program: the one place that writes to standard output and standard
// error. Each program owns one, made by its frame (program.h), and hands it to the parts
// that report.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console_buffer.h"

namespace velprep {

class Console {
 public:
  // `program` names the program in the lines it writes for people ("velprep: ...").
  // `errorLost`: standard error was closed when the program started, so what is written
  // there is lost and counts as a failed write.
  Console(std::string_view program, bool errorLost);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  const std::string& Program() const { return program_; }

  // Standard output, written in large blocks as the stream is flushed.
  std::ostream& Out() { return out_; }
  // Standard error, written at once; what standard output holds is written out first, so
  // that the two keep their order on one terminal or file.
  std::ostream& Err() { return err_; }

  // "<program>: <text>" and a line end on standard error.
  void Problem(std::string_view text);
  // "<program>: <name>: <the system's reason for errno `error`>" on standard error.
  void SystemError(std::string_view name, int error);
  // Writes `bytes` to standard output at once, behind what is buffered; false when the
  // system refused them.
  bool WriteOutNow(std::string_view bytes);

  // The errno of the first failed write to each, or 0.
  int OutError() const { return outBuffer_.Error(); }
  int ErrError() const { return errBuffer_.Error(); }

  // Writes "<program>: <text>" and a line end to standard error without a console: for
  // running out of memory before the console exists, and for a console whose standard
  // error refused a write.
  static void WriteWithoutConsole(std::string_view program, std::string_view text);

 private:
  std::string program_;
  ConsoleBuffer outBuffer_;
  std::ostream out_;
  ConsoleBuffer errBuffer_;
  std::ostream err_;
};

}  // namespace velprep
