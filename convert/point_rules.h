// The three rules that turn a point record temporary (仮点) → real (実点) and
// back. They change only Attr.PenStyle, Temporary and the three marker fields.
#pragma once

#include <cstdint>

#include "convert/settings.h"
#include "jww/point_census.h"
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

// Whether the reverse rule makes a real point temporary: a plain point
// always; a marker (pen style 100) of a negative code only with
// ReverseMarkers, of a positive code only with ReverseEndMarkers, of code 0
// always.
bool ReverseRuleTakes(const ConversionSettings& settings, bool marker, std::int32_t markerCode);

// Which points of a drawing of `version` a conversion applies the rules to:
// those of the entity list always, the four SXF points of dimensions when
// IncludeSxfDimensions is set and the drawing has them (version 420 on),
// those inside block definitions when IncludeBlocks is set.
struct ConversionScope {
  bool Sxf = false;
  bool Blocks = false;
};
ConversionScope ScopeOf(const ConversionSettings& settings, std::int32_t version);

// Whether converting a drawing of `version` whose points `census` counts
// would change any point with these settings: forward (Direction 0) when a
// point within the scope is temporary, reverse when a real point within it
// is one ReverseRuleTakes.
bool ConversionChangesPoints(const PointCensus& census, std::int32_t version,
                             const ConversionSettings& settings);

}  // namespace sarumo
