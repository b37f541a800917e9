// Where an installed program keeps its files: a program folder that is not
// the user's (another owner, no write permission) is left alone.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;

// An installed program's folder is not written to: the state file goes to
// the user's configuration folder.
TEST(MainWindowEnd, ProgramFolderThatIsNotTheUsersKeepsNothingThere) {
  ScratchDir dir;
  const fs::path program = dir.Sub("bin");
  const fs::path config = dir / "config";
  const fs::path documents = dir / "documents";
  // Someone else's folder: another owner where that can be arranged, and no
  // write permission.
  if (::geteuid() == 0 && ::chown(program.c_str(), 4242, 4242) != 0) GTEST_SKIP();
  ::chmod(program.c_str(), 0555);
  if (::geteuid() != 0 && ::access(program.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "cannot make a folder that is not the user's";
  }
  {
    AppUnderTest app(program, config, documents);
    app.Start();
    EXPECT_EQ(app.window->programFolder().toStdString(), program.string() + "/");
    EXPECT_EQ(app.window->iniFileName().toStdString(), (config / "sarumo.ini").string());
    // Settings files are saved in the documents, not beside the program.
    app.prompts.Choices.push_back(std::nullopt);
    app.Menu("MnuSetSave")->trigger();
    ASSERT_EQ(app.prompts.FileRequests.size(), 1u);
    EXPECT_EQ(app.prompts.FileRequests[0].folder.toStdString(), documents.string() + "/");
    EXPECT_TRUE(fs::is_directory(documents));
    app.Close();
  }
  // Nor does a state file that kept the program's folder as the last one
  // send the dialog there.
  WriteFileBytes(config / "sarumo.ini", "[Set]\r\nFNAM=" + program.string() + "/\r\n");
  {
    AppUnderTest app(program, config, documents);
    app.Start();
    app.prompts.Choices.push_back(std::nullopt);
    app.Menu("MnuSetSave")->trigger();
    ASSERT_EQ(app.prompts.FileRequests.size(), 1u);
    EXPECT_EQ(app.prompts.FileRequests[0].folder.toStdString(), documents.string() + "/");
    app.Close();
  }
  ::chmod(program.c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(program));
  EXPECT_TRUE(fs::exists(config / "sarumo.ini"));
  // The program's folder is still where the dialogs start.
  EXPECT_NE(ReadFileBytes(config / "sarumo.ini").find("FLD1=" + program.string() + "/\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace sarumo::test
