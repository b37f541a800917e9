#include "convert/point_rules.h"

#include <array>

namespace sarumo {
namespace {

void ToReal(const ConversionSettings& settings, bool asMarker, std::int32_t markerCode,
            TEntTen& point) {
  if (point.Temporary == 0) return;
  point.Temporary = 0;
  point.MarkerAngle = 0.0;
  if (asMarker) {
    point.Attr.PenStyle = kMarkerPenStyle;
    point.MarkerScale = settings.DisplayScale;
    point.MarkerCode = markerCode;
  } else {
    point.Attr.PenStyle = 0;
    point.MarkerCode = 0;
    point.MarkerScale = 1.0;
  }
}

}  // namespace

std::int32_t EndMarkerCode(std::int32_t shape) {
  static constexpr std::array<std::int32_t, kMarkerShapeCount> kCodes = {7, 3, 4, 6, 2, 1, 9};
  if (shape < 0 || shape >= kMarkerShapeCount) return 0;
  return kCodes[static_cast<std::size_t>(shape)];
}

void ToRealPoint(const ConversionSettings& settings, bool asMarker, TEntTen& point) {
  // In 64 bits so that an unclamped shape index cannot overflow; the result
  // always fits 32 bits.
  const auto code = static_cast<std::int32_t>(-(std::int64_t{settings.MarkerShape} + 1));
  ToReal(settings, asMarker, code, point);
}

void ToRealEndPoint(const ConversionSettings& settings, bool asMarker, TEntTen& point) {
  ToReal(settings, asMarker, EndMarkerCode(settings.MarkerShape), point);
}

void ToTemporaryPoint(const ConversionSettings& settings, TEntTen& point) {
  if (point.Temporary != 0) return;
  if (point.Attr.PenStyle == kMarkerPenStyle) {
    if (point.MarkerCode < 0 && settings.ReverseMarkers == 0) return;
    if (point.MarkerCode > 0 && settings.ReverseEndMarkers == 0) return;
  }
  point.Temporary = 1;
  point.MarkerCode = 0;
  point.MarkerAngle = 0.0;
  point.MarkerScale = 0.0;
}

}  // namespace sarumo
