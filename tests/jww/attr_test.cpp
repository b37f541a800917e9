/*
 * Checks how an entity's attribute block and a point record are read and written at different file
 * versions. Reading takes values as stored; writing brings them into range or maps them for older
 * versions, by rules that depend on the kind of entity. Most attribute tests compare Written, the
 * output of the code, with Expected, the plain layout of values that are already corrected. The
 * point tests spell out their records, whose length depends on the pen style.
 */
#include "jww/attr.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_builder.h"
#include "entity_builder.h"

namespace sarumo {
namespace {

TEntAttr Attr(std::uint8_t penStyle, std::uint16_t penColor) {
  return test::MakeAttr(penStyle, penColor);
}

std::string Written(std::int32_t version, std::int32_t kind, const TEntAttr& a) {
  ByteWriter out;
  WriteEntityAttr(out, version, kind, a);
  return out.Take();
}

// Applies none of the writer's rules, so a test passes the values it expects after them. The
// version is needed for the layout, since PenWidth is not in every one.
std::string Expected(std::int32_t version, const TEntAttr& a) {
  test::Bytes b;
  test::EntityBytes(b, version).attr(a);
  return b.str();
}

TEST(EntityAttr, PenWidthIsInTheFileFromVersion351On) {
  // AttrLong, PenStyle, PenColor, [PenWidth], LayerA, LayerB, AttrShort
  test::Bytes v350;
  // Without the width a block has 4 + 1 + 2 + 2 + 2 + 2 = 13 bytes, with it 15. The values all
  // differ, so two fields read in the wrong order would show.
  v350.u32(0x01020304).u8(5).u16(6).u16(7).u16(8).u16(9);
  test::Bytes v351;
  v351.u32(0x01020304).u8(5).u16(6).u16(300).u16(7).u16(8).u16(9);

  const struct {
    std::int32_t version;
    const test::Bytes& file;
    std::uint16_t penWidth;
  } cases[] = {{350, v350, 0}, {351, v351, 300}, {600, v351, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_EQ(EntityAttrSize(c.version), c.file.size());
    ByteCursor in(c.file);
    TEntAttr a = ReadEntityAttr(in, c.version);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(a.AttrLong, 0x01020304u);
    EXPECT_EQ(a.PenStyle, 5);
    EXPECT_EQ(a.PenColor, 6);
    // At 350 the file holds no width, and the field has to come out as 0.
    EXPECT_EQ(a.PenWidth, c.penWidth);
    EXPECT_EQ(a.LayerA, 7);
    EXPECT_EQ(a.LayerB, 8);
    EXPECT_EQ(a.AttrShort, 9);
    // Kind 7 keeps style and colour, so the block comes back as read.
    EXPECT_EQ(Written(c.version, kBlock, a), c.file.str());
  }
}

TEST(EntityAttr, ReadingKeepsValuesTheWriterWouldChange) {
  test::Bytes b;
  // A write as a line at 419 would alter each of these: style 44 becomes 17, colour 200 becomes 2,
  // and the width and both layers become 0. Doing so on reading would lose what the file held.
  b.u32(0).u8(44).u16(200).u16(65535).u16(16).u16(99).u16(0);
  ByteCursor in(b);
  TEntAttr a = ReadEntityAttr(in, 419);
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(a.PenStyle, 44);
  EXPECT_EQ(a.PenColor, 200);
  EXPECT_EQ(a.PenWidth, 65535);
  EXPECT_EQ(a.LayerA, 16);
  EXPECT_EQ(a.LayerB, 99);
}

TEST(EntityAttr, OlderVersionsGetLineStylesMapped) {
  // Stored line styles 31..62 and what a drawing before 4.20 receives.
  const std::uint8_t older[32] = {1, 4, 3, 6, 8, 8, 2, 5, 7, 6, 6, 8, 8, 17, 17, 1,
                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1};
  for (std::int32_t kind : {kLine, kArc}) {
    for (int stored = 31; stored <= 62; ++stored) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " style " << stored);
      const auto s = static_cast<std::uint8_t>(stored);
      // The table starts at style 31, so 35 finds older[4], which is 8, and 44 finds older[13],
      // which is 17. 419 is the last version mapped; at 420 the same style goes out unchanged.
      EXPECT_EQ(Written(419, kind, Attr(s, 1)), Expected(419, Attr(older[stored - 31], 1)));
      EXPECT_EQ(Written(420, kind, Attr(s, 1)), Expected(420, Attr(s, 1)));
    }
  }
}

TEST(EntityAttr, OlderVersionsGetExtendedColoursMapped) {
  const std::uint16_t older[16] = {2, 8, 3, 6, 4, 5, 1, 2, 5, 8, 4, 3, 6, 5, 2, 2};  // 101..116
  // Counts through the kinds by number, so the test relies on those to be mapped lying between
  // kLine and kSolid.
  for (std::int32_t kind = kLine; kind <= kSolid; ++kind) {
    for (int stored = 101; stored <= 356; ++stored) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " colour " << stored);
      const auto c = static_cast<std::uint16_t>(stored);
      // The first 16 extended colours have a replacement of their own, such as 8 for 102. The
      // other 240, from 117 to 356, become 2.
      const std::uint16_t want = stored <= 116 ? older[stored - 101] : 2;
      EXPECT_EQ(Written(419, kind, Attr(1, c)), Expected(419, Attr(1, want)));
      EXPECT_EQ(Written(420, kind, Attr(1, c)), Expected(420, Attr(1, c)));
    }
  }
  // Block insertions and definitions are not mapped.
  for (std::int32_t kind : {kBlock, kBlockDef}) {
    EXPECT_EQ(Written(419, kind, Attr(1, 101)), Expected(419, Attr(1, 101)));
  }
}

