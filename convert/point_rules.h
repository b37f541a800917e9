// The three rules that turn a point record temporary (仮点) → real (実点) and
// back. They change only Attr.PenStyle, Temporary and the three marker fields.
#pragma once

#include <cstdint>

#include "convert/settings.h"
#include "jww/records.h"

namespace sarumo {

// Positive marker code for a dimension end point of the given shape index
// (0..6: 7, 3, 4, 6, 2, 1, 9); 0 for any other index.
std::int32_t EndMarkerCode(std::int32_t shape);

// Forward rule: a temporary point becomes real, as a marker of the chosen
// shape (code -(MarkerShape + 1)) and scale when `asMarker`, else as a plain
// point. A real point is left untouched.
void ToRealPoint(const ConversionSettings& settings, bool asMarker, TEntTen& point);

// Forward rule for the first two extension points of a dimension: as
// ToRealPoint, with the marker code from EndMarkerCode.
void ToRealEndPoint(const ConversionSettings& settings, bool asMarker, TEntTen& point);

// Reverse rule: a real point becomes temporary. Markers with a negative code
// only when ReverseMarkers is set, with a positive code only when
// ReverseEndMarkers is set. The pen style is kept, so a converted marker
// stays at pen style 100.
void ToTemporaryPoint(const ConversionSettings& settings, TEntTen& point);

}  // namespace sarumo
