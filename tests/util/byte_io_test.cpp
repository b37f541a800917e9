/*
 * Checks that binary fields written to a buffer read back unchanged, and that readers and writers
 * hold on to their first failure. The reading tests build their input with test::Bytes or a plain
 * string, apart from ByteWriter; only the float test passes a writer's output to a cursor.
 */
#include "util/byte_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "byte_builder.h"

namespace sarumo {
namespace {

TEST(ByteCursor, ReadsLittleEndianFields) {
  test::Bytes b;
  b.u8(0x12).u16(0x3456).i32(-2).f64(-0.0).u32(0xDEADBEEF);
  ByteCursor in(b);
  EXPECT_EQ(in.U8("a"), 0x12);
  EXPECT_EQ(in.U16("b"), 0x3456);
  EXPECT_EQ(in.I32("c"), -2);
  double z = in.F64("d");
  // -0.0 compares equal to 0.0, so only the sign bit shows that it survived.
  EXPECT_TRUE(std::signbit(z));
  EXPECT_EQ(in.U32("e"), 0xDEADBEEFu);
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteCursor, ShortReadFailsWithOffsetAndIsSticky) {
  test::Bytes b;
  b.u16(7).u8(1);
  ByteCursor in(b);
  EXPECT_EQ(in.U16("first"), 7);
  EXPECT_EQ(in.U32("entity count"), 0u);  // only one byte left
  EXPECT_FALSE(in.Ok());
  // The offset is where the failed field begins: two bytes were read, and the four-byte read took
  // none of the third.
  EXPECT_EQ(in.Error().Offset, 2u);
  EXPECT_EQ(in.Error().What, "entity count");
  EXPECT_NE(in.Error().Message().find("offset 0x2"), std::string::npos);
  // Later reads return zero, move nothing and keep the first error.
  EXPECT_EQ(in.U8("later"), 0);
  EXPECT_EQ(in.Offset(), 2u);
  EXPECT_EQ(in.Error().What, "entity count");
}

TEST(ByteCursor, CanHoldRefusesCountsTheBufferCannotHold) {
  std::string data(100, '\0');
  ByteCursor in(data);
  EXPECT_TRUE(in.CanHold(10, 10, "ok"));
  EXPECT_FALSE(in.CanHold(4'000'000'000ull, 2, "huge"));
  EXPECT_FALSE(in.Ok());
  // A fresh cursor, since the first has already failed and its refusal would prove nothing about
  // this count.
  ByteCursor in2(data);
  EXPECT_FALSE(in2.CanHold(UINT64_MAX, 8, "overflow"));
}

TEST(ByteWriter, WritesFloatsBitForBit) {
  const std::uint64_t nanBits = 0x7FF4000000000001ull;  // a signalling NaN with payload
  double nan;
  std::memcpy(&nan, &nanBits, 8);
  ByteWriter out;
  out.F64(nan);
  ByteCursor in(out.Data());
  double back = in.F64("x");
  std::uint64_t backBits;
  std::memcpy(&backBits, &back, 8);
  // Compared as integers because a NaN is unequal even to itself.
  EXPECT_EQ(backBits, nanBits);
}

TEST(ByteWriter, KeepsTheFirstFailure) {
  ByteWriter out;
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(out.Error(), "");
  out.U8(1);
  out.Fail("first reason");
  out.Fail("second reason");
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(out.Error(), "first reason");
}

}  // namespace
}  // namespace sarumo
