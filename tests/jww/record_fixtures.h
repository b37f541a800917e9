// Small, ordinary entity records for stream tests: every value is one the
// writer keeps as it is, so a record written back gives the bytes it was
// built from.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "entity_builder.h"
#include "jww/records.h"

namespace sarumo::test {

inline TEntTen Point(double x, std::int32_t temporary = 1) {
  TEntTen p;
  p.Attr = MakeAttr(1, 2);
  p.X = x;
  p.Y = -x;
  p.Temporary = temporary;
  return p;
}

inline TEntSen Line(double x) {
  TEntSen l;
  l.Attr = MakeAttr(1, 3);
  l.StartX = x;
  l.StartY = 1.0;
  l.EndX = x + 10.0;
  l.EndY = 2.0;
  return l;
}

inline TEntEnko Arc(double r) {
  TEntEnko a;
  a.Attr = MakeAttr(2, 4);
  for (std::size_t i = 0; i < a.R.size(); ++i) a.R[i] = r + static_cast<double>(i);
  a.N1 = 1;
  return a;
}

inline TEntMoji Text(ArchiveString s1, ArchiveString s2) {
  TEntMoji t;
  t.Attr = MakeAttr(1, 5);
  for (std::size_t i = 0; i < t.R.size(); ++i) t.R[i] = 0.5 * static_cast<double>(i);
  t.N1 = 3;
  t.String1 = std::move(s1);
  t.String2 = std::move(s2);
  return t;
}

inline TEntSolid Solid(std::uint16_t penColor, std::int32_t solidColor) {
  TEntSolid s;
  s.Attr = MakeAttr(1, penColor);
  for (std::size_t i = 0; i < s.R.size(); ++i) s.R[i] = static_cast<double>(i);
  s.SolidColor = solidColor;
  return s;
}

inline TEntBlock Block(std::int32_t defNumber) {
  TEntBlock b;
  b.Attr = MakeAttr(1, 0);
  b.R = {1.0, 2.0, 1.0, 1.0, 0.0};
  b.N1 = defNumber;
  return b;
}

inline TEntSunpo Dimension() {
  TEntSunpo d;
  d.Attr = MakeAttr(0, 1);
  d.DimLine = Line(5.0);
  d.DimText = Text("", "1500");
  d.SxfMode = 1;
  d.SxfLine1 = Line(6.0);
  d.SxfLine2 = Line(7.0);
  for (TEntTen& p : d.SxfPoint) p = Point(7.0);
  return d;
}

// Appends a record to its array and to the order list.
template <typename Record>
void Add(EntityList& list, std::vector<Record>& records, std::int32_t kind, Record r) {
  records.push_back(std::move(r));
  list.EntityOrder.push_back({kind, static_cast<std::int32_t>(records.size() - 1)});
}

}  // namespace sarumo::test
