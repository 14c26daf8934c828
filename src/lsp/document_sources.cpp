/*
 * Finds the text behind an include name by trying candidate folders in turn until one settles the
 * answer. Each candidate is normalised once, and that one string is the key asked of the open
 * documents, the name read from the disk and the identity handed back.
 */
#include "document_sources.h"

#include <filesystem>
#include <system_error>

#include "files.h"

namespace velprep::lsp {
DocumentSources::DocumentSources(OpenText openText, std::vector<std::string> includeDirs)
    : openText_(std::move(openText)), includeDirs_(std::move(includeDirs)) {}

std::string DocumentSources::Plain(std::string_view path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) absolute = std::filesystem::path(path);
  // The steps are removed in the text alone, without asking the disk: /src/../lib/a.inc becomes
  // /lib/a.inc, and a symbolic link keeps its own name, so one file reached by two links has two
  // identities.
  return absolute.lexically_normal().string();
}

std::string DocumentSources::IdentityOf(std::string_view path) { return Plain(path); }

IncludedSource DocumentSources::Read(std::string_view name, std::string_view includingPath) {
  IncludedSource answer;
  // An absolute name is looked for where it says; a relative one in the folder of the
  // file that includes it (when it names a file), then in each include folder.
  std::vector<std::string> folders;
  if (!name.empty() && name[0] == '/') {
    folders.emplace_back("/");
  } else {
    if (!includingPath.empty()) folders.push_back(std::filesystem::path(includingPath).parent_path().string());
    for (const std::string& dir : includeDirs_) folders.push_back(dir.empty() ? "." : dir);
  }
  std::string tried;
  for (const std::string& folder : folders) {
    const std::string path = Plain((std::filesystem::path(folder) / std::filesystem::path(name)).string());
    answer.path = path;
    answer.identity = path;
    if (const std::string* open = openText_(path)) {
      answer.outcome = IncludedSource::Outcome::kRead;
      answer.bytes = *open;
      return answer;
    }
    WholeFile file = ReadWholeFile(path);
    if (file.outcome == WholeFile::Outcome::kMissing) {
      tried.append(tried.empty() ? "" : ", ").append(folder.empty() || folder.back() == '/' ? folder : folder + "/");
      continue;
    }
    // Any failure other than a missing file ends the search, so a file of the same name in a later
    // folder does not silently take its place.
    if (file.outcome != WholeFile::Outcome::kRead) {
      if (file.outcome == WholeFile::Outcome::kReadFault) answer.outcome = IncludedSource::Outcome::kReadFault;
      answer.problem = IncludeRefused(name, path, WholeFileProblem(file));
      return answer;
    }
    answer.outcome = IncludedSource::Outcome::kRead;
    answer.bytes = std::move(file.bytes);
    return answer;
  }
  // The loop leaves the last place tried in both fields, though nothing was found there.
  answer.path.clear();
  answer.identity.clear();
  answer.problem = IncludeNotFound(name, tried.empty() ? std::string_view("no folder") : std::string_view(tried));
  return answer;
}

}  // namespace velprep::lsp
