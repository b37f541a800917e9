// The commands of sarumo-cli. Each takes the words after its name and
// returns the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/results_csv.h"

namespace sarumo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file was not converted, listed or read
inline constexpr int kExitUsage = 2;   // a usage error or a refused batch

int RunConvert(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
int RunUndo(const std::vector<std::string>& args);

// Reports a usage error on stderr and returns kExitUsage.
int UsageError(const std::string& message);

// Prints "sarumo-cli: message" on stderr.
void ErrorLine(const std::string& message);

// Whether a --report file was written; when not, says why on stderr.
bool ReportWritten(const SavedResults& saved, const std::filesystem::path& path);

// A file name or path made safe for one line of output: control characters
// become "?".
std::string PrintablePath(const std::string& path);
// The same, appended to `out`.
void AppendPrintable(std::string& out, std::string_view text);

extern const char* const kConvertHelp;
extern const char* const kListHelp;
extern const char* const kInfoHelp;
extern const char* const kRenderHelp;
extern const char* const kUndoHelp;

}  // namespace sarumo::cli
