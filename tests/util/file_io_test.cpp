#include "util/file_io.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace sarumo {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "sarumo-fileio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

TEST_F(FileIoTest, WriteWholeCreatesOrReplacesAndLeavesNothingElse) {
  struct Case {
    const char* Name;
    const char* Before;  // null: no file there
    std::string Bytes;
  };
  const Case cases[] = {
      {"New", nullptr, "new drawing"},
      {"Replaces", "old drawing, longer than the new one", "new"},
      {"Empty", "old", ""},
  };
  for (const Case& c : cases) {
    for (const FileWriter* writer : {&FileWriter::Default(), &FileWriter::Durable()}) {
      SCOPED_TRACE(testing::Message()
                   << c.Name << (writer == &FileWriter::Durable() ? " durable" : ""));
      const fs::path path = dir_ / "a.jww";
      fs::remove(path);
      if (c.Before != nullptr) Put(path, c.Before);

      ASSERT_TRUE(writer->WriteWhole(path, c.Bytes));

      EXPECT_EQ(Get(path), c.Bytes);
      EXPECT_EQ(Names(), std::set<std::string>{"a.jww"});
    }
  }
}

// A write that fails part-way (as on a full disk) leaves the path as it was
// and removes its temporary file.
TEST_F(FileIoTest, FailedWriteLeavesThePathAlone) {
  const std::string bytes = "0123456789";
  struct Case {
    std::size_t FailAfter;
    bool Ok;
  };
  const Case cases[] = {{0, false}, {1, false}, {9, false}, {10, true}, {11, true}};
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "after " << c.FailAfter << (existing ? ", replacing" : ""));
      const fs::path path = dir_ / "a.jww";
      fs::remove(path);
      if (existing) Put(path, "old");

      EXPECT_EQ(FileWriter(c.FailAfter).WriteWhole(path, bytes), c.Ok);

      if (c.Ok) {
        EXPECT_EQ(Get(path), bytes);
      } else if (existing) {
        EXPECT_EQ(Get(path), "old");
      } else {
        EXPECT_FALSE(fs::exists(path));
      }
      EXPECT_EQ(Names(),
                existing || c.Ok ? std::set<std::string>{"a.jww"} : std::set<std::string>{});
    }
  }
}

TEST_F(FileIoTest, WriteWholeRefusesWhatItCannotReplace) {
  // No such folder.
  EXPECT_FALSE(FileWriter::Default().WriteWhole(dir_ / "none" / "a.jww", "x"));
  // A folder stands at the path: it stays, with nothing left beside it.
  fs::create_directory(dir_ / "b.jww");
  Put(dir_ / "b.jww" / "inside", "kept");
  EXPECT_FALSE(FileWriter::Default().WriteWhole(dir_ / "b.jww", "x"));
  EXPECT_EQ(Get(dir_ / "b.jww" / "inside"), "kept");
  EXPECT_EQ(Names(), std::set<std::string>{"b.jww"});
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

TEST_F(FileIoTest, ReadsWholeFilesAndPrefixes) {
  Put(dir_ / "a", "0123456789");
  std::string out = "stale";
  ASSERT_TRUE(ReadWholeFile(dir_ / "a", out));
  EXPECT_EQ(out, "0123456789");
  ASSERT_TRUE(ReadFilePrefix(dir_ / "a", 4, out));
  EXPECT_EQ(out, "0123");
  ASSERT_TRUE(ReadFilePrefix(dir_ / "a", 100, out));
  EXPECT_EQ(out, "0123456789");
  Put(dir_ / "empty", "");
  ASSERT_TRUE(ReadWholeFile(dir_ / "empty", out));
  EXPECT_EQ(out, "");
}

// Only regular files are read. A pipe that took a drawing's place is
// refused at once instead of waiting for a writer that never comes.
TEST_F(FileIoTest, ReadRefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jww").c_str(), 0644), 0);
  fs::create_directory(dir_ / "folder.jww");
  for (const char* name : {"pipe.jww", "folder.jww", "missing.jww"}) {
    SCOPED_TRACE(name);
    std::string out = "stale";
    EXPECT_FALSE(ReadWholeFile(dir_ / name, out));
    EXPECT_FALSE(ReadFilePrefix(dir_ / name, 8, out));
    EXPECT_FALSE(FileHoldsBytes(dir_ / name, ""));
    EXPECT_FALSE(SyncFile(dir_ / name));
  }
}

TEST_F(FileIoTest, FileHoldsBytesComparesEveryByte) {
  // Longer than one read of the comparison, so that later pieces count.
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  Put(dir_ / "big", big);
  Put(dir_ / "empty", "");

  struct Case {
    const char* Name;
    const char* File;
    std::string Bytes;
    bool Want;
  };
  auto changed = [&big](std::size_t at) {
    std::string s = big;
    s[at] = '#';
    return s;
  };
  const std::vector<Case> cases = {
      {"Same", "big", big, true},
      {"FirstByte", "big", changed(0), false},
      {"InALaterPiece", "big", changed(150000), false},
      {"LastByte", "big", changed(big.size() - 1), false},
      {"Shorter", "big", big.substr(0, big.size() - 1), false},
      {"Longer", "big", big + "z", false},
      {"EmptyFile", "empty", "", true},
      {"EmptyFileNotEmptyBytes", "empty", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FileHoldsBytes(dir_ / c.File, c.Bytes), c.Want);
  }
}

TEST_F(FileIoTest, Flushes) {
  Put(dir_ / "a", "x");
  EXPECT_TRUE(SyncFileSystem(dir_));
  EXPECT_TRUE(SyncFileSystem(dir_ / "a"));
  EXPECT_FALSE(SyncFileSystem(dir_ / "missing"));
  EXPECT_TRUE(SyncFile(dir_ / "a"));
}

}  // namespace
}  // namespace sarumo
