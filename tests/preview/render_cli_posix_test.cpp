// sarumo-cli render through the built program, where POSIX links name a
// file twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing_fixture.h"
#include "preview_fixture.h"
#include "run_program.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// Another name of the drawing is still the drawing, and a symbolic link is
// the file it names: refused when that is the drawing or named like one,
// and the files are unchanged. A link to a picture keeps pointing to it,
// and the picture is written there.
TEST(RenderPosix, JudgesTheOutputThroughLinks) {
  test::ScratchDir dir;
  const std::string drawing = test::OneOfEachKindJww();
  test::WriteFileBytes(dir / "a.jww", drawing);
  test::WriteFileBytes(dir / "other.jww", "a drawing not drawn");
  fs::create_hard_link(dir / "a.jww", dir / "hard.svg");
  fs::create_symlink("a.jww", dir / "soft.svg");
  fs::create_symlink("other.jww", dir / "to-other.svg");
  struct Case {
    const char* Name;
    const char* Err;
  };
  const Case cases[] = {
      {"hard.svg", "it is a drawing being read or written"},
      {"soft.svg", "it is named like a drawing"},
      {"to-other.svg", "it is named like a drawing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::ProgramOutcome r = test::RunProgram(
        SARUMO_CLI_PATH, {"render", PathText(dir / "a.jww"), "-o", PathText(dir / c.Name)});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
  EXPECT_EQ(test::ReadFileBytes(dir / "a.jww"), drawing);
  EXPECT_EQ(test::ReadFileBytes(dir / "hard.svg"), drawing);
  EXPECT_EQ(test::ReadFileBytes(dir / "other.jww"), "a drawing not drawn");
  EXPECT_TRUE(fs::is_symlink(dir / "soft.svg"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-other.svg"));

  fs::create_directory(dir / "pictures");
  test::WriteFileBytes(dir / "pictures" / "pic.svg", "an older picture");
  fs::create_symlink("pictures/pic.svg", dir / "pic.svg");
  const test::ProgramOutcome r = test::RunProgram(
      SARUMO_CLI_PATH, {"render", PathText(dir / "a.jww"), "-o", PathText(dir / "pic.svg")});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(fs::is_symlink(dir / "pic.svg"));
  EXPECT_EQ(test::ReadFileBytes(dir / "pictures" / "pic.svg").rfind("<?xml", 0), 0u);
}

}  // namespace
}  // namespace sarumo
