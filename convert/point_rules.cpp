/*
 * Rewrites point records in place between temporary and real, and predicts from counts alone
 * whether a conversion would change a drawing. ToRealPoint and ToRealEndPoint differ just in the
 * marker code they hand to ToReal, which does the rewriting. ToTemporaryPoint and
 * ConversionChangesPoints both ask ReverseRuleTakes, so the reverse prediction follows the same
 * rule as the reverse conversion.
 */
#include "convert/point_rules.h"

#include <array>

#include "jww/dimension.h"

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
  // The range test must come before the cast to size_t, where -1 would turn into a huge index.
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

bool ReverseRuleTakes(const ConversionSettings& settings, bool marker, std::int32_t markerCode) {
  if (!marker) return true;
  if (markerCode < 0) return settings.ReverseMarkers != 0;
  if (markerCode > 0) return settings.ReverseEndMarkers != 0;
  return true;
}

void ToTemporaryPoint(const ConversionSettings& settings, TEntTen& point) {
  if (point.Temporary != 0) return;
  // The pen style alone tells a marker, so a code left on a plain point does not hold it back.
  if (!ReverseRuleTakes(settings, point.Attr.PenStyle == kMarkerPenStyle, point.MarkerCode)) return;
  point.Temporary = 1;
  point.MarkerCode = 0;
  point.MarkerAngle = 0.0;
  point.MarkerScale = 0.0;
}

ConversionScope ScopeOf(const ConversionSettings& settings, std::int32_t version) {
  ConversionScope scope;
  scope.Sxf = settings.IncludeSxfDimensions != 0 && version >= kSxfDimensionVersion;
  scope.Blocks = settings.IncludeBlocks != 0;
  return scope;
}

bool ConversionChangesPoints(const PointCensus& census, std::int32_t version,
                             const ConversionSettings& settings) {
  const ConversionScope scope = ScopeOf(settings, version);
  PointCounts within = census.ListPoints;
  if (scope.Sxf) within += census.ListSxf;
  if (scope.Blocks) within += census.DefPoints;
  // SXF points inside block definitions need both switches, hence their separate count.
  if (scope.Sxf && scope.Blocks) within += census.DefSxf;
  if (settings.Direction == 0) return within.Temporary > 0;
  // The real points the reverse rule takes: all but the markers it leaves.
  std::size_t left = 0;
  // The rule looks at the sign of the code, so -1 and 1 stand for all markers of that sign. With
  // 10 real points, 4 of them shape markers, and ReverseMarkers off, left is 4 and 10 > 4 reports
  // a change.
  if (!ReverseRuleTakes(settings, true, -1)) left += within.RealShapeMarkers;
  if (!ReverseRuleTakes(settings, true, 1)) left += within.RealEndMarkers;
  return within.Real > left;
}

}  // namespace sarumo
