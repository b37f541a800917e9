#include "cli/json.h"

#include <gtest/gtest.h>

#include <string>

namespace sarumo::cli {
namespace {

// IsUtf8 tells the texts JsonString keeps whole from those it changes.
TEST(JsonString, EscapesAndKeepsTheOutputUtf8) {
  struct Case {
    std::string In;
    std::string Want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(a "quoted" \ path)", R"("a \"quoted\" \\ path")"},
      {std::string("nul\0tab\tnl\nesc\x1b"
                   "del\x7f",
                   19),
       R"("nul\u0000tab\u0009nl\u000Aesc\u001Bdel\u007F")"},
      {"図面メモ", "\"図面メモ\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // four bytes, kept
      // Each byte that is not part of well-formed UTF-8 becomes U+FFFD.
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\x80", "\"\xEF\xBF\xBD\""},                                  // lone continuation
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"\xF4\x90\x80\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
      {"\xE3\x81", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},              // cut short at the end
      {"\xE3\x81\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},        // cut short by a quote
      {"\x83\x81\x83\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // Shift-JIS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(JsonString(c.In), c.Want);
    EXPECT_EQ(IsUtf8(c.In), c.Want.find("\xEF\xBF\xBD") == std::string::npos);
  }
  EXPECT_EQ(HexBytes(std::string("\xff.a\0\x10", 5)), "ff2e610010");
}

TEST(JsonWriter, PlacesCommasAndNesting) {
  JsonWriter json;
  json.BeginObject();
  json.Key("a").Number(-1);
  json.Key("b").BeginArray();
  json.BeginObject().Key("c").String("d").EndObject();
  json.BeginObject().EndObject();
  json.Number(std::uint64_t{18446744073709551615u});
  json.Null();
  json.EndArray();
  json.Key("e").BeginArray().EndArray();
  json.EndObject();
  EXPECT_EQ(json.Text(), R"({"a":-1,"b":[{"c":"d"},{},18446744073709551615,null],"e":[]})"
                         "\n");
}

}  // namespace
}  // namespace sarumo::cli
