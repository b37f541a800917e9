/*
 * Checks the length prefixes of stored strings and counts, and the cleaning of text, mostly
 * against bytes spelled out by hand. Typically a value goes through a ByteWriter, its bytes are
 * compared with a Prefix literal, and a ByteCursor over the same bytes reads the value back.
 * Failure is state kept on the cursor or writer, so the tests ask Ok() after a call: an empty
 * string alone could also be a valid empty field.
 */
#include "jww/archive.h"

#include <gtest/gtest.h>

#include "byte_builder.h"

namespace sarumo {
namespace {

// Takes ints, so values above 0x7F can be listed without a narrowing error, and cuts each to one
// byte.
std::string Prefix(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Body(std::size_t len) {
  std::string body(len, '\0');
  // Steps of 7 run through all 256 byte values before they repeat, so a body shifted by a few
  // bytes does not compare equal, as one made of a single repeated byte would.
  for (std::size_t i = 0; i < len; ++i) body[i] = static_cast<char>(i * 7);
  return body;
}

// Narrow lengths in bytes, wide ones in characters; each string is written
// whole, with the prefix stated, and reads back the same.
TEST(ArchiveString, EncodesEachLengthFormAndNeverCuts) {
  const struct {
    // Each form ends where its field needs a value as an escape: 254 is the last one-byte length
    // because 0xFF leads on, and 65533 the last uint16 one. Lengths are stored low byte first: 600
    // is 0x0258, so 58 02, and 70000 is 0x11170, so 70 11 01 00. A wide string puts FF FE FF in
    // front and starts again at the one-byte form.
    std::size_t len;
    bool wide;
    std::string prefix;
  } cases[] = {
      {0, false, Prefix({0x00})},
      {254, false, Prefix({0xFE})},
      {255, false, Prefix({0xFF, 0xFF, 0x00})},
      {256, false, Prefix({0xFF, 0x00, 0x01})},
      {600, false, Prefix({0xFF, 0x58, 0x02})},
      {65533, false, Prefix({0xFF, 0xFD, 0xFF})},
      // 0xFFFE announces the wide form, 0xFFFF a uint32 length.
      {65534, false, Prefix({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {65535, false, Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, false, Prefix({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
      {254, true, Prefix({0xFF, 0xFE, 0xFF, 0xFE})},
      {255, true, Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {65533, true, Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
      {65534, true, Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, true, Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const auto& c : cases) {
    // A wide character takes two bytes, so 254 characters have a body of 508 bytes while the
    // prefix still says 254.
    const std::string body = Body(c.wide ? 2 * c.len : c.len);
    ByteWriter out;
    WriteArchiveString(out, ArchiveString(body, c.wide));
    EXPECT_TRUE(out.Ok()) << c.len;
    EXPECT_EQ(out.Data().size(), c.prefix.size() + body.size()) << c.len << " wide " << c.wide;
    EXPECT_EQ(out.Data().substr(0, c.prefix.size()), c.prefix) << c.len << " wide " << c.wide;
    // Compared inside EXPECT_TRUE, so a mismatch does not print two bodies of up to 140,000 bytes.
    EXPECT_TRUE(out.Data().substr(c.prefix.size()) == body) << c.len << " wide " << c.wide;
    ByteCursor in(out.Data());
    const ArchiveString back = ReadArchiveString(in);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.Wide, c.wide);
    EXPECT_TRUE(back.Bytes == body) << c.len << " wide " << c.wide;
  }
}

// 0xFF 0xFFFF announces a uint32 length, not a 65,535-byte string.
TEST(ArchiveString, ReadsTheUint32LengthForm) {
  const std::string file = Prefix({0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}) + "abcd";
  ByteCursor in(file);
  EXPECT_EQ(ReadArchiveString(in).Bytes, "abc");
  EXPECT_TRUE(in.Ok());
  // The byte left is the d: length 3 took abc, and all seven bytes before it were used as prefix.
  EXPECT_EQ(in.Remaining(), 1u);
}

// A claimed length beyond the data fails at the length, before anything of
// that size is made.
TEST(ArchiveString, ALengthPastTheEndFailsTheRead) {
  const struct {
    const char* what;
    std::string bytes;
    // What the error asks for is the claimed length itself, not the number of bytes lacking.
    std::size_t need;
  } cases[] = {
      {"narrow, uint32", Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc", 0xFFFFFFFFu},
      {"narrow, uint16", Prefix({0xFF, 0xFD, 0xFF}) + "abc", 0xFFFDu},
  };
  for (const auto& c : cases) {
    ByteCursor in(c.bytes);
    EXPECT_TRUE(ReadArchiveString(in).Empty()) << c.what;
    EXPECT_FALSE(in.Ok()) << c.what;
    EXPECT_EQ(in.Error().Need, c.need) << c.what;
  }
  // 0xFFFFFFFF wide characters would be 0x1FFFFFFFE bytes, more than 32 bits hold. The two bytes
  // present must not satisfy such a length.
  const std::string wide =
      Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00});
  ByteCursor in(wide);
  EXPECT_TRUE(ReadArchiveString(in).Empty());
  EXPECT_FALSE(in.Ok());
}

// No string of 4 GiB is made here: the length form is tried on its own.
TEST(ArchiveString, ALengthNoFormHoldsFailsTheOutput) {
  ByteWriter fits;
  EXPECT_TRUE(WriteArchiveLength(fits, 0xFFFFFFFFu, false));
  EXPECT_EQ(fits.Data(), Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(fits.Ok());

  const struct {
    bool wide;
    const char* reason;
  } cases[] = {
      {false, "a text of 4294967296 bytes is too long to be stored"},
      {true, "a text of 4294967296 characters is too long to be stored"},
  };
  for (const auto& c : cases) {
    ByteWriter out;
    // The failure shows twice, in the return value and in the writer's own state. The reason
    // speaks of bytes or characters because that is the unit the length is counted in.
    EXPECT_FALSE(WriteArchiveLength(out, 0x100000000u, c.wide));
    EXPECT_FALSE(out.Ok());
    EXPECT_EQ(out.Error(), c.reason);
    EXPECT_EQ(out.Size(), 0u);  // nothing of it is written
  }
}

TEST(ArchiveString, KeepsZeroBytesAndControlCharacters) {
  // The explicit length 5 keeps what follows the zero byte. Reading alters nothing in the text;
  // cleaning is a separate call, CleanStoredText.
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
  // The bytes stay UTF-16, low byte first: U+8868 is 68 88 and A is 41 00. The empty string has to
  // stay marked as wide, or it would be written back as the single byte 00.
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
  // A text of which cleaning leaves nothing becomes one blank, here two bytes long because the
  // string is wide.
  EXPECT_EQ(CleanStoredText(ArchiveString(std::string("\x0D\x00", 2), true)).Bytes,
            std::string("\x20\x00", 2));
}

TEST(ArchiveString, CleaningWithoutACopyGivesWhatTheCopyGives) {
  auto wide = [](std::string bytes) { return ArchiveString(std::move(bytes), true); };
  // In narrow text the lead byte 0x81 takes the ^ behind it, so the m after them does not complete
  // a ^m. Wide text goes by two-byte units: 5E 30 is the character U+305E, not a ^ followed by
  // something else.
  const ArchiveString cases[] = {
      "", "plan", "a\rb", "^m", "x^mx", "^", "a^", "\x1F", "\x81^m",  // lead byte pairs with "^"
      "\x82\xA0\x0D", "ab\x81",                                     // lead byte at the end
      std::string("a\0b", 3), wide(""), wide(std::string("A\0B\0", 4)),
      wide(std::string("^\0m\0", 4)), wide(std::string("\x0D\0", 2)),
      wide(std::string("A\0^\0", 4)), wide(std::string("A\0B", 3)),  // an odd byte
      wide(std::string("\x5E\x30m\0", 4)),                            // not "^" in UTF-16
  };
  for (const ArchiveString& c : cases) {
    SCOPED_TRACE(c.Bytes);
    const ArchiveString copied = CleanStoredText(c);
    // Lives until the end of the case, as a view owns no bytes and whatever it refers to must
    // outlast it.
    std::string scratch;
    const ArchiveStringView viewed = CleanStoredText(ArchiveStringView(c), scratch);
    EXPECT_EQ(viewed.Bytes, copied.Bytes);
    EXPECT_EQ(viewed.Wide, copied.Wide);
    // A string with nothing to clean is handed back as it is.
    if (copied == c) {
      // Equal pointers prove that no copy was made, so such a view is valid only as long as the
      // string passed in.
      EXPECT_EQ(viewed.Bytes.data(), c.Bytes.data());
    }
  }
}

TEST(ArchiveString, ReadEndingInsideTheFieldFails) {
  // The data ends at a different place in each: before the length, inside a short body, inside the
  // uint16 length, one byte short of 256, and in a wide body that needs 4 bytes and has 1.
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
  // Counts have no one-byte form. They take two bytes up to 65534; 65535 would look like the
  // escape FF FF, so from there on the escape and a four-byte value are written.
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
