// The file tests that rest on POSIX facilities: processes made with fork,
// symbolic links, the file-creation mask, pipes and syncfs.
#include "util/file_io.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "file_io_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FileIoTest;

// Only files of our pattern whose writer has ended are removed.
TEST_F(FileIoTest, RemovesOnlyStaleTemporaryFiles) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_FALSE(os::ProcessIsRunning(child));
  ASSERT_TRUE(os::ProcessIsRunning(::getpid()));
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(::getpid());

  Put(dir_ / (".a.jww.sarumo-" + dead + "-abcdef"), "cut off");
  Put(dir_ / (".b.jws.sarumo-" + dead + "-XYZ123"), "cut off");
  Put(dir_ / (".c.jww.sarumo-" + alive + "-abcdef"), "being written");
  Put(dir_ / ".d.jww.sarumo-abcdef", "no process id: cannot be proved stale");
  Put(dir_ / "a.jww", "drawing");
  fs::create_directory(dir_ / (".e.jww.sarumo-" + dead + "-abcdef"));
  fs::create_symlink(dir_ / "a.jww", dir_ / (".f.jww.sarumo-" + dead + "-abcdef"));

  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 2u);
  EXPECT_EQ(Names(),
            (std::set<std::string>{".c.jww.sarumo-" + alive + "-abcdef", ".d.jww.sarumo-abcdef",
                                   "a.jww", ".e.jww.sarumo-" + dead + "-abcdef",
                                   ".f.jww.sarumo-" + dead + "-abcdef"}));
  EXPECT_EQ(Get(dir_ / "a.jww"), "drawing");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_ / "missing"), 0u);
}

// A new file gets the permissions an ordinary new file would get, not the
// private ones of its temporary file.
TEST_F(FileIoTest, NewFileHasTheUsualPermissions) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(FileWriter::Default().WriteWhole(dir_ / "a.jww", "x"));
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "a.jww").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A pipe that took a drawing's place is refused at once instead of waiting
// for a writer that never comes.
TEST_F(FileIoTest, ReadRefusesAPipe) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jww").c_str(), 0644), 0);
  std::string out = "stale";
  EXPECT_FALSE(ReadWholeFile(dir_ / "pipe.jww", out));
  EXPECT_FALSE(ReadFilePrefix(dir_ / "pipe.jww", 8, out));
  EXPECT_FALSE(FileHoldsBytes(dir_ / "pipe.jww", ""));
  EXPECT_FALSE(os::FlushFile(dir_ / "pipe.jww"));
}

TEST_F(FileIoTest, FlushesTheWholeFileSystem) {
  Put(dir_ / "a", "x");
  EXPECT_TRUE(os::FlushFileSystem(dir_));
  EXPECT_TRUE(os::FlushFileSystem(dir_ / "a"));
  EXPECT_FALSE(os::FlushFileSystem(dir_ / "missing"));
  EXPECT_EQ(os::LastErrorText(), "No such file or directory");
}

}  // namespace
}  // namespace sarumo
