#include <cstdio>
#include <string>

#include "cli/commands.h"

namespace sarumo::cli {

void ErrorLine(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "sarumo-cli: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
  ErrorLine(message);
  std::fputs("Try 'sarumo-cli --help' for more information.\n", stderr);
  return kExitUsage;
}

std::string PrintablePath(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

}  // namespace sarumo::cli