TEST(EntityAttr, PenStyleIsNormalisedPerKind) {
  // The line rows sit on the edges of the ranges that are kept, up to 9, 11 to 19 and 31 to 62;
  // other styles become 1. Of the point styles tried, 1 and 100 stay, and a text keeps 9 but not
  // 10. Dimensions, solids and the two block kinds keep what they have. At 419 a line's 31 to 62
  // go through the older table instead, so 35 becomes 8, while a point's 35 becomes 1.
  const struct {
    std::int32_t kind;
    std::int32_t version;
    std::uint8_t stored;
    std::uint8_t written;
  } cases[] = {
      {kLine, 600, 0, 1},      {kLine, 600, 9, 9},         {kLine, 600, 10, 1},
      {kLine, 600, 11, 11},    {kLine, 600, 15, 15},       {kLine, 600, 19, 19},
      {kLine, 600, 20, 1},     {kLine, 600, 30, 1},        {kLine, 600, 31, 31},
      {kLine, 600, 62, 62},    {kLine, 600, 63, 1},        {kLine, 600, 100, 1},
      {kArc, 600, 10, 1},      {kArc, 600, 62, 62},        {kLine, 419, 35, 8},
      {kLine, 419, 44, 17},    {kLine, 419, 63, 1},        {kLine, 350, 15, 15},
      {kPoint, 600, 0, 1},     {kPoint, 600, 1, 1},        {kPoint, 600, 5, 1},
      {kPoint, 600, 100, 100}, {kPoint, 419, 35, 1},       {kText, 600, 0, 1},
      {kText, 600, 9, 9},      {kText, 600, 10, 1},        {kText, 600, 100, 1},
      {kDimension, 600, 0, 0}, {kDimension, 600, 77, 77},  {kSolid, 600, 200, 200},
      {kBlock, 419, 35, 35},   {kBlockDef, 600, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " v" << c.version << " style " << int{c.stored});
    EXPECT_EQ(Written(c.version, c.kind, Attr(c.stored, 1)),
              Expected(c.version, Attr(c.written, 1)));
  }
}

TEST(EntityAttr, PenColorIsNormalisedPerKind) {
  // Colours up to 9 and from 101 to 356 pass, and others become 2. A solid also keeps 10, at 419
  // too, which the lines, arcs, texts and dimensions here do not. The block kinds keep even 0 and
  // 9999. At 419 an extended colour is mapped although it is in range, so a line's 200 becomes 2.
  const struct {
    std::int32_t kind;
    std::int32_t version;
    std::uint16_t stored;
    std::uint16_t written;
  } cases[] = {
      {kLine, 600, 0, 2},        {kLine, 600, 9, 9},       {kLine, 600, 10, 2},
      {kLine, 600, 100, 2},      {kLine, 600, 101, 101},   {kLine, 600, 356, 356},
      {kLine, 600, 357, 2},      {kLine, 419, 200, 2},     {kLine, 420, 200, 200},
      {kArc, 600, 10, 2},        {kPoint, 600, 0, 2},      {kText, 600, 10, 2},
      {kDimension, 600, 0, 2},   {kDimension, 600, 10, 2}, {kSolid, 600, 0, 2},
      {kSolid, 600, 10, 10},     {kSolid, 419, 10, 10},    {kSolid, 600, 11, 2},
      {kSolid, 600, 356, 356},   {kBlock, 600, 0, 0},      {kBlock, 600, 10, 10},
      {kBlock, 600, 9999, 9999}, {kBlockDef, 600, 0, 0},   {kBlockDef, 419, 200, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " v" << c.version << " colour " << c.stored);
    EXPECT_EQ(Written(c.version, c.kind, Attr(1, c.stored)),
              Expected(c.version, Attr(1, c.written)));
  }
}

