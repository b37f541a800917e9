/*
 * Checks how conversion settings are written to and read from the [JW] section of a profile file.
 * A table first pins down the text form of floating-point values, since that form ends up in the
 * file. The fixture tests then put known bytes in a file or save over it, and compare the exact
 * bytes or the whole ConversionSettings afterwards. Loading changes the struct it is given instead
 * of building a new one, so most load tests start from values that differ from the defaults. The
 * last test goes through ProfileFile directly, with other sections in the same file.
 */
#include "convert/settings_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "file_test.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// The value is rounded to 15 significant digits before plain or exponent form is chosen. So
// 999999999999999.9 becomes 1E15 although it lies below 1e15, and 9.999999999999999e-6 comes out
// plain although it lies below 0.00001. Trailing zeros are dropped, and a positive exponent
// carries no plus sign.
TEST(FormatSettingsFloat, WritesTheGeneralFormat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {0.25, "0.25"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {1e8, "100000000"},
      {5e9, "5000000000"},
      {12345.678, "12345.678"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},  // 15 digits hide the binary error
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.00001, "0.00001"},  // the smallest plain magnitude
      {0.000012345, "0.000012345"},
      {9.999999999999999e-6, "0.00001"},  // rounds up into the plain range
      {0.0000099, "9.9E-6"},
      {1.5e-6, "1.5E-6"},
      {1e-9, "1E-9"},
      {-1e-7, "-1E-7"},
      {1e-300, "1E-300"},
      {999999999999999.0, "999999999999999"},  // 15 integer digits
      {123456789012345.67, "123456789012346"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {1.5e20, "1.5E20"},
      {1234567890123456789.0, "1.23456789012346E18"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSettingsFloat(c.value), c.text) << c.text;
}

class SettingsFileTest : public test::FileTest {
 protected:
  SettingsFileTest() : FileTest("a.set") {}
};

// Each value that goes into the file differs from its default, so a test can tell a key that was
// kept from one that was reset. All of them are in range, so clamping leaves them alone:
// MarkerShape 5 lies within 0 to 6.
ConversionSettings NonDefault() {
  ConversionSettings s;
  s.Direction = 1;
  s.MakeMarkers = 1;
  s.IncludeSxfDimensions = 0;
  s.IncludeBlocks = 0;
  s.ReverseMarkers = 1;
  s.ReverseEndMarkers = 1;
  s.MarkerShape = 5;
  s.DisplayScale = 0.25;
  s.SettingsFileName = "/home/u/";
  return s;
}

// Saving does not clamp; only the way back in does. The -3 written here would load as shape 0, as
// the "COD -3" case below shows.
TEST_F(SettingsFileTest, SaveWritesTheEightKeysInOrder) {
  ConversionSettings s = NonDefault();
  s.MarkerShape = -3;  // written as it stands
  ASSERT_TRUE(SaveSettingsFile(file_, s));
  EXPECT_EQ(Get(),
            "[JW]\r\nCHM=1\r\nCH1=1\r\nCH2=0\r\nCH3=0\r\nCH4=1\r\nCH5=1\r\nCOD=-3\r\n"
            "BAI=0.25\r\n");

  // Saving again to the same file must replace the eight values in place, not add a second section
  // or duplicate keys.
  ConversionSettings defaults;
  ASSERT_TRUE(SaveSettingsFile(file_, defaults));
  EXPECT_EQ(Get(),
            "[JW]\r\nCHM=0\r\nCH1=0\r\nCH2=1\r\nCH3=1\r\nCH4=0\r\nCH5=0\r\nCOD=0\r\nBAI=1\r\n");
}

TEST_F(SettingsFileTest, SaveKeepsTheRestOfTheFile) {
  // Section and key names match without regard to case and keep their spelling, so chm=1 turns
  // into chm=0. Keys already present stay where they are, BAI first here. Missing ones go in after
  // the last key of the section, before the blank line that separates it from [Set].
  Put("[Form]\r\nF1_X=192\r\n[jw]\r\nBAI=3\r\nUser=kept\r\nchm=1\r\n\r\n[Set]\r\nFTYP=2\r\n");
  ASSERT_TRUE(SaveSettingsFile(file_, ConversionSettings{}));
  EXPECT_EQ(Get(),
            "[Form]\r\nF1_X=192\r\n[jw]\r\nBAI=1\r\nUser=kept\r\nchm=0\r\nCH1=0\r\nCH2=1\r\n"
            "CH3=1\r\nCH4=0\r\nCH5=0\r\nCOD=0\r\n\r\n[Set]\r\nFTYP=2\r\n");
}

TEST_F(SettingsFileTest, SaveWritesADotInACommaLocale) {
  const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
  ConversionSettings s;
  s.DisplayScale = 0.25;
  const bool saved = SaveSettingsFile(file_, s);
  // Restored before any check can leave the test early, otherwise later tests would run with a
  // decimal comma. When setlocale returned null the locale never changed and the result proves
  // nothing, hence the skip.
  std::setlocale(LC_ALL, "C");
  if (!old) GTEST_SKIP() << "no comma locale installed";
  ASSERT_TRUE(saved);
  std::string value;
  ASSERT_TRUE(ReadProfileString("JW", "BAI", value, 22, file_));
  EXPECT_EQ(value, "0.25");
}

TEST_F(SettingsFileTest, SaveFailsWithoutTouchingWhatIsThereAndSaysWhy) {
  std::string why;
  EXPECT_FALSE(SaveSettingsFile(dir_ / "missing" / "a.set", ConversionSettings{}, why));
  EXPECT_NE(why, "");
  // Cleared so that the next check cannot pass on the message left by the first failure.
  why.clear();
  EXPECT_FALSE(SaveSettingsFile(dir_, ConversionSettings{}, why));  // a folder
  EXPECT_NE(why, "");
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_FALSE(SaveSettingsFile(dir_ / "missing" / "a.set", ConversionSettings{}));
}

// A key that is present but unreadable does not keep the old value: COD=x gives 0 and BAI=abc
// gives 1.0. An empty value counts as absent and does keep it. Values are cut to 21 characters
// before parsing, so 2.50000000000000000001E1 loses its exponent and loads as 2.5 instead of 25.
TEST_F(SettingsFileTest, LoadParsesClampsAndKeepsWhatIsMissing) {
  // Each file is read over NonDefault(); `want` lists what changes.
  const struct {
    const char* name;
    const char* file;
    void (*want)(ConversionSettings&);
  } cases[] = {
      {"all keys",
       "[JW]\r\nCHM=0\r\nCH1=0\r\nCH2=1\r\nCH3=1\r\nCH4=0\r\nCH5=0\r\nCOD=2\r\nBAI=1.5\r\n",
       [](ConversionSettings& s) {
         s.Direction = s.MakeMarkers = s.ReverseMarkers = s.ReverseEndMarkers = 0;
         s.IncludeSxfDimensions = s.IncludeBlocks = 1;
         s.MarkerShape = 2;
         s.DisplayScale = 1.5;
       }},
      {"COD 9", "[JW]\r\nCOD=9\r\n", [](ConversionSettings& s) { s.MarkerShape = 6; }},
      {"COD -3", "[JW]\r\nCOD=-3\r\n", [](ConversionSettings& s) { s.MarkerShape = 0; }},
      {"COD x", "[JW]\r\nCOD=x\r\n", [](ConversionSettings& s) { s.MarkerShape = 0; }},
      {"COD hex", "[JW]\r\nCOD=$3\r\n", [](ConversionSettings& s) { s.MarkerShape = 3; }},
      {"BAI 0", "[JW]\r\nBAI=0\r\n", [](ConversionSettings& s) { s.DisplayScale = 1.0; }},
      {"BAI negative", "[JW]\r\nBAI=-2\r\n", [](ConversionSettings& s) { s.DisplayScale = 1.0; }},
      {"BAI text", "[JW]\r\nBAI=abc\r\n", [](ConversionSettings& s) { s.DisplayScale = 1.0; }},
      {"BAI comma", "[JW]\r\nBAI=0,5\r\n", [](ConversionSettings& s) { s.DisplayScale = 1.0; }},
      {"BAI 5e9", "[JW]\r\nBAI=5e9\r\n", [](ConversionSettings& s) { s.DisplayScale = 1e8; }},
      {"BAI 1e-9", "[JW]\r\nBAI=1E-9\r\n", [](ConversionSettings& s) { s.DisplayScale = 1e-9; }},
      {"BAI 1e-300", "[JW]\r\nBAI=1e-300\r\n",
       [](ConversionSettings& s) { s.DisplayScale = 1e-300; }},
      {"CH1 5 kept as read", "[JW]\r\nCH1=5\r\n", [](ConversionSettings& s) { s.MakeMarkers = 5; }},
      {"CHM text", "[JW]\r\nCHM=yes\r\n", [](ConversionSettings& s) { s.Direction = 0; }},
      {"21 characters are read", "[JW]\r\nCOD=000000000000000000004\r\n",
       [](ConversionSettings& s) { s.MarkerShape = 4; }},
      {"the 22nd is cut off", "[JW]\r\nCOD=0000000000000000000004\r\n",
       [](ConversionSettings& s) { s.MarkerShape = 0; }},
      {"a longer float parses as another number", "[JW]\r\nBAI=2.50000000000000000001E1\r\n",
       [](ConversionSettings& s) { s.DisplayScale = 2.5; }},
      {"quotes and blanks", "[JW]\r\nCOD = \"1\" \r\nBAI='0.5'\r\n",
       [](ConversionSettings& s) {
         s.MarkerShape = 1;
         s.DisplayScale = 0.5;
       }},
      {"names ignore case", "[jw]\r\ncod=3\r\n", [](ConversionSettings& s) { s.MarkerShape = 3; }},
      {"empty values are absent", "[JW]\r\nCHM=\r\nCOD=\"\"\r\n", [](ConversionSettings&) {}},
      {"keys of other sections", "[Set]\r\nCOD=1\r\nBAI=7\r\n", [](ConversionSettings&) {}},
      {"an empty file", "", [](ConversionSettings&) {}},
  };
  for (const auto& c : cases) {
    Put(c.file);
    ConversionSettings got = NonDefault();
    // Both structs start out equal and are compared whole, so a field changed by a key that should
    // not affect it also fails the case.
    ConversionSettings want = NonDefault();
    c.want(want);
    // True means the file could be read, not that it held a setting; the empty file passes too.
    EXPECT_TRUE(LoadSettingsFile(file_, got)) << c.name;
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST_F(SettingsFileTest, OpeningAfterAResetGivesDefaultsForMissingKeys) {
  Put("[JW]\r\nCOD=3\r\n");
  ConversionSettings s = NonDefault();
  // Loading alone would leave DisplayScale at 0.25, because the file has no BAI. The reset brings
  // the defaults but keeps SettingsFileName, which is why the expected value sets it.
  ResetSettings(s);
  ASSERT_TRUE(LoadSettingsFile(file_, s));
  ConversionSettings want;
  want.MarkerShape = 3;
  want.SettingsFileName = "/home/u/";
  EXPECT_EQ(s, want);
}

// The struct is clamped even when the load fails, so a caller that carries on still holds a shape
// in range: 12 becomes 6.
TEST_F(SettingsFileTest, AMissingFileLoadsNothingButStillClamps) {
  ConversionSettings s = NonDefault();
  s.MarkerShape = 12;
  EXPECT_FALSE(LoadSettingsFile(dir_ / "none.set", s));
  ConversionSettings want = NonDefault();
  want.MarkerShape = 6;
  EXPECT_EQ(s, want);
}

TEST_F(SettingsFileTest, TheWindowStateFileSharesTheSection) {
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(file_));
  ASSERT_TRUE(profile.Write("Form", "F1_X", "192"));
  ASSERT_TRUE(profile.Write("Set", "FNAM", "/home/u/"));
  ConversionSettings s = NonDefault();
  // Below the smallest scale ValidDisplayScale accepts, yet it must survive the round trip
  // unchanged, written in exponent form.
  s.DisplayScale = 1e-9;
  WriteSettingsSection(profile, s);
  ASSERT_TRUE(profile.Save(file_));
  EXPECT_EQ(Get(),
            "[Form]\r\nF1_X=192\r\n[Set]\r\nFNAM=/home/u/\r\n[JW]\r\nCHM=1\r\nCH1=1\r\nCH2=0\r\n"
            "CH3=0\r\nCH4=1\r\nCH5=1\r\nCOD=5\r\nBAI=1E-9\r\n");

  ProfileFile reread;
  ASSERT_TRUE(reread.Load(file_));
  ConversionSettings got;
  // The file name is not among the eight keys, so it is set by hand; everything else in the
  // comparison has to come from the file or match a default.
  got.SettingsFileName = "/home/u/";
  ReadSettingsSection(reread, got);
  EXPECT_EQ(got, s);
}

}  // namespace
}  // namespace sarumo
