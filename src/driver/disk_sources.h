// The command line's answer to an #include: the file on the disk, looked up in the folder
// of the file that holds the directive, then in each --include-dir in the order given.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "read/included_sources.h"

namespace velprep {

class DiskSources : public SourceProvider {
 public:
  // `written`: the files the run writes (the output, the map), which are never read as a
  // part of the program.
  struct Written {
    std::string path;
    std::string noun;  // "the output file"
  };
  DiskSources(std::vector<std::string> includeDirs, std::vector<Written> written)
      : includeDirs_(std::move(includeDirs)), written_(std::move(written)) {}

  IncludedSource Read(std::string_view name, std::string_view includingPath) override;
  std::string IdentityOf(std::string_view path) override;

 private:
  std::vector<std::string> includeDirs_;
  std::vector<Written> written_;
  // The status of each written file as it was at the first look-up (nothing: it did not
  // exist then): the output and the map are only replaced when the run ends, so a file
  // found and read is one of them exactly when it is the same file as that status.
  bool writtenKnown_ = false;
  std::vector<std::optional<struct stat>> writtenStatus_;
  std::vector<std::string> folders_;  // of the look-up under way
  OpenFolders openFolders_;
};

}  // namespace velprep
