// The run's options from the client, checked one by one with the command line's parser,
// so that the server takes exactly what `velprep infile outfile <options>` takes.
#include "server_options.h"

#include <optional>

#include "command_line.h"
#include "model/document.h"

namespace velprep::lsp {
namespace {

// Splits one string at runs of spaces and tabs, so " -N1000  -R" gives "-N1000" and "-R"; quotes
// are not treated specially. Any JSON other than a string or an array gives an empty list and
// refuses nothing.
std::vector<std::string> OptionStrings(const nlohmann::json& options, std::vector<std::string>& refused) {
  std::vector<std::string> strings;
  if (options.is_string()) {
    const std::string& all = options.get_ref<const std::string&>();
    std::size_t pos = 0;
    while (pos < all.size()) {
      const std::size_t begin = all.find_first_not_of(" \t", pos);
      if (begin == std::string::npos) break;
      std::size_t end = all.find_first_of(" \t", begin);
      if (end == std::string::npos) end = all.size();
      strings.push_back(all.substr(begin, end - begin));
      pos = end;
    }
  } else if (options.is_array()) {
    for (const nlohmann::json& item : options) {
      if (item.is_string()) {
        strings.push_back(item.get<std::string>());
      } else {
        // The replace handler keeps dump from throwing on invalid UTF-8 in a nested string.
        refused.push_back(item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      }
    }
  }
  return strings;
}

}  // namespace

RunOptions DefaultRunOptions() { return {kDefaultOptions, kDefaultStartNumber, kDefaultStep, {}}; }

ParsedOptions ParseRunOptions(const nlohmann::json& options) {
  ParsedOptions parsed{DefaultRunOptions(), {}};
  // The editor shows every warning unless the options leave some out.
  std::vector<std::string> args = {"in", "out", "--warn"};
  for (std::string& option : OptionStrings(options, parsed.refused)) {
    if (ParseCommandLine({"in", "out", option})) {
      args.push_back(std::move(option));
    } else {
      parsed.refused.push_back(std::move(option));
    }
  }
  const std::optional<RunSettings> settings = ParseCommandLine(args);
  if (settings) parsed.run = {settings->options, settings->startNumber, settings->step, settings->extras.warningOff};
  return parsed;
}

}  // namespace velprep::lsp
