// sarumo-cli end to end where Windows resolves names its own way: the dots
// and blanks at the end of a name are dropped, and "name:stream" is a stream
// inside a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Drawing;
using test::Join;
using test::Outcome;
using test::Pt;

// A report is never written over a drawing, whatever the name is as typed:
// refused before the batch, and nothing is written anywhere.
TEST(CliOnWindows, ReportIsJudgedAsTheSystemResolvesItsPath) {
  test::ScratchDir dir;
  const std::string src = PathText(dir.Sub("src"));
  const std::string out = PathText(dir.Sub("out"));
  const std::string other = PathText(dir.Sub("other"));
  const std::string drawing = test::FixtureJww(Drawing({Pt(1, 1, 1)}));
  test::WriteFileBytes(PathFromText(Join(src, "a.jww")), drawing);
  test::WriteFileBytes(PathFromText(Join(src, "list.csv")), "a user's own list");
  test::WriteFileBytes(PathFromText(Join(other, "keep.jww")), drawing);
  struct Case {
    std::string Report;
    const char* Says;
  };
  const std::vector<Case> cases = {
      {Join(other, "keep.jww."), "it is named like a drawing"},
      {Join(other, "keep.jww "), "it is named like a drawing"},
      {Join(src, "A.JWW. ."), "it is named like a drawing"},
      {Join(out, "a.csv:x"), "it names a stream inside a file"},
      {Join(src, "LIST.csv."), "it is a drawing being read or written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Report);
    const Outcome r = Cli({"convert", "--report", c.Report, "--dest", out, Join(src, "a.jww"),
                           Join(src, "list.csv")});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("refused --report '" + c.Report + "': " + c.Says), std::string::npos)
        << r.Err;
  }
  EXPECT_EQ(test::ReadFileBytes(PathFromText(Join(other, "keep.jww"))), drawing);
  EXPECT_EQ(test::ReadFileBytes(PathFromText(Join(src, "a.jww"))), drawing);
  EXPECT_EQ(test::ReadFileBytes(PathFromText(Join(src, "list.csv"))), "a user's own list");
  EXPECT_TRUE(fs::is_empty(PathFromText(out)));

  // A name the system gives without its trailing dot is written so.
  const Outcome r =
      Cli({"convert", "--report", Join(out, "r.csv."), "--dest", out, Join(src, "a.jww")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(test::ReadFileBytes(PathFromText(Join(out, "r.csv"))).rfind("\xEF\xBB\xBF", 0), 0u);
}

// A folder given in quotes with its closing backslash, as Explorer gives a
// drive's root ("D:\") and people paste folders, is that folder: the
// backslash does not swallow the quote.
TEST(CliOnWindows, AQuotedFolderEndingInABackslashIsThatFolder) {
  test::ScratchDir dir;
  const std::string folder = PathText(dir.Sub("図面 A")) + "\\";
  test::WriteFileBytes(PathFromText(folder + "a.jww"), test::FixtureJww(Drawing({Pt(1, 1, 1)})));
  Outcome r = Cli({"list", folder});  // "...\図面 A\" on the command line
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\t')), "a.jww");
  r = Cli({"list", "C:\\"});  // "C:\"
  EXPECT_EQ(r.Status, 0) << r.Err;
  r = Cli({"list", "--type", "jww", folder, "C:\\"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("list takes exactly one folder"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace sarumo
