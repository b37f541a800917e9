// Writes the example drawings of examples/ into a folder, composed field by
// field with the test fixture builders:
//
//   make_examples OUTDIR
//
// The drawings are small but hold what a conversion touches: temporary and
// real points, point markers of both families, dimensions with SXF points,
// block definitions with points and dimensions, and a bound image.
#include <cstdio>
#include <filesystem>
#include <string>

#include "drawing_fixture.h"
#include "util/encoding.h"
#include "util/os.h"

namespace {

using namespace sarumo;
using namespace sarumo::test;

ArchiveString Sjis(const char* utf8) {
  return ArchiveString(Utf8ToSjis(utf8));
}

FixtureBlockDef Block(const char* name, double x) {
  FixtureBlockDef def;
  def.Name = Sjis(name);
  def.Points = {Pt(x, 0, 1), Pt(x + 5, 0, 1), Pt(x + 10, 0, 0)};
  def.Dimensions = {Dim(x, {Pt(x, -5, 1), Pt(x + 10, -5, 1), Pt(x, -2, 1), Pt(x + 10, -2, 1)})};
  return def;
}

// A plan: an outline, a grid of temporary points, a real point and the
// given extras.
FixtureDrawing Plan(std::int32_t version, const char* memo) {
  FixtureDrawing d;
  d.Version = version;
  d.Memo = Sjis(memo);
  d.Lines = {Line(0, 0, 100, 0), Line(100, 0, 100, 60), Line(100, 60, 0, 60), Line(0, 60, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) d.Points.push_back(Pt(25.0 + 25 * i, 20.0 + 20 * j, 1));
  }
  d.Points.push_back(Pt(50, 30, 0));
  d.Texts = {Text(5, 65, Sjis("仮点のある平面"))};
  return d;
}

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  WriteFileBytes(path, bytes);
  std::error_code ec;
  return std::filesystem::file_size(path, ec) == bytes.size() && !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);

  // 2.30: before markers and before SXF dimensions.
  FixtureDrawing v230 = Plan(230, "Ver.2.30 の平面図（点マーカーなし）");
  v230.Dimensions = {Dim(0, {Pt(0, -5, 1), Pt(10, -5, 1), Pt(0, -2, 1), Pt(10, -2, 1)})};
  v230.BlockDefs = {Block("柱", 200)};

  // 3.51: markers of both families next to temporary points.
  FixtureDrawing v351 = Plan(351, "Ver.3.51 の平面図（点マーカーあり）");
  v351.Points.push_back(Marker(10, 10, 0, -2, 0.0, 1.0));  // a real ○ marker
  v351.Points.push_back(Marker(90, 10, 0, 9, 45.0, 1.5));  // a real end-point marker
  v351.Points.push_back(Marker(90, 50, 1, -5, 0.0, 2.0));  // a temporary □ marker

  // 4.20: dimensions carry SXF points.
  FixtureDrawing v420 = Plan(420, "Ver.4.20 の平面図（SXF寸法）");
  v420.Dimensions = {Dim(0, {Pt(0, -5, 1), Pt(100, -5, 1), Pt(0, -2, 1), Pt(100, -2, 1)}),
                     Dim(0, {Pt(0, 70, 0), Pt(100, 70, 0), Marker(0, 67, 0, -1, 0, 1),
                             Marker(100, 67, 0, -1, 0, 1)})};

  // 6.00: everything inside block definitions too.
  FixtureDrawing v600 = Plan(600, "Ver.6.00 の平面図（ブロック図形）");
  v600.Dimensions = {Dim(0, {Pt(0, -5, 1), Pt(100, -5, 1), Pt(0, -2, 1), Pt(100, -2, 1)})};
  v600.BlockDefs = {Block("柱", 200), Block("窓", 300)};

  // 7.00: a bound image that a text refers to.
  FixtureDrawing v700 = Plan(700, "Ver.7.00 の平面図（画像同梱）");
  v700.Texts.push_back(Text(0, 0, "^@BM%temp%logo.bmp,40,20"));
  // A 1x1 24-bit BMP, white.
  std::string bmp =
      std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
      std::string(24, '\0') + std::string("\xff\xff\xff\0", 4);
  bmp[34] = 4;  // image size
  v700.Images = {{"logo.bmp", bmp}};
  v700.BlockDefs = {Block("柱", 200)};

  // A JWS part: a door with its swing points and a dimension.
  FixtureDrawing part;
  part.Version = 420;
  part.Lines = {Line(0, 0, 9, 0)};
  part.Points = {Pt(0, 0, 1), Pt(9, 0, 1), Pt(0, 9, 1)};
  part.Dimensions = {Dim(0, {Pt(0, -3, 1), Pt(9, -3, 1), Pt(0, -1, 1), Pt(9, -1, 1)})};

  bool ok = Write(out / "plan-230.jww", FixtureJww(v230)) &&
            Write(out / "plan-351.jww", FixtureJww(v351)) &&
            Write(out / "plan-420.jww", FixtureJww(v420)) &&
            Write(out / "plan-600.jww", FixtureJww(v600)) &&
            Write(out / "plan-700.jww", FixtureJww(v700)) &&
            Write(out / "door.jws", FixtureJws(part));
  if (!ok) {
    std::fprintf(stderr, "make_examples: cannot write into %s\n", PathText(out).c_str());
    return 1;
  }
  return 0;
}
