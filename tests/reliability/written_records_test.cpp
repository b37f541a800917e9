// The check of a composed drawing against the records meant for it, on
// drawings built field by field (never by the writer).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert/verify.h"
#include "drawing_fixture.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Pt;

// The entity list a reader makes of a fixture drawing: its lines, points,
// texts and dimensions, in that order.
EntityList ListOf(const std::vector<TEntSen>& lines, const std::vector<TEntTen>& points,
                  const std::vector<TEntMoji>& texts, const std::vector<TEntSunpo>& dims) {
  EntityList list;
  list.Lines = lines;
  list.Points = points;
  list.Texts = texts;
  list.Dimensions = dims;
  auto add = [&list](std::int32_t kind, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      list.EntityOrder.push_back(TEntRef{kind, static_cast<std::int32_t>(i)});
    }
  };
  add(kLine, lines.size());
  add(kPoint, points.size());
  add(kText, texts.size());
  add(kDimension, dims.size());
  return list;
}

struct Memory {
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;
};

Memory MemoryOf(const FixtureDrawing& d) {
  Memory m;
  m.Entities = ListOf(d.Lines, d.Points, d.Texts, d.Dimensions);
  for (const test::FixtureBlockDef& f : d.BlockDefs) {
    TEntBlockDef def;
    def.Name = f.Name;
    def.Entities = ListOf({}, f.Points, {}, f.Dimensions);
    m.BlockDefs.push_back(def);
  }
  return m;
}

FixtureDrawing Sample(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Lines = {test::Line(0, 0, 1, 1)};
  d.Points = {Pt(1, 1, 1), test::Marker(2, 2, 0, -3, 45.0, 2.0)};
  d.Texts = {test::Text(0, 0, "text")};
  d.Dimensions = {Dim(10, {Pt(11, 0, 1), Pt(12, 0, 0), Pt(13, 0, 1), Pt(14, 0, 1)})};
  test::FixtureBlockDef def;
  def.Name = "B";
  def.Points = {Pt(20, 20, 1)};
  d.BlockDefs = {def};
  return d;
}

WrittenRecords Expect(const FixtureDrawing& d) {
  const Memory m = MemoryOf(d);
  return ExpectedRecords(m.Entities, m.BlockDefs, d.Version);
}

// A drawing built by the fixture holds exactly the records of the same
// drawing in memory, in every version and in both formats.
TEST(WrittenRecords, FixtureDrawingsHoldTheirRecords) {
  for (std::int32_t version : {230, 300, 351, 420, 600, 700}) {
    SCOPED_TRACE(version);
    const FixtureDrawing d = Sample(version);
    EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), Expect(d)), "");
    EXPECT_EQ(CheckWrittenJws(test::FixtureJws(d), Expect(d)), "");
  }
}

// Each case changes the drawing in memory or the one in the file; the check
// says what differs first.
TEST(WrittenRecords, NamesTheFirstDifference) {
  struct Case {
    const char* Name;
    std::int32_t Version;
    void (*ChangeMemory)(FixtureDrawing&);
    void (*ChangeFile)(FixtureDrawing&);
    const char* Want;
  };
  auto none = [](FixtureDrawing&) {};
  const Case cases[] = {
      {"PointMoved", 600, none, [](FixtureDrawing& d) { d.Points[1].X = 2.5; },
       "entity list: the points differ"},
      {"PointStillTemporary", 600, none, [](FixtureDrawing& d) { d.Points[0].Temporary = 0; },
       "entity list: the points differ"},
      // Changes that a weak digest could miss: the same records in another
      // order, and the same bit changed in two records.
      {"PointsSwapped", 600, none, [](FixtureDrawing& d) { std::swap(d.Points[0], d.Points[1]); },
       "entity list: the points differ"},
      {"TwoSignsFlipped", 600, none,
       [](FixtureDrawing& d) {
         d.Points[0].X = -d.Points[0].X;
         d.Points[1].X = -d.Points[1].X;
       },
       "entity list: the points differ"},
      {"PointMissing", 600, none, [](FixtureDrawing& d) { d.Points.pop_back(); },
       "entity list: 1 records of kind 3 instead of 2"},
      {"LineMissing", 600, none, [](FixtureDrawing& d) { d.Lines.clear(); },
       "entity list: 0 records of kind 1 instead of 1"},
      {"SxfPointDiffers", 420, none, [](FixtureDrawing& d) { d.Dimensions[0].SxfPoint[1].Y = 7; },
       "entity list: the SXF points differ"},
      {"BlockDefinitionMissing", 600, none, [](FixtureDrawing& d) { d.BlockDefs.clear(); },
       "0 block definitions instead of 1"},
      {"BlockDefinitionPointDiffers", 600, none,
       [](FixtureDrawing& d) { d.BlockDefs[0].Points[0].Temporary = 0; },
       "block definition 0: the points differ"},
      {"BlockDefinitionSxfPointDiffers", 600,
       [](FixtureDrawing& d) {
         d.BlockDefs[0].Dimensions = {Dim(0, {Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1), Pt(4, 0, 1)})};
       },
       [](FixtureDrawing& d) {
         d.BlockDefs[0].Dimensions = {Dim(0, {Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1), Pt(4, 0, 0)})};
       },
       "block definition 0: the SXF points differ"},
      {"Version", 600, [](FixtureDrawing& d) { d.Version = 601; }, none,
       "version 600 instead of 601"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FixtureDrawing memory = Sample(c.Version);
    FixtureDrawing file = Sample(c.Version);
    c.ChangeMemory(memory);
    c.ChangeFile(file);
    EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), Expect(memory)), c.Want);
    if (memory.Version == file.Version) {
      EXPECT_EQ(CheckWrittenJws(test::FixtureJws(file), Expect(memory)), c.Want);
    }
  }
}

