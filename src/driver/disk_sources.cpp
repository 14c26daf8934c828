// The files of an #include on the disk: see disk_sources.h.
#include "disk_sources.h"

#include <limits.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>

#include "files.h"

namespace velprep {
namespace {

std::string Identity(const struct stat& status) {
  // DEVICE:INODE in decimal, written in place.
  char text[48];
  char* end = std::to_chars(text, text + 20, static_cast<std::uint64_t>(status.st_dev)).ptr;
  *end++ = ':';
  end = std::to_chars(end, text + sizeof text, static_cast<std::uint64_t>(status.st_ino)).ptr;
  return std::string(text, end);
}

}  // namespace

std::string DiskSources::IdentityOf(std::string_view path) {
  const PathStatus status = StatusOf(std::string(path));
  return status.ok ? Identity(status.status) : std::string(path);
}

IncludedSource DiskSources::Read(std::string_view name, std::string_view includingPath) {
  IncludedSource answer;
  std::string tried;
  IncludeFolders(name, includingPath, includeDirs_, folders_);
  for (const std::string& folder : folders_) {
    std::string path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    // In a folder kept open, the name alone is looked up there. A path the system would
    // refuse as too long is opened as a whole, so that it is refused as before.
    const int in = folder.empty() || path.size() >= PATH_MAX ? -1 : openFolders_.Of(folder);
    WholeFile file = in >= 0 ? ReadWholeFileIn(in, path.c_str() + folder.size()) : ReadWholeFile(path);
    if (file.outcome == WholeFile::Outcome::kMissing) {
      tried.append(tried.empty() ? "" : ", ").append(folder.empty() ? "./" : folder);
      continue;
    }
    answer.path = std::move(path);
    if (file.outcome != WholeFile::Outcome::kRead) {
      if (file.outcome == WholeFile::Outcome::kReadFault) answer.outcome = IncludedSource::Outcome::kReadFault;
      answer.problem = IncludeRefused(name, answer.path, WholeFileProblem(file));
      return answer;
    }
    if (!writtenKnown_) {
      writtenKnown_ = true;
      for (const Written& written : written_) {
        const PathStatus status = written.path.empty() ? PathStatus{} : StatusOf(written.path);
        writtenStatus_.push_back(status.ok ? std::optional<struct stat>(status.status) : std::nullopt);
      }
    }
    for (std::size_t w = 0; w < written_.size(); ++w) {
      if (writtenStatus_[w] && SameFile(*writtenStatus_[w], file.status)) {
        answer.problem = IncludeRefused(name, answer.path, " is " + written_[w].noun + " of this run");
        return answer;
      }
    }
    answer.outcome = IncludedSource::Outcome::kRead;
    answer.identity = Identity(file.status);
    answer.bytes = std::move(file.bytes);
    return answer;
  }
  answer.problem = IncludeNotFound(name, tried);
  return answer;
}

}  // namespace velprep
