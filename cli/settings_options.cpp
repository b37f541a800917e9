/*
 * Carries parsed command-line options over into a ConversionSettings in two passes over the same
 * list, the first for settings files and the second for single values. Errors come back as text,
 * which the caller turns into a usage error. The settings are changed step by step, so after an
 * error they may be half applied and should not be used.
 */
#include "cli/settings_options.h"
#include "util/os.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "convert/settings_file.h"
#include "util/text.h"

namespace sarumo::cli {

// Writes `out` only on success. stol skips leading white space and takes a sign, so "+7" passes as
// 7, while "7x" fails because only one of its two characters was used.
bool ParseInt(const std::string& text, int low, int high, int& out) {
  if (text.empty()) return false;
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used, 10);
  } catch (const std::exception&) {
    // stol throws both for text without digits and for a number too large for long.
    return false;
  }
  // The range is tested on the long, before the cast, so a large value cannot wrap into the range.
  if (used != text.size() || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

std::string ApplySettingsOptions(const ParsedArgs& parsed, ConversionSettings& settings) {
  for (const ParsedOption& o : parsed.Options) {
    // Files go first so that "--shape 2 --settings a.set" keeps shape 2. Several files are loaded
    // in turn, one over the other.
    if (o.Name != "settings") continue;
    const std::filesystem::path file = PathFromText(*o.Value);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || !LoadSettingsFile(file, settings)) {
      return "cannot read the settings file '" + PrintablePath(*o.Value) + "'";
    }
    settings.SettingsFileName = *o.Value;
  }
  for (const ParsedOption& o : parsed.Options) {
    const std::string& n = o.Name;
    if (n == "to") {
      if (*o.Value == "real") {
        settings.Direction = 0;
      } else if (*o.Value == "temporary") {
        settings.Direction = 1;
      } else {
        return "--to takes 'real' or 'temporary', not '" + *o.Value + "'";
      }
    } else if (n == "markers" || n == "no-markers") {
      // A pair shares one field, so the last of --markers and --no-markers decides.
      settings.MakeMarkers = n == "markers" ? 1 : 0;
    } else if (n == "shape") {
      int shape = 0;
      if (!ParseInt(*o.Value, 0, kMarkerShapeCount - 1, shape)) {
        return "--shape takes a number from 0 to 6, not '" + *o.Value + "'";
      }
      settings.MarkerShape = shape;
    } else if (n == "scale") {
      const double scale = DoubleOrZero(*o.Value);
      if (!ValidDisplayScale(scale)) {
        return "--scale takes a number from 1e-8 to 1e8, not '" + *o.Value + "'";
      }
      settings.DisplayScale = scale;
    } else if (n == "sxf-dimensions" || n == "no-sxf-dimensions") {
      settings.IncludeSxfDimensions = n == "sxf-dimensions" ? 1 : 0;
    } else if (n == "blocks" || n == "no-blocks") {
      settings.IncludeBlocks = n == "blocks" ? 1 : 0;
    } else if (n == "reverse-markers") {
      settings.ReverseMarkers = 1;
    } else if (n == "reverse-end-markers") {
      settings.ReverseEndMarkers = 1;
    }
  }
  return {};
}

}  // namespace sarumo::cli
