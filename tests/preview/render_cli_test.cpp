// sarumo-cli render through the built program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "preview_fixture.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int Status = -1;
  std::string Out;
  std::string Err;
};

Outcome Render(std::vector<std::string> args) {
  test::ScratchDir capture;
  const fs::path outPath = capture / "out";
  const fs::path errPath = capture / "err";
  args.insert(args.begin(), {SARUMO_CLI_PATH, "render"});
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(120);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(SARUMO_CLI_PATH, raw.data());
    ::_exit(121);
  }
  Outcome r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    r.Status = WEXITSTATUS(status);
  }
  r.Out = test::ReadFileBytes(outPath);
  r.Err = test::ReadFileBytes(errPath);
  return r;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Render, WritesThePictureAndPrintsTheCounts) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir / "a.jww", test::OneOfEachKindJww());
  const Outcome r = Render({(dir / "a.jww").string(), "-o", (dir / "a.svg").string(),
                            "--background", "white"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "仮点 3 / 実点 4 / 点マーカー 1\n");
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
  const Outcome jws = Render({(dir / "part.jws").string(), "-o", "-"});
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
  const Outcome r = Render({"--after", "--settings", (dir / "s.set").string(),
                            (dir / "p.jww").string(), "-o", "-"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "仮点 2 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 1 / 点マーカー 2\n");
  EXPECT_EQ(Occurrences(r.Out, "class=\"marker\" data-shape=\"△\" data-code=\"-6\""), 2u);
  EXPECT_EQ(Occurrences(r.Out, "class=\"point temporary\""), 0u);
  EXPECT_EQ(Occurrences(r.Out, "class=\"point real\""), 1u);
  EXPECT_EQ(test::ReadFileBytes(dir / "p.jww"), bytes);

  // Options override the file, as for convert.
  const Outcome plus = Render({"--after", "--settings", (dir / "s.set").string(), "--shape", "3",
                               (dir / "p.jww").string(), "-o", "-"});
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
  const std::string out = (dir / "out.svg").string();
  const std::vector<Case> cases = {
      {{(dir / "cut.jww").string(), "-o", out}, 1, "cannot read the drawing: "},
      {{(dir / "text.jww").string(), "-o", out}, 1, "not a JWW or JWS drawing"},
      {{(dir / "none.jww").string(), "-o", out}, 1, "no such file"},
      {{(dir / "a.jww").string(), "-o", (dir / "no" / "out.svg").string()}, 1, "cannot write"},
      {{(dir / "a.jww").string()}, 2, "no output file"},
      {{(dir / "a.jww").string(), "-o", out, "--background", "grey"}, 2, "--background"},
      {{(dir / "a.jww").string(), "-o", out, "--shape", "7"}, 2, "--shape"},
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

}  // namespace
}  // namespace sarumo
