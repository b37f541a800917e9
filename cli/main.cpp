// sarumo-cli: converts, lists and describes Jw_cad drawings from the shell.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "util/os.h"

namespace {

constexpr const char* kVersionText = "sarumo-cli 1.02\n";

constexpr const char* kUsage =
    "Usage: sarumo-cli COMMAND [OPTION]... [ARGUMENT]...\n"
    "Converts the points of Jw_cad drawings (JWW drawings, JWS part files) in batches:\n"
    "temporary points (仮点) to real points (実点) or point markers, or back.\n"
    "\n"
    "Commands:\n"
    "  convert [OPTION]... --dest DIR PATH...  convert drawings into the folder DIR\n"
    "  list [--type all|jw?|jww|jws] DIR       list the files of DIR with version and memo\n"
    "  info FILE                               show what a drawing holds\n"
    "  render [OPTION]... FILE                 draw a drawing as SVG, before or after\n"
    "                                          the conversion\n"
    "  undo [--dry-run] [BATCH]                take a batch back, file by file\n"
    "  undo --list                             the recorded batches\n"
    "\n"
    "  -h, --help     show this help (with a command: that command's help)\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when some file was not converted or could not be read,\n"
    "2 for a usage error or a refused batch.\n";

}  // namespace

// The order of the checks decides what wins: an empty command line, then help, then the version,
// and last the command words. Each Run function gets the arguments after the command and its
// return value becomes the exit status.
int main(int argc, char** argv) {
  // Both streams are prepared before the first output, because the branches below already print to
  // one or the other.
  sarumo::os::PrepareConsoleOutput(stdout);
  sarumo::os::PrepareConsoleOutput(stderr);
  std::vector<std::string> args = sarumo::os::CommandLineArguments(argc, argv);
  // A call with no command is a usage error, so the help text goes to stderr with kExitUsage.
  // Asked for by name, the same text goes to stdout with kExitOk.
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return sarumo::cli::kExitUsage;
  }
  // This view points into args[0], so args must stay unchanged for as long as command is compared.
  const std::string_view command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return sarumo::cli::kExitOk;
  }
  if (command == "--version") {
    std::fputs(kVersionText, stdout);
    return sarumo::cli::kExitOk;
  }
  // The empty case has returned above, so begin() + 1 is valid. For "undo --list", rest holds just
  // "--list".
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "convert") return sarumo::cli::RunConvert(rest);
  if (command == "list") return sarumo::cli::RunList(rest);
  if (command == "info") return sarumo::cli::RunInfo(rest);
  if (command == "render") return sarumo::cli::RunRender(rest);
  if (command == "undo") return sarumo::cli::RunUndo(rest);
  return sarumo::cli::UsageError("unknown command '" + std::string(command) + "'");
}
