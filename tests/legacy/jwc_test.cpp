/*
 * Checks how JWC drawings are recognised and how their two memos are read. The fixture's own
 * layout is pinned first, because the later tests build their input from it. Recognition and
 * reading are then tested apart: IsJwcFile goes by the first 20 bytes, while ReadJwcInfo asks only
 * for a full 800-byte header and ignores the signature. Most input passes through a file in a
 * TempFolder; the last test applies the same rules to bytes in memory.
 */
#include "legacy/jwc.h"

#include <gtest/gtest.h>

#include <string>

#include "legacy_fixture.h"

namespace sarumo {
namespace {

using test::JwcHeaderBytes;
using test::kJwcSig;
using test::TempFolder;

// The text must be at most 32 bytes: the subtraction is unsigned, so a longer one would wrap to a
// huge count. "ABC" gets 29 pad characters.
std::string Padded(std::string_view text, char pad) {
  std::string s(text);
  s.append(32 - s.size(), pad);
  return s;
}

TEST(JwcFixture, HeaderIsFourLinesOf200Bytes) {
  const std::string h = JwcHeaderBytes("ABC", "XYZ");
  ASSERT_EQ(h.size(), 800u);
  EXPECT_EQ(h.substr(0, 20), "jw_cad(c)data.......");
  // Memo 1 starts at 20 signature + 20 settings bytes = 40, and memo 2 at 40 + 32 = 72.
  EXPECT_EQ(h.substr(40, 32), "ABC" + std::string(29, ' '));
  EXPECT_EQ(h.substr(72, 32), "XYZ" + std::string(29, ' '));
  EXPECT_EQ(h.substr(198, 2), "\r\n");
}

TEST(IsJwcFile, ComparesTheFirst20BytesExactly) {
  struct Case {
    const char* label;
    std::string bytes;
    bool expected;
  };
  // The zero-byte case passes the length 20 explicitly, since a plain C string would end at the \0
  // and test a 13-byte file instead.
  const Case cases[] = {
      {"whole header", JwcHeaderBytes("ABC", "XYZ"), true},
      {"the 20 signature bytes alone", std::string(kJwcSig), true},
      {"19 bytes of the signature", std::string(kJwcSig.substr(0, 19)), false},
      {"zero byte in the signature", std::string("jw_cad(c)data\0......", 20), false},
      {"upper case", "JW_CAD(C)DATA.......", false},
      {"JWW drawing", "JwwData." + std::string(40, '\0'), false},
      {"JWS drawing", "JwsData" + std::string(40, '.'), false},
      {"empty file", "", false},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    // The name stays the same and Write truncates the old file, so only the content can change the
    // answer.
    EXPECT_EQ(IsJwcFile(dir.Write("x.jwc", c.bytes)), c.expected) << c.label;
  }
}

TEST(IsJwcFile, FalseForMissingFileAndFolder) {
  TempFolder dir;
  EXPECT_FALSE(IsJwcFile(dir.Path() / "missing.jwc"));
  EXPECT_FALSE(IsJwcFile(dir.Path()));
}

TEST(ReadJwcInfo, NeedsAll800Bytes) {
  struct Case {
    std::size_t length;
    bool expected;
  };
  const std::string whole = JwcHeaderBytes("ABC", "XYZ") + std::string(300, '9');
  TempFolder dir;
  // Both memos are complete at 104 bytes, yet that length must still fail: the edge is 799 against
  // 800. The 300 extra bytes in the 1100 case must not matter.
  for (Case c : {Case{0, false}, Case{103, false}, Case{104, false}, Case{799, false},
                 Case{800, true}, Case{1100, true}}) {
    // Filled beforehand, so that a failed read which leaves the header untouched is caught.
    jwc::THeader h{"old memo", "old memo"};
    EXPECT_EQ(ReadJwcInfo(dir.Write("x.jwc", whole.substr(0, c.length)), h), c.expected)
        << c.length << " bytes";
    if (c.expected) {
      EXPECT_EQ(h.Memo1, "ABC" + std::string(29, ' '));
      EXPECT_EQ(h.Memo2, "XYZ" + std::string(29, ' '));
    } else {
      // A failed read leaves the header empty, not holding the previous file's memos.
      EXPECT_EQ(h, jwc::THeader{}) << c.length << " bytes";
    }
  }
}

TEST(ReadJwcInfo, TakesMemoFieldsByteForByte) {
  struct Case {
    const char* label;
    std::string memo1, memo2;
    char pad;
    std::string want1, want2;
  };
  // Padding is kept, not trimmed, so the wanted strings are 32 bytes long: "AB\r\nCD" is 6 bytes
  // and gets 26 spaces. That case also fails a reader that splits the header at line breaks.
  const Case cases[] = {
      {"space padded", "ABC", "XYZ", ' ', "ABC" + std::string(29, ' '),
       "XYZ" + std::string(29, ' ')},
      {"zero padded", "ABC", "XYZ", '\0', std::string("ABC") + std::string(29, '\0'),
       std::string("XYZ") + std::string(29, '\0')},
      // "図面" and "メモ" in Shift-JIS; the second byte of 0x83 0x81 is no control byte.
      {"Shift-JIS", "\x90\x7D\x96\xCA", "\x83\x81\x83\x82", ' ',
       "\x90\x7D\x96\xCA" + std::string(28, ' '), "\x83\x81\x83\x82" + std::string(28, ' ')},
      {"line break inside a memo", "AB\r\nCD", "", ' ', "AB\r\nCD" + std::string(26, ' '),
       std::string(32, ' ')},
      {"full 32 characters", std::string(32, 'M'), std::string(32, 'N'), ' ', std::string(32, 'M'),
       std::string(32, 'N')},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    jwc::THeader h;
    ASSERT_TRUE(ReadJwcInfo(dir.Write("x.jwc", JwcHeaderBytes(c.memo1, c.memo2, c.pad)), h))
        << c.label;
    EXPECT_EQ(h.Memo1, c.want1) << c.label;
    EXPECT_EQ(h.Memo2, c.want2) << c.label;
  }
}

TEST(ReadJwcInfo, DoesNotTestTheSignature) {
  TempFolder dir;
  jwc::THeader h;
  // The 8-byte signature is filled up to 20 with spaces, so memo 1 still starts at offset 40.
  EXPECT_TRUE(ReadJwcInfo(dir.Write("x.bak", JwcHeaderBytes("ABC", "", ' ', "JwwData.")), h));
  EXPECT_EQ(h.Memo1, Padded("ABC", ' '));
}

TEST(ReadJwcInfo, MissingFileFailsAndClears) {
  TempFolder dir;
  jwc::THeader h{"old", "old"};
  EXPECT_FALSE(ReadJwcInfo(dir.Path() / "missing.jwc", h));
  EXPECT_EQ(h, jwc::THeader{});
}

TEST(ReadJwcInfoFromBytes, SameRulesInMemory) {
  jwc::THeader h;
  const std::string bytes = JwcHeaderBytes("ABC", "XYZ", '\0');
  EXPECT_FALSE(ReadJwcInfoFromBytes(std::string_view(bytes).substr(0, 799), h));
  EXPECT_EQ(h, jwc::THeader{});
  EXPECT_TRUE(ReadJwcInfoFromBytes(bytes, h));
  EXPECT_EQ(h.Memo1, std::string("ABC") + std::string(29, '\0'));
}

}  // namespace
}  // namespace sarumo
