// Runs a program the way a user's shell would and collects what it printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sarumo::test {

struct ProgramOutcome {
  int Status = -1;  // the exit status; -1 when it could not run or did not exit by itself
  std::string Out;  // what it wrote to standard output
  std::string Err;  // and to standard error
};

// Runs `program` (a path as UTF-8 text) with `args` (UTF-8) and waits for
// it. Its standard output and error go to files that are read back after
// it ends, as text: a Windows program's line ends ("\r\n") come back as
// "\n". Its standard input is empty. With `utcTime` its time zone is UTC
// (TZ=UTC0), whatever the machine's. `environment` are variables (name,
// UTF-8 value) set for it beside this process's own.
using Environment = std::vector<std::pair<std::string, std::string>>;
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          bool utcTime = false, const Environment& environment = {});

}  // namespace sarumo::test
