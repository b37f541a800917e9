// The display list of a drawing: what each record becomes, block insertions,
// the points after a conversion, and damaged input.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "convert/result_texts.h"
#include "jww/jww_file.h"
#include "preview/display_model.h"
#include "preview/style.h"
#include "preview/svg_writer.h"
#include "preview_fixture.h"
#include "samples.h"

namespace sarumo {
namespace {

using test::Pt;

JwwDocument Load(const std::string& bytes) {
  JwwDocument doc;
  BoundImageList images;
  FormatError error;
  EXPECT_TRUE(LoadJwwFromBytes(bytes, doc, images, &error)) << error.Message();
  return doc;
}

// Temporary, real (markers included) and markers, as the counts show them.
std::array<std::size_t, 3> Sorts(const PointCounts& c) {
  return {c.Temporary, c.Real, c.Markers};
}

void ExpectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.X, want.X, 1e-9);
  EXPECT_NEAR(got.Y, want.Y, 1e-9);
}

TEST(DisplayModel, EachRecordInDrawingCoordinates) {
  const DisplayModel m = BuildDisplayModel(Load(test::OneOfEachKindJww()));

  // The line, the dimension's line, the block's line turned and scaled:
  // (0,0) goes to the insertion point, (1,0) scaled by 2 and turned a
  // quarter turn to 2 above it.
  ASSERT_EQ(m.Lines.size(), 3u);
  EXPECT_EQ(m.Lines[0].Pen, 3);
  ExpectNear(m.Lines[1].From, {20, 0});
  ExpectNear(m.Lines[2].From, {100, 50});
  ExpectNear(m.Lines[2].To, {100, 52});

  // R6 is the tilt and R7 the flatness: the major axis points up, the minor
  // one is half as long.
  ASSERT_EQ(m.Arcs.size(), 1u);
  EXPECT_FALSE(m.Arcs[0].Closed);
  const std::vector<Vec2> arc = ArcPolyline(m.Arcs[0]);
  ExpectNear(arc.front(), {10, 25});
  ExpectNear(arc.back(), {7.5, 20});

  ASSERT_EQ(m.Texts.size(), 2u);
  EXPECT_EQ(m.Texts[0].Text, "A&B");
  EXPECT_DOUBLE_EQ(m.Texts[0].Height, 2.0);
  EXPECT_DOUBLE_EQ(m.Texts[0].Length, 3.0);
  EXPECT_EQ(m.Texts[1].Text, "10");

  ASSERT_EQ(m.Solids.size(), 1u);
  EXPECT_EQ(m.Solids[0].Rgb, 0x996633);
  ExpectNear(m.Solids[0].Corners[2], {44, 4});

  // Points in file order: three of the list, four SXF points of the
  // dimension, then the block's point: (1,1) scaled to (2,3), turned to
  // (-3,2), moved to (97,52).
  ASSERT_EQ(m.Points.size(), 8u);
  EXPECT_EQ(m.Points[0].Sort, PointSort::kTemporary);
  EXPECT_EQ(m.Points[1].Sort, PointSort::kReal);
  EXPECT_EQ(m.Points[2].Sort, PointSort::kMarker);
  EXPECT_EQ(m.Points[2].Shape, 1);
  EXPECT_DOUBLE_EQ(m.Points[2].Angle, 30.0);
  EXPECT_DOUBLE_EQ(m.Points[2].Scale, 2.0);
  EXPECT_EQ(m.Points[3].Sort, PointSort::kTemporary);
  ExpectNear(m.Points[7].At, {97, 52});
  EXPECT_EQ(m.Points[7].Sort, PointSort::kTemporary);

  // The block definition's point counts once, as a record.
  EXPECT_EQ(Sorts(m.Counts), (std::array<std::size_t, 3>{3, 5, 1}));
  EXPECT_EQ(PointCountsText(m.Counts), "仮点 3 / 実点 5 / 点マーカー 1");
  EXPECT_FALSE(m.Truncated);
  EXPECT_DOUBLE_EQ(m.Extent.MinX, 0.0);
  EXPECT_DOUBLE_EQ(m.Extent.MaxX, 100.0);
  EXPECT_DOUBLE_EQ(m.Extent.MaxY, 52.0);
}

