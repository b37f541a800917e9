// The check of a composed drawing sees every byte of it: each byte changed
// in turn, and a byte added after the end, makes the check refuse the
// drawing. Drawings are composed as a conversion composes them, from a
// fixture built field by field and from real drawings.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/verify.h"
#include "drawing_fixture.h"
#include "jws/jws_file.h"
#include "jww/jww_file.h"
#include "samples.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Pt;

// A composed drawing and the records its check expects, made as the
// conversion makes them: the expectation from the loaded document, then
// the drawing composed from it.
struct Composed {
  std::string Bytes;
  WrittenRecords Want;
  std::function<std::string(std::string_view, const WrittenRecords&)> Check;
};

Composed ComposeJww(std::string_view file) {
  JwwDocument doc;
  BoundImageList images;
  FormatError error;
  Composed c;
  if (!LoadJwwFromBytes(file, doc, images, &error)) {
    ADD_FAILURE() << error.Message();
    return c;
  }
  c.Want = ExpectedJww(doc, doc.Header.Version);
  c.Bytes = SaveJwwToBytes(doc.Header.Version, doc, images);
  AddWrittenImages(c.Want, images);
  c.Check = CheckWrittenJww;
  return c;
}

Composed ComposeJws(std::string_view file) {
  JwsDocument doc;
  FormatError error;
  Composed c;
  if (!LoadJwsFromBytes(file, doc, &error)) {
    ADD_FAILURE() << error.Message();
    return c;
  }
  c.Want = ExpectedJws(doc);
  c.Bytes = SaveJwsToBytes(doc.Version, doc);
  c.Check = CheckWrittenJws;
  return c;
}

// Every byte changed in turn, each of its bits at once and its lowest bit
// alone, and a byte added after the end: the check refuses every one.
void ExpectEveryByteChecked(const Composed& c) {
  ASSERT_FALSE(c.Bytes.empty());
  ASSERT_EQ(c.Check(c.Bytes, c.Want), "");
  std::string bytes = c.Bytes;
  for (const int flip : {0xFF, 0x01}) {
    std::vector<std::size_t> passed;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
      if (c.Check(bytes, c.Want).empty()) passed.push_back(i);
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
    }
    std::string where;
    for (std::size_t i = 0; i < passed.size() && i < 20; ++i)
      where += " " + std::to_string(passed[i]);
    EXPECT_TRUE(passed.empty()) << passed.size() << " of " << bytes.size() << " bytes changed by "
                                << flip << " pass the check, at offsets" << where;
  }
  for (const char extra : {'\0', '.', '\xFF'}) {
    EXPECT_EQ(c.Check(c.Bytes + extra, c.Want), "1 bytes after the end of the written drawing");
  }
}

// Every kind of object the fixture builds, each class named and then
// referred back to, block definitions with their own objects, an image.
FixtureDrawing Fixture(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Memo = "memo";
  d.Lines = {test::Line(0, 0, 1, 1), test::Line(2, 2, 3, 3)};
  d.Points = {Pt(1, 1, 1), test::Marker(2, 2, 0, -3, 45.0, 2.0), Pt(3, 3, 0)};
  d.Texts = {test::Text(0, 0, "text"), test::Text(1, 0, "^@BM%temp%a.bmp,100,100,0,0,1,0")};
  d.Dimensions = {Dim(10, {Pt(11, 0, 1), Pt(12, 0, 0), Pt(13, 0, 1), Pt(14, 0, 1)}),
                  Dim(20, {Pt(21, 0, 1), Pt(22, 0, 0), Pt(23, 0, 1), Pt(24, 0, 1)})};
  test::FixtureBlockDef a;
  a.Name = "A";
  a.Points = {Pt(20, 20, 1)};
  a.Dimensions = {Dim(30, {Pt(31, 0, 1), Pt(32, 0, 0), Pt(33, 0, 1), Pt(34, 0, 1)})};
  test::FixtureBlockDef b;
  b.Name = "B";
  b.Points = {Pt(40, 40, 1), Pt(41, 41, 0)};
  d.BlockDefs = {a, b};
  if (version >= 700) d.Images = {{"a.bmp", "BM12345"}};
  return d;
}

TEST(WrittenBytes, EveryByteOfAFixtureCounts) {
  for (const std::int32_t version : {230, 351, 420, 600, 700}) {
    SCOPED_TRACE(version);
    const FixtureDrawing d = Fixture(version);
    {
      SCOPED_TRACE("jww");
      const Composed jww = ComposeJww(test::FixtureJww(d));
      if (version >= 700) {
        ASSERT_EQ(jww.Want.Images.size(), 1u);  // the image is written
      }
      ExpectEveryByteChecked(jww);
    }
    SCOPED_TRACE("jws");
    ExpectEveryByteChecked(ComposeJws(test::FixtureJws(d)));
  }
}

// A drawing and a part file of the CAD program's own: a plain drawing, one
// with block definitions in the wide string form, and a part with a block
// definition.
TEST(WrittenBytes, EveryByteOfRealDrawingsCounts) {
  const fs::path root = test::SamplesDir();
  const struct {
    fs::path Path;
    bool Jws;
  } samples[] = {
      {root / "jww" / "Test2.jww", false},
      {root / "jww" / "blocks" / "2blocks.jww", false},
      {root / "jws" / PathFromText("自動車側面-1.jws"), true},
  };
  std::size_t found = 0;
  for (const auto& sample : samples) {
    std::error_code ec;
    if (!fs::is_regular_file(sample.Path, ec)) continue;
    ++found;
    SCOPED_TRACE(PathText(sample.Path));
    const std::string file = test::ReadFileBytes(sample.Path);
    ExpectEveryByteChecked(sample.Jws ? ComposeJws(file) : ComposeJww(file));
  }
  if (found == 0) GTEST_SKIP() << "sample drawings not found under " << root << " - skipped";
}

}  // namespace
}  // namespace sarumo
