// How many points a drawing holds, by what they are: temporary points, real
// points and point markers (real points drawn as a marker). Counted in the
// entity list, in the block definitions and among the SXF points of
// dimensions, each apart, for `sarumo-cli info`, the file list's point
// columns and the before-and-after of a conversion alike.
#pragma once

#include <cstddef>
#include <vector>

#include "jww/records.h"

namespace sarumo {

struct PointCounts {
  std::size_t Total = 0;
  std::size_t Temporary = 0;
  std::size_t Real = 0;     // every point that is not temporary, markers included
  std::size_t Markers = 0;  // real points drawn as a marker

  void Add(const TEntTen& p) {
    ++Total;
    if (p.Temporary != 0) {
      ++Temporary;
    } else {
      ++Real;
    }
    if (p.Attr.PenStyle == kMarkerPenStyle) ++Markers;
  }
  PointCounts& operator+=(const PointCounts& o) {
    Total += o.Total;
    Temporary += o.Temporary;
    Real += o.Real;
    Markers += o.Markers;
    return *this;
  }
  friend bool operator==(const PointCounts&, const PointCounts&) = default;
};

struct PointCensus {
  PointCounts ListPoints;  // point records of the entity list
  PointCounts DefPoints;   // point records inside block definitions
  PointCounts ListSxf;     // SXF points of the entity list's dimensions
  PointCounts DefSxf;      // SXF points of dimensions inside block definitions

  // All four together: what a conversion may change.
  PointCounts All() const {
    PointCounts sum = ListPoints;
    sum += DefPoints;
    sum += ListSxf;
    sum += DefSxf;
    return sum;
  }
  friend bool operator==(const PointCensus&, const PointCensus&) = default;
};

PointCensus CountPoints(const EntityList& entities, const std::vector<TEntBlockDef>& blockDefs);

}  // namespace sarumo
