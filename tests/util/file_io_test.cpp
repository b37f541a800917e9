#include "util/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_io_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FileIoTest;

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

// A staged file stays under its hidden name until it is committed; an
// abandoned one (or one let go) leaves nothing behind.
TEST_F(FileIoTest, StagedFileIsInvisibleUntilCommitted) {
  const fs::path path = dir_ / "a.jww";
  Put(path, "old");
  {
    StagedFile staged = FileWriter::Default().Stage(path, "new");
    ASSERT_TRUE(staged.Ok()) << staged.Error();
    EXPECT_EQ(staged.Destination(), path);
    EXPECT_EQ(Get(staged.Path()), "new");
    EXPECT_EQ(Get(path), "old");
    EXPECT_EQ(PathText(staged.Path().filename()).rfind(".a.jww.sarumo-", 0), 0u);
  }
  EXPECT_EQ(Names(), std::set<std::string>{"a.jww"});

  StagedFile abandoned = FileWriter::Default().Stage(path, "new");
  abandoned.Abandon();
  EXPECT_EQ(Names(), std::set<std::string>{"a.jww"});

  StagedFile staged = FileWriter::Default().Stage(path, "new");
  EXPECT_EQ(staged.CommitInPlace(), StagedFile::Commit::kDone);
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"a.jww"});

  // A folder in the way: the commit fails, the folder stays, nothing is left.
  fs::create_directory(dir_ / "b.jww");
  Put(dir_ / "b.jww" / "inside", "kept");
  StagedFile blocked = FileWriter::Default().Stage(dir_ / "b.jww", "new");
  ASSERT_TRUE(blocked.Ok());
  EXPECT_EQ(blocked.CommitInPlace(), StagedFile::Commit::kFailed);
  EXPECT_FALSE(blocked.Error().empty());
  EXPECT_EQ(Get(dir_ / "b.jww" / "inside"), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.jww", "b.jww"}));

  // Committing only to a free name: a file or a folder that has the name
  // keeps it and the file stays staged; a free name is taken.
  for (const fs::path& taken : {path, dir_ / "b.jww"}) {
    StagedFile waiting = FileWriter::Default().Stage(taken, "newest");
    EXPECT_EQ(waiting.CommitIfFree(), StagedFile::Commit::kTaken);
    EXPECT_EQ(Get(waiting.Path()), "newest");
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(Get(dir_ / "b.jww" / "inside"), "kept");
  }
  StagedFile fresh = FileWriter::Default().Stage(dir_ / "c.jww", "fresh");
  EXPECT_EQ(fresh.CommitIfFree(), StagedFile::Commit::kDone);
  EXPECT_EQ(Get(dir_ / "c.jww"), "fresh");
  fs::remove(dir_ / "c.jww");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.jww", "b.jww"}));

  // A failed stage says why.
  StagedFile full = FileWriter(2).Stage(path, "newer");
  EXPECT_FALSE(full.Ok());
  EXPECT_EQ(full.Error(), os::DiskFullText());
  EXPECT_EQ(Names(), (std::set<std::string>{"a.jww", "b.jww"}));
}

// Flushes that fail the way a faulty disk fails them.
class FailingSync : public DiskSync {
 public:
  bool FailFile = false;
  bool FailFolder = false;
  bool File(const fs::path& path, std::string& why) const override {
    if (FailFile) {
      why = "file flush failed";
      return false;
    }
    return DiskSync::File(path, why);
  }
  bool Folder(const fs::path& folder, std::string& why) const override {
    if (FailFolder) {
      why = "folder flush failed";
      return false;
    }
    return DiskSync::Folder(folder, why);
  }
};

