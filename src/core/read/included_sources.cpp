// The look-up rules of #include that every front end shares: see included_sources.h.
#include "read/included_sources.h"

namespace velprep {
namespace {

std::string Quoted(std::string_view name) { return std::string(1, '"').append(name).append(1, '"'); }

}  // namespace

std::vector<std::string> IncludeFolders(std::string_view name, std::string_view includingPath,
                                        const std::vector<std::string>& includeDirs) {
  if (!name.empty() && name[0] == '/') return {std::string()};
  std::vector<std::string> folders;
  const std::size_t slash = includingPath.rfind('/');
  folders.emplace_back(slash == std::string_view::npos ? std::string_view() : includingPath.substr(0, slash + 1));
  for (const std::string& dir : includeDirs) folders.push_back(dir.empty() || dir.back() == '/' ? dir : dir + "/");
  return folders;
}

std::string IncludeRefused(std::string_view name, std::string_view path, std::string_view what) {
  return Quoted(name).append(": ").append(path).append(what);
}

std::string IncludeNotFound(std::string_view name, std::string_view tried) {
  return Quoted(name).append(" not found; looked in ").append(tried);
}

}  // namespace velprep
