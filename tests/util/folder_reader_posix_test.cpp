// Reading a folder on POSIX systems: pipes are never waited on, and a file
// that may not be read is still there to list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "file_io_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FileIoTest;

// A pipe, whether the folder showed it or it took a file's name since, is
// refused at once (an open that waited for a writer would hang the test).
TEST_F(FileIoTest, FolderReaderRefusesPipesWithoutWaiting) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "pipe listed" : "pipe put in the file's place");
    const fs::path folder = dir_ / (before ? "before" : "after");
    fs::create_directory(folder);
    const fs::path pipe = folder / "p.jww";
    if (before) {
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    } else {
      Put(pipe, "x");
    }
    os::FolderReader reader(folder);
    std::string name;
    os::EntryKind kind = os::EntryKind::kUnknown;
    ASSERT_TRUE(reader.Next(name, kind));
    if (!before) {
      fs::remove(pipe);
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    }
    os::FileInfo info;
    os::File file;
    EXPECT_FALSE(reader.OpenRegularFile(name, kind, info, file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(reader.RegularFileInfo(name, kind, info));
  }
}

TEST_F(FileIoTest, FolderReaderListsAFileItMayNotRead) {
  const fs::path path = dir_ / "locked.jww";
  Put(path, "abc");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  os::FolderReader reader(dir_);
  std::string name;
  os::EntryKind kind = os::EntryKind::kUnknown;
  ASSERT_TRUE(reader.Next(name, kind));
  os::FileInfo info;
  os::File file;
  ASSERT_TRUE(reader.OpenRegularFile(name, kind, info, file));
  EXPECT_EQ(info.Size, 3u);
  // Root reads and writes any file.
  EXPECT_EQ(file.IsOpen(), ::geteuid() == 0);
  EXPECT_EQ(info.ReadOnly, ::geteuid() != 0);
}

}  // namespace
}  // namespace sarumo
