#include "convert/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// What every system agrees on: names that are no file or a drawing's, a
// folder, and the drawings in use by their paths (also before they exist)
// and under another spelling. A path that is taken comes back absolute and
// resolved, to be written there.
TEST(CheckOutputPath, RefusesDrawingsAndTheFilesInUse) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  dir.Sub("out/folder.csv");
  test::WriteFileBytes(src / "a.jww", "drawing");
  test::WriteFileBytes(src / "list.csv", "a user's own list");
  test::WriteFileBytes(out / "a.BAK", "previous");
  const std::vector<fs::path> inUse = {src / "a.jww", out / "a.jww", out / "a.BAK",
                                       src / "list.csv", out / "list.csv"};
  struct Case {
    fs::path Path;
    OutputRefusal Want;
  };
  const Case cases[] = {
      {fs::path(), OutputRefusal::kNoName},
      {out / "", OutputRefusal::kNoName},
      {out / ".", OutputRefusal::kNoName},
      {out / "..", OutputRefusal::kNoName},
      {out / "new.jww", OutputRefusal::kNamesDrawing},
      {out / "new.JWS", OutputRefusal::kNamesDrawing},
      {out / "x.Jwk", OutputRefusal::kNamesDrawing},
      {out / "folder.csv", OutputRefusal::kIsFolder},
      {src / "list.csv", OutputRefusal::kDrawingInUse},
      {out / "sub" / ".." / "a.BAK", OutputRefusal::kDrawingInUse},
      {src / ".." / "src" / "list.csv", OutputRefusal::kDrawingInUse},
      {out / "list.csv", OutputRefusal::kDrawingInUse},  // a destination not made yet
      {out / "." / "list.csv", OutputRefusal::kDrawingInUse},
      {out / "r.csv", OutputRefusal::kNone},
      {src / "a.jww.csv", OutputRefusal::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PathText(c.Path));
    const OutputCheck check = CheckOutputPath(c.Path, inUse);
    EXPECT_EQ(check.Refusal, c.Want);
    EXPECT_EQ(check.Path.empty(), c.Want != OutputRefusal::kNone);
  }
  // Written where the system puts it: absolute, without "." and "..".
  const fs::path real = fs::canonical(out);
  EXPECT_EQ(CheckOutputPath(out / "sub" / ".." / "." / "r.csv", inUse).Path, real / "r.csv");
  EXPECT_EQ(CheckOutputPath(out / "r.csv").Path, real / "r.csv");
}

// One English and one Japanese sentence for each refusal, none the same
// as another's.
TEST(CheckOutputPath, EachRefusalHasItsOwnTexts) {
  const OutputRefusal refusals[] = {
      OutputRefusal::kNoName,       OutputRefusal::kNotResolved, OutputRefusal::kStream,
      OutputRefusal::kNamesDrawing, OutputRefusal::kIsFolder,    OutputRefusal::kDrawingInUse,
  };
  std::set<std::string> texts, reasons;
  for (OutputRefusal r : refusals) {
    EXPECT_TRUE(texts.insert(OutputRefusalText(r)).second) << OutputRefusalText(r);
    EXPECT_TRUE(reasons.insert(OutputRefusalReason(r)).second) << OutputRefusalReason(r);
  }
  EXPECT_EQ(texts.count(""), 0u);
  EXPECT_EQ(reasons.count(""), 0u);
  EXPECT_EQ(OutputRefusalText(OutputRefusal::kNone), "");
}

}  // namespace
}  // namespace sarumo