// A writer that flushes each file reports a flush that fails: before the
// rename the path keeps its old file; after it (the folder) the new file is
// in place but the write is not reported as done.
TEST_F(FileIoTest, DurableWriterReportsFailedFlushes) {
  struct Case {
    const char* Name;
    bool FailFile;
    bool FailFolder;
    bool StageOk;
    StagedFile::Commit Commit;
    const char* After;
  };
  const Case cases[] = {
      {"Flushed", false, false, true, StagedFile::Commit::kDone, "new"},
      {"FileFlushFails", true, false, false, StagedFile::Commit::kFailed, "old"},
      {"FolderFlushFails", false, true, true, StagedFile::Commit::kNotDurable, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path path = dir_ / "a.jww";
    Put(path, "old");
    FailingSync sync;
    sync.FailFile = c.FailFile;
    sync.FailFolder = c.FailFolder;
    const FileWriter writer(FileWriter::kNoFailure, true, &sync);

    StagedFile staged = writer.Stage(path, "new");
    EXPECT_EQ(staged.Ok(), c.StageOk);
    EXPECT_EQ(staged.CommitInPlace(), c.Commit);
    if (c.Commit != StagedFile::Commit::kDone) {
      EXPECT_FALSE(staged.Error().empty());
    }
    EXPECT_EQ(Get(path), c.After);
    EXPECT_EQ(Names(), std::set<std::string>{"a.jww"});

    Put(path, "old");
    EXPECT_EQ(writer.WriteWhole(path, "new"), c.Commit == StagedFile::Commit::kDone);
    EXPECT_EQ(Get(path), c.After);
  }
}

// The temporary file's name carries its machine's token and its writer's
// process id, so that a later run on this machine can prove it stale. Only
// names of exactly that form are taken as the program's.
TEST(TemporaryFileNames, OwnerFromTheName) {
  const std::string h = "0123456789abcdef";
  const auto owner = [&h](std::int64_t pid) { return TemporaryOwner{h, pid}; };
  const struct {
    std::string name;
    std::optional<TemporaryOwner> owner;
  } cases[] = {
      {".a.jww.sarumo-" + h + "-123-aB3xYz", owner(123)},
      {".図面.JWW.sarumo-" + h + "-7-000000", owner(7)},
      {".x.sarumo-1.jww.sarumo-" + h + "-9-zzzzzz", owner(9)},       // the last infix counts
      {".plan.sarumo-2024-backup", std::nullopt},                    // a user's own name
      {".a.jww.sarumo-123-aB3xYz", std::nullopt},                    // the older form: no host
      {".a.jww.sarumo-" + h + "-aB3xYz", std::nullopt},              // no process id
      {"a.jww.sarumo-" + h + "-123-aB3xYz", std::nullopt},           // not hidden
      {".sarumo-" + h + "-123-aB3xYz", std::nullopt},                // no name before it
      {".a.jww.sarumo-" + h + "-123-aB3xY", std::nullopt},           // five characters
      {".a.jww.sarumo-" + h + "-123-aB3xYz1", std::nullopt},         // seven
      {".a.jww.sarumo-" + h + "-123-aB3x.z", std::nullopt},          // not a letter or digit
      {".a.jww.sarumo-0123456789ABCDEF-123-aB3xYz", std::nullopt},   // upper case
      {".a.jww.sarumo-0123456789abcde-123-aB3xYz", std::nullopt},    // 15 digits
      {".a.jww.sarumo-0123456789abcdef0-123-aB3xYz", std::nullopt},  // 17
      {".a.jww.sarumo-0123456789abcdeg-123-aB3xYz", std::nullopt},
      {".a.jww.sarumo-" + h + "--aB3xYz", std::nullopt},
      {".a.jww.sarumo-" + h + "--12-aB3xYz", std::nullopt},
      {".a.jww.sarumo-" + h + "-12x-aB3xYz", std::nullopt},
      {".a.jww.sarumo-" + h + "-0-aB3xYz", std::nullopt},
      {".a.jww.sarumo-" + h + "-0123-aB3xYz", std::nullopt},  // never written with a zero first
      {".a.jww.sarumo-" + h + "-4294967296-aB3xYz", std::nullopt},  // no process id anywhere
      {".a.jww.sarumo-" + h + "-9223372036854775808-aB3xYz", std::nullopt},   // beyond int64
      {".a.jww.sarumo-" + h + "-18446744073709551616-aB3xYz", std::nullopt},  // beyond 64 bits
      {".a.jww.sarumo-" + h + "-99999999999999999999999999-aB3xYz", std::nullopt},
      {".a.jww", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryFileOwner(c.name), c.owner) << c.name;
  const std::int64_t largest = os::LargestProcessId();
  EXPECT_EQ(TemporaryFileOwner(".a.sarumo-" + h + "-" + std::to_string(largest) + "-abcdef"),
            owner(largest));
  EXPECT_EQ(TemporaryFileOwner(".a.sarumo-" + h + "-" + std::to_string(largest + 1) + "-abcdef"),
            std::nullopt);

  // This machine's tokens: hashes of its identity that are the same
  // wherever they are worked out. Files that only their process id tells
  // stale carry the token earlier versions gave every file, so that those
  // are still known; held files carry one of their own.
  EXPECT_EQ(HostToken(""), "cbf29ce484222325");
  EXPECT_NE(HostToken("host:a\nmachine:1"), HostToken("host:a\nmachine:2"));
  const std::string space = os::ProcessIdSpace();
  EXPECT_EQ(ThisProcessSpaceToken(),
            HostToken(os::MachineIdentity() + (space.empty() ? "" : "\npids:" + space)));
  EXPECT_NE(ThisHostToken(), ThisProcessSpaceToken());
  StagedFile staged = FileWriter::Default().Stage(fs::temp_directory_path() / "x.jww", "x");
  ASSERT_TRUE(staged.Ok());
  EXPECT_EQ(TemporaryFileOwner(PathText(staged.Path().filename())),
            (TemporaryOwner{ThisHostToken(), os::ProcessId()}));
  EXPECT_EQ(TemporaryFileOwner(
                PathText(TemporaryPathFor(fs::temp_directory_path() / "x.jww").filename())),
            (TemporaryOwner{ThisProcessSpaceToken(), os::ProcessId()}));
}

// A name as long as the system allows is staged under a shorter one: the
// start of the name, cut between two characters, then the token, the
// process id and the random letters whole, so that it is still known as
// this program's. A character the cut would split (four bytes of UTF-8, a
// surrogate pair on Windows) is left out whole.
TEST_F(FileIoTest, LongNamesAreStagedUnderAShorterName) {
  // What is kept of `name` in the name of its staged file, once committed.
  const auto stageAndCommit = [this](const std::string& name) -> std::string {
    const fs::path path = dir_ / PathFromText(name);
    StagedFile staged = FileWriter::Default().Stage(path, "drawing");
    EXPECT_TRUE(staged.Ok()) << staged.Error();
    const std::string temp = PathText(staged.Path().filename());
    EXPECT_LE(os::NameLength(temp), os::LongestName()) << temp;
    EXPECT_EQ(TemporaryFileOwner(temp), (TemporaryOwner{ThisHostToken(), os::ProcessId()}));
    EXPECT_EQ(staged.CommitInPlace(), StagedFile::Commit::kDone) << staged.Error();
    EXPECT_EQ(Get(path), "drawing");
    EXPECT_EQ(Names(), std::set<std::string>{name});
    fs::remove(path);
    return temp.substr(1, temp.rfind(kTemporaryInfix) - 1);
  };
  // 255 and 250 letters: the longest name there is, and one of the lengths
  // that stopped fitting.
  const std::string longest = std::string(251, 'a') + ".jww";
  const std::string room = stageAndCommit(longest);
  EXPECT_EQ(room, longest.substr(0, room.size()));
  EXPECT_LT(room.size(), longest.size());
  EXPECT_GT(room.size(), 200u);
  EXPECT_EQ(stageAndCommit(std::string(246, 'b') + ".JWW"), std::string(room.size(), 'b'));
  // U+20BB7 just where the cut falls: its first byte (unit) would fit.
  const std::string split = std::string(room.size() - 1, 'c') + "\xF0\xA0\xAE\xB7" + "d.jww";
  EXPECT_EQ(stageAndCommit(split), std::string(room.size() - 1, 'c'));
  // A short name is kept whole.
  EXPECT_EQ(stageAndCommit("\xE5\x9B\xB3.jww"), "\xE5\x9B\xB3.jww");
}

// A staged file is held for as long as it exists, and a file of the held
// form is stale once nothing holds it, whatever process id it names (that
// of another process-id namespace means nothing here). One that is held
// stays; its writer commits it all the same.
TEST_F(FileIoTest, HeldTemporaryFilesStayWhileHeld) {
  const std::string pid = std::to_string(os::ProcessId());
  // Written plainly, as a writer that has ended leaves it: nothing holds it
  // though its process id is that of a running process.
  const std::string stale = ".a.jww.sarumo-" + ThisHostToken() + "-" + pid + "-abcdef";
  Put(dir_ / stale, "cut off");
  // Named for the running process: only its end makes it stale.
  const std::string running = ".b.jww.sarumo-" + ThisProcessSpaceToken() + "-" + pid + "-abcdef";
  Put(dir_ / running, "being written");
  // Held as a writer in another namespace holds it.
  const std::string elsewhere = ".c.jww.sarumo-" + ThisHostToken() + "-1-abcdef";
  os::File holder = os::CreateNew(dir_ / elsewhere);
  ASSERT_TRUE(holder.IsOpen());
  ASSERT_EQ(os::HoldExclusively(holder), os::Hold::kHeld);
  // Staged here: one still open for reading back, one (durable) whose
  // written handle is closed already.
  StagedFile staged = FileWriter::Default().Stage(dir_ / "d.jww", "drawing d");
  StagedFile durable = FileWriter::Durable().Stage(dir_ / "e.jww", "drawing e");
  ASSERT_TRUE(staged.Ok() && durable.Ok());
  const std::string stagedName = PathText(staged.Path().filename());
  const std::string durableName = PathText(durable.Path().filename());

  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 1u);
  EXPECT_EQ(Names(), (std::set<std::string>{running, elsewhere, stagedName, durableName}));
  EXPECT_TRUE(staged.Holds("drawing d"));
  EXPECT_EQ(staged.CommitInPlace(), StagedFile::Commit::kDone) << staged.Error();
  EXPECT_EQ(durable.CommitIfFree(), StagedFile::Commit::kDone) << durable.Error();
  EXPECT_EQ(Get(dir_ / "d.jww"), "drawing d");
  EXPECT_EQ(Get(dir_ / "e.jww"), "drawing e");

  // The holder ends.
  holder.Close();
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_), 1u);
  EXPECT_EQ(Names(), (std::set<std::string>{running, "d.jww", "e.jww"}));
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

