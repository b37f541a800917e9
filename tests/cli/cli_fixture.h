// Running sarumo-cli in the end-to-end tests, and what they compare.
#pragma once

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "util/os.h"

namespace sarumo::test {

using Outcome = ProgramOutcome;

// Where this test process's runs of sarumo-cli keep their batch records,
// so that none goes to the user's own folder.
inline const std::filesystem::path& TestRecords() {
  static const ScratchDir records;
  return records.path();
}

// sarumo-cli with `args`, in UTC, keeping its batch records in `records`.
inline Outcome Cli(const std::vector<std::string>& args,
                   const std::filesystem::path& records = TestRecords()) {
  return RunProgram(SARUMO_CLI_PATH, args, true, {{"SARUMO_BATCH_RECORDS", PathText(records)}});
}

inline FixtureDrawing Drawing(std::vector<TEntTen> points, std::int32_t version = 600) {
  FixtureDrawing d;
  d.Version = version;
  d.Points = std::move(points);
  return d;
}

// Every file below `root` by path relative to it, folders joined by "/".
inline std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string name;
    for (const auto& part : e.path().lexically_relative(root)) {
      name += (name.empty() ? "" : "/") + PathText(part);
    }
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// `name` in `folder`, as the program writes it (with the system's separator).
inline std::string Join(const std::string& folder, const std::string& name) {
  return PathText(PathFromText(folder) / PathFromText(name));
}

inline std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The options a help text names, e.g. "--dest" and "-h".
inline std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  static const std::regex option(R"((^|[^\w-])(--?[a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

}  // namespace sarumo::test
