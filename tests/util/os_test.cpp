// The operating-system layer, the same on every system: names as UTF-8,
// files, processes and the Shift-JIS conversion.
#include "util/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "file_io_fixture.h"
#include "util/compact_path.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FileIoTest;

// Japanese, half-width katakana, a character outside the BMP and a blank
// survive the way from text to a name on disk and back.
TEST_F(FileIoTest, NamesAsUtf8) {
  const std::vector<std::string> names = {"図面.jww", "ｽﾞﾒﾝ.JWS", "\xF0\xA0\x80\x8B.jww",
                                          "a b.jww"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PathText(PathFromText(name)), name);
    Put(dir_ / PathFromText(name), name);
    EXPECT_EQ(Get(dir_ / PathFromText(name)), name);
  }
  EXPECT_EQ(Names(), std::set<std::string>(names.begin(), names.end()));
  EXPECT_EQ(PathText(PathFromText("")), "");
}

// A path kept compactly gives back the same name, and compares as paths do.
TEST(CompactPath, KeepsTheNameAndComparesAsAPath) {
  const fs::path path = PathFromText("/図面/\xF0\xA0\x80\x8B/a b.jww");
  const CompactPath kept = path;
  EXPECT_EQ(PathText(kept), PathText(path));
  EXPECT_EQ(kept.filename(), path.filename());
  EXPECT_EQ(kept.parent_path(), path.parent_path());
  EXPECT_EQ(kept, path);
  EXPECT_EQ(kept, CompactPath(PathFromText("/図面//\xF0\xA0\x80\x8B/a b.jww")));
  EXPECT_FALSE(kept == PathFromText("/図面/a b.jww"));
  EXPECT_TRUE(CompactPath().empty());
}

TEST_F(FileIoTest, CreatesReadsReplacesAndRemovesFiles) {
  const fs::path a = dir_ / PathFromText("図面.jww");
  {
    os::File file = os::CreateNew(a);
    ASSERT_TRUE(file.IsOpen()) << os::LastErrorText();
    EXPECT_TRUE(file.WriteAll("0123456789"));
    file.StartWriteOut();
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
  }
  // A name that is taken is never opened for writing.
  EXPECT_FALSE(os::CreateNew(a).IsOpen());
  EXPECT_FALSE(os::LastErrorText().empty());
  EXPECT_EQ(Get(a), "0123456789");

  std::uint64_t size = 0;
  os::File in = os::OpenForReading(a, size);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(size, 10u);
  char buffer[8];
  std::size_t got = 0;
  ASSERT_TRUE(in.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "01234567");
  ASSERT_TRUE(in.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "89");
  ASSERT_TRUE(in.Read(buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
  // Moved from, the file is closed once.
  os::File moved = std::move(in);
  EXPECT_FALSE(in.IsOpen());
  EXPECT_TRUE(moved.Close());

  // Replace puts a file over another. (Over one that is open only POSIX
  // systems can: Windows refuses while any program has it open.)
  const fs::path b = dir_ / "b.jww";
  Put(b, "new");
  EXPECT_TRUE(os::Replace(b, a)) << os::LastErrorText();
  EXPECT_EQ(Get(a), "new");
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(os::Replace(b, a));
  // Not over a folder.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(os::Replace(a, dir_ / "folder"));
  EXPECT_EQ(Get(a), "new");

  EXPECT_TRUE(os::Remove(a));
  EXPECT_FALSE(os::Remove(a));
  EXPECT_FALSE(os::Remove(dir_ / "folder"));
  EXPECT_EQ(Names(), std::set<std::string>{"folder"});
}

TEST_F(FileIoTest, OpensOnlyRegularFilesForReading) {
  fs::create_directory(dir_ / "folder.jww");
  for (const char* name : {"folder.jww", "missing.jww"}) {
    SCOPED_TRACE(name);
    std::uint64_t size = 7;
    EXPECT_FALSE(os::OpenForReading(dir_ / name, size).IsOpen());
    EXPECT_EQ(size, 7u);
    EXPECT_FALSE(os::LastErrorText().empty());
  }
}

TEST_F(FileIoTest, RegularFileInfo) {
  const fs::path a = dir_ / PathFromText("図面.jww");
  Put(a, "12345");
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  os::FileInfo info;
  ASSERT_TRUE(os::RegularFileInfo(a, info));
  EXPECT_EQ(info.Size, 5u);
  EXPECT_NEAR(static_cast<double>(info.ModifiedTime), static_cast<double>(now), 60.0);
  EXPECT_FALSE(info.ReadOnly);

  const auto when = std::chrono::sys_seconds(std::chrono::seconds(1714979290));
  fs::last_write_time(a, fs::file_time_type::clock::from_sys(when));
  ASSERT_TRUE(os::RegularFileInfo(a, info));
  EXPECT_EQ(info.ModifiedTime, 1714979290);

  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(os::RegularFileInfo(dir_ / "folder", info));
  EXPECT_FALSE(os::RegularFileInfo(dir_ / "missing", info));
}

TEST(Os, Processes) {
  EXPECT_GT(os::ProcessId(), 0);
  EXPECT_TRUE(os::ProcessIsRunning(os::ProcessId()));
  const std::int64_t beyond = os::LargestProcessId() + 1;
  for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-12345}, beyond,
                           std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_FALSE(os::ProcessIsRunning(pid)) << pid;
  }
}

// The machine's identity names the host, and is the same each time.
TEST(Os, MachineIdentity) {
  const std::string identity = os::MachineIdentity();
  EXPECT_EQ(identity.rfind("host:", 0), 0u) << identity;
  EXPECT_GT(identity.find('\n'), 5u) << "no host name: " << identity;
  EXPECT_EQ(os::MachineIdentity(), identity);
}

// Any machine this runs on has more than 64 MB, and a number of that size
// shows the page count and the page size were multiplied, not just read.
// The one case names are compared in where a folder ignores case: letters
// of every script, full-width ones too; what has no case stays as it is.
TEST(Os, CaseFoldedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.jww", "A.JWW"},
      {"Drawing-01.Jws", "DRAWING-01.JWS"},
      {"ａｂ図面.jww", "ＡＢ図面.JWW"},
      {"café", "CAFÉ"},
      {"平面図", "平面図"},
      {"𠮷.jww", "𠮷.JWW"},
  };
  for (const auto& [name, folded] : cases) EXPECT_EQ(os::CaseFolded(name), folded) << name;
  EXPECT_EQ(os::CaseFolded("A.JWW"), os::CaseFolded("a.jww"));
}

TEST(Os, PhysicalMemoryIsKnown) {
  EXPECT_GT(os::PhysicalMemoryBytes(), std::uint64_t{64} << 20);
}

TEST_F(FileIoTest, AFileIsNoTerminal) {
  std::FILE* file = std::fopen(PathText(dir_ / "out.txt").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(os::IsTerminal(file));
  os::PrepareConsoleOutput(file);  // nothing to do for a file
  EXPECT_GE(std::fputs("図面", file), 0);
  std::fclose(file);
  EXPECT_EQ(Get(dir_ / "out.txt"), "図面");
}

}  // namespace
}  // namespace sarumo