// Only regular files are read; the same for a pipe is in the POSIX tests.
TEST_F(FileIoTest, ReadRefusesWhatIsNotARegularFile) {
  fs::create_directory(dir_ / "folder.jww");
  for (const char* name : {"folder.jww", "missing.jww"}) {
    SCOPED_TRACE(name);
    std::string out = "stale";
    EXPECT_FALSE(ReadWholeFile(dir_ / name, out));
    EXPECT_FALSE(ReadFilePrefix(dir_ / name, 8, out));
    EXPECT_FALSE(FileHoldsBytes(dir_ / name, ""));
    EXPECT_FALSE(os::FlushFile(dir_ / name));
  }
}

TEST_F(FileIoTest, FileHoldsBytesComparesEveryByte) {
  // Longer than one read of the comparison, so that later pieces count.
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  Put(dir_ / "big", big);
  Put(dir_ / "empty", "");
  // Exactly one piece of the comparison: the end comes right after it.
  const std::string piece(1 << 16, 'p');
  Put(dir_ / "piece", piece);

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
      {"OnePiece", "piece", piece, true},
      {"OnePieceShorter", "piece", piece.substr(1), false},
      {"OnePieceLonger", "piece", piece + "p", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FileHoldsBytes(dir_ / c.File, c.Bytes), c.Want);
    // Through an open file, as a staged file is checked: the end of the
    // file, not its size, tells where it ends.
    std::uint64_t size = 0;
    os::File file = os::OpenForReading(dir_ / c.File, size);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileHoldsBytes(file, c.Bytes), c.Want) << "open file";
  }
}

