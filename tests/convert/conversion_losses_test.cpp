// A conversion keeps a drawing whole, or says what it could not keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/drawing_conversion.h"
#include "drawing_fixture.h"
#include "jww_builder.h"

namespace sarumo {
namespace {

using test::FixtureDrawing;

struct Converted {
  ConversionResult Result;
  std::string Written;  // empty when nothing was written
};

Converted ConvertFile(DrawingFormat format, const std::string& file) {
  test::ScratchDir dir;
  const std::string name = format == DrawingFormat::kJww ? "a.jww" : "a.jws";
  const auto source = dir.Sub("in") / name;
  const auto destination = dir.Sub("out") / name;
  test::WriteFileBytes(source, file);
  ConversionSettings settings;
  Converted c;
  c.Result = ConvertDrawing(format, source, destination, settings);
  if (std::filesystem::exists(destination)) c.Written = test::ReadFileBytes(destination);
  return c;
}

FixtureDrawing Drawing(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Lines = {test::Line(0, 0, 1, 1)};
  d.Texts = {test::Text(0, 0, "text")};
  return d;
}

// Bytes after the last section are not kept; the conversion says how many.
TEST(ConversionLosses, BytesAfterTheDrawingAreReported) {
  for (DrawingFormat format : {DrawingFormat::kJww, DrawingFormat::kJws}) {
    for (std::int32_t version : {600, 700}) {
      SCOPED_TRACE(testing::Message() << (format == DrawingFormat::kJww ? "JWW " : "JWS ")
                                      << version);
      const FixtureDrawing d = Drawing(version);
      const std::string file =
          format == DrawingFormat::kJww ? test::FixtureJww(d) : test::FixtureJws(d);
      const Converted plain = ConvertFile(format, file);
      ASSERT_EQ(plain.Result.Outcome, ConversionOutcome::kConverted) << plain.Result.Detail;
      EXPECT_EQ(plain.Result.Warning, "");

      const Converted tail = ConvertFile(format, file + "abc");
      ASSERT_EQ(tail.Result.Outcome, ConversionOutcome::kConverted) << tail.Result.Detail;
      EXPECT_EQ(tail.Result.Warning, "3 bytes after the end of the drawing were left out");
      EXPECT_EQ(tail.Written, plain.Written);
    }
  }
}

// A text longer than 65,535 characters (a Unicode build's drawing) is
// written whole, in the long length form, and converts without a warning.
TEST(ConversionLosses, LongTextsConvertWhole) {
  FixtureDrawing d = Drawing(700);
  d.Texts[0].String2 = test::WideString(std::u16string(70000, u'字'));
  d.Texts[0].String1 = std::string(70000, 'n');
  const std::string file = test::FixtureJww(d);
  const Converted c = ConvertFile(DrawingFormat::kJww, file);
  ASSERT_EQ(c.Result.Outcome, ConversionOutcome::kConverted) << c.Result.Detail;
  EXPECT_EQ(c.Result.Warning, "");
  EXPECT_EQ(test::ByteDifference(c.Written, file), "");
}

// Two bound images of one name: the one the text refers to keeps its own
// bytes. A referred image whose name is not a plain file name cannot be
// written back, and the conversion says so. One stored with a negative size
// is written back with size 0, and checked as such after writing.
TEST(ConversionLosses, BoundImages) {
  FixtureDrawing d = Drawing(700);
  d.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,1")};
  d.Images = {{"pic.bmp", "first"}, {"PIC.BMP", "second"}};
  FixtureDrawing want = d;
  want.Images = {{"pic.bmp", "first"}};
  Converted c = ConvertFile(DrawingFormat::kJww, test::FixtureJww(d));
  ASSERT_EQ(c.Result.Outcome, ConversionOutcome::kConverted) << c.Result.Detail;
  EXPECT_EQ(c.Result.Warning, "");
  EXPECT_EQ(test::ByteDifference(c.Written, test::FixtureJww(want)), "");

  d.Texts = {test::Text(0, 0, "^@BM%temp%sub/pic.bmp,1")};
  d.Images = {{"sub/pic.bmp", "bytes"}};
  want.Texts = d.Texts;
  want.Images = {};
  c = ConvertFile(DrawingFormat::kJww, test::FixtureJww(d));
  ASSERT_EQ(c.Result.Outcome, ConversionOutcome::kConverted) << c.Result.Detail;
  EXPECT_EQ(c.Result.Warning,
            "1 bound image is left out of the written drawing: a text refers to it, but its "
            "stored name is not a plain file name");
  EXPECT_EQ(test::ByteDifference(c.Written, test::FixtureJww(want)), "");

  d.Texts = {test::Text(0, 0, "^@BM%temp%neg.bmp,1"), test::Text(0, 0, "^@BM%temp%zero.bmp,1")};
  d.Images = {{"neg.bmp", "", -8}, {"zero.bmp", "", 0}};
  want.Texts = d.Texts;
  want.Images = {{"neg.bmp", ""}};
  c = ConvertFile(DrawingFormat::kJww, test::FixtureJww(d));
  ASSERT_EQ(c.Result.Outcome, ConversionOutcome::kConverted) << c.Result.Detail;
  EXPECT_EQ(c.Result.Warning, "");
  EXPECT_EQ(test::ByteDifference(c.Written, test::FixtureJww(want)), "");
}

}  // namespace
}  // namespace sarumo
