#pragma once

// What the parser matched, by argument id, before it is read into the typed `Cli`.

#include <map>
#include <string>
#include <vector>

namespace vorkel {

struct MatchedArg {
  std::vector<std::string> values;  // none for a flag; checked already
  bool from_default = false;
};

struct ParsedCommandLine {
  std::string subcommand;
  std::map<std::string, MatchedArg> args;

  bool has(const std::string& id) const { return args.count(id) != 0; }
};

}  // namespace vorkel