// Many more files than the queue holds at once: adding waits for room, and
// Finish returns once the last has been started. Fewer files than wake the
// thread are started all the same, by Finish or when the queue goes.
TEST_F(FileIoTest, WriteOutQueueTakesAnyNumberOfFiles) {
  Put(dir_ / "a.jww", "drawing");
  std::uint64_t size = 0;
  os::File file = os::OpenForReading(dir_ / "a.jww", size);
  ASSERT_TRUE(file.IsOpen());
  for (const auto& [count, finish] : {std::pair{500, true}, {3, true}, {3, false}, {0, true}}) {
    SCOPED_TRACE(count);
    WriteOutQueue queue;
    for (int i = 0; i < count; ++i) queue.Add(file.Duplicate());
    if (finish) queue.Finish();
  }
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(FileHoldsBytes(dir_ / "a.jww", "drawing"));
}

// Flushing a whole file system is left to the POSIX tests: Windows has no
// such flush for an ordinary user, and callers flush file by file there.
TEST_F(FileIoTest, Flushes) {
  Put(dir_ / "a", "x");
  EXPECT_TRUE(os::FlushFile(dir_ / "a"));
  EXPECT_FALSE(os::FlushFile(dir_ / "missing"));
  EXPECT_TRUE(os::FlushFolder(dir_));
  EXPECT_FALSE(os::FlushFolder(dir_ / "missing"));
  EXPECT_FALSE(os::FlushFolder(dir_ / "a"));
  std::uint64_t id = 0, other = 0;
  std::string why;
  EXPECT_TRUE(DiskSync::Default().FileSystemOf(dir_, id, why));
  EXPECT_TRUE(DiskSync::Default().FileSystemOf(dir_ / "a", other, why));
  EXPECT_EQ(id, other);
  EXPECT_FALSE(DiskSync::Default().FileSystemOf(dir_ / "missing", id, why));
  // The system's own words for a missing file.
  std::uint64_t size = 0;
  EXPECT_FALSE(os::OpenForReading(dir_ / "missing", size).IsOpen());
  EXPECT_EQ(why, os::LastErrorText());
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace sarumo
