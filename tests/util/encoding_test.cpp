// Shift-JIS (code page 932) and UTF-8 both ways, the same on every system:
// what the system's own conversion knows beyond the other systems' (or
// lacks) must not show in a drawing's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "util/encoding.h"
#include "util/os.h"

namespace sarumo {
namespace {

// "#" marks a byte that was given up on, so that each one shows.
constexpr const char* kBad = "#";

std::string Utf8Of(std::uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Cp932, ToUtf8) {
  const struct {
    const char* Name;
    std::string In, Out;
  } cases[] = {
      {"Empty", "", ""},
      {"Ascii", std::string("a\0~\\\x7F", 5), std::string("a\0~\\\x7F", 5)},
      {"Kanji", "\x95\x5C\x8E\xA6", "表示"},
      {"HalfWidthKatakana", "\xB1\xDF\xA1", "ｱﾟ｡"},
      {"NecSpecial", "\x87\x40\x87\x90", "①≒"},
      {"NecSelectedIbm", "\xED\x40\xEE\xEF", "纊ⅰ"},
      {"Ibm", "\xFA\x40\xFC\x4B", "ⅰ黑"},
      {"UserDefined", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97"},
      {"Microsoft", "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\xCA", "～∥－￠￢"},
      {"TrailByte80", "\x81\x80\x82\xA0", "÷あ"},
      // Bytes that are no character: each is given up on alone.
      {"Byte80",
       "A\x80"
       "B",
       "A#B"},
      {"ByteA0", "\xA0", "#"},
      {"BytesFDToFF", "\xFD\xFE\xFF", "###"},
      {"Byte80AfterALeadByte", "\x82\x80\x95\x5C", "##表"},
      {"Byte80BetweenCharacters", "\x95\x5C\x80\x95\x5C", "表#表"},
      {"LeadByteAtTheEnd", "A\x81", "A#"},
      {"LeadByteBeforeASpace", "\x81\x20\x82\xA0", "# あ"},
      {"TrailByte7F", "\x81\x7F", "#\x7F"},
      {"UnassignedRow", "\x85\x40", "#@"},
      {"UnassignedBeforeKatakana", "\x84\xBF", "#ｿ"},
      {"UnassignedBeforeALeadByte", "\x88\x9E\x88\x9F", "#梭#"},
      {"UnassignedIbm", "\xFC\x4C", "#L"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(os::Cp932ToUtf8(c.In, kBad), c.Out);
  }
  EXPECT_EQ(SjisToUtf8("A\x80"), "A\xEF\xBF\xBD");
}

TEST(Cp932, FromUtf8) {
  const struct {
    const char* Name;
    std::string In, Out;
  } cases[] = {
      {"Empty", "", ""},
      {"Ascii", std::string("a\0~\\\x7F", 5), std::string("a\0~\\\x7F", 5)},
      {"Kanji", "表示", "\x95\x5C\x8E\xA6"},
      {"HalfWidthKatakana", "ｱﾟ", "\xB1\xDF"},
      {"NecSpecial", "①≒㈱№", "\x87\x40\x81\xE0\x87\x8A\x87\x82"},
      // Of the two codes of an IBM character, the IBM one.
      {"Ibm", "ⅰ￤", "\xFA\x40\xFA\x55"},
      {"UserDefined", "\xEE\x80\x80\xEE\x80\x81", "\xF0\x40\xF0\x41"},
      // Look-alikes written with the code of the character they resemble.
      {"WaveDash", "〜～", "\x81\x60\x81\x60"},
      {"Minus", "−－", "\x81\x7C\x81\x7C"},
      {"DoubleVerticalLine", "‖∥", "\x81\x61\x81\x61"},
      {"Dashes", "—―", "\x81\x5C\x81\x5C"},
      {"CentPoundNot", "¢£¬", "\x81\x91\x81\x92\x81\xCA"},
      {"YenAndOverline", "¥‾", "\x5C\x7E"},
      // Characters without a code: each of their bytes is given up on.
      {"Latin", "éñ", "####"},
      {"BrokenBar", "¦", "##"},
      {"C1Control", "\xC2\x80", "##"},
      {"NoBreakSpace", "\xC2\xA0", "##"},
      {"PrivateUseF8F0", "\xEF\xA3\xB0", "###"},
      {"PrivateUseF8F3", "\xEF\xA3\xB3", "###"},
      {"NotInJis", "仿", "###"},
      {"Replacement", "\xEF\xBF\xBD", "###"},
      {"OutsideTheBmp", "表\xF0\x9F\x98\x80表", "\x95\x5C####\x95\x5C"},
      // Bytes that are not UTF-8.
      {"Invalid", "表\xFF表", "\x95\x5C#\x95\x5C"},
      {"Overlong", "\xC0\xAF", "##"},
      {"Surrogate", "\xED\xA0\x80x", "###x"},
      {"CutAtTheEnd", "A\xE8\xA1", "A##"},
      {"CutBeforeAnother",
       "\xE8\xA1"
       "A",
       "##A"},
      {"AboveU10FFFF", "\xF4\x90\x80\x80", "####"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(os::Utf8ToCp932(c.In, kBad), c.Out);
  }
  EXPECT_EQ(Utf8ToSjis("é表"), "??\x95\x5C");
}

// Every single byte, every pair of bytes after a lead byte and every
// character of the BMP, folded into one number. Its value is iconv's (glibc
// 2.36), which the system's own conversion must match exactly.
TEST(Cp932, WholeTableAsIconvHasIt) {
  std::uint64_t hash = 14695981039346656037ull;
  auto fold = [&hash](const std::string& s) {
    for (char ch : s) {
      hash ^= static_cast<unsigned char>(ch);
      hash *= 1099511628211ull;
    }
    hash ^= 0xFF;
    hash *= 1099511628211ull;
  };
  for (int b = 0; b < 256; ++b) fold(os::Cp932ToUtf8(std::string(1, static_cast<char>(b)), kBad));
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      fold(os::Cp932ToUtf8(std::string(pair, 2), kBad));
    }
  }
  for (std::uint32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    fold(os::Utf8ToCp932(Utf8Of(c), kBad));
  }
  EXPECT_EQ(hash, 14151553659805243731ull);
}

}  // namespace
}  // namespace sarumo
