// How many points a drawing holds, by what they are: temporary points, real
// points and point markers (real points drawn as a marker). Counted in the
// entity list, in the block definitions and among the SXF points of
// dimensions, each apart, for `sarumo-cli info`, the file list's point
// columns, the preview and the before-and-after of a conversion alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jww/dimension.h"
#include "jww/entity_stream.h"
#include "jww/records.h"

namespace sarumo {

// The one definition of each sort of point, for every count and every
// picture of points: a point is temporary when its Temporary field is
// non-zero, whatever its pen style; every other point is real; a point
// marker is a real point drawn as a marker (pen style kMarkerPenStyle). A
// temporary point that keeps the marker pen style (the way back leaves it)
// is no marker.
inline bool IsTemporaryPoint(const TEntTen& p) {
  return p.Temporary != 0;
}
inline bool IsPointMarker(const TEntTen& p) {
  return !IsTemporaryPoint(p) && p.Attr.PenStyle == kMarkerPenStyle;
}

struct PointCounts {
  std::size_t Total = 0;
  std::size_t Temporary = 0;
  std::size_t Real = 0;     // every point that is not temporary, markers included
  std::size_t Markers = 0;  // real points drawn as a marker (IsPointMarker)
  // Of the markers, those of a negative marker code (the marker shapes) and
  // of a positive one (end points: dots, arrows): which of them the way back
  // touches depends on the settings.
  std::size_t RealShapeMarkers = 0;
  std::size_t RealEndMarkers = 0;

  void Add(const TEntTen& p) {
    ++Total;
    if (IsTemporaryPoint(p)) {
      ++Temporary;
      return;
    }
    ++Real;
    if (!IsPointMarker(p)) return;
    ++Markers;
    if (p.MarkerCode < 0) ++RealShapeMarkers;
    if (p.MarkerCode > 0) ++RealEndMarkers;
  }
  PointCounts& operator+=(const PointCounts& o) {
    Total += o.Total;
    Temporary += o.Temporary;
    Real += o.Real;
    Markers += o.Markers;
    RealShapeMarkers += o.RealShapeMarkers;
    RealEndMarkers += o.RealEndMarkers;
    return *this;
  }
  friend bool operator==(const PointCounts&, const PointCounts&) = default;
};

struct PointCensus {
  PointCounts ListPoints;  // point records of the entity list
  PointCounts DefPoints;   // point records inside block definitions
  PointCounts ListSxf;     // SXF points of the entity list's dimensions
  PointCounts DefSxf;      // SXF points of dimensions inside block definitions

  // Every point a drawing of `version` holds: the SXF points count only from
  // the version that has them (kSxfDimensionVersion); before it a
  // dimension's SXF fields are empty and are no points.
  PointCounts All(std::int32_t version) const {
    PointCounts sum = ListPoints;
    sum += DefPoints;
    if (version >= kSxfDimensionVersion) {
      sum += ListSxf;
      sum += DefSxf;
    }
    return sum;
  }
  friend bool operator==(const PointCensus&, const PointCensus&) = default;
};

PointCensus CountPoints(const EntityList& entities, const std::vector<TEntBlockDef>& blockDefs);

// The same census taken while a stream is read record by record
// (VisitEntityList, then VisitBlockDefs), without keeping the records.
class PointCensusVisitor : public RecordVisitor {
 public:
  void Record(const TEntSen&) override {}
  void Record(const TEntEnko&) override {}
  void Record(const TEntTen& point) override;
  void Record(const TEntMoji&) override {}
  void Record(const TEntSunpo& dimension) override;
  void Record(const TEntSolid&) override {}
  void Record(const TEntBlock&) override {}
  void BlockDef(const TEntBlockDef&) override { inDefinitions_ = true; }

  // Back to an empty census, for the next drawing.
  void Reset() { *this = PointCensusVisitor(); }
  const PointCensus& Census() const { return census_; }

 private:
  PointCensus census_;
  bool inDefinitions_ = false;
};

}  // namespace sarumo
