// Reading a folder's entries and examining them by name: what the file list
// stands on. An entry may change between the reading of the folder and the
// look at the file; what is found then counts.
#include "util/os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "file_io_fixture.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FileIoTest;

std::map<std::string, os::EntryKind> Entries(os::FolderReader& reader) {
  std::map<std::string, os::EntryKind> entries;
  std::string name;
  os::EntryKind kind = os::EntryKind::kUnknown;
  while (reader.Next(name, kind)) entries[name] = kind;
  return entries;
}

TEST_F(FileIoTest, FolderReaderNamesEveryEntryOnce) {
  Put(dir_ / PathFromText("図面.jww"), "abc");
  Put(dir_ / ".hidden", "");
  fs::create_directory(dir_ / "sub");

  os::FolderReader reader(dir_);
  ASSERT_TRUE(reader.IsOpen());
  const auto entries = Entries(reader);
  ASSERT_EQ(entries.size(), 3u);  // no "." or ".."
  // A file system may leave the kind unsaid; one it says is right.
  EXPECT_NE(entries.at("図面.jww"), os::EntryKind::kFolder);
  EXPECT_NE(entries.at("sub"), os::EntryKind::kRegular);
  EXPECT_TRUE(entries.count(".hidden"));

  os::FileInfo info;
  os::File file;
  ASSERT_TRUE(reader.OpenRegularFile("図面.jww", entries.at("図面.jww"), info, file));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(info.Size, 3u);
  os::FileInfo byName;
  ASSERT_TRUE(os::RegularFileInfo(dir_ / PathFromText("図面.jww"), byName));
  EXPECT_EQ(info.ModifiedTime, byName.ModifiedTime);
  EXPECT_EQ(info.ReadOnly, byName.ReadOnly);
  EXPECT_EQ(info.Archive, byName.Archive);
  char bytes[8];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(bytes, sizeof bytes, got));
  EXPECT_EQ(std::string(bytes, got), "abc");

  EXPECT_FALSE(reader.OpenRegularFile("sub", entries.at("sub"), info, file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(reader.RegularFileInfo("sub", entries.at("sub"), info));
}

TEST_F(FileIoTest, FolderReaderOfNoFolder) {
  Put(dir_ / "file", "x");
  for (const fs::path& path : {dir_ / "gone", dir_ / "file"}) {
    os::FolderReader reader(path);
    EXPECT_FALSE(reader.IsOpen()) << path;
    std::string name;
    os::EntryKind kind = os::EntryKind::kUnknown;
    EXPECT_FALSE(reader.Next(name, kind)) << path;
  }
  fs::create_directory(dir_ / "empty");
  os::FolderReader empty(dir_ / "empty");
  EXPECT_TRUE(empty.IsOpen());
  EXPECT_TRUE(Entries(empty).empty());
}

// The file is looked at as it is when it is opened, not as the folder
// showed it: one removed is left out, one replaced by a folder too, and one
// replaced by another file is that file.
TEST_F(FileIoTest, FolderReaderTakesTheEntryAsItIsWhenOpened) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    bool listed;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, true, 5},
      {"removed", [](const fs::path& p) { fs::remove(p); }, false, 0},
      {"replaced by a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       false, 0},
      {"replaced by a longer file",
       [](const fs::path& p) {
         Put(p.parent_path() / "new", "0123456789");
         fs::rename(p.parent_path() / "new", p);
       },
       true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    fs::create_directory(folder);
    Put(folder / "a.jww", "12345");
    os::FolderReader reader(folder);
    std::string name;
    os::EntryKind kind = os::EntryKind::kUnknown;
    ASSERT_TRUE(reader.Next(name, kind));
    ASSERT_EQ(name, "a.jww");
    c.change(folder / "a.jww");

    os::FileInfo info;
    os::File file;
    EXPECT_EQ(reader.OpenRegularFile(name, kind, info, file), c.listed);
    EXPECT_EQ(file.IsOpen(), c.listed);
    if (c.listed) {
      EXPECT_EQ(info.Size, c.size);
    }
    file.Close();
    os::FileInfo looked;
    EXPECT_EQ(reader.RegularFileInfo(name, kind, looked), c.listed);
    if (c.listed) {
      EXPECT_EQ(looked.Size, c.size);
    }
  }
}

}  // namespace
}  // namespace sarumo
