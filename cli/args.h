// A small scanner for GNU-style command lines: long options with "--name",
// "--name=value" or "--name value", "--" ending the options, and the other
// words as operands wherever they stand.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarumo::cli {

struct ParsedOption {
  std::string Name;  // without the leading dashes, e.g. "dest" or "h"
  std::optional<std::string> Value;
};

struct ParsedArgs {
  std::vector<ParsedOption> Options;  // in command-line order
  std::vector<std::string> Operands;
  std::string Error;  // empty when the command line could be scanned
};

// `withValue` names the options that take a value; every other option must
// be in `flags`. Short options are single letters after one dash ("-h").
ParsedArgs ScanArgs(const std::vector<std::string>& args,
                    std::initializer_list<std::string_view> withValue,
                    std::initializer_list<std::string_view> flags);

}  // namespace sarumo::cli
