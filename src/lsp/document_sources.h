// The server's answer to an #include: the text of an open document, which the client may
// not have saved, or else the file on the disk; looked up in the folder of the file that
// holds the directive, then in each include folder of the settings (--include-dir), in
// order. At each place an open document comes before the disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "read/included_sources.h"

namespace velprep::lsp {

class DocumentSources : public SourceProvider {
 public:
  // `openText` answers the text of the open document at a path (absolute, without "."
  // or ".." steps), or null when none is open there.
  using OpenText = std::function<const std::string*(const std::string& path)>;
  DocumentSources(OpenText openText, std::vector<std::string> includeDirs);

  IncludedSource Read(std::string_view name, std::string_view includingPath) override;
  // A file is known by its path made absolute and plain.
  std::string IdentityOf(std::string_view path) override;

  // `path` made absolute (from the server's working folder) and plain.
  static std::string Plain(std::string_view path);

 private:
  OpenText openText_;
  std::vector<std::string> includeDirs_;
};

}  // namespace velprep::lsp