// The records stand in another order than in memory.
TEST(WrittenRecords, OrderCounts) {
  const FixtureDrawing d = Sample(600);
  Memory m = MemoryOf(d);
  std::swap(m.Entities.EntityOrder[0], m.Entities.EntityOrder[1]);  // a point before the line
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), ExpectedRecords(m.Entities, m.BlockDefs, 600)),
            "entity list: the objects stand in another order");
}

// What the writer does to a point is expected, not taken for a difference:
// a pen style points do not keep becomes 1, PenWidth is not in a file
// below 3.51, an entry that names no record is not written, and a NaN
// coordinate equals itself.
TEST(WrittenRecords, ExpectsWhatTheWriterMakesOfAPoint) {
  FixtureDrawing file = Sample(300);
  FixtureDrawing memory = file;
  memory.Points[0].Attr.PenStyle = 7;
  memory.Points[0].Attr.PenWidth = 5;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  memory.Points[1].X = nan;
  file.Points[1].X = nan;
  Memory m = MemoryOf(memory);
  m.Entities.EntityOrder.push_back(TEntRef{kPoint, 9});
  m.Entities.EntityOrder.push_back(TEntRef{12, 0});
  const WrittenRecords want = ExpectedRecords(m.Entities, m.BlockDefs, 300);

  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), want), "");
  file.Points[0].Attr.PenStyle = 7;  // as it was in memory: not what the writer writes
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), want), "entity list: the points differ");
}

TEST(WrittenRecords, DrawingThatDoesNotLoad) {
  const FixtureDrawing d = Sample(600);
  const std::string jww = test::FixtureJww(d);
  const std::string problem = CheckWrittenJww(jww.substr(0, jww.size() - 1), Expect(d));
  EXPECT_EQ(problem.rfind("the written drawing does not load: ", 0), 0u) << problem;
  const std::string jws = test::FixtureJws(d);
  EXPECT_NE(CheckWrittenJws(jws.substr(0, jws.size() - 1), Expect(d)), "");
}

TEST(WrittenRecords, BoundImages) {
  FixtureDrawing d = Sample(700);
  d.Images = {{"a.bmp", "12345"}, {"b.bmp", "xy"}};
  const std::string file = test::FixtureJww(d);
  struct Case {
    const char* Name;
    std::vector<std::pair<ArchiveString, std::int32_t>> Images;
    const char* Want;
  };
  const Case cases[] = {
      {"Same", {{"a.bmp", 5}, {"b.bmp", 2}}, ""},
      {"OneMore", {{"a.bmp", 5}}, "2 bound images instead of 1"},
      {"OtherSize", {{"a.bmp", 5}, {"b.bmp", 3}}, "bound image 1 differs"},
      {"OtherName", {{"A.bmp", 5}, {"b.bmp", 2}}, "bound image 0 differs"},
      {"OtherOrder", {{"b.bmp", 2}, {"a.bmp", 5}}, "bound image 0 differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WrittenRecords want = Expect(d);
    want.Images = c.Images;
    EXPECT_EQ(CheckWrittenJww(file, want), c.Want);
  }
}

// The images written are those still marked after the write, each with the
// size of its temporary file.
TEST(WrittenRecords, WrittenImagesComeFromTheTemporaryFiles) {
  test::ScratchDir dir;
  BoundImageList images;
  images.ImageTempFolder = dir.Sub("TEMP") / "";
  test::WriteFileBytes(images.ImageTempFolder / "a.bmp", "1234567");
  images.BoundImages = {{"a.bmp", 3, true}, {"b.bmp", 4, false}, {"gone.bmp", 5, true}};
  WrittenRecords want;
  AddWrittenImages(want, images);
  EXPECT_EQ(want.Images,
            (std::vector<std::pair<ArchiveString, std::int32_t>>{{"a.bmp", 7}, {"gone.bmp", -1}}));
}

}  // namespace
}  // namespace sarumo
