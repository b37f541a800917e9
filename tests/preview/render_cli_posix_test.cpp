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

// Another name of the drawing, a hard link or a symbolic one named like a
// picture, is still the drawing: refused, and the drawing is unchanged.
TEST(RenderPosix, NeverWritesOverADrawingThroughALink) {
  test::ScratchDir dir;
  const std::string drawing = test::OneOfEachKindJww();
  test::WriteFileBytes(dir / "a.jww", drawing);
  fs::create_hard_link(dir / "a.jww", dir / "hard.svg");
  fs::create_symlink(dir / "a.jww", dir / "soft.svg");
  for (const char* name : {"hard.svg", "soft.svg"}) {
    SCOPED_TRACE(name);
    const test::ProgramOutcome r = test::RunProgram(
        SARUMO_CLI_PATH, {"render", PathText(dir / "a.jww"), "-o", PathText(dir / name)});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("is the drawing itself"), std::string::npos) << r.Err;
    EXPECT_EQ(test::ReadFileBytes(dir / "a.jww"), drawing);
    EXPECT_EQ(test::ReadFileBytes(dir / name), drawing);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "soft.svg"));
}

}  // namespace
}  // namespace sarumo
