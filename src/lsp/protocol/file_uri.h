// The client names documents by URI; the files on disk have paths. A `file` URI names a
// path with its unsafe bytes written as %XX; every other scheme names no file here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velprep::lsp {

// The path a `file` URI names (file:///a/b%20c.bas is /a/b c.bas), made plain (no "."
// or ".." steps); none for another scheme, a host other than none or localhost, or a
// %XX that is no byte.
std::optional<std::string> PathOfFileUri(std::string_view uri);

// The `file` URI of an absolute path, each byte that is not a letter, a digit or one of
// "-._~/" written as %XX.
std::string FileUriOfPath(std::string_view path);

}  // namespace velprep::lsp
