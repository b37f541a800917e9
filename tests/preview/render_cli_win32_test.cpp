// sarumo-cli render where Windows resolves names its own way: the dots and
// blanks at the end of a name are dropped, and "name:stream" is a stream
// inside a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "preview_fixture.h"
#include "run_program.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// Refused with status 2 as the system would resolve the name, and the
// drawings are left as they were.
TEST(RenderOnWindows, OutputIsJudgedAsTheSystemResolvesIt) {
  test::ScratchDir dir;
  const std::string drawing = test::OneOfEachKindJww();
  test::WriteFileBytes(dir / "a.jww", drawing);
  const fs::path other = dir.Sub("other");
  test::WriteFileBytes(other / "pic.jww", "another drawing");
  struct Case {
    fs::path Output;
    const char* Err;
  };
  const Case cases[] = {
      {other / "pic.jww ", "it is named like a drawing"},
      {other / "pic.jww.", "it is named like a drawing"},
      {dir / "A.JWW . ", "it is named like a drawing"},
      {dir / "a.svg:x", "it names a stream inside a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PathText(c.Output));
    const test::ProgramOutcome r = test::RunProgram(
        SARUMO_CLI_PATH, {"render", PathText(dir / "a.jww"), "-o", PathText(c.Output)});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  }
  EXPECT_EQ(test::ReadFileBytes(dir / "a.jww"), drawing);
  EXPECT_EQ(test::ReadFileBytes(other / "pic.jww"), "another drawing");
  EXPECT_FALSE(fs::exists(dir / "a.svg"));
}

}  // namespace
}  // namespace sarumo
