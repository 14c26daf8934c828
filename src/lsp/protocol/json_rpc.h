// JSON-RPC as the Language Server Protocol uses it: the error codes, the error a handler
// throws to answer a request with one, the checked reading of a message's members, and
// the limit on how deeply a message may nest. Nothing here knows what the server serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velprep::lsp {

using Json = nlohmann::json;

// JSON-RPC and LSP error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// What a handler throws when a request cannot be answered with a result.
struct RequestError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(int code, std::string message);

// The deepest nesting of arrays and objects taken in a message. The protocol's own
// messages nest a dozen levels at most; a deeper one is refused before it is parsed, so
// that nothing that walks a value (a copy, a dump, a comparison) recurses without bound.
inline constexpr std::size_t kMaxNesting = 64;

// True when the JSON text nests arrays and objects deeper than `limit` (brackets inside
// strings do not count). Reads the text once, without recursion.
bool NestsDeeperThan(std::string_view text, std::size_t limit);

// The member `key` of `object`, which must be there with the type `is` checks; fails
// with kInvalidParams naming what it must be.
template <typename Check>
const Json& Member(const Json& object, const char* key, Check is, const char* what) {
  if (!object.is_object()) Fail(kInvalidParams, "parameters must be an object");
  const auto it = object.find(key);
  if (it == object.end() || !is(*it)) Fail(kInvalidParams, std::string("\"") + key + "\" must be " + what);
  return *it;
}
const Json& ObjectMember(const Json& object, const char* key);
const std::string& StringMember(const Json& object, const char* key);
std::uint64_t UnsignedMember(const Json& object, const char* key);

// A member found by following `path`, or null when any step is missing.
const Json* Find(const Json& root, std::initializer_list<const char*> path);

// True when the array at `path` holds the string `value`.
bool OffersValue(const Json& root, std::initializer_list<const char*> path, const char* value);

// The name of a value's JSON type ("an array", "a number", ...), for messages that
// refuse a value without printing it.
std::string TypeName(const Json& value);

// JSON text of a message, whatever bytes its strings hold: a document may be any bytes.
std::string Dump(const Json& message);

}  // namespace velprep::lsp
