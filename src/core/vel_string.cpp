// Comparison, search and hashing under the process-wide case switch.
#include "vel_string.h"

#include <cstdint>

#include "char_class.h"

namespace velprep {
namespace {

// Compares, searches and hashes text under one switch shared by the whole process, which starts
// out with letter case counting. The string's members pass their work to the free functions, and
// these read the switch anew at each call. A hash taken under one setting may therefore not match
// one taken under the other, so the switch has to be settled before hashes are kept.
bool g_caseSensitive = true;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

void VelBasicString::SetCaseSensitive(bool on) { g_caseSensitive = on; }
bool VelBasicString::CaseSensitive() { return g_caseSensitive; }

void VelBasicString::Replace(std::size_t pos, std::size_t count, std::string_view with) {
  // std::string::replace throws for a position past the end; moved back to the end, the call
  // appends `with`.
  if (pos > data_.size()) pos = data_.size();
  data_.replace(pos, count, with);
}

void VelBasicString::Remove(std::size_t pos, std::size_t count) {
  if (pos < data_.size()) data_.erase(pos, count);
}

std::size_t VelBasicString::Find(std::string_view what, std::size_t from) const {
  return TextFind(data_, what, from);
}

void VelBasicString::StripTrailing(char c) {
  const std::size_t keep = data_.find_last_not_of(c);
  // With blanks stripped, `AB  ` keeps up to index 1 and is cut from 2; a text of nothing but `c`
  // becomes empty.
  data_.erase(keep == std::string::npos ? 0 : keep + 1);
}

std::size_t VelBasicString::Hash() const { return TextHash(data_); }

bool operator==(const VelBasicString& a, const VelBasicString& b) { return TextEquals(a.data_, b.data_); }
bool operator==(const VelBasicString& a, std::string_view b) { return TextEquals(a.data_, b); }

bool TextEquals(std::string_view a, std::string_view b) {
  return g_caseSensitive ? a == b : EqualsIgnoringCase(a, b);
}

std::size_t TextFind(std::string_view text, std::string_view what, std::size_t from) {
  // Testing `from` first keeps the subtraction from wrapping, and the second test does so for
  // `last` below: 10 bytes searched for 4 give 6.
  if (from > text.size() || what.size() > text.size() - from) return std::string_view::npos;
  if (g_caseSensitive) return text.find(what, from);
  if (what.empty()) return from;
  // Look for the first character in either case, then compare the rest.
  const char upper = ToUpper(what[0]);
  const char lower = (upper >= 'A' && upper <= 'Z') ? static_cast<char>(upper - 'A' + 'a') : upper;
  const std::size_t last = text.size() - what.size();
  for (std::size_t i = from; i <= last; ++i) {
    const char c = text[i];
    if ((c == upper || c == lower) && EqualsIgnoringCase(text.substr(i + 1, what.size() - 1), what.substr(1))) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::size_t TextHash(std::string_view text) {
  // FNV-1a over the bytes, or over their upper-case forms with the switch off.
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : text) {
    // Folds case exactly when TextEquals does, so equal texts hash alike.
    h ^= static_cast<unsigned char>(g_caseSensitive ? c : ToUpper(c));
    h *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace velprep
