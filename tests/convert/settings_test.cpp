#include "convert/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sarumo {
namespace {

TEST(ConversionSettings, ClampKeepsShapeAndScaleInRange) {
  const struct {
    std::int32_t shape;
    double scale;
    std::int32_t wantShape;
    double wantScale;
  } cases[] = {
      {9, 1.0, 6, 1.0},
      {-3, 1.0, 0, 1.0},
      {0, 1.0, 0, 1.0},
      {6, 1.0, 6, 1.0},
      {3, 0.0, 3, 1.0},
      {3, -2.5, 3, 1.0},
      {3, 5e9, 3, 1e8},
      {3, 1e8, 3, 1e8},
      {3, 99999999.5, 3, 99999999.5},
      {3, 1e-9, 3, 1e-9},  // the dialog's lower limit is not a clamp
      {3, std::numeric_limits<double>::quiet_NaN(), 3, 1.0},
      {3, std::numeric_limits<double>::infinity(), 3, 1e8},
      {3, -std::numeric_limits<double>::infinity(), 3, 1.0},
      {std::numeric_limits<std::int32_t>::min(), 2.0, 0, 2.0},
      {std::numeric_limits<std::int32_t>::max(), 2.0, 6, 2.0},
  };
  for (const auto& c : cases) {
    ConversionSettings s;
    s.MarkerShape = c.shape;
    s.DisplayScale = c.scale;
    s.MakeMarkers = 5;  // untouched
    s.SettingsFileName = "/home/u/a.set";
    ClampSettings(s);
    EXPECT_EQ(s.MarkerShape, c.wantShape) << c.shape << " " << c.scale;
    EXPECT_EQ(s.DisplayScale, c.wantScale) << c.shape << " " << c.scale;
    EXPECT_EQ(s.MakeMarkers, 5);
    EXPECT_EQ(s.SettingsFileName, "/home/u/a.set");
  }
}

TEST(ConversionSettings, ResetRestoresDefaultsButKeepsTheFileName) {
  ConversionSettings s;
  s.Direction = 1;
  s.MakeMarkers = 5;
  s.IncludeSxfDimensions = 0;
  s.IncludeBlocks = 0;
  s.ReverseMarkers = 1;
  s.ReverseEndMarkers = 1;
  s.MarkerShape = 4;
  s.DisplayScale = 2.5;
  s.SettingsFileName = "/home/u/last.set";
  ResetSettings(s);
  EXPECT_EQ(s.Direction, 0);
  EXPECT_EQ(s.MakeMarkers, 0);
  EXPECT_EQ(s.IncludeSxfDimensions, 1);
  EXPECT_EQ(s.IncludeBlocks, 1);
  EXPECT_EQ(s.ReverseMarkers, 0);
  EXPECT_EQ(s.ReverseEndMarkers, 0);
  EXPECT_EQ(s.MarkerShape, 0);
  EXPECT_EQ(s.DisplayScale, 1.0);
  EXPECT_EQ(s.SettingsFileName, "/home/u/last.set");
}

}  // namespace
}  // namespace sarumo
