// What a conversion does: direction, markers, and which points it touches.
#pragma once

#include <cstdint>
#include <string>

namespace sarumo {

inline constexpr int kMarkerShapeCount = 7;  // "＊", "○", "・", "＋", "□", "△", "×"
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
// MarkerShape into 0..6; DisplayScale not above 0 becomes 1.0, 1e8 or more becomes 1e8.
void ClampSettings(ConversionSettings& s);

}  // namespace sarumo
