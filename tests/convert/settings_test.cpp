#include "convert/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sarumo {
namespace {

TEST(ConversionSettings, ClampKeepsShapeInRange) {
  const struct {
    std::int32_t shape;
    std::int32_t wantShape;
  } cases[] = {
      {9, 6},
      {-3, 0},
      {0, 0},
      {6, 6},
      {std::numeric_limits<std::int32_t>::min(), 0},
      {std::numeric_limits<std::int32_t>::max(), 6},
  };
  for (const auto& c : cases) {
    ConversionSettings s;
    s.MarkerShape = c.shape;
    s.DisplayScale = 2.0;
    s.MakeMarkers = 5;  // untouched
    s.SettingsFileName = "/home/u/a.set";
    ClampSettings(s);
    EXPECT_EQ(s.MarkerShape, c.wantShape) << c.shape;
    EXPECT_EQ(s.DisplayScale, 2.0);
    EXPECT_EQ(s.MakeMarkers, 5);
    EXPECT_EQ(s.SettingsFileName, "/home/u/a.set");
  }
}

// One rule for the scales a person may give (the dialog and --scale);
// ClampSettings keeps every scale above 0 up to the upper limit, also one
// below the lower limit as a settings file may hold it, and brings the rest
// to the upper limit or, when it is no scale at all, to 1.0.
TEST(ConversionSettings, ValidScalesAreKeptAndOthersClamped) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double scale;
    bool valid;
    double clamped;
  } cases[] = {
      {1.0, true, 1.0},
      {1e-8, true, 1e-8},
      {1e8, true, 1e8},
      {99999999.5, true, 99999999.5},
      {2.5e-8, true, 2.5e-8},
      {9.99e-9, false, 9.99e-9},
      {1e-9, false, 1e-9},
      {1e-300, false, 1e-300},
      {std::numeric_limits<double>::denorm_min(), false,
       std::numeric_limits<double>::denorm_min()},
      {100000001.0, false, 1e8},
      {5e9, false, 1e8},
      {kInf, false, 1e8},
      {0.0, false, 1.0},
      {-0.0, false, 1.0},
      {-2.5, false, 1.0},
      {-kInf, false, 1.0},
      {kNaN, false, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidDisplayScale(c.scale), c.valid) << c.scale;
    ConversionSettings s;
    s.DisplayScale = c.scale;
    ClampSettings(s);
    EXPECT_EQ(s.DisplayScale, c.clamped) << c.scale;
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
