/*
 * Walks the words of a command line once, from left to right, and sorts them into options with
 * their values and operands. The first word that breaks a rule puts a message in Error and ends
 * the scan, so Options and Operands then hold just what came before it.
 */
#include "cli/args.h"

#include <algorithm>

namespace sarumo::cli {
namespace {

bool In(std::initializer_list<std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Dashed(std::string_view name) {
  return (name.size() == 1 ? "-" : "--") + std::string(name);
}

}  // namespace

ParsedArgs ScanArgs(const std::vector<std::string>& args,
                    std::initializer_list<std::string_view> withValue,
                    std::initializer_list<std::string_view> flags) {
  ParsedArgs out;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.Operands.push_back(arg);  // "-" alone is an operand too
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    ParsedOption option;
    if (arg[1] == '-') {
      std::size_t eq = arg.find('=');
      // Only the first "=" splits the word: "--dest=a=b" gives dest and "a=b", while "--dest="
      // gives a value that is empty but present.
      option.Name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (eq != std::string::npos) option.Value = arg.substr(eq + 1);
    } else if (arg.size() == 2) {
      option.Name = arg.substr(1);
    } else {
      out.Error = "unknown option '" + arg + "'";
      return out;
    }
    if (In(withValue, option.Name)) {
      if (!option.Value) {
        if (i + 1 >= args.size()) {
          out.Error = "option '" + Dashed(option.Name) + "' needs a value";
          return out;
        }
        // The next word is taken whatever it looks like, so in "--dest --json" the value of dest
        // is "--json".
        option.Value = args[++i];
      }
    } else if (In(flags, option.Name)) {
      if (option.Value) {
        out.Error = "option '" + Dashed(option.Name) + "' takes no value";
        return out;
      }
    } else {
      out.Error = "unknown option '" + Dashed(option.Name) + "'";
      return out;
    }
    out.Options.push_back(std::move(option));
  }
  return out;
}

}  // namespace sarumo::cli