TEST(DisplayModel, AfterShowsWhatTheConversionWouldMakeAndLeavesTheDrawing) {
  const JwwDocument doc = Load(test::OneOfEachKindJww());
  const JwwDocument untouched = doc;
  ConversionSettings settings;
  settings.MakeMarkers = 1;
  settings.MarkerShape = 4;  // □
  settings.DisplayScale = 2.5;
  const DisplayModel after =
      BuildConvertedDisplayModel(doc.Entities, doc.BlockDefs, doc.Header.Version, settings);
  EXPECT_EQ(doc, untouched);
  EXPECT_EQ(Sorts(after.Counts), (std::array<std::size_t, 3>{0, 8, 4}));
  // The temporary point, the first SXF point (an end point, code 2) and the
  // block's point have become square markers of scale 2.5 (the block's
  // times its insertion's area scale, the square root of 2 x 3).
  for (std::size_t i : {0u, 3u, 7u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after.Points[i].Sort, PointSort::kMarker);
    EXPECT_EQ(after.Points[i].Shape, 4);
  }
  EXPECT_EQ(after.Points[3].MarkerCode, 2);
  EXPECT_DOUBLE_EQ(after.Points[0].Scale, 2.5);
  EXPECT_NEAR(after.Points[7].Scale, 2.5 * std::sqrt(6.0), 1e-12);
  EXPECT_NEAR(after.Points[7].Angle, 90.0, 1e-12);

  settings.Direction = 1;  // back to temporary: plain real points only
  const DisplayModel back =
      BuildConvertedDisplayModel(doc.Entities, doc.BlockDefs, doc.Header.Version, settings);
  EXPECT_EQ(Sorts(back.Counts), (std::array<std::size_t, 3>{7, 1, 1}));
}

TEST(DisplayModel, MarkerCodesNameTheSevenShapes) {
  struct Case {
    std::int32_t Code;
    int Shape;
  };
  for (const Case& c : {Case{-1, 0}, Case{-2, 1}, Case{-7, 6}, Case{7, 0}, Case{3, 1},
                        Case{4, 2}, Case{6, 3}, Case{2, 4}, Case{1, 5}, Case{9, 6}, Case{0, -1},
                        Case{5, -1}, Case{8, -1}, Case{-8, -1}}) {
    EXPECT_EQ(MarkerShapeOfCode(c.Code), c.Shape) << c.Code;
  }
}

// A block that inserts itself, and two that insert each other twice over:
// expansion stops at the depth limit, and an insertion of a definition that
// does not exist draws nothing.
TEST(DisplayModel, BlockCyclesStopAtTheDepthLimit) {
  auto insert = [](std::int32_t number) {
    TEntBlock b;
    b.R = {1, 0, 1, 1, 0};
    b.N1 = number;
    return b;
  };
  auto def = [&](std::int32_t number, std::vector<std::int32_t> inserts) {
    TEntBlockDef d;
    d.N1 = number;
    d.Entities.Lines.push_back(test::Line(0, 0, 0, 1));
    d.Entities.EntityOrder.push_back({kLine, 0});
    for (std::int32_t n : inserts) {
      d.Entities.EntityOrder.push_back({kBlock, static_cast<std::int32_t>(d.Entities.Blocks.size())});
      d.Entities.Blocks.push_back(insert(n));
    }
    return d;
  };
  EntityList list;
  list.Blocks = {insert(0), insert(42)};
  list.EntityOrder = {{kBlock, 0}, {kBlock, 1}};

  const DisplayModel self = BuildDisplayModel(list, {def(0, {0})}, 700);
  EXPECT_TRUE(self.Truncated);
  EXPECT_EQ(self.Lines.size(), static_cast<std::size_t>(kMaxBlockDepth));

  const DisplayModel pair = BuildDisplayModel(list, {def(0, {1, 1}), def(1, {0, 0})}, 700);
  EXPECT_TRUE(pair.Truncated);
  EXPECT_EQ(pair.Lines.size(), (std::size_t{1} << kMaxBlockDepth) - 1);
}

