#include "legacy/jwk.h"

#include <gtest/gtest.h>

#include <string>

#include "legacy_fixture.h"

namespace sarumo {
namespace {

using test::JwkHeaderBytes;
using test::TempFolder;

TEST(JwkFixture, HeaderIsTwoLinesOf200Bytes) {
  const std::string h = JwkHeaderBytes("ABC", "XYZ");
  ASSERT_EQ(h.size(), 400u);
  EXPECT_EQ(h.substr(40, 32), "ABC" + std::string(29, ' '));
  EXPECT_EQ(h.substr(72, 32), "XYZ" + std::string(29, ' '));
  // The settings line is 99 pairs of digit and comma, 198 bytes, plus the break, so the header
  // ends at 200 + 200 = 400.
  EXPECT_EQ(h.substr(398, 2), "\r\n");
}

TEST(ReadJwkInfo, NeedsAll400Bytes) {
  struct Case {
    std::size_t length;
    bool expected;
  };
  const std::string whole = JwkHeaderBytes("ABC", "XYZ") + std::string(500, '9');
  TempFolder dir;
  // At 104 bytes both memos are present but the header is not whole, so the read fails; 399 and
  // 400 mark the edge, and 900 adds bytes that are ignored.
  for (Case c :
       {Case{0, false}, Case{104, false}, Case{399, false}, Case{400, true}, Case{900, true}}) {
    jwk::THeader h{"old memo", "old memo"};
    EXPECT_EQ(ReadJwkInfo(dir.Write("x.jwk", whole.substr(0, c.length)), h), c.expected)
        << c.length << " bytes";
    if (c.expected) {
      EXPECT_EQ(h.Memo1, "ABC" + std::string(29, ' '));
      EXPECT_EQ(h.Memo2, "XYZ" + std::string(29, ' '));
    } else {
      // The old memos must be gone, or a caller reusing the header would show them for the wrong
      // file.
      EXPECT_EQ(h, jwk::THeader{}) << c.length << " bytes";
    }
  }
}

TEST(ReadJwkInfo, TakesCharacters41To104OfLine1WhateverTheFileHolds) {
  struct Case {
    const char* label;
    std::string head20;
    char pad;
    std::string want1, want2;
  };
  // A head20 shorter than 20 bytes is filled with spaces, which keeps the memos at offsets 40 and
  // 72. "a,b\r\nc,d" takes 8 bytes and 12 spaces; counting from the break instead would shift both
  // memos.
  const Case cases[] = {
      {"zero padded", "", '\0', std::string("ABC") + std::string(29, '\0'),
       std::string("XYZ") + std::string(29, '\0')},
      {"space padded", "", ' ', "ABC" + std::string(29, ' '), "XYZ" + std::string(29, ' ')},
      // No signature: a JWW or JWC signature in front changes nothing.
      {"JWW signature in front", "JwwData.", ' ', "ABC" + std::string(29, ' '),
       "XYZ" + std::string(29, ' ')},
      {"JWC signature in front", "jw_cad(c)data.......", ' ', "ABC" + std::string(29, ' '),
       "XYZ" + std::string(29, ' ')},
      // A line break early in line 1 still counts among its 200 bytes.
      {"line break before the memos", "a,b\r\nc,d", ' ', "ABC" + std::string(29, ' '),
       "XYZ" + std::string(29, ' ')},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    jwk::THeader h;
    ASSERT_TRUE(ReadJwkInfo(dir.Write("x.jwk", JwkHeaderBytes("ABC", "XYZ", c.pad, c.head20)), h))
        << c.label;
    EXPECT_EQ(h.Memo1, c.want1) << c.label;
    EXPECT_EQ(h.Memo2, c.want2) << c.label;
  }
}

TEST(ReadJwkInfo, MissingFileOrFolderFailsAndClears) {
  TempFolder dir;
  jwk::THeader h{"old", "old"};
  EXPECT_FALSE(ReadJwkInfo(dir.Path() / "missing.jwk", h));
  EXPECT_EQ(h, jwk::THeader{});
  // A folder exists but gives no 400 bytes to read, so it fails as a missing file does.
  EXPECT_FALSE(ReadJwkInfo(dir.Path(), h));
}

TEST(ReadJwkInfoFromBytes, SameRulesInMemory) {
  jwk::THeader h;
  const std::string bytes = JwkHeaderBytes("ABC", "XYZ");
  EXPECT_FALSE(ReadJwkInfoFromBytes(std::string_view(bytes).substr(0, 399), h));
  EXPECT_TRUE(ReadJwkInfoFromBytes(bytes, h));
  EXPECT_EQ(h.Memo2, "XYZ" + std::string(29, ' '));
}

}  // namespace
}  // namespace sarumo
