// Records on POSIX systems: a name that is not UTF-8 is kept byte for byte,
// and the records go to the user's state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "convert/batch_record.h"
#include "drawing_fixture.h"
#include "scratch_dir.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

TEST(BatchRecord, NamesThatAreNotUtf8AreKeptByteForByte) {
  test::ScratchDir dir;
  // 0x90 and 0x96 are continuation bytes with no lead byte before them, so this name is not
  // well-formed UTF-8.
  const fs::path sjis = dir.path() / PathFromText("\x90\x7D\x96\xCA.jww");  // 図面 in Shift-JIS
  std::string why;
  auto recorder =
      BatchRecorder::Begin(dir.path(), "sarumo-cli 1.02", dir.path() / PathFromText("\x8F\x6F"),
                           ConversionSettings{}, 1, why);
  ASSERT_NE(recorder, nullptr) << why;
  // One path serves as source, destination and backup, so each path field of the line has to carry
  // the raw bytes.
  ASSERT_TRUE(recorder->Add({sjis, sjis, sjis, DigestOf("a"), DigestOf("b")}));
  BatchRecord record;
  // The recorder is still open here, so the line must be readable in the file as soon as Add
  // returns.
  ASSERT_EQ(ReadBatchRecord(recorder->Path(), record), RecordProblem::kNone);
  EXPECT_EQ(record.DestinationFolder, dir.path() / PathFromText("\x8F\x6F"));
  ASSERT_EQ(record.Files.size(), 1u);
  EXPECT_EQ(record.Files[0].Source, sjis);
  EXPECT_EQ(record.Files[0].Backup, sjis);
  // JSON text must be UTF-8, so the record holds such a name as hex under a key of its own.
  EXPECT_NE(test::ReadFileBytes(recorder->Path()).find("\"source_hex\":\""), std::string::npos);
}

// SARUMO_BATCH_RECORDS first, then $XDG_STATE_HOME/sarumo/batches, then
// ~/.local/state/sarumo/batches.
TEST(BatchRecord, TheFolderOfRecordsIsTheUsersState) {
  // Saves a variable when constructed and puts it back when the test ends, also after a failed
  // check. Had keeps a variable that was unset apart from one set to nothing. Value is a copy
  // because a later setenv may overwrite what getenv points to.
  struct Restore {
    const char* Name;
    std::string Value;
    bool Had;
    explicit Restore(const char* name) : Name(name), Had(std::getenv(name) != nullptr) {
      if (Had) Value = std::getenv(name);
    }
    ~Restore() { Had ? setenv(Name, Value.c_str(), 1) : unsetenv(Name); }
  } records("SARUMO_BATCH_RECORDS"), state("XDG_STATE_HOME"), home("HOME");
  // Cleared first: a value from the caller's environment would hide the two fallbacks checked
  // below.
  unsetenv("SARUMO_BATCH_RECORDS");
  setenv("HOME", "/home/drafter", 1);
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(BatchRecordsFolder(), fs::path("/home/drafter/.local/state/sarumo/batches"));
  setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(BatchRecordsFolder(), fs::path("/var/state/sarumo/batches"));
  setenv("XDG_STATE_HOME", "relative", 1);  // not taken
  EXPECT_EQ(BatchRecordsFolder(), fs::path("/home/drafter/.local/state/sarumo/batches"));
  // Used as it stands, with no sarumo/batches added below it.
  setenv("SARUMO_BATCH_RECORDS", "/elsewhere", 1);
  EXPECT_EQ(BatchRecordsFolder(), fs::path("/elsewhere"));
}

}  // namespace
}  // namespace sarumo
