// A place in the sources of a run, and a stretch of one. Every place a run reports (a
// diagnostic, a warning, a label, a reference) is one of these, filled once by the core
// from the text it read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velprep {

struct SourceLocation {
  // Index into the run's table of sources (the input file is 0).
  std::uint32_t file = 0;
  // From 1; 0 names no line (the output-size diagnostic concerns none).
  std::uint64_t line = 0;
  // From 1, in bytes of the input line as read (carriage returns dropped); 0 names the
  // line as a whole. A column never points inside a UTF-8 character.
  std::size_t column = 0;

  bool Placed() const { return line != 0; }
  friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
};

// From `begin` up to `end`, which is not part of it. An empty range (end == begin) is a
// place between two characters.
struct SourceRange {
  SourceLocation begin;
  SourceLocation end;

  // The bytes it covers on its first line (0 when it spans lines or is empty).
  std::size_t Length() const {
    return end.line == begin.line && end.column > begin.column ? end.column - begin.column : 0;
  }
  friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

}  // namespace velprep
