// What a conversion does: direction, markers, and which points it touches.
#pragma once

#include <cstdint>
#include <string>

namespace sarumo {

inline constexpr int kMarkerShapeCount = 7;  // "＊", "○", "・", "＋", "□", "△", "×"
// The scales a marker may be given: from kMinDisplayScale to
// kMaxDisplayScale, both included.
inline constexpr double kMinDisplayScale = 1e-8;
inline constexpr double kMaxDisplayScale = 1e8;

struct ConversionSettings {
  std::int32_t Direction = 0;             // 0: 仮点→実点; non-zero: 実点→仮点
  std::int32_t MakeMarkers = 0;           // forward: converted points become markers
  std::int32_t IncludeSxfDimensions = 1;  // also the four extension points of dimensions
  std::int32_t IncludeBlocks = 1;         // also points and dimensions inside block definitions
  std::int32_t ReverseMarkers = 0;        // reverse: markers with a negative code too
  std::int32_t ReverseEndMarkers = 0;     // reverse: markers with a positive code too
  std::int32_t MarkerShape = 0;           // 0..6
  double DisplayScale = 1.0;              // scale given to markers
  std::string SettingsFileName;           // last settings file saved or opened
  friend bool operator==(const ConversionSettings&, const ConversionSettings&) = default;
};

// Every field but SettingsFileName back to its default.
void ResetSettings(ConversionSettings& s);
// Whether a person may give a marker `scale`: the settings dialog and
// --scale take only these scales. False for NaN.
bool ValidDisplayScale(double scale);
// MarkerShape into 0..6; a DisplayScale not above 0 (or NaN) becomes 1.0,
// one above kMaxDisplayScale becomes kMaxDisplayScale. A scale above 0 but
// below kMinDisplayScale, as a settings file may hold it, is kept.
void ClampSettings(ConversionSettings& s);

}  // namespace sarumo
