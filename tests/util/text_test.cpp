#include "util/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "util/encoding.h"

namespace sarumo {
namespace {

TEST(IntOrZero, FollowsTheIntegerSyntax) {
  const struct {
    std::string text;
    std::int32_t want;
  } cases[] = {
      {"42", 42},
      {"  42", 42},
      {"42 ", 0},
      {"-7", -7},
      {"+7", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"X10", 16},
      {"-$10", -16},
      {"abc", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {std::string("42\0\0", 4), 42},
      {"4 2", 0},
      {"$", 0},
      {"1.5", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IntOrZero(c.text), c.want) << '"' << c.text << '"';
}

TEST(DoubleOrZero, ParsesDecimalWithADotWhateverTheLocale) {
  // A comma locale must not change the syntax.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    std::string text;
    double want;
  } cases[] = {
      {"1.5", 1.5}, {"1e-3", 0.001}, {"1,5", 0.0}, {"", 0.0},    {" -2.5E2", -250.0},
      {"abc", 0.0}, {"1.5x", 0.0},   {"inf", 0.0}, {"nan", 0.0}, {std::string("3\0", 2), 3.0},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleOrZero(c.text), c.want) << '"' << c.text << '"';
  if (old) std::setlocale(LC_NUMERIC, "C");
}

TEST(CleanText, KeepsDoubleByteCharactersWhole) {
  const struct {
    std::string in, list, stored;
  } cases[] = {
      {"A\r\nB", "AB", "AB"},
      {"A^mB", "A^mB", "AB"},
      {"A^MB", "A^MB", "A^MB"},
      {"^m", "^m", " "},
      {"\r\n", "", " "},
      {"", "", ""},
      {"A^", "A^", "A^"},
      // 0x81 0x0A: the second byte of a double-byte character stays.
      {"\x81\x0A"
       "B",
       "\x81\x0A"
       "B",
       "\x81\x0A"
       "B"},
      // 0x81 0x5E followed by 'm': the ^ belongs to the character, so no "^m".
      {"\x81\x5Em", "\x81\x5Em", "\x81\x5Em"},
      {"\xA0\x01\xFE", "\xA0\xFE", "\xA0\xFE"},
      {"\x81", "\x81", "\x81"},  // a lead byte at the end is copied alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanListText(c.in), c.list);
    EXPECT_EQ(CleanStoredText(c.in), c.stored);
  }
}

TEST(Encoding, DecodesShiftJisAndUtf16ForDisplay) {
  EXPECT_EQ(SjisToUtf8("\x95\x5C"), "表");
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x68\x88", 2)), "表");
  EXPECT_EQ(Utf8ToSjis("表"), "\x95\x5C");
  EXPECT_EQ(SjisToUtf8("A\x80"), "A\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sarumo

namespace sarumo {
namespace {

TEST(Encoding, Utf16CoversSurrogatesAndBrokenInput) {
  const struct {
    std::string in, out;
  } cases[] = {
      {std::string("A\0", 2), "A"},
      {std::string("\xE9\x00", 2), "é"},
      {std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},  // U+1F600 as a surrogate pair
      {std::string("\x3D\xD8"
                   "A\0",
                   4),
       "\xEF\xBF\xBD"
       "A"},                                         // a high surrogate alone
      {std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},  // a low surrogate alone
      {std::string("A\0B", 3), "A\xEF\xBF\xBD"},     // an odd byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16LeToUtf8(c.in), c.out);
}

// Folders that end in a backslash come through whole, wherever the quotes
// are: Explorer passes a drive's root as "D:\", and people quote folders
// copied from its address bar.
TEST(SplitCommandLine, BackslashesAreAlwaysThemselves) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {R"("C:\Program Files\Sarumo\sarumo.exe" "D:\")",
       V{R"(C:\Program Files\Sarumo\sarumo.exe)", R"(D:\)"}},
      {R"(sarumo.exe "C:\")", V{"sarumo.exe", R"(C:\)"}},
      {R"(sarumo.exe "C:\図面\" "D:\my folder\b.jww")",
       V{"sarumo.exe", R"(C:\図面\)", R"(D:\my folder\b.jww)"}},
      {R"(sarumo.exe C:\図面\ \\server\share\)",
       V{"sarumo.exe", R"(C:\図面\)", R"(\\server\share\)"}},
      {"  x\t a\t\t b  ", V{"x", "a", "b"}},
      {R"(x "" a"b c"d)", V{"x", "", "ab cd"}},
      {R"(x "open to the end)", V{"x", "open to the end"}},
      {"", V{}},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(SplitCommandLine(line), want) << line;
}

}  // namespace
}  // namespace sarumo
