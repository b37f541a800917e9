// Output paths judged through POSIX links: the folder a ".." leads to is
// the one above where a linked folder really is, a symbolic link at the end
// is the file it names, and a hard link is the file itself.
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

TEST(CheckOutputPathPosix, JudgesThePathAsTheSystemResolvesIt) {
  test::ScratchDir dir;
  const fs::path real = fs::canonical(dir.Sub("real"));
  dir.Sub("real/deep");
  fs::create_directory_symlink("real/deep", dir / "link");  // link/.. is real, not dir
  test::WriteFileBytes(real / "a.jww", "drawing");
  test::WriteFileBytes(real / "a.BAK", "previous");
  test::WriteFileBytes(dir / "keep.jww", "a drawing of no batch");
  test::WriteFileBytes(real / "mine.csv", "a list");
  fs::create_symlink("keep.jww", dir / "to-drawing.csv");
  fs::create_symlink("real/a.BAK", dir / "to-backup.csv");
  fs::create_symlink("real/list.csv", dir / "to-destination.csv");  // dangling until written
  fs::create_symlink("real/mine.csv", dir / "to-mine.csv");
  fs::create_symlink("loop2.csv", dir / "loop1.csv");
  fs::create_symlink("loop1.csv", dir / "loop2.csv");
  fs::create_hard_link(real / "a.BAK", dir / "hard.csv");
  const std::vector<fs::path> inUse = {real / "a.jww", real / "a.BAK", real / "list.csv"};

  struct Case {
    fs::path Path;
    OutputRefusal Want;
    fs::path Written;  // where a path that is taken is written
  };
  const Case cases[] = {
      {dir / "link" / ".." / "list.csv", OutputRefusal::kDrawingInUse, {}},
      {dir / "link" / ".." / "a.BAK", OutputRefusal::kDrawingInUse, {}},
      {dir / "link" / ".." / "new.csv", OutputRefusal::kNone, real / "new.csv"},
      {dir / "to-drawing.csv", OutputRefusal::kNamesDrawing, {}},
      {dir / "to-backup.csv", OutputRefusal::kDrawingInUse, {}},
      {dir / "to-destination.csv", OutputRefusal::kDrawingInUse, {}},
      {dir / "hard.csv", OutputRefusal::kDrawingInUse, {}},
      {dir / "loop1.csv", OutputRefusal::kNotResolved, {}},
      {dir / "link", OutputRefusal::kIsFolder, {}},
      {dir / "to-mine.csv", OutputRefusal::kNone, real / "mine.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PathText(c.Path));
    const OutputCheck check = CheckOutputPath(c.Path, inUse);
    EXPECT_EQ(check.Refusal, c.Want);
    EXPECT_EQ(check.Path, c.Written);
  }
}

}  // namespace
}  // namespace sarumo
