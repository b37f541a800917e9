// Output paths judged as Windows resolves them: the dots and blanks at the
// end of a name are dropped, "name:stream" is a stream inside a file, and
// letter case does not tell files apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/output_path.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

TEST(CheckOutputPathOnWindows, JudgesThePathAsTheSystemResolvesIt) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  const fs::path other = dir.Sub("other");
  test::WriteFileBytes(src / "a.jww", "drawing");
  test::WriteFileBytes(out / "a.BAK", "previous");
  test::WriteFileBytes(other / "keep.jww", "a drawing of no batch");
  const std::vector<fs::path> inUse = {src / "a.jww", out / "a.BAK", out / "list.csv"};

  struct Case {
    std::string Path;  // below the scratch folder
    OutputRefusal Want;
    std::string Written;
  };
  const Case cases[] = {
      {"other\\keep.jww.", OutputRefusal::kNamesDrawing, ""},
      {"other\\pic.jww ", OutputRefusal::kNamesDrawing, ""},
      {"other\\keep.jww. .", OutputRefusal::kNamesDrawing, ""},
      {"out\\a.csv:x", OutputRefusal::kStream, ""},
      {"out\\a.csv:x:$DATA", OutputRefusal::kStream, ""},
      {"out\\a.BAK.", OutputRefusal::kDrawingInUse, ""},
      {"src\\..\\out\\A.bak", OutputRefusal::kDrawingInUse, ""},
      {"out\\LIST.CSV .", OutputRefusal::kDrawingInUse, ""},  // a destination not made yet
      {"out\\...", OutputRefusal::kNoName, ""},
      {"out\\r.csv. ", OutputRefusal::kNone, "out\\r.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    const OutputCheck check = CheckOutputPath(dir.path() / PathFromText(c.Path), inUse);
    EXPECT_EQ(check.Refusal, c.Want);
    EXPECT_EQ(check.Path, c.Written.empty() ? fs::path() : dir.path() / PathFromText(c.Written));
  }
}

}  // namespace
}  // namespace sarumo
