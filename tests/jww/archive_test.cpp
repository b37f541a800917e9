#include "jww/archive.h"

#include <gtest/gtest.h>

#include "byte_builder.h"

namespace sarumo {
namespace {

std::string Prefix(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ArchiveString, EncodesEachLengthForm) {
  const struct {
    std::size_t len;
    std::string prefix;
  } cases[] = {
      {0, Prefix({0x00})},
      {254, Prefix({0xFE})},
      {255, Prefix({0xFF, 0xFF, 0x00})},
      {256, Prefix({0xFF, 0x00, 0x01})},
      {600, Prefix({0xFF, 0x58, 0x02})},
      {65533, Prefix({0xFF, 0xFD, 0xFF})},
  };
  for (const auto& c : cases) {
    std::string body;
    for (std::size_t i = 0; i < c.len; ++i) body.push_back(static_cast<char>(i * 7));
    ByteWriter out;
    WriteArchiveString(out, ArchiveString(body));
    EXPECT_EQ(out.Data(), c.prefix + body) << c.len;
    ByteCursor in(out.Data());
    EXPECT_EQ(ReadArchiveString(in).Bytes, body) << c.len;
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);
  }
}

TEST(ArchiveString, ReadsTheLongestNarrowForm) {
  std::string file = Prefix({0xFF, 0xFF, 0xFF}) + std::string(65535, 'a');
  ByteCursor in(file);
  EXPECT_EQ(ReadArchiveString(in).Bytes.size(), 65535u);
  EXPECT_TRUE(in.Ok());
}

TEST(ArchiveString, KeepsZeroBytesAndControlCharacters) {
  std::string body("a\0b\r\n", 5);
  ByteWriter out;
  WriteArchiveString(out, ArchiveString(body));
  ByteCursor in(out.Data());
  EXPECT_EQ(ReadArchiveString(in).Bytes, body);
}

TEST(ArchiveString, WideFormRoundTrips) {
  test::Bytes b;
  b.wstr(u"表A").wstr(u"");
  ByteCursor in(b);
  ArchiveString s = ReadArchiveString(in);
  ArchiveString e = ReadArchiveString(in);
  ASSERT_TRUE(in.Ok());
  EXPECT_TRUE(s.Wide);
  EXPECT_EQ(s.Bytes, std::string("\x68\x88\x41\x00", 4));
  EXPECT_TRUE(e.Wide);
  EXPECT_TRUE(e.Empty());
  ByteWriter out;
  WriteArchiveString(out, s);
  WriteArchiveString(out, e);
  EXPECT_EQ(out.Data(), b.str());
}

TEST(ArchiveString, CleaningWideTextDropsControlsAndCaretM) {
  test::Bytes in;
  in.wstr(u"A^m\rB");
  ByteCursor c(in);
  ArchiveString cleaned = CleanStoredText(ReadArchiveString(c));
  test::Bytes want;
  want.wstr(u"AB");
  ByteWriter out;
  WriteArchiveString(out, cleaned);
  EXPECT_EQ(out.Data(), want.str());
  EXPECT_EQ(CleanStoredText(ArchiveString(std::string("\x0D\x00", 2), true)).Bytes,
            std::string("\x20\x00", 2));
}

TEST(ArchiveString, ReadEndingInsideTheFieldFails) {
  const std::string cases[] = {"", Prefix({0x05}) + "abc", Prefix({0xFF, 0x10}),
                               Prefix({0xFF, 0x00, 0x01}) + std::string(255, 'x'),
                               Prefix({0xFF, 0xFE, 0xFF, 0x02, 0x41})};
  for (const auto& c : cases) {
    ByteCursor in(c);
    ReadArchiveString(in);
    EXPECT_FALSE(in.Ok()) << c.size();
  }
}

TEST(ArchiveCount, EncodesBothForms) {
  const struct {
    std::int32_t value;
    std::string bytes;
  } cases[] = {
      {0, Prefix({0x00, 0x00})},
      {65534, Prefix({0xFE, 0xFF})},
      {65535, Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, Prefix({0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const auto& c : cases) {
    ByteWriter out;
    WriteArchiveCount(out, c.value);
    EXPECT_EQ(out.Data(), c.bytes);
    ByteCursor in(c.bytes);
    EXPECT_EQ(ReadArchiveCount(in), c.value);
    EXPECT_TRUE(in.Ok());
  }
  const std::string truncated = Prefix({0xFF, 0xFF, 0x01});
  ByteCursor shortCount(truncated);
  ReadArchiveCount(shortCount);
  EXPECT_FALSE(shortCount.Ok());
}

}  // namespace
}  // namespace sarumo
