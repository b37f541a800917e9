// Small drawings composed field by field for the display model, the SVG
// writer, the render command and the window's preview: one entity of each
// kind, and a block definition that inserts itself.
#pragma once

#include <cstdint>
#include <numbers>
#include <string>

#include "drawing_fixture.h"

namespace sarumo::test {

// A version 7.00 JWW drawing holding, in this order:
//   a line (0,0)-(10,0), pen 3;
//   an arc at (10,20), radius 5, from 0 through a quarter turn, tilted a
//     quarter turn, flatness 0.5;
//   a temporary point (1,1), a real point (2,2) and a real marker (3,3),
//     code -2 (○), angle 30, scale 2;
//   a text "A&B" at (5,5) to (8,5), height 2, angle 0;
//   a dimension (20,0)-(30,0) with the text "10" (height 1.5) and SXF points at (21,0)
//     (temporary) and (22,0), (23,0), (24,0) (real);
//   a solid (40,0) (44,0) (44,4) (40,4) of its own colour 0x00336699 (stored
//     as 0x00BBGGRR, so red 0x99, green 0x66, blue 0x33);
//   an insertion of block definition 1 at (100,50), scale 2 by 3, turned a
//     quarter turn;
// and the block definition 1, holding a line (0,0)-(1,0) and a temporary
// point (1,1).
inline std::string OneOfEachKindJww() {
  Bytes b;
  EntityBytes e(b, 700);
  b.count(9);
  TEntSen line = Line(0, 0, 10, 0);
  line.Attr.PenColor = 3;
  e.tag("CDataSen").line(line);
  TEntEnko arc;
  arc.Attr = MakeAttr(1, 1);
  arc.R = {10, 20, 5, 0, std::numbers::pi / 2, std::numbers::pi / 2, 0.5};
  e.tag("CDataEnko").arc(arc);
  e.tag("CDataTen").point(Pt(1, 1, 1));
  e.tag("CDataTen").point(Pt(2, 2, 0));
  e.tag("CDataTen").point(Marker(3, 3, 0, -2, 30.0, 2.0));
  TEntMoji text = Text(5, 5, "A&B");
  text.R[2] = 8;
  text.R[3] = 5;
  text.R[4] = 1;  // character width
  text.R[5] = 2;  // character height
  e.tag("CDataMoji").text(text);
  TEntSunpo dim = Dim(20, {Pt(21, 0, 1), Pt(22, 0, 0), Pt(23, 0, 0), Pt(24, 0, 0)});
  dim.DimText.R[5] = 1.5;  // character height
  e.tag("CDataSunpou").dimension(dim);
  TEntSolid solid;
  solid.Attr = MakeAttr(1, 10);
  solid.R = {40, 0, 44, 0, 44, 4, 40, 4};
  solid.SolidColor = 0x00336699;
  e.tag("CDataSolid").solid(solid);
  TEntBlock insert;
  insert.Attr = MakeAttr(1, 1);
  insert.R = {100, 50, 2, 3, std::numbers::pi / 2};
  insert.N1 = 1;
  e.tag("CDataBlock").block(insert);

  b.count(1);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 1, 0, 0, "B", 2);
  e.tag("CDataSen").line(Line(0, 0, 1, 0));
  e.tag("CDataTen").point(Pt(1, 1, 1));
  b.i32(0);  // no bound images

  JwwBuilder builder(700);
  builder.Split(15).Body(b.str());
  return builder.Build();
}

// A version 7.00 JWW drawing of a line (0,0)-(10,0), a temporary point
// (5,5) and an insertion of block definition 1, which holds nothing but `k`
// insertions of itself: expanded down to the depth limit, some k^16 visits
// of records.
inline std::string SelfInsertingBlockJww(int k) {
  Bytes b;
  EntityBytes e(b, 700);
  b.count(3);
  e.tag("CDataSen").line(Line(0, 0, 10, 0));
  e.tag("CDataTen").point(Pt(5, 5, 1));
  TEntBlock insert;
  insert.Attr = MakeAttr(1, 1);
  insert.R = {1, 1, 1, 1, 0};
  insert.N1 = 1;
  e.tag("CDataBlock").block(insert);

  b.count(1);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 1, 0, 0, "B", k);
  for (int i = 0; i < k; ++i) e.tag("CDataBlock").block(insert);
  b.i32(0);  // no bound images

  JwwBuilder builder(700);
  builder.Split(15).Body(b.str());
  return builder.Build();
}

}  // namespace sarumo::test
