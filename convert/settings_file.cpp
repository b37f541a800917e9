/*
 * Turns ConversionSettings into text under the keys of one profile section, and back. Both
 * directions walk the same table of integer keys, so a field is saved and loaded under one name,
 * while the display scale goes separately as a formatted float. Saving loads what the file holds
 * and writes the keys over it; loading lays the keys it finds over the caller's fields and clamps
 * them last.
 */
#include "convert/settings_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "util/text.h"

namespace sarumo {
namespace {

// Numbers are read with a buffer of this many characters: 21 come back.
constexpr std::size_t kNumberBufferSize = 22;

struct IntKey {
  const char* key;
  std::int32_t ConversionSettings::*field;
};

// Writing and reading both go by these rows: a new integer setting is neither saved nor loaded
// until it has one. Their order is the order in which the keys are written.
constexpr IntKey kIntKeys[] = {
    {"CHM", &ConversionSettings::Direction},
    {"CH1", &ConversionSettings::MakeMarkers},
    {"CH2", &ConversionSettings::IncludeSxfDimensions},
    {"CH3", &ConversionSettings::IncludeBlocks},
    {"CH4", &ConversionSettings::ReverseMarkers},
    {"CH5", &ConversionSettings::ReverseEndMarkers},
    {"COD", &ConversionSettings::MarkerShape},
};
constexpr const char* kScaleKey = "BAI";

}  // namespace

std::string FormatSettingsFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";

  // d.dddddddddddddde±x: the value rounded to 15 significant digits.
  char buf[64];
  // One digit before the point and 14 after it make the 15. std::to_chars ignores the locale, so
  // the point is "." everywhere.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  // 12.5 arrives as "1.25000000000000e+01": the point at index 1 is skipped, and with the zeros
  // gone digits is "125" and the exponent 1.
  const std::size_t e = text.find('e');
  std::string digits(1, text[0]);
  digits.append(text.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string_view expText = text.substr(e + 1);
  const bool negExp = expText.front() == '-';
  expText.remove_prefix(1);  // the sign
  int exponent = 0;
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  if (negExp) exponent = -exponent;

  // The value is d1.d2d3... × 10^exponent.
  const int n = static_cast<int>(digits.size());
  // The exponent places the point: 0.00025 (digits "25", exponent -4) gets three zeros after "0.",
  // 1500 ("15", 3) gets two zeros behind, and 12.5 ("125", 1) is split after two digits.
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (n <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('E');
    out += std::to_string(exponent);
  }
  return out;
}

void WriteSettingsSection(ProfileFile& profile, const ConversionSettings& settings) {
  for (const IntKey& k : kIntKeys) {
    profile.Write(kSettingsSection, k.key, std::to_string(settings.*k.field));
  }
  profile.Write(kSettingsSection, kScaleKey, FormatSettingsFloat(settings.DisplayScale));
}

void ReadSettingsSection(const ProfileFile& profile, ConversionSettings& settings) {
  std::string value;
  for (const IntKey& k : kIntKeys) {
    if (profile.Read(kSettingsSection, k.key, value, kNumberBufferSize)) {
      settings.*k.field = IntOrZero(value);
    }
  }
  if (profile.Read(kSettingsSection, kScaleKey, value, kNumberBufferSize)) {
    settings.DisplayScale = DoubleOrZero(value);
  }
}

bool SaveSettingsFile(const std::filesystem::path& path, const ConversionSettings& settings) {
  std::string why;
  return SaveSettingsFile(path, settings, why);
}

bool SaveSettingsFile(const std::filesystem::path& path, const ConversionSettings& settings,
                      std::string& why) {
  ProfileFile profile;
  // Without this load, saving would drop the other sections and keys. A failed load stops before
  // the save, so an unreadable file is not replaced.
  if (!profile.Load(path)) {
    why = "the file there cannot be read";
    return false;
  }
  WriteSettingsSection(profile, settings);
  return profile.Save(path, why);
}

bool LoadSettingsFile(const std::filesystem::path& path, ConversionSettings& settings) {
  std::error_code ec;
  ProfileFile profile;
  // Existence is tested apart because Load accepts a missing file, which saving a new one depends
  // on.
  const bool ok = std::filesystem::exists(path, ec) && profile.Load(path);
  if (ok) ReadSettingsSection(profile, settings);
  ClampSettings(settings);
  return ok;
}

}  // namespace sarumo
