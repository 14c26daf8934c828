// The byte string that carries statement text, tokens and labels. It has value
// semantics; comparison, search and hashing treat upper-case and lower-case letters
// alike, as BASIC matches keywords and labels in any letter case, while the text keeps
// its letter case. Bytes other than the letters A to Z and a to z match only themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velprep {

class VelBasicString {
 public:
  static constexpr std::size_t npos = std::string::npos;

  VelBasicString() = default;
  VelBasicString(std::string_view text) : data_(text) {}    // NOLINT: implicit by design
  VelBasicString(const char* text) : data_(text) {}         // NOLINT: implicit by design
  VelBasicString(const std::string& text) : data_(text) {}  // NOLINT: implicit by design
  // Takes the bytes over without a copy: a statement may be many megabytes long.
  VelBasicString(std::string&& text) : data_(std::move(text)) {}  // NOLINT: implicit by design

  const std::string& str() const { return data_; }
  std::string& str() { return data_; }
  std::string_view view() const { return data_; }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  void clear() { data_.clear(); }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }

  void Append(std::string_view text) { data_.append(text); }
  void Append(char c) { data_.push_back(c); }
  // Replaces `count` characters from `pos` (as far as the text reaches) by `with`.
  void Replace(std::size_t pos, std::size_t count, std::string_view with);
  // Removes `count` characters from `pos`, as far as the text reaches.
  void Remove(std::size_t pos, std::size_t count);
  // Answers the first index at or after `from` where `what` stands, or npos.
  std::size_t Find(std::string_view what, std::size_t from = 0) const;
  // Removes every `c` from the end of the text.
  void StripTrailing(char c);
  std::size_t Hash() const;

  friend bool operator==(const VelBasicString& a, const VelBasicString& b);
  friend bool operator==(const VelBasicString& a, std::string_view b);

 private:
  std::string data_;
};

// The same letter-case-blind rules on plain views, for the scanning code. Texts of
// different lengths are told apart here, without a call: most words a scan compares
// with a keyword differ from it in length.
bool TextEqualsOfOneLength(const char* a, const char* b, std::size_t size);
inline bool TextEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && TextEqualsOfOneLength(a.data(), b.data(), a.size());
}
std::size_t TextFind(std::string_view text, std::string_view what, std::size_t from);

// TextFind for one text searched for again and again, set up once: a line may hold
// millions of references. `what` must outlive the searcher.
class TextSearcher {
 public:
  explicit TextSearcher(std::string_view what);
  std::size_t Find(std::string_view text, std::size_t from) const;

 private:
  // Whether `what` stands at `at` of `text` (a candidate: its first and last bytes match).
  bool MatchesAt(std::string_view text, std::size_t at) const;

  std::string_view what_;
  // A letter matches in either case: a byte matches when, with `mask` set, it is `value`.
  unsigned char firstMask_ = 0;
  unsigned char firstValue_ = 0;
  unsigned char lastMask_ = 0;
  unsigned char lastValue_ = 0;
  // The same for all of `what` when it is eight bytes or fewer, as one word of its bytes
  // in memory order: a candidate is then compared in one step.
  std::uint64_t wordMask_ = 0;
  std::uint64_t wordValue_ = 0;
  std::uint64_t wordBytes_ = 0;  // ones where `what` has a byte
};
// The hash of the text's upper-case form: texts that compare equal hash alike.
std::size_t TextHash(std::string_view text);

}  // namespace velprep
