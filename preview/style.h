// How the display list is drawn, for every renderer alike: the colours of
// pens and points on a white or a black background, the figures of the
// point markers, and arcs as polylines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/display_model.h"

namespace sarumo {

enum class Background { kBlack, kWhite };

// 0xRRGGBB.
using Rgb = std::uint32_t;

// "#rrggbb".
std::string RgbHex(Rgb rgb);

Rgb BackgroundColor(Background background);

// The screen colours of pens 1 to 9. On black: 1 cyan, 2 white, 3 green,
// 4 yellow, 5 magenta, 6 blue, 7 teal, 8 red, 9 grey. On white, pen 2 is
// black and the light colours are darker. Any other pen (extended colours
// among them) is drawn as pen 2.
Rgb PenColor(std::uint16_t pen, Background background);

// Points have colours of their own, the same on either background:
// temporary points orange (#ff8c00), real points pink (#ff1493), point
// markers azure (#1e90ff).
Rgb PointColor(PointSort sort);

// The name of a marker shape: "＊", "○", "・", "＋", "□", "△", "×"; "?" for -1.
std::string MarkerShapeName(int shape);

// A marker's figure in a unit box (x and y from -1 to 1, y up): strokes as
// polylines (a closed one repeats its first point), and a circle when
// CircleRadius is non-zero, filled when FillCircle is set. A shape of -1 (a
// code no shape has) is a diamond, unlike any of the seven.
struct MarkerGlyph {
  std::vector<std::vector<Vec2>> Polylines;
  double CircleRadius = 0.0;
  bool FillCircle = false;
};

MarkerGlyph MarkerGlyphOf(int shape);

// The scale a marker is drawn at: its own, held within 0.2 to 20 so that a
// damaged or extreme value neither hides the marker nor covers the drawing;
// 1 when it is not above 0.
double MarkerDrawScale(double scale);

// The points of an arc, at most 96 segments for a whole turn and at least
// 4; a closed arc ends at its first point.
std::vector<Vec2> ArcPolyline(const DisplayArc& arc);

}  // namespace sarumo
