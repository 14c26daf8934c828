/*
 * Guards and reads JSON messages for request handlers. NestsDeeperThan scans raw text, so it can
 * run before parsing; the typed member readers all go through Member, which throws by way of Fail
 * when a member is missing or has the wrong type. Find and OffersValue instead report absence
 * through their result.
 */
#include "protocol/json_rpc.h"

#include <algorithm>
#include <utility>

namespace velprep::lsp {

void Fail(int code, std::string message) { throw RequestError{code, std::move(message)}; }

bool NestsDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote too, ends nothing
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Depth equal to the limit still passes: with limit 2, "[[" is accepted and "[[[" is not.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test keeps a stray closing bracket from wrapping the unsigned count; malformed
      // text is left for the parser to refuse.
      --depth;
    }
  }
  return false;
}

const Json& ObjectMember(const Json& o, const char* key) {
  return Member(
      o, key, [](const Json& j) { return j.is_object(); }, "an object");
}

const std::string& StringMember(const Json& o, const char* key) {
  return Member(
             o, key, [](const Json& j) { return j.is_string(); }, "a string")
      .get_ref<const std::string&>();
}

// A non-negative value may be stored as signed or unsigned, so both are taken; -1 and 3.0 are
// refused.
std::uint64_t UnsignedMember(const Json& o, const char* key) {
  const Json& j = Member(
      o, key,
      [](const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); },
      "a number of 0 or more");
  return j.get<std::uint64_t>();
}

// The result points into `root` and lives no longer than it; an empty path gives `root` itself.
const Json* Find(const Json& root, std::initializer_list<const char*> path) {
  const Json* at = &root;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

bool OffersValue(const Json& root, std::initializer_list<const char*> path, const char* value) {
  const Json* list = Find(root, path);
  if (list == nullptr || !list->is_array()) return false;
  return std::any_of(list->begin(), list->end(), [&](const Json& v) { return v.is_string() && v == value; });
}

std::string TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::null: return "null";
    default: return "a number";
  }
}

// Invalid UTF-8 is written as U+FFFD, where the default handler would throw; indent -1 keeps the
// text on one line.
std::string Dump(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace velprep::lsp
