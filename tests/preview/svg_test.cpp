// The SVG writer on the fixture with one entity of each kind: its elements,
// the colours of points, a marker's figure and the transformed block.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "jww/jww_file.h"
#include "preview/svg_writer.h"
#include "preview_fixture.h"

namespace sarumo {
namespace {

// The lines of `svg` whose element has the class `cls` exactly.
std::vector<std::string> Elements(const std::string& svg, const std::string& cls) {
  std::vector<std::string> found;
  const std::string needle = "class=\"" + cls + "\"";
  std::size_t start = 0;
  while (start < svg.size()) {
    std::size_t end = svg.find('\n', start);
    if (end == std::string::npos) end = svg.size();
    const std::string line = svg.substr(start, end - start);
    if (line.find(needle) != std::string::npos) found.push_back(line);
    start = end + 1;
  }
  return found;
}

std::string Svg(Background paper) {
  JwwDocument doc;
  BoundImageList images;
  EXPECT_TRUE(LoadJwwFromBytes(test::OneOfEachKindJww(), doc, images));
  SvgOptions options;
  options.Paper = paper;
  options.SizePx = 1000;
  return RenderSvg(BuildDisplayModel(doc), options);
}

TEST(Svg, OneEntityOfEachKind) {
  const std::string svg = Svg(Background::kBlack);
  ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  const auto lines = Elements(svg, "line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("stroke=\"#00ff00\""), std::string::npos) << lines[0];  // pen 3
  // The block's line, y negated: from the insertion point (100,50) up by 2.
  EXPECT_NE(lines[2].find("x1=\"100\" y1=\"-50\" x2=\"100\" y2=\"-52\""), std::string::npos)
      << lines[2];
  EXPECT_EQ(Elements(svg, "arc").size(), 1u);

  const auto texts = Elements(svg, "text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("font-size=\"2\" textLength=\"3\""), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find(">A&amp;B</text>"), std::string::npos) << texts[0];

  const auto solids = Elements(svg, "solid");
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_NE(solids[0].find("points=\"40,0 44,0 44,-4 40,-4\" fill=\"#996633\""),
            std::string::npos)
      << solids[0];

  // Temporary points are orange rings, real points pink dots.
  const auto temporary = Elements(svg, "point temporary");
  const auto real = Elements(svg, "point real");
  ASSERT_EQ(temporary.size(), 3u);
  ASSERT_EQ(real.size(), 4u);
  for (const std::string& p : temporary) {
    EXPECT_NE(p.find("fill=\"none\" stroke=\"#ff8c00\""), std::string::npos) << p;
  }
  for (const std::string& p : real) EXPECT_NE(p.find("fill=\"#ff1493\""), std::string::npos) << p;
  EXPECT_NE(temporary[2].find("cx=\"97\" cy=\"-52\""), std::string::npos) << temporary[2];

  // The marker: code -2 is a ring, at scale 2 twice the size of scale 1
  // (5 pixels at 1000 pixels for the drawing's 106 units, margin included).
  const auto markers = Elements(svg, "marker");
  ASSERT_EQ(markers.size(), 1u);
  const std::string& m = markers[0];
  EXPECT_NE(m.find("data-shape=\"○\" data-code=\"-2\""), std::string::npos) << m;
  EXPECT_NE(m.find("translate(3,-3) rotate(-30)"), std::string::npos) << m;
  EXPECT_NE(m.find("stroke=\"#1e90ff\""), std::string::npos) << m;
  std::smatch radius;
  ASSERT_TRUE(std::regex_search(m, radius, std::regex("<circle r=\"([0-9.]+)\"/>"))) << m;
  EXPECT_NEAR(std::stod(radius[1]), 2 * 5 * 106.0 / 1000, 1e-6);
}

TEST(Svg, BackgroundAndPenTwoFollowThePaper) {
  for (Background paper : {Background::kBlack, Background::kWhite}) {
    const bool black = paper == Background::kBlack;
    const std::string svg = Svg(paper);
    const auto background = Elements(svg, "background");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_NE(background[0].find(black ? "fill=\"#000000\"" : "fill=\"#ffffff\""),
              std::string::npos);
    // The dimension's line has pen 1; pen 2 is white on black, black on white.
    EXPECT_EQ(RgbHex(PenColor(2, paper)), black ? "#ffffff" : "#000000");
    EXPECT_NE(RgbHex(PenColor(1, paper)), RgbHex(PenColor(2, paper)));
    EXPECT_EQ(PenColor(200, paper), PenColor(2, paper));
  }
}

TEST(Svg, MarkerFiguresDifferByShape) {
  std::vector<std::string> figures;
  for (int shape = -1; shape < kMarkerShapeCount; ++shape) {
    DisplayModel m;
    DisplayPoint p;
    p.Sort = PointSort::kMarker;
    p.Shape = shape;
    m.Points = {p};
    m.Extent.Add({0, 0});
    SvgOptions options;
    options.SizePx = 10;  // the view is 2 units wide: a marker's half size is 1 unit
    const auto markers = Elements(RenderSvg(m, options), "marker");
    ASSERT_EQ(markers.size(), 1u);
    const std::string& g = markers[0];
    figures.push_back(g.substr(g.find('>')));
  }
  for (std::size_t i = 0; i < figures.size(); ++i) {
    for (std::size_t j = i + 1; j < figures.size(); ++j) EXPECT_NE(figures[i], figures[j]) << i << j;
  }
  EXPECT_NE(figures[1 + 2].find("<circle r=\"0.4\" fill=\"#1e90ff\"/>"), std::string::npos)
      << figures[3];  // ・ is a filled dot
}

TEST(Svg, EmptyDrawingHasAValidView) {
  const std::string svg = RenderSvg(DisplayModel{});
  EXPECT_NE(svg.find("viewBox=\"-0.5 -0.5 1 1\""), std::string::npos) << svg;
}

}  // namespace
}  // namespace sarumo
