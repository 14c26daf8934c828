// What the read pass needs from its front end to read directives: the names defined on
// the command line, and the bytes of a file that an #include names. The core opens no
// file; each front end answers from where its files are: the command line from the disk,
// an editor's server from its open documents first and then the disk, the browser from
// files it holds in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velprep {

// The answer to one look-up of an #include.
struct IncludedSource {
  enum class Outcome : std::uint8_t {
    kRead,       // `bytes` hold the file found at `path`
    kRefused,    // not found, not a file that can be read, or a file the run writes: `problem` says which
    kReadFault,  // found, but reading it failed: `problem` says why; the run stops as for the input
  };
  Outcome outcome = Outcome::kRefused;
  // The file as found (the folder it was found in, then the name), for places and for the
  // look-up of the #include lines inside it.
  std::string path;
  // The same text for two paths that lead to one file (a device and an inode, say), so
  // that a file already being included is known under any name. Empty: the path is
  // taken as it is.
  std::string identity;
  std::string bytes;
  // For kRefused and kReadFault: what went wrong, one line for people, with the name as
  // written and, for a file not found, every folder that was tried.
  std::string problem;
};

class SourceProvider {
 public:
  virtual ~SourceProvider() = default;
  // Looks up `name` as written in an #include of the file at `includingPath` (a path as
  // found, or the input's path as given) and reads it whole.
  virtual IncludedSource Read(std::string_view name, std::string_view includingPath) = 0;
  // The identity (see IncludedSource) of the input at `path`, so that a file including
  // the input is found to be a cycle.
  virtual std::string IdentityOf(std::string_view path) { return std::string(path); }
};

// The folders where an #include of `name` in the file at `includingPath` is looked for,
// in order, each empty or ending in '/' so that folder + name is the path to try: an
// absolute name only where it says; a relative one beside the including file, then in
// each include folder.
std::vector<std::string> IncludeFolders(std::string_view name, std::string_view includingPath,
                                        const std::vector<std::string>& includeDirs);
// The same into `folders`, whose strings and room are used again: a look-up per #include
// then allocates nothing once the first has been made.
void IncludeFolders(std::string_view name, std::string_view includingPath, const std::vector<std::string>& includeDirs,
                    std::vector<std::string>& folders);

// The words of a look-up that failed, the same from every front end: a file found at
// `path` that cannot be included (`what` follows the path: " is a folder"), and a name
// found in none of the folders `tried` (as people read them, with ", " between).
std::string IncludeRefused(std::string_view name, std::string_view path, std::string_view what);
std::string IncludeNotFound(std::string_view name, std::string_view tried);

// How a run reads directives. Off, a line starting with `#` is a statement like any other
// and nothing of this is looked at.
struct DirectiveSettings {
  bool on = false;
  // NAME and TEXT of each --define, in the order given; they are in force before the
  // input's first line.
  std::vector<std::pair<std::string, std::string>> defines;
  // Answers the #include lines; without one every #include is refused.
  SourceProvider* provider = nullptr;
  // Fill in the size and content hash of each source (the map keeps them); a run that
  // keeps no map spares the hashing of every byte.
  bool hashSources = false;
};

// How deep #include may nest: the input holds depth 0, a file it includes depth 1. An
// #include past it is an error at the directive, so that a chain of files that include
// each other under ever new names ends with a message instead of a crash.
inline constexpr std::size_t kMaxIncludeDepth = 200;

}  // namespace velprep
