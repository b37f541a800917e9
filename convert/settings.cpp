#include "convert/settings.h"

namespace sarumo {

void ResetSettings(ConversionSettings& s) {
  std::string keep = std::move(s.SettingsFileName);
  s = ConversionSettings{};
  s.SettingsFileName = std::move(keep);
}

bool ValidDisplayScale(double scale) {
  return scale >= kMinDisplayScale && scale <= kMaxDisplayScale;
}

void ClampSettings(ConversionSettings& s) {
  if (s.MarkerShape < 0) s.MarkerShape = 0;
  if (s.MarkerShape > kMarkerShapeCount - 1) s.MarkerShape = kMarkerShapeCount - 1;
  if (ValidDisplayScale(s.DisplayScale)) return;
  // Written so that NaN, which compares false, also falls back to 1.0.
  if (!(s.DisplayScale > 0.0)) {
    s.DisplayScale = 1.0;
  } else if (s.DisplayScale < kMinDisplayScale) {
    s.DisplayScale = kMinDisplayScale;
  } else {
    s.DisplayScale = kMaxDisplayScale;
  }
}

}  // namespace sarumo
