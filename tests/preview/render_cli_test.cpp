// sarumo-cli render through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "preview_fixture.h"
#include "run_program.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using Outcome = test::ProgramOutcome;

Outcome Render(std::vector<std::string> args) {
  args.insert(args.begin(), "render");
  return test::RunProgram(SARUMO_CLI_PATH, args);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Render, WritesThePictureAndPrintsTheCounts) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir / "a.jww", test::OneOfEachKindJww());
  const Outcome r = Render({PathText(dir / "a.jww"), "-o", PathText(dir / "a.svg"),
                            "--background", "white"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "仮点 3 / 実点 5 / 点マーカー 1\n");
  const std::string svg = test::ReadFileBytes(dir / "a.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("class=\"background\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);
  EXPECT_EQ(Occurrences(svg, "class=\"point temporary\""), 3u);

  // A JWS part file is told by its signature.
  test::FixtureDrawing d;
  d.Version = 600;
  d.Points = {test::Pt(1, 2, 1)};
  test::WriteFileBytes(dir / "part.jws", test::FixtureJws(d));
  const Outcome jws = Render({PathText(dir / "part.jws"), "-o", "-"});
  ASSERT_EQ(jws.Status, 0) << jws.Err;
  EXPECT_NE(jws.Out.find("class=\"point temporary\" cx=\"1\" cy=\"-2\""), std::string::npos);
}

// Temporary points under marker settings are drawn as markers of the chosen
// shape; the drawing itself is not changed.
TEST(Render, AfterDrawsTemporaryPointsAsTheMarkersTheyWouldBecome) {
  test::ScratchDir dir;
  test::FixtureDrawing d;
  d.Version = 600;
  d.Points = {test::Pt(0, 0, 1), test::Pt(10, 5, 1), test::Pt(20, 0, 0)};
  const std::string bytes = test::FixtureJww(d);
  test::WriteFileBytes(dir / "p.jww", bytes);
  test::WriteFileBytes(dir / "s.set", "[JW]\nCH1=1\nCOD=5\nBAI=3\n");
  const Outcome r = Render({"--after", "--settings", PathText(dir / "s.set"),
                            PathText(dir / "p.jww"), "-o", "-"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "仮点 2 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 3 / 点マーカー 2\n");
  EXPECT_EQ(Occurrences(r.Out, "class=\"marker\" data-shape=\"△\" data-code=\"-6\""), 2u);
  EXPECT_EQ(Occurrences(r.Out, "class=\"point temporary\""), 0u);
  EXPECT_EQ(Occurrences(r.Out, "class=\"point real\""), 1u);
  EXPECT_EQ(test::ReadFileBytes(dir / "p.jww"), bytes);

  // Options override the file, as for convert.
  const Outcome plus = Render({"--after", "--settings", PathText(dir / "s.set"), "--shape", "3",
                               PathText(dir / "p.jww"), "-o", "-"});
  ASSERT_EQ(plus.Status, 0) << plus.Err;
  EXPECT_EQ(Occurrences(plus.Out, "data-shape=\"＋\""), 2u);
}

// A drawing that cannot be read, or a picture that cannot be written, gives
// status 1 with the reason, and leaves no file; usage errors give 2.
TEST(Render, FailuresLeaveNoFile) {
  test::ScratchDir dir;
  const std::string good = test::OneOfEachKindJww();
  test::WriteFileBytes(dir / "cut.jww", good.substr(0, good.size() - 20));
  test::WriteFileBytes(dir / "text.jww", "not a drawing");
  test::WriteFileBytes(dir / "a.jww", good);
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Err;
  };
  const std::string out = PathText(dir / "out.svg");
  const std::vector<Case> cases = {
      {{PathText(dir / "cut.jww"), "-o", out}, 1, "cannot read the drawing: "},
      {{PathText(dir / "text.jww"), "-o", out}, 1, "not a JWW or JWS drawing"},
      {{PathText(dir / "none.jww"), "-o", out}, 1, "no such file"},
      {{PathText(dir / "a.jww"), "-o", PathText(dir / "no" / "out.svg")}, 1, "cannot write"},
      {{PathText(dir / "a.jww")}, 2, "no output file"},
      {{PathText(dir / "a.jww"), "-o", out, "--background", "grey"}, 2, "--background"},
      {{PathText(dir / "a.jww"), "-o", out, "--shape", "7"}, 2, "--shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Err);
    const Outcome r = Render(c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "no"));
  }
  // Nothing but the inputs is left in the folder: no temporary file either.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 3u);
}

// The picture never goes over a drawing: not over the drawing itself under
// any spelling (here one named like a picture, told a drawing by its
// signature), nor over any file named like a drawing. Status 2, and the
// file is left byte for byte as it was.
TEST(Render, NeverWritesOverADrawing) {
  test::ScratchDir dir;
  const std::string drawing = test::OneOfEachKindJww();
  test::WriteFileBytes(dir / "pic.svg", drawing);
  const std::string picSvg = PathText(dir / "pic.svg");
  fs::create_directory(dir / "sub");
  struct Case {
    std::string Output, Err;
  };
  const std::vector<Case> cases = {
      {picSvg, "it is a drawing being read or written"},
      {PathText(dir / "sub" / ".." / "." / "pic.svg"), "it is a drawing being read or written"},
      {PathText(dir / "other.jww"), "is named like a drawing"},
      {PathText(dir / "other.JWS"), "is named like a drawing"},
      {PathText(dir / "other.jwc"), "is named like a drawing"},
      {PathText(dir / "other.JwK"), "is named like a drawing"},
      {PathText(dir / "new.jwx"), "is named like a drawing"},
  };
  const std::string other = "not to be replaced";
  for (const char* name : {"other.jww", "other.JWS", "other.jwc", "other.JwK"}) {
    test::WriteFileBytes(dir / name, other);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output);
    const Outcome r = Render({picSvg, "-o", c.Output});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("sarumo-cli: refused -o '" + c.Output + "': "), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
  EXPECT_EQ(test::ReadFileBytes(dir / "pic.svg"), drawing);
  for (const char* name : {"other.jww", "other.JWS", "other.jwc", "other.JwK"}) {
    EXPECT_EQ(test::ReadFileBytes(dir / name), other) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "new.jwx"));

  // A name that only starts like a drawing's is a picture's, and standard
  // output is never a drawing.
  ASSERT_EQ(Render({picSvg, "-o", PathText(dir / "pic.jww.svg")}).Status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir / "pic.jww.svg").rfind("<?xml", 0), 0u);
  const Outcome out = Render({picSvg, "-o", "-"});
  EXPECT_EQ(out.Status, 0) << out.Err;
  EXPECT_EQ(out.Out.rfind("<?xml", 0), 0u);
}

// A definition that inserts itself eight times: render still ends, draws
// what lies outside the blocks and says the picture is incomplete.
TEST(Render, EndlessBlockExpansionEndsWithAWarning) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir / "loop.jww", test::SelfInsertingBlockJww(8));
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after);
    std::vector<std::string> args = {PathText(dir / "loop.jww"), "-o", PathText(dir / "loop.svg")};
    if (after) args.push_back("--after");
    const Outcome r = Render(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("sarumo-cli: warning: the picture is incomplete"), std::string::npos)
        << r.Err;
    const std::string svg = test::ReadFileBytes(dir / "loop.svg");
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(Occurrences(svg, after ? "class=\"point real\"" : "class=\"point temporary\""), 1u);
  }
}

}  // namespace
}  // namespace sarumo
