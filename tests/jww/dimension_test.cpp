#include "jww/dimension.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_builder.h"
#include "entity_builder.h"
#include "record_fixtures.h"

namespace sarumo {
namespace {

using test::MakeAttr;

std::string Written(std::int32_t version, const TEntSunpo& d) {
  ByteWriter out;
  WriteDimensionRecord(out, version, d);
  return out.Take();
}

TEST(DimensionRecord, SxfExtensionIsInTheFileFrom420On) {
  TEntSunpo d = test::Dimension();
  d.SxfMode = 0;
  for (std::int32_t version : {351, 419, 420, 700}) {
    SCOPED_TRACE(version);
    test::Bytes file;
    test::EntityBytes(file, version).dimension(d);
    file.u8(0xAA);  // whatever follows the record
    ByteCursor in(file);
    TEntSunpo back = ReadDimensionRecord(in, version);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 1u);
    EXPECT_EQ(back.DimText.String2, ArchiveString("1500"));
    if (version >= 420) {
      EXPECT_EQ(back, d);
    } else {
      EXPECT_EQ(back.SxfLine1, TEntSen{});
      EXPECT_EQ(back.SxfPoint[0], TEntTen{});
    }
    EXPECT_EQ(Written(version, back), std::string_view(file).substr(0, file.size() - 1));
  }
}

TEST(DimensionRecord, ExtensionSizeFollowsTheMarkerPoints) {
  // SxfMode, two lines of 47 bytes and four points of 35 bytes, 55 for a
  // point with PenStyle 100 (15-byte attribute blocks).
  const struct {
    std::initializer_list<int> markers;
    std::size_t size;
  } cases[] = {
      {{}, 2 + 47 + 47 + 4 * 35},
      {{2}, 2 + 47 + 47 + 3 * 35 + 55},
      {{0, 1, 2, 3}, 2 + 47 + 47 + 4 * 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TEntSunpo d = test::Dimension();
    for (int i : c.markers) d.SxfPoint[static_cast<std::size_t>(i)].Attr.PenStyle = 100;
    EXPECT_EQ(Written(600, d).size() - Written(419, d).size(), c.size);
  }
}

TEST(DimensionRecord, EmbeddedRecordsAreNormalisedAsTheirOwnKinds) {
  TEntSunpo d = test::Dimension();
  d.Attr = MakeAttr(77, 0);           // own style kept, colour 0 becomes 2
  d.DimLine.Attr.PenStyle = 77;       // becomes 1 as on a line
  d.DimText.Attr.PenStyle = 100;      // becomes 1 as on a text
  d.DimText.String1 = "\x01";         // cleaned to a blank
  d.DimText.String2 = "1,000^m";      // cleaned
  d.SxfLine1.Attr.PenStyle = 35;      // a 4.20 line style, kept
  d.SxfPoint[0].Attr.PenStyle = 0;    // written as 1, without marker fields
  d.SxfPoint[2].Attr.PenStyle = 100;  // a marker the conversion made
  d.SxfPoint[2].MarkerCode = 4;
  d.SxfPoint[2].MarkerAngle = 30.0;
  d.SxfPoint[2].MarkerScale = 1.5;

  TEntSunpo want = d;
  want.Attr = MakeAttr(77, 2);
  want.DimLine.Attr.PenStyle = 1;
  want.DimText.Attr.PenStyle = 1;
  want.DimText.String1 = " ";
  want.DimText.String2 = "1,000";
  want.SxfPoint[0].Attr.PenStyle = 1;
  test::Bytes file;
  test::EntityBytes(file, 600).dimension(want);
  EXPECT_EQ(Written(600, d), file.str());

  // Before 4.20 the line style is mapped and the extension is left out.
  want.SxfLine1.Attr.PenStyle = 8;
  test::Bytes older;
  test::EntityBytes(older, 419).dimension(want);
  EXPECT_EQ(Written(419, d), older.str());
}

TEST(DimensionRecord, EveryShortPrefixFailsTheRead) {
  TEntSunpo d = test::Dimension();
  d.SxfPoint[3].Attr.PenStyle = 100;
  test::Bytes file;
  test::EntityBytes(file, 600).dimension(d);
  for (std::size_t n = 0; n < file.size(); ++n) {
    ByteCursor in(std::string_view(file).substr(0, n));
    ReadDimensionRecord(in, 600);
    EXPECT_FALSE(in.Ok()) << n;
  }
}

}  // namespace
}  // namespace sarumo
