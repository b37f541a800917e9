#include "listing/point_columns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "jws/jws_file.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "samples.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Marker;
using test::Pt;

// Points of every kind in every place: the entity list, a block definition,
// and the SXF points of dimensions in either.
FixtureDrawing EveryKind(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Points = {Pt(0, 0, 1),
              Pt(1, 0, 1),
              Pt(2, 0, 0),
              Marker(3, 0, 0, -2, 0, 1),
              Marker(4, 0, 0, 3, 0, 1),
              Marker(5, 0, 1, -1, 0, 1),
              Marker(6, 0, 0, 0, 0, 1)};
  d.Dimensions = {Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Marker(2, 0, 0, 7, 0, 1), Pt(3, 0, 0)})};
  test::FixtureBlockDef def;
  def.Name = ArchiveString("def");
  def.Points = {Pt(5, 5, 1), Marker(6, 6, 0, -4, 0, 2)};
  def.Dimensions = {Dim(0, {Pt(0, 0, 0), Pt(1, 0, 0), Pt(2, 0, 1), Pt(3, 0, 0)})};
  d.BlockDefs = {def};
  if (version >= 700) d.Images = {{"pic.bmp", "12345678"}};
  return d;
}

PointCounts Counts(std::size_t total, std::size_t temporary, std::size_t real, std::size_t markers,
                   std::size_t shapeMarkers, std::size_t endMarkers) {
  PointCounts c;
  c.Total = total;
  c.Temporary = temporary;
  c.Real = real;
  c.Markers = markers;
  c.RealShapeMarkers = shapeMarkers;
  c.RealEndMarkers = endMarkers;
  return c;
}

// The census of the full load, or nothing when the load refuses the bytes.
std::optional<DrawingPoints> Loaded(std::string_view type, std::string_view bytes) {
  DrawingPoints points;
  if (type == ".JWW") {
    JwwDocument doc;
    BoundImageList images;
    if (!IsJwwSignature(bytes) || !LoadJwwFromBytes(bytes, doc, images)) return std::nullopt;
    points.Census = CountPoints(doc.Entities, doc.BlockDefs);
    points.Version = doc.Header.Version;
  } else {
    JwsDocument doc;
    if (bytes.substr(0, kJwsSignature.size()) != kJwsSignature || !LoadJwsFromBytes(bytes, doc)) {
      return std::nullopt;
    }
    points.Census = CountPoints(doc.Entities, doc.BlockDefs);
    points.Version = doc.Version;
  }
  return points;
}

TEST(PointColumns, CountInTheEntityListBlockDefinitionsAndSxfPointsAsInfoDoes) {
  struct Case {
    const char* Type;
    std::int32_t Version;
    PointCounts Shown;
  };
  // 7 points in the list (3 temporary; 3 markers, and a temporary point of
  // the marker pen style, which is no marker), 4 SXF points in the list (2
  // temporary, 1 end marker), 2 points in the definition (1 temporary, 1
  // shape marker), 4 SXF points there (1 temporary).
  const PointCounts withSxf = Counts(17, 7, 10, 5, 2, 2);
  const PointCounts withoutSxf = Counts(9, 4, 5, 4, 2, 1);
  const Case cases[] = {
      {".JWW", 700, withSxf},     // bound images after the block definitions
      {".JWW", 600, withSxf},     //
      {".JWW", 351, withoutSxf},  // no SXF points before version 420
      {".JWS", 600, withSxf},     //
      {".JWS", 351, withoutSxf},
  };
  DrawingPointReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Version));
    const FixtureDrawing d = EveryKind(c.Version);
    const std::string bytes = std::string(c.Type) == ".JWW" ? FixtureJww(d) : FixtureJws(d);
    const std::optional<DrawingPoints> counted = reader.CountBytes(c.Type, bytes);
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(counted, Loaded(c.Type, bytes));  // the census of the whole load
    EXPECT_EQ(counted->Version, c.Version);
    EXPECT_EQ(counted->Shown(), c.Shown);
    const std::string texts[] = {PointColumnText(counted, 0), PointColumnText(counted, 1),
                                 PointColumnText(counted, 2)};
    EXPECT_EQ(texts[0], std::to_string(c.Shown.Temporary));
    EXPECT_EQ(texts[1], std::to_string(c.Shown.Real));
    EXPECT_EQ(texts[2], std::to_string(c.Shown.Markers));
  }
  EXPECT_EQ(PointColumnText(std::nullopt, 0), "");
}