// Definitions that insert themselves or each other eight times and draw
// nothing: expanding them down to the depth limit would visit some 8^16
// records, so a build that is not bounded by its work never returns here.
// The build stops at the visit limit, or at once when told to stop, and
// says the picture is incomplete; what lies outside the blocks is drawn.
TEST(DisplayModel, EndlessBlockExpansionStopsAtTheVisitLimit) {
  const JwwDocument self = Load(test::SelfInsertingBlockJww(8));
  ASSERT_EQ(self.BlockDefs.size(), 1u);
  TEntBlockDef one;
  one.N1 = 1;
  TEntBlockDef two;
  two.N1 = 2;
  for (int i = 0; i < 8; ++i) {
    TEntBlock b;
    b.R = {1, 0, 1, 1, 0};
    b.N1 = 2;
    one.Entities.EntityOrder.push_back({kBlock, i});
    one.Entities.Blocks.push_back(b);
    b.N1 = 1;
    two.Entities.EntityOrder.push_back({kBlock, i});
    two.Entities.Blocks.push_back(b);
  }
  const std::vector<TEntBlockDef> pair = {one, two};

  struct Case {
    const char* Name;
    const std::vector<TEntBlockDef>& Defs;
  };
  for (const Case& c : {Case{"self", self.BlockDefs}, Case{"pair", pair}}) {
    SCOPED_TRACE(c.Name);
    const DisplayModel m = BuildDisplayModel(self.Entities, c.Defs, 700);
    EXPECT_TRUE(m.Truncated);
    EXPECT_EQ(m.RecordsVisited, kMaxRecordVisits);
    EXPECT_EQ(m.Lines.size(), 1u);
    EXPECT_EQ(m.Points.size(), 1u);
    EXPECT_EQ(Sorts(m.Counts), (std::array<std::size_t, 3>{1, 0, 0}));

    const std::atomic<bool> stop{true};
    const DisplayModel stopped = BuildDisplayModel(self.Entities, c.Defs, 700, &stop);
    EXPECT_TRUE(stopped.Truncated);
    EXPECT_LT(stopped.RecordsVisited, 10'000u);
  }
  // A stop flag that is never set changes nothing.
  const std::atomic<bool> go{false};
  const JwwDocument plain = Load(test::OneOfEachKindJww());
  const DisplayModel m = BuildDisplayModel(plain.Entities, plain.BlockDefs, 700, &go);
  EXPECT_FALSE(m.Truncated);
  EXPECT_EQ(m.Lines.size(), 3u);
}

// Values no drawing should hold (not-a-number, infinities, far beyond any
// sheet) leave their item out, and the picture stays valid.
TEST(DisplayModel, UnusableValuesLeaveTheirItemOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EntityList list;
  list.Lines = {test::Line(nan, 0, 1, 1), test::Line(0, 0, 1e300, 1), test::Line(0, 0, 1, 1)};
  TEntEnko arc;
  arc.R = {0, 0, inf, 0, 1, 0, 1};
  list.Arcs = {arc};
  TEntTen marker = test::Marker(5, 5, 0, -1, nan, inf);
  list.Points = {marker, Pt(nan, 0, 1)};
  list.EntityOrder = {{kLine, 0}, {kLine, 1}, {kLine, 2}, {kArc, 0}, {kPoint, 0}, {kPoint, 1},
                      {kText, 7}, {99, 0}};
  const DisplayModel m = BuildDisplayModel(list, {}, 700);
  EXPECT_EQ(m.Lines.size(), 1u);
  EXPECT_TRUE(m.Arcs.empty());
  ASSERT_EQ(m.Points.size(), 1u);
  EXPECT_EQ(m.Points[0].Angle, 0.0);
  EXPECT_DOUBLE_EQ(MarkerDrawScale(m.Points[0].Scale), 1.0);
  EXPECT_DOUBLE_EQ(m.Extent.MaxX, 5.0);
  const std::string svg = RenderSvg(m);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

// Every prefix of the fixture, and each byte set to 0xFF and to 0x7F in
// turn (0x7F in the top byte of a real makes it huge or not a number): the
// load fails, or what loads is drawn without a crash and without "nan" or
// "inf" in the picture.
TEST(DisplayModel, DamagedDrawingsLoadAndDrawOrFailCleanly) {
  const std::string good = test::OneOfEachKindJww();
  auto check = [](const std::string& bytes, const std::string& what) {
    JwwDocument doc;
    BoundImageList images;
    if (!LoadJwwFromBytes(bytes, doc, images)) return;
    const std::string svg = RenderSvg(BuildDisplayModel(doc));
    ASSERT_EQ(svg.find("nan"), std::string::npos) << what;
    ASSERT_EQ(svg.find("inf"), std::string::npos) << what;
    ASSERT_NE(svg.find("</svg>"), std::string::npos) << what;
  };
  for (std::size_t n = 0; n < good.size(); ++n) check(good.substr(0, n), "prefix " + std::to_string(n));
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (char value : {'\xFF', '\x7F'}) {
      std::string bad = good;
      bad[at] = value;
      check(bad, "byte " + std::to_string(at) + " set to " + std::to_string(value & 0xFF));
    }
  }
}

// Real drawings: the same figure saved once with its parts in a block
// definition inserted into the drawing, and once drawn directly.
TEST(DisplayModel, SampleBlockInsertionsDrawWhatTheDirectDrawingDraws) {
  const std::filesystem::path blocks = test::SamplesDir() / "jww" / "blocks";
  std::vector<std::filesystem::path> files;
  if (std::filesystem::exists(blocks / "non_block.jww")) files.push_back(blocks / "non_block.jww");
  SARUMO_REQUIRE_SAMPLES(files);
  PreviewDrawing direct;
  std::string why;
  ASSERT_TRUE(LoadPreviewDrawing(blocks / "non_block.jww", direct, why)) << why;
  const DisplayModel want = direct.Before();
  for (const char* name : {"2-circles-blocks.jww", "sqr-circle-blocks.jww"}) {
    SCOPED_TRACE(name);
    PreviewDrawing drawing;
    ASSERT_TRUE(LoadPreviewDrawing(blocks / name, drawing, why)) << why;
    ASSERT_FALSE(drawing.BlockDefs.empty());
    const DisplayModel got = drawing.Before();
    ASSERT_EQ(got.Arcs.size(), want.Arcs.size());
    ASSERT_EQ(got.Lines.size(), want.Lines.size());
    for (const DisplayArc& a : want.Arcs) {
      bool found = false;
      for (const DisplayArc& b : got.Arcs) {
        found = found || (std::fabs(a.Centre.X - b.Centre.X) < 1e-3 &&
                          std::fabs(a.Centre.Y - b.Centre.Y) < 1e-3 &&
                          std::fabs(a.AxisU.X - b.AxisU.X) < 1e-3);
      }
      EXPECT_TRUE(found) << a.Centre.X << "," << a.Centre.Y;
    }
    EXPECT_NEAR(got.Extent.MinX, want.Extent.MinX, 1e-3);
    EXPECT_NEAR(got.Extent.MaxY, want.Extent.MaxY, 1e-3);
  }
}

// A drawing the preview cannot load says why: in English for the command
// line, as it always did, and by the kind and facts the batch would give,
// which the window words in Japanese.
TEST(LoadPreviewDrawing, SaysWhyADrawingCannotBeShown) {
  test::ScratchDir dir;
  const std::string good = test::OneOfEachKindJww();
  // Cut inside the Y of the block definition's point, before the image count.
  const std::size_t cut = good.size() - 14;
  ASSERT_TRUE(cut >= 1000 && cut < 1000000);
  char cutWords[256];
  std::snprintf(cutWords, sizeof cutWords,
                "ファイルは %zu,%03zu バイトで終わっています（%zu,%03zu バイト目、ブロック定義 1 "
                "の図形 2 番目の点を読むところ）",
                cut / 1000, cut % 1000, (good.size() - 15) / 1000, (good.size() - 15) % 1000);
  test::WriteFileBytes(dir / "cut.jww", good.substr(0, cut));
  test::WriteFileBytes(dir / "text.jww", "not a drawing");
  test::FixtureDrawing newer;
  newer.Version = 800;
  test::WriteFileBytes(dir / "newer.jws", test::FixtureJws(newer));
  struct Case {
    const char* Name;
    std::string Why;  // its start
    FailureKind Kind;
    FailureCause Cause;
    std::string Words;
  };
  const Case cases[] = {
      {"cut.jww", "cannot read the drawing: unexpected end of data", FailureKind::kCutShort,
       FailureCause::kDrawingData, cutWords},
      {"newer.jws", "cannot read the drawing: invalid data at offset 0xc8 (format version 800",
       FailureKind::kNewerVersion, FailureCause::kDrawingData,
       "バージョン 8.00 の図面です（このプログラムが読めるのはバージョン 7.00 までです）"},
      {"text.jww", "not a JWW or JWS drawing", FailureKind::kNone, FailureCause::kNotDrawing,
       "JWW・JWS の図面ファイルではありません"},
      {"none.jww", "no such file", FailureKind::kCannotRead, FailureCause::kNotFound,
       "ファイルが見つかりません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PreviewDrawing drawing;
    std::string why;
    PreviewLoadFailure failure;
    EXPECT_FALSE(LoadPreviewDrawing(dir / c.Name, drawing, why, &failure));
    EXPECT_EQ(why.substr(0, c.Why.size()), c.Why);
    EXPECT_EQ(failure.Kind, c.Kind);
    EXPECT_EQ(failure.Facts.Cause, c.Cause);
    EXPECT_EQ(FailureDetail(failure.Kind, failure.Facts), c.Words);
    EXPECT_TRUE(drawing.Entities.EntityOrder.empty());
    std::string alone;
    EXPECT_FALSE(LoadPreviewDrawing(dir / c.Name, drawing, alone));
    EXPECT_EQ(alone, why);
  }
  // Loaded: nothing failed.
  test::WriteFileBytes(dir / "a.jww", good);
  PreviewDrawing drawing;
  std::string why;
  PreviewLoadFailure failure;
  failure.Kind = FailureKind::kDamaged;
  ASSERT_TRUE(LoadPreviewDrawing(dir / "a.jww", drawing, why, &failure)) << why;
  EXPECT_EQ(failure.Kind, FailureKind::kNone);
  EXPECT_EQ(failure.Facts.Cause, FailureCause::kNone);
}

}  // namespace
}  // namespace sarumo
