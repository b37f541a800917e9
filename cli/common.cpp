/*
 * Writes the commands' messages to stderr and makes names and texts fit for a single line of
 * output.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "convert/output_path.h"
#include "util/os.h"

namespace sarumo::cli {

void ErrorLine(const std::string& message) {
  // Flushed first so that, where both streams go to one place, the message stands after the
  // results already printed.
  std::fflush(stdout);
  std::fprintf(stderr, "sarumo-cli: %s\n", message.c_str());
}

bool ReportWritten(const SavedResults& saved, const std::filesystem::path& path) {
  if (saved.Written) return true;
  ErrorLine("cannot write the report '" + PrintablePath(PathText(path)) + "': " +
            (saved.Refusal != OutputRefusal::kNone ? OutputRefusalText(saved.Refusal)
                                                   : PrintablePath(saved.Error)));
  return false;
}

int UsageError(const std::string& message) {
  ErrorLine(message);
  std::fputs("Try 'sarumo-cli --help' for more information.\n", stderr);
  return kExitUsage;
}

std::string PrintablePath(const std::string& path) {
  std::string out;
  AppendPrintable(out, path);
  return out;
}

void AppendPrintable(std::string& out, std::string_view text) {
  // Text already in `out` keeps its control characters, such as line breaks.
  const std::size_t at = out.size();
  out += text;
  for (std::size_t i = at; i < out.size(); ++i) {
    // As a signed char, a UTF-8 byte of 0x80 or more would be negative and pass as below 0x20.
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x20 || b == 0x7F) out[i] = '?';
  }
}

}  // namespace sarumo::cli
