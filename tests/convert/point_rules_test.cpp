/*
 * Checks how a point record is turned between temporary and real in place, and which marker codes
 * the conversion gives it. One table runs a chosen rule on a copy of an input point and compares
 * the result with a complete expected point, so a field changed by mistake fails as surely as one
 * left unchanged. A second table pins the marker code and end-point code of shapes 0 to 6, then
 * tries shapes outside that range. The two small builders hold no state, so the rows do not depend
 * on each other or on their order.
 */
#include "convert/point_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace sarumo {
namespace {

// A point whose coordinates and other attribute fields must survive every rule.
TEntTen Point(std::uint8_t penStyle, std::int32_t temporary, std::int32_t code, double angle,
              double scale) {
  TEntTen p;
  // These fields get fixed nonzero values, so a rule that cleared or overwrote one would make the
  // whole-record comparison fail.
  p.Attr.AttrLong = 0x01020304;
  p.Attr.PenStyle = penStyle;
  p.Attr.PenColor = 5;
  p.Attr.PenWidth = 7;
  p.Attr.LayerA = 3;
  p.Attr.LayerB = 11;
  p.Attr.AttrShort = 0x20;
  p.X = 12.5;
  p.Y = -7.25;
  p.Temporary = temporary;
  p.MarkerCode = code;
  p.MarkerAngle = angle;
  p.MarkerScale = scale;
  return p;
}

// Selects which of the three conversion functions the loop calls for a row.
enum class Rule { kReal, kRealEnd, kTemporary };

ConversionSettings Settings(std::int32_t shape, double scale, std::int32_t reverseMarkers,
                            std::int32_t reverseEndMarkers) {
  ConversionSettings s;
  s.MarkerShape = shape;
  s.DisplayScale = scale;
  s.ReverseMarkers = reverseMarkers;
  s.ReverseEndMarkers = reverseEndMarkers;
  return s;
}

// Forward rules act on any nonzero Temporary, so 5 and -1 count like 1, and a point with 0 stays
// as it is. The marker code is -1 - shape: shape 4 gives -5, and the largest int32 gives exactly
// the smallest, where negating shape + 1 would overflow. In reverse, pen style 100 with a negative
// code needs ReverseMarkers nonzero, a positive code needs ReverseEndMarkers, and code 0 needs
// neither.
TEST(PointRules, ChangeOnlyWhatTheRuleSays) {
  const struct {
    const char* name;
    Rule rule;
    ConversionSettings settings;
    // Passed to the forward rules only; kTemporary rows hold false as a filler. When it is false
    // the shape and scale in the settings have no effect: shape 2 with scale 3.0 still ends as
    // code 0, scale 1.0.
    bool asMarker;
    TEntTen in;
    TEntTen want;
  } cases[] = {
      // Forward: real points are never touched.
      {"real plain point, forward", Rule::kReal, Settings(4, 2.5, 0, 0), true,
       Point(1, 0, 0, 0.0, 0.0), Point(1, 0, 0, 0.0, 0.0)},
      {"real marker, forward plain", Rule::kReal, Settings(0, 1.0, 0, 0), false,
       Point(100, 0, -3, 45.0, 2.0), Point(100, 0, -3, 45.0, 2.0)},
      {"real marker, forward end point", Rule::kRealEnd, Settings(4, 2.5, 0, 0), true,
       Point(100, 0, 5, 30.0, 3.0), Point(100, 0, 5, 30.0, 3.0)},
      // Forward as plain points: scale 1.0.
      {"temporary 5 counts as temporary", Rule::kReal, Settings(0, 1.0, 0, 0), false,
       Point(1, 5, 0, 0.0, 0.0), Point(0, 0, 0, 0.0, 1.0)},
      {"temporary marker to plain point", Rule::kReal, Settings(2, 3.0, 0, 0), false,
       Point(100, 1, -3, 45.0, 2.0), Point(0, 0, 0, 0.0, 1.0)},
      {"temporary end marker to plain point", Rule::kRealEnd, Settings(2, 3.0, 0, 0), false,
       Point(100, 1, 4, 45.0, 2.0), Point(0, 0, 0, 0.0, 1.0)},
      // Forward as markers.
      {"shape 4 scale 2.5", Rule::kReal, Settings(4, 2.5, 0, 0), true, Point(1, 1, 0, 0.0, 0.0),
       Point(100, 0, -5, 0.0, 2.5)},
      {"shape 4 scale 2.5, end point", Rule::kRealEnd, Settings(4, 2.5, 0, 0), true,
       Point(1, 1, 0, 0.0, 0.0), Point(100, 0, 2, 0.0, 2.5)},
      {"temporary marker gets the new shape", Rule::kReal, Settings(6, 0.5, 0, 0), true,
       Point(100, -1, -2, 90.0, 4.0), Point(100, 0, -7, 0.0, 0.5)},
      {"unclamped shape, end point", Rule::kRealEnd, Settings(7, 1.0, 0, 0), true,
       Point(1, 1, 0, 0.0, 0.0), Point(100, 0, 0, 0.0, 1.0)},
      {"unclamped shape, no overflow", Rule::kReal,
       Settings(std::numeric_limits<std::int32_t>::max(), 1.0, 0, 0), true,
       Point(1, 1, 0, 0.0, 0.0), Point(100, 0, std::numeric_limits<std::int32_t>::min(), 0.0, 1.0)},
      // Reverse: scale 0.0, pen style kept.
      {"temporary point, reverse", Rule::kTemporary, Settings(0, 1.0, 1, 1), false,
       Point(100, 1, -2, 45.0, 2.0), Point(100, 1, -2, 45.0, 2.0)},
      {"plain real point, reverse", Rule::kTemporary, Settings(0, 1.0, 0, 0), false,
       Point(1, 0, 0, 0.0, 0.0), Point(1, 1, 0, 0.0, 0.0)},
      {"marker -2, ReverseMarkers off", Rule::kTemporary, Settings(0, 1.0, 0, 1), false,
       Point(100, 0, -2, 45.0, 2.0), Point(100, 0, -2, 45.0, 2.0)},
      {"marker -2, ReverseMarkers on", Rule::kTemporary, Settings(0, 1.0, 1, 0), false,
       Point(100, 0, -2, 45.0, 2.0), Point(100, 1, 0, 0.0, 0.0)},
      {"marker -2, ReverseMarkers 5", Rule::kTemporary, Settings(0, 1.0, 5, 0), false,
       Point(100, 0, -2, 45.0, 2.0), Point(100, 1, 0, 0.0, 0.0)},
      {"end marker 9, ReverseEndMarkers off", Rule::kTemporary, Settings(0, 1.0, 1, 0), false,
       Point(100, 0, 9, 45.0, 2.0), Point(100, 0, 9, 45.0, 2.0)},
      {"end marker 9, ReverseEndMarkers on", Rule::kTemporary, Settings(0, 1.0, 0, 1), false,
       Point(100, 0, 9, 45.0, 2.0), Point(100, 1, 0, 0.0, 0.0)},
      {"marker code 0 always passes", Rule::kTemporary, Settings(0, 1.0, 0, 0), false,
       Point(100, 0, 0, 10.0, 3.0), Point(100, 1, 0, 0.0, 0.0)},
      // The filters look at markers only.
      {"pen 1 with a stray negative code", Rule::kTemporary, Settings(0, 1.0, 0, 0), false,
       Point(1, 0, -2, 0.0, 0.0), Point(1, 1, 0, 0.0, 0.0)},
  };
  for (const auto& c : cases) {
    // The rules edit the point they are given, and the table is const, so each row works on its
    // own copy.
    TEntTen p = c.in;
    switch (c.rule) {
      case Rule::kReal:
        ToRealPoint(c.settings, c.asMarker, p);
        break;
      case Rule::kRealEnd:
        ToRealEndPoint(c.settings, c.asMarker, p);
        break;
      case Rule::kTemporary:
        ToTemporaryPoint(c.settings, p);
        break;
    }
    // The single-field checks come first so that a failure names the field; EXPECT lets the later
    // ones run too.
    EXPECT_EQ(p.Attr.PenStyle, c.want.Attr.PenStyle) << c.name;
    EXPECT_EQ(p.Temporary, c.want.Temporary) << c.name;
    EXPECT_EQ(p.MarkerCode, c.want.MarkerCode) << c.name;
    EXPECT_EQ(p.MarkerAngle, c.want.MarkerAngle) << c.name;
    EXPECT_EQ(p.MarkerScale, c.want.MarkerScale) << c.name;
    EXPECT_EQ(p, c.want) << c.name;  // coordinates and other attribute fields too
  }
}

TEST(PointRules, EachShapeHasItsMarkerAndEndPointCode) {
  const struct {
    std::int32_t shape, code, endCode;
  } cases[] = {
      {0, -1, 7}, {1, -2, 3}, {2, -3, 4}, {3, -4, 6}, {4, -5, 2}, {5, -6, 1}, {6, -7, 9},
  };
  // The end-point codes follow no formula in the shape number, so each is spelled out, while the
  // plain ones count down from -1.
  for (const auto& c : cases) {
    const ConversionSettings s = Settings(c.shape, 1.0, 0, 0);
    // Temporary must be nonzero here, or both forward rules would leave the point alone and its
    // code would stay 0. The copy for the end point is taken before either conversion runs.
    TEntTen point = Point(1, 1, 0, 0.0, 0.0);
    TEntTen end = point;
    ToRealPoint(s, true, point);
    ToRealEndPoint(s, true, end);
    EXPECT_EQ(point.MarkerCode, c.code) << c.shape;
    EXPECT_EQ(end.MarkerCode, c.endCode) << c.shape;
    EXPECT_EQ(EndMarkerCode(c.shape), c.endCode) << c.shape;
  }
  // -1 and 7 lie just outside the valid shapes at either end; the others are far out. All must
  // give 0 instead of a neighbouring shape's code.
  for (std::int32_t shape : {-1, 7, 100, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(EndMarkerCode(shape), 0) << shape;
  }
}

}  // namespace
}  // namespace sarumo
