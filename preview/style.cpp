/*
 * Fixes how display items look, independent of the output format: colours, marker figures in a
 * unit box, and arcs broken into points. The functions keep no state, and input outside their
 * tables gets a fallback instead of an error, so a renderer can pass on values from a drawing
 * unchecked.
 */
#include "preview/style.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace sarumo {

std::string RgbHex(Rgb rgb) {
  // Room for "#", six digits and the terminating zero; the mask below keeps the number to six
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

Rgb BackgroundColor(Background background) {
  return background == Background::kBlack ? 0x000000 : 0xFFFFFF;
}

Rgb PenColor(std::uint16_t pen, Background background) {
  static constexpr std::array<Rgb, 9> kOnBlack = {0x00FFFF, 0xFFFFFF, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                                  0x4060FF, 0x00C0C0, 0xFF0000, 0xA0A0A0};
  static constexpr std::array<Rgb, 9> kOnWhite = {0x0090B0, 0x000000, 0x008000, 0xA08000, 0xC000C0,
                                                  0x0000FF, 0x008080, 0xE00000, 0x808080};
  // Pens count from 1 and the tables from 0: pen 3 reads entry 2, while pens 0 and 10 read entry
  // 1, the colour of pen 2.
  const std::size_t i = pen >= 1 && pen <= 9 ? pen - 1u : 1u;
  return background == Background::kBlack ? kOnBlack[i] : kOnWhite[i];
}

Rgb PointColor(PointSort sort) {
  switch (sort) {
    case PointSort::kTemporary:
      return 0xFF8C00;
    case PointSort::kReal:
      return 0xFF1493;
    case PointSort::kMarker:
      return 0x1E90FF;
  }
  return 0xFF1493;
}

std::string MarkerShapeName(int shape) {
  static constexpr std::array<const char*, 7> kNames = {"＊", "○", "・", "＋", "□", "△", "×"};
  if (shape < 0 || shape >= 7) return "?";
  return kNames[static_cast<std::size_t>(shape)];
}

MarkerGlyph MarkerGlyphOf(int shape) {
  MarkerGlyph g;
  // The cosine of 30 degrees: the points (±s, ±0.5) lie on the unit circle, which makes the star's
  // strokes equally long and the triangle equilateral.
  const double s = std::sqrt(3.0) / 2;
  switch (shape) {
    case 0:  // ＊: three strokes through the centre
      g.Polylines = {{{0, -1}, {0, 1}}, {{-s, -0.5}, {s, 0.5}}, {{-s, 0.5}, {s, -0.5}}};
      break;
    case 1:  // ○
      g.CircleRadius = 1.0;
      break;
    case 2:  // ・
      g.CircleRadius = 0.4;
      g.FillCircle = true;
      break;
    case 3:  // ＋
      g.Polylines = {{{-1, 0}, {1, 0}}, {{0, -1}, {0, 1}}};
      break;
    case 4:  // □
      g.Polylines = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}};
      break;
    case 5:  // △
      g.Polylines = {{{0, 1}, {-s, -0.5}, {s, -0.5}, {0, 1}}};
      break;
    case 6:  // ×
      g.Polylines = {{{-1, -1}, {1, 1}}, {{-1, 1}, {1, -1}}};
      break;
    default:  // a code without a shape
      g.Polylines = {{{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}}};
      break;
  }
  return g;
}

double MarkerDrawScale(double scale) {
  // Written as a negation so that NaN lands here as well; clamp would hand it back. Infinity
  // becomes 20.
  if (!(scale > 0.0)) return 1.0;
  return std::clamp(scale, 0.2, 20.0);
}

std::vector<Vec2> ArcPolyline(const DisplayArc& arc) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const double sweep = arc.Closed ? kTurn : std::clamp(arc.Sweep, -kTurn, kTurn);
  // A quarter turn gets 24 segments of 3.75 degrees each.
  const int segments =
      std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / kTurn * 96)), 4, 96);
  std::vector<Vec2> points;
  points.reserve(static_cast<std::size_t>(segments) + 1);
  for (int k = 0; k <= segments; ++k) {
    // The last point of a closed arc is computed from Start itself, since adding a full turn could
    // round to a slightly different point.
    const double t = k == segments && arc.Closed ? arc.Start : arc.Start + sweep * k / segments;
    points.push_back({arc.Centre.X + arc.AxisU.X * std::cos(t) + arc.AxisV.X * std::sin(t),
                      arc.Centre.Y + arc.AxisU.Y * std::cos(t) + arc.AxisV.Y * std::sin(t)});
  }
  return points;
}

}  // namespace sarumo
