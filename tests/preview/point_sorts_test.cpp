// One census of points for everyone who shows a count: the preview, the file
// list's columns (and list --points), info, and the census itself give the
// same three numbers for every sort of point wherever it stands.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "jww/point_census.h"
#include "listing/point_columns.h"
#include "preview/display_model.h"
#include "run_program.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// Temporary, real (markers included) and markers.
struct Three {
  std::size_t Temporary = 0;
  std::size_t Real = 0;
  std::size_t Markers = 0;
  friend bool operator==(const Three&, const Three&) = default;
};

void PrintTo(const Three& t, std::ostream* os) {
  *os << "{" << t.Temporary << ", " << t.Real << ", " << t.Markers << "}";
}

Three Of(const PointCounts& c) {
  return {c.Temporary, c.Real, c.Markers};
}

test::ProgramOutcome Cli(const std::vector<std::string>& args) {
  return test::RunProgram(SARUMO_CLI_PATH, args);
}

// The sum of info's counts "N (temporary N, real N, markers N)" over the
// entity list, the block definitions and the SXF points it shows.
std::optional<Three> InfoCounts(const fs::path& drawing) {
  const test::ProgramOutcome r = Cli({"info", PathText(drawing)});
  if (r.Status != 0) return std::nullopt;
  static const std::regex counts(R"(\d+ \(temporary (\d+), real (\d+), markers (\d+)\))");
  Three sum;
  for (std::sregex_iterator it(r.Out.begin(), r.Out.end(), counts), end; it != end; ++it) {
    sum.Temporary += std::stoul((*it)[1]);
    sum.Real += std::stoul((*it)[2]);
    sum.Markers += std::stoul((*it)[3]);
  }
  return sum;
}

// The last three columns of list --points for `name` in `folder`.
std::optional<Three> ListCounts(const fs::path& folder, const std::string& name) {
  const test::ProgramOutcome r = Cli({"list", "--points", PathText(folder)});
  if (r.Status != 0) return std::nullopt;
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() < 3 || fields.front() != name) continue;
    const std::size_t n = fields.size();
    return Three{std::stoul(fields[n - 3]), std::stoul(fields[n - 2]), std::stoul(fields[n - 1])};
  }
  return std::nullopt;
}

// Every consumer's numbers for the drawing at `path`, one line each for the
// failure messages; `want` the census they all must show.
void ExpectEveryConsumerSays(const fs::path& path, const Three& want) {
  PreviewDrawing drawing;
  std::string why;
  ASSERT_TRUE(LoadPreviewDrawing(path, drawing, why)) << why;
  EXPECT_EQ(Of(CountPoints(drawing.Entities, drawing.BlockDefs).All(drawing.Version)), want)
      << "census";
  const DisplayModel model = drawing.Before();
  EXPECT_EQ(Of(model.Counts), want) << "preview";
  EXPECT_EQ(PointCountsText(model.Counts), "仮点 " + std::to_string(want.Temporary) + " / 実点 " +
                                               std::to_string(want.Real) + " / 点マーカー " +
                                               std::to_string(want.Markers));
  // The points drawn are of the same sorts as those counted (the entity
  // list's and the SXF points drawn; a definition's only when inserted).
  Three drawn;
  for (const DisplayPoint& p : model.Points) {
    drawn.Temporary += p.Sort == PointSort::kTemporary;
    drawn.Real += p.Sort != PointSort::kTemporary;
    drawn.Markers += p.Sort == PointSort::kMarker;
  }
  if (drawing.BlockDefs.empty()) {
    EXPECT_EQ(drawn, want) << "points drawn";
  }

  DrawingPointReader reader;
  const std::optional<DrawingPoints> listed = reader.Count(path);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(Of(listed->Shown()), want) << "file list";
  EXPECT_EQ(ListCounts(path.parent_path(), PathText(path.filename())), want) << "list --points";
  EXPECT_EQ(InfoCounts(path), want) << "info";
}

enum class Where { kList, kBlockDef, kSxf, kBlockDefSxf };