TEST(EntityAttr, LayersAndPenWidthAreClampedForEveryKind) {
  // A value out of range becomes 0 and not the nearest limit: layer 16 is written as 0, not 15,
  // and width 30001 as 0, not 30000. The block kinds follow this too, although their style and
  // colour are left alone.
  const struct {
    std::uint16_t layerA, layerB, penWidth;
    std::uint16_t wantA, wantB, wantWidth;
  } cases[] = {
      {15, 15, 30000, 15, 15, 30000},
      {16, 0, 0, 0, 0, 0},
      {0, 16, 30001, 0, 0, 0},
      {65535, 65535, 65535, 0, 0, 0},
  };
  for (std::int32_t kind = kLine; kind <= kBlockDef; ++kind) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " layers " << c.layerA << "/"
                                      << c.layerB << " width " << c.penWidth);
      TEntAttr stored = Attr(1, 1);
      // Both fields get conspicuous values that want copies unchanged, so the writer has to pass
      // them through for every kind.
      stored.AttrLong = 0xDEADBEEF;
      stored.AttrShort = 0xBEEF;
      stored.LayerA = c.layerA;
      stored.LayerB = c.layerB;
      stored.PenWidth = c.penWidth;
      TEntAttr want = stored;
      want.LayerA = c.wantA;
      want.LayerB = c.wantB;
      want.PenWidth = c.wantWidth;
      EXPECT_EQ(Written(600, kind, stored), Expected(600, want));
      // Below 351 the width is not written at all.
      want.PenWidth = 0;
      EXPECT_EQ(Written(350, kind, stored), Expected(350, want));
    }
  }
}

TEST(PointRecord, MarkerFieldsFollowOnlyPenStyle100) {
  TEntTen marker;
  marker.Attr = Attr(100, 1);
  marker.X = 1.5;
  marker.Y = -2.25;
  marker.Temporary = 1;
  marker.MarkerCode = -3;
  marker.MarkerAngle = 45.0;
  marker.MarkerScale = 0.5;

  test::Bytes file;
  // The attributes take 15 bytes, position and Temporary 8 + 8 + 4, and style 100 adds 4 + 8 + 8
  // for the marker fields, 55 in all. A reader that took another number of bytes would not leave
  // exactly the one byte behind them.
  file.u32(0).u8(100).u16(1).u16(0).u16(0).u16(0).u16(0);
  file.f64(1.5).f64(-2.25).i32(1).i32(-3).f64(45.0).f64(0.5);
  file.u8(0xAA);  // the next field, not part of the point
  ByteCursor in(file);
  EXPECT_EQ(ReadPointRecord(in, 600), marker);
  EXPECT_EQ(in.Remaining(), 1u);

  test::Bytes plainFile;
  // Style 5 is read as it stands, though a write would turn it into 1. The record ends after
  // Temporary, at 35 bytes, and the marker fields have to come out as 0.
  plainFile.u32(0).u8(5).u16(1).u16(0).u16(0).u16(0).u16(0);
  plainFile.f64(3.0).f64(4.0).i32(0).u8(0xAA);
  ByteCursor plainIn(plainFile);
  TEntTen plain = ReadPointRecord(plainIn, 600);
  EXPECT_EQ(plainIn.Remaining(), 1u);
  EXPECT_EQ(plain.Attr.PenStyle, 5);
  EXPECT_EQ(plain.MarkerCode, 0);
  EXPECT_EQ(plain.MarkerAngle, 0.0);
  EXPECT_EQ(plain.MarkerScale, 0.0);
}

TEST(PointRecord, WritesMarkerFieldsByTheStoredPenStyle) {
  // Style 100 decides whether the marker fields are written, not Temporary: the flag is 0 in one
  // marker row and 1 in the other, and both have the fields. Temporary itself goes out as stored.
  const struct {
    const char* name;
    std::uint8_t stored;
    std::int32_t temporary;
    std::uint8_t written;
    bool markerFields;
  } cases[] = {
      {"real marker", 100, 0, 100, true}, {"temporary marker", 100, 1, 100, true},
      {"plain style 5", 5, 1, 1, false},  {"real point left with style 0", 0, 0, 1, false},
      {"plain style 1", 1, 1, 1, false},
  };
  for (std::int32_t version : {350, 600}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " v" << version);
      TEntTen p;
      p.Attr = Attr(c.stored, 1);
      p.X = 10.0;
      p.Y = 20.0;
      p.Temporary = c.temporary;
      // Set in every case, so where the output lacks them it is the pen style that left them out.
      p.MarkerCode = 7;
      p.MarkerAngle = 90.0;
      p.MarkerScale = 2.0;
      ByteWriter out;
      WritePointRecord(out, version, p);

      test::Bytes want;
      want.u32(0).u8(c.written).u16(1);
      if (version >= 351) want.u16(0);
      want.u16(0).u16(0).u16(0).f64(10.0).f64(20.0).i32(c.temporary);
      if (c.markerFields) want.i32(7).f64(90.0).f64(2.0);
      EXPECT_EQ(out.Data(), want.str());
    }
  }
}

TEST(PointRecord, EveryShortPrefixFailsTheRead) {
  TEntTen p;
  p.Attr = Attr(100, 1);
  test::Bytes file;
  test::EntityBytes(file, 600).point(p);
  // Cuts the 55-byte marker record at each length from 0 to 54, so running out of data in any
  // field, the marker fields included, has to leave the cursor in error.
  for (std::size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    ByteCursor in(std::string_view(file).substr(0, n));
    ReadPointRecord(in, 600);
    EXPECT_FALSE(in.Ok());
  }
  ByteCursor whole(file);
  ReadPointRecord(whole, 600);
  EXPECT_TRUE(whole.Ok());
}

}  // namespace
}  // namespace sarumo
