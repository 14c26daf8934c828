// The look-up rules of #include that every front end shares: see included_sources.h.
#include "read/included_sources.h"

namespace velprep {
namespace {

std::string Quoted(std::string_view name) { return std::string(1, '"').append(name).append(1, '"'); }

}  // namespace

std::vector<std::string> IncludeFolders(std::string_view name, std::string_view includingPath,
                                        const std::vector<std::string>& includeDirs) {
  std::vector<std::string> folders;
  IncludeFolders(name, includingPath, includeDirs, folders);
  return folders;
}

void IncludeFolders(std::string_view name, std::string_view includingPath, const std::vector<std::string>& includeDirs,
                    std::vector<std::string>& folders) {
  if (!name.empty() && name[0] == '/') {
    folders.resize(1);
    folders[0].clear();
    return;
  }
  folders.resize(1 + includeDirs.size());
  const std::size_t slash = includingPath.rfind('/');
  folders[0].assign(slash == std::string_view::npos ? std::string_view() : includingPath.substr(0, slash + 1));
  for (std::size_t i = 0; i < includeDirs.size(); ++i) {
    const std::string& dir = includeDirs[i];
    folders[i + 1].assign(dir);
    if (!dir.empty() && dir.back() != '/') folders[i + 1].push_back('/');
  }
}

std::string IncludeRefused(std::string_view name, std::string_view path, std::string_view what) {
  return Quoted(name).append(": ").append(path).append(what);
}

std::string IncludeNotFound(std::string_view name, std::string_view tried) {
  return Quoted(name).append(" not found; looked in ").append(tried);
}

}  // namespace velprep
