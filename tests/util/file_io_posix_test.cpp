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

// Only regular files of exactly the program's form, written on this machine
// by a process that has ended, are removed: those of the held form when
// nothing holds them, the others when their process has ended.
TEST_F(FileIoTest, RemovesOnlyStaleTemporaryFilesOfThisMachine) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_FALSE(os::ProcessIsRunning(child));
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(::getpid());
  const std::string here = ThisProcessSpaceToken();
  const std::string held = ThisHostToken();
  const std::string other = "0123456789abcdef";
  ASSERT_NE(other, here);
  ASSERT_NE(other, held);

  enum Kind { kFile, kFolder, kLink };
  const struct {
    std::string name;
    Kind kind;
    bool removed;
  } cases[] = {
      {".a.jww.sarumo-" + here + "-" + dead + "-abcdef", kFile, true},
      {".b.jws.sarumo-" + here + "-" + dead + "-XYZ123", kFile, true},
      {".c.jww.sarumo-" + here + "-" + alive + "-abcdef", kFile, false},  // being written
      {".d.jww.sarumo-" + other + "-" + dead + "-abcdef", kFile, false},  // another machine's
      {".plan.sarumo-2024-backup", kFile, false},                         // the user's
      {".e.jww.sarumo-" + dead + "-abcdef", kFile, false},                // the older form
      {".f.jww.sarumo-abcdef", kFile, false},
      {".g.jww.sarumo-" + here + "-" + dead + "-abcdef.bak", kFile, false},
      {".h.jww.sarumo-" + here + "-0" + dead + "-abcdef", kFile, false},
      {".i.jww.sarumo-" + here + "-18446744073709551617-abcdef", kFile, false},  // overflows
      {".j.jww.sarumo-" + here + "-" + dead + "-abcdef", kFolder, false},
      {".k.jww.sarumo-" + here + "-" + dead + "-abcdef", kLink, false},
      {".l.jww.sarumo-" + held + "-" + alive + "-abcdef", kFile, true},  // nothing holds it
      {".m.jww.sarumo-" + held + "-" + dead + "-abcdef", kFolder, false},
      {".n.jww.sarumo-" + held + "-" + dead + "-abcdef", kLink, false},
      {"a.jww", kFile, false},
  };
  std::set<std::string> kept;
  for (const auto& c : cases) {
    const fs::path path = dir_ / c.name;
    if (c.kind == kFile) Put(path, "bytes of " + c.name);
    if (c.kind == kFolder) fs::create_directory(path);
    if (c.kind == kLink) fs::create_symlink(dir_ / "a.jww", path);
    if (!c.removed) kept.insert(c.name);
  }

  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 3u);
  EXPECT_EQ(Names(), kept);
  EXPECT_EQ(Get(dir_ / "a.jww"), "bytes of a.jww");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 0u);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_ / "missing"), 0u);
}

// 72 kanji and ".jww" is 220 bytes, a name the system takes; its staged
// file's name is cut between two characters, wherever the three-byte
// sequences fall, and takes as much of the name as fits.
TEST_F(FileIoTest, LongJapaneseNamesAreStagedUnderAShorterName) {
  const auto kanji = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xE5\x9B\xB3";  // 図
    return text;
  };
  const std::string names[] = {kanji(72) + ".jww", kanji(80) + ".jww", "x" + kanji(80) + ".jww",
                               "xy" + kanji(80) + ".jww"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    StagedFile staged = FileWriter::Default().Stage(dir_ / name, "drawing");
    ASSERT_TRUE(staged.Ok()) << staged.Error();
    const std::string temp = PathText(staged.Path().filename());
    EXPECT_LE(temp.size(), os::LongestName());
    EXPECT_GT(temp.size() + 3, os::LongestName());
    EXPECT_EQ(TemporaryFileOwner(temp), (TemporaryOwner{ThisHostToken(), os::ProcessId()}));
    const std::string kept = temp.substr(1, temp.rfind(kTemporaryInfix) - 1);
    EXPECT_EQ(name.rfind(kept, 0), 0u);
    // Each kanji begins with 0xE5; the next byte of the name begins one
    // as well, or is no part of one.
    const unsigned char next = static_cast<unsigned char>(name[kept.size()]);
    EXPECT_TRUE(next == 0xE5 || next < 0x80) << kept;
    ASSERT_EQ(staged.CommitInPlace(), StagedFile::Commit::kDone) << staged.Error();
    EXPECT_EQ(Get(dir_ / name), "drawing");
    EXPECT_EQ(Names(), std::set<std::string>{name});
    fs::remove(dir_ / name);
  }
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
