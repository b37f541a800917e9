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
  // Written so that NaN, which compares false, also falls back to 1.0. A
  // scale below the dialog's lower limit is kept as a file gives it: that
  // limit is what a person may type, not a clamp.
  if (!(s.DisplayScale > 0.0)) {
    s.DisplayScale = 1.0;
  } else if (s.DisplayScale > kMaxDisplayScale) {
    s.DisplayScale = kMaxDisplayScale;
  }
}

}  // namespace sarumo
