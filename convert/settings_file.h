// Settings files (*.set): the conversion settings as the keys of section
// "JW" of a profile file. The window-state file keeps the same section with
// the same code.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "convert/settings.h"
#include "util/profile.h"

namespace sarumo {

inline constexpr std::string_view kSettingsSection = "JW";

// A float in the general format of the settings files: at most 15
// significant digits, "." whatever the locale, no trailing zeros (1.0 is
// "1"), plain notation from 0.00001 up to 15 integer digits and otherwise
// mantissa, "E" and exponent ("1E-6", "1.5E20").
std::string FormatSettingsFloat(double value);

// Writes "CHM", "CH1" .. "CH5", "COD" and "BAI" into section "JW", in this
// order, keeping everything else in the profile.
void WriteSettingsSection(ProfileFile& profile, const ConversionSettings& settings);

// Reads the eight keys of section "JW", each with a buffer of 22 characters;
// a missing or empty key leaves its field as it is. Does not clamp.
void ReadSettingsSection(const ProfileFile& profile, ConversionSettings& settings);

// Writes the eight keys into the file, creating it when needed and keeping
// other sections and keys. False when the file cannot be read or written.
bool SaveSettingsFile(const std::filesystem::path& path, const ConversionSettings& settings);
// The same, saying why in `why` when it fails (e.g. "Not a directory").
bool SaveSettingsFile(const std::filesystem::path& path, const ConversionSettings& settings,
                      std::string& why);

// Reads the keys present in the file over the current fields (no reset),
// then clamps. False when the file is missing or cannot be read; the
// settings are clamped all the same.
bool LoadSettingsFile(const std::filesystem::path& path, ConversionSettings& settings);

}  // namespace sarumo
