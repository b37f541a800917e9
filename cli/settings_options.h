// The conversion settings as a command gives them (convert, render): the
// defaults, then the file of --settings wherever it stands, then the other
// settings options in the order given.
#pragma once

#include <string>

#include "cli/args.h"
#include "convert/settings.h"

namespace sarumo::cli {

// Applies --settings, --to, --markers, --shape, --scale, --sxf-dimensions,
// --blocks and their negations, --reverse-markers and --reverse-end-markers
// of `parsed` to `settings` and leaves every other option alone. Returns
// the usage error of the first bad one, or an empty string.
std::string ApplySettingsOptions(const ParsedArgs& parsed, ConversionSettings& settings);

// A whole decimal number from `low` to `high`.
bool ParseInt(const std::string& text, int low, int high, int& out);

}  // namespace sarumo::cli
