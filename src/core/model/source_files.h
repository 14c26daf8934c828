// The run's table of sources: the input file and every included file read, in the order
// they were read. A place's `file` (SourceLocation::file) and a statement's `file` are
// indexes into it. The input is source 0; an included file gets the next index when it is
// first read. A file read again (included twice, or once more behind a guard) keeps its
// one entry while its bytes are the same, so an index names one text and its lines;
// should the bytes have changed between the two readings, the second gets an entry of its
// own. Without directives the table holds the input alone and every index is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velprep {

struct SourceFile {
  // As given for the input; as found (the folder it was found in, then its name) for an
  // included file.
  std::string path;
  // The bytes of the file as read, and their FNV-1a 64 (ContentHash), so that a reader
  // of the map can tell a source that changed since the run. Both are filled in when the
  // run asks for them (DirectiveSettings::hashSources, as a run with a map does), else 0
  // (an included file's size is known all the same).
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
};

// FNV-1a 64 fed in pieces: the hash of the pieces one after the other is the hash of
// their bytes as one text.
class ContentHasher {
 public:
  static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;

  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= kPrime;
    }
    size_ += bytes.size();
  }
  std::uint64_t Hash() const { return hash_; }
  std::uint64_t Size() const { return size_; }

 private:
  std::uint64_t hash_ = kOffsetBasis;
  std::uint64_t size_ = 0;
};

// FNV-1a 64 of `bytes`.
inline std::uint64_t ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Hash();
}

}  // namespace velprep