TEST(PointSorts, EveryConsumerCountsEachSortAlike) {
  struct Case {
    const char* what;
    std::int32_t temporary;
    bool markerPen;
    Where where;
    std::int32_t version;
    Three want;  // for each point given
  };
  const Case cases[] = {
      {"temporary", 1, false, Where::kList, 600, {1, 0, 0}},
      {"real", 0, false, Where::kList, 600, {0, 1, 0}},
      {"real marker", 0, true, Where::kList, 600, {0, 1, 1}},
      {"temporary with the marker pen style", 1, true, Where::kList, 600, {1, 0, 0}},
      {"any non-zero Temporary", -7, true, Where::kList, 600, {1, 0, 0}},
      {"real marker in a block definition", 0, true, Where::kBlockDef, 600, {0, 1, 1}},
      {"temporary marker in a block definition", 1, true, Where::kBlockDef, 600, {1, 0, 0}},
      {"real marker as SXF points", 0, true, Where::kSxf, 420, {0, 1, 1}},
      {"temporary marker as SXF points", 1, true, Where::kSxf, 600, {1, 0, 0}},
      {"temporary SXF points of a definition", 1, false, Where::kBlockDefSxf, 600, {1, 0, 0}},
      {"real marker SXF points of a definition", 0, true, Where::kBlockDefSxf, 600, {0, 1, 1}},
      // Before version 420 a dimension holds no SXF points.
      {"no SXF points before 420", 1, true, Where::kSxf, 351, {0, 0, 0}},
  };
  test::ScratchDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEntTen p = c.markerPen ? test::Marker(1, 2, c.temporary, -2, 0, 1) : test::Pt(1, 2, 0);
    p.Temporary = c.temporary;
    test::FixtureDrawing d;
    d.Version = c.version;
    std::size_t times = 1;
    const auto dim = test::Dim(0, {p, p, p, p});
    switch (c.where) {
      case Where::kList:
        d.Points = {p};
        break;
      case Where::kBlockDef:
        d.BlockDefs.push_back({"B", {p}, {}});
        break;
      case Where::kSxf:
        d.Dimensions = {dim};
        times = 4;
        break;
      case Where::kBlockDefSxf:
        d.BlockDefs.push_back({"B", {}, {dim}});
        times = 4;
        break;
    }
    const fs::path folder = dir.Sub("c" + std::to_string(n++));
    const fs::path path = folder / "d.jww";
    test::WriteFileBytes(path, test::FixtureJww(d));
    ExpectEveryConsumerSays(
        path, {c.want.Temporary * times, c.want.Real * times, c.want.Markers * times});
  }
}

// The way back with point markers makes a marker temporary and leaves its
// pen style: from then on it is a temporary point, and no marker, for all.
TEST(PointSorts, AMarkerMadeTemporaryIsNoMarkerAnyMore) {
  test::ScratchDir dir;
  const fs::path in = dir.Sub("in");
  const fs::path out = dir.Sub("out");
  test::FixtureDrawing d;
  d.Version = 600;
  d.Points = {test::Marker(1, 2, 0, -2, 30, 2), test::Pt(3, 4, 0)};
  test::WriteFileBytes(in / "m.jww", test::FixtureJww(d));
  ExpectEveryConsumerSays(in / "m.jww", {0, 2, 1});

  ConversionSettings back;
  back.Direction = 1;
  back.ReverseMarkers = 1;
  PreviewDrawing drawing;
  std::string why;
  ASSERT_TRUE(LoadPreviewDrawing(in / "m.jww", drawing, why)) << why;
  EXPECT_EQ(Of(drawing.After(back).Counts), (Three{2, 0, 0})) << "preview after";

  const test::ProgramOutcome r = Cli({"convert", "--to", "temporary", "--reverse-markers", "--dest",
                                      PathText(out), PathText(in / "m.jww")});
  ASSERT_EQ(r.Status, 0) << r.Err;
  ExpectEveryConsumerSays(out / "m.jww", {2, 0, 0});
}

}  // namespace
}  // namespace sarumo