// The count is made only of a drawing the whole load takes: every cut and
// every damaged byte of a drawing either fails both or gives the census of
// the load.
TEST(PointColumns, CountOnlyWhatTheLoadTakesWhateverTheDamage) {
  DrawingPointReader reader;
  auto check = [&](std::string_view type, const std::string& bytes) {
    const std::optional<DrawingPoints> counted = reader.CountBytes(type, bytes);
    const std::optional<DrawingPoints> loaded = Loaded(type, bytes);
    ASSERT_EQ(counted.has_value(), loaded.has_value()) << bytes.size();
    if (counted) {
      EXPECT_EQ(*counted, *loaded);
    }
  };
  for (const char* type : {".JWW", ".JWS"}) {
    for (std::int32_t version : {351, 600, 700}) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(version));
      const FixtureDrawing d = EveryKind(version);
      const std::string whole = std::string(type) == ".JWW" ? FixtureJww(d) : FixtureJws(d);
      for (std::size_t cut = 0; cut <= whole.size(); ++cut) check(type, whole.substr(0, cut));
      for (std::size_t at = 0; at < whole.size(); ++at) {
        for (char value : {'\0', '\x7F', '\xFF'}) {
          std::string damaged = whole;
          damaged[at] = value;
          check(type, damaged);
        }
      }
    }
  }
}

TEST(PointColumns, SampleDrawingsCountAsTheirLoad) {
  const std::vector<fs::path> files = test::SampleJwwFiles();
  SARUMO_REQUIRE_SAMPLES(files);
  DrawingPointReader reader;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    const std::optional<DrawingPoints> counted = reader.Count(file);
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(counted, Loaded(".JWW", bytes));
    // Cut short anywhere, a sample is refused as its load refuses it.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 997) {
      EXPECT_FALSE(reader.CountBytes(".JWW", std::string_view(bytes).substr(0, cut)).has_value());
    }
  }
}

TEST(PointColumns, OnlyJwwAndJwsDrawingsThatCanBeReadHaveCounts) {
  test::ScratchDir dir;
  const std::string jww = FixtureJww(EveryKind(600));
  const std::string jws = FixtureJws(EveryKind(600));
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Counted;
  };
  const Case cases[] = {
      {"a.jww", jww, true},
      {"b.JWS", jws, true},
      {"c.jws", jww, false},  // read as its extension says, as the conversion reads it
      {"d.jww", jws, false},
      {"e.bak", jww, false},  // only the types the conversion takes
      {"f.jw$", jww, false},
      {"g.jwc", std::string(400, 'c'), false},
      {"h.jww", jww.substr(0, jww.size() - 1), false},
      {"i.jww", "", false},
  };
  DrawingPointReader reader;
  for (const Case& c : cases) {
    test::WriteFileBytes(dir.path() / c.Name, c.Bytes);
    EXPECT_EQ(reader.Count(dir.path() / c.Name).has_value(), c.Counted) << c.Name;
  }
  EXPECT_FALSE(reader.Count(dir.path() / "missing.jww").has_value());
  EXPECT_FALSE(reader.Count(dir.path()).has_value());
}

TEST(PointColumns, AFolderIsCountedOnSeveralThreadsOnceEachAndCanBeStopped) {
  test::ScratchDir dir;
  std::vector<std::string> names;
  std::map<std::string, std::optional<DrawingPoints>> want;
  DrawingPointReader reader;
  for (int i = 0; i < 300; ++i) {
    FixtureDrawing d = EveryKind(i % 2 == 0 ? 600 : 351);
    d.Points.resize(static_cast<std::size_t>(i % 7));
    const std::string name = std::to_string(i) + (i % 5 == 4 ? ".txt" : ".jww");
    test::WriteFileBytes(dir.path() / name, FixtureJww(d));
    names.push_back(name);
    want[name] = reader.Count(dir.path() / name);
  }
  for (int threads : {1, 3}) {
    std::vector<int> times(names.size(), 0);
    std::vector<std::optional<DrawingPoints>> got(names.size());
    EXPECT_TRUE(CountFolderPoints(dir.path(), names, threads,
                                  [&](std::size_t i, const std::optional<DrawingPoints>& p) {
                                    ++times[i];
                                    got[i] = p;
                                  }));
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(times[i], 1) << names[i];
      EXPECT_EQ(got[i], want[names[i]]) << names[i];
    }
    // Asked before each file: the 10th answer stops the count.
    int asked = 0;
    int counted = 0;
    EXPECT_FALSE(CountFolderPoints(
        dir.path(), names, threads,
        [&](std::size_t, const std::optional<DrawingPoints>&) { ++counted; },
        [&] { return ++asked >= 10; }));
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(counted, 9);
  }
}

}  // namespace
}  // namespace sarumo
