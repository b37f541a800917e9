/*
 * Tallies a drawing's points into four separate counts, either from lists held in memory or record
 * by record as a stream is read.
 */
#include "jww/point_census.h"

namespace sarumo {
namespace {

void AddSxf(const EntityList& list, PointCounts& counts) {
  for (const TEntSunpo& d : list.Dimensions) {
    for (const TEntTen& p : d.SxfPoint) counts.Add(p);
  }
}

}  // namespace

PointCensus CountPoints(const EntityList& entities, const std::vector<TEntBlockDef>& blockDefs) {
  PointCensus c;
  for (const TEntTen& p : entities.Points) c.ListPoints.Add(p);
  AddSxf(entities, c.ListSxf);
  for (const TEntBlockDef& def : blockDefs) {
    for (const TEntTen& p : def.Entities.Points) c.DefPoints.Add(p);
    AddSxf(def.Entities, c.DefSxf);
  }
  return c;
}

// The flag stays set after the first block definition, so the visitor needs Reset before another
// drawing; otherwise its list points land in DefPoints.
void PointCensusVisitor::Record(const TEntTen& point) {
  (inDefinitions_ ? census_.DefPoints : census_.ListPoints).Add(point);
}

void PointCensusVisitor::Record(const TEntSunpo& dimension) {
  PointCounts& counts = inDefinitions_ ? census_.DefSxf : census_.ListSxf;
  for (const TEntTen& p : dimension.SxfPoint) counts.Add(p);
}

}  // namespace sarumo
