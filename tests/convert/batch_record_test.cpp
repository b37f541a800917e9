// The record a batch keeps for its undo: written line by line as the batch
// goes, read back whole, refused when damaged or newer, the oldest removed.
#include "convert/batch_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scratch_dir.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;

// XXH3's 128-bit hash of no bytes, as xxHash gives it.
TEST(ContentDigest, IsXxh3Of128BitsWithTheSize) {
  EXPECT_EQ(DigestOf(""), (ContentDigest{0x99aa06d3014798d8ULL, 0x6001c324468d497fULL, 0}));
  ScratchDir dir;
  const std::string bytes(200000, 'x');
  WriteFileBytes(dir / "a", bytes);
  ContentDigest read;
  ASSERT_TRUE(DigestOfFile(dir / "a", read));
  EXPECT_EQ(read, DigestOf(bytes));
  EXPECT_EQ(read.Size, bytes.size());
  EXPECT_NE(DigestOf(bytes.substr(1)), read);
  EXPECT_FALSE(DigestOfFile(dir / "none", read));
}

ConversionSettings SomeSettings() {
  ConversionSettings s;
  s.Direction = 1;
  s.MakeMarkers = 1;
  s.MarkerShape = 4;
  s.DisplayScale = 2.5;
  s.IncludeSxfDimensions = 0;
  s.IncludeBlocks = 1;
  s.ReverseMarkers = 1;
  s.ReverseEndMarkers = 0;
  return s;
}

TEST(BatchRecord, WrittenLineByLineAndReadBack) {
  ScratchDir dir;
  const fs::path records = dir / "state" / "batches";  // made when missing
  std::string why;
  auto recorder = BatchRecorder::Begin(records, "sarumo-cli 1.02",
                                       dir.path() / PathFromText("出力"), SomeSettings(), 3, why);
  ASSERT_NE(recorder, nullptr) << why;
  const RecordedFile replaced{
      dir.path() / PathFromText("図面/a.jww"), dir.path() / PathFromText("出力/a.jww"),
      dir.path() / PathFromText("出力/a.BAK"), DigestOf("new"), DigestOf("old")};
  const RecordedFile created{dir / "b.jws", dir / "out" / "b.jws", {}, DigestOf("b"), {}};
  ASSERT_TRUE(recorder->Add(replaced));
  ASSERT_TRUE(recorder->Add(created));
  const fs::path path = recorder->Path();
  EXPECT_EQ(path.parent_path(), records);

  BatchRecord record;
  ASSERT_EQ(ReadBatchRecord(path, record), RecordProblem::kNone);
  EXPECT_EQ(record.Program, "sarumo-cli 1.02");
  EXPECT_EQ(record.Started.size(), 20u);  // 2026-12-18T07:12:03Z
  EXPECT_NEAR(static_cast<double>(record.StartedSeconds),
              static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()),
              5.0);
  EXPECT_EQ(record.DestinationFolder, dir.path() / PathFromText("出力"));
  EXPECT_EQ(record.Settings, SomeSettings());
  EXPECT_EQ(record.Planned, 3u);
  ASSERT_EQ(record.Files.size(), 2u);
  EXPECT_EQ(record.Files[0].Source, replaced.Source);
  EXPECT_EQ(record.Files[0].Destination, replaced.Destination);
  EXPECT_EQ(record.Files[0].Backup, replaced.Backup);
  EXPECT_EQ(record.Files[0].Written, DigestOf("new"));
  EXPECT_EQ(record.Files[0].BackupHolds, DigestOf("old"));
  EXPECT_TRUE(record.Files[1].Backup.empty());
  EXPECT_FALSE(record.Files[1].BackupHolds.has_value());
  EXPECT_TRUE(record.Undone.empty());
  // Names and digests only: not a byte of any drawing.
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(text.rfind("{\"sarumo_batch_record\":1,\"started\":", 0), 0u) << text;
  EXPECT_NE(text.find("\"written\":{\"xxh3_128\":\""), std::string::npos) << text;

  // An undo comes after the batch has ended and closed its record (under
  // Windows a file held open cannot be replaced).
  recorder.reset();
  ASSERT_TRUE(MarkBatchRecordUndone(path, "2026-12-18T08:00:00Z"));
  ASSERT_EQ(ReadBatchRecord(path, record), RecordProblem::kNone);
  EXPECT_EQ(record.Undone, "2026-12-18T08:00:00Z");
  EXPECT_EQ(record.Files.size(), 2u);
}

// A batch killed while it wrote a line leaves that line without its end: the
// record holds the files before it. Anything else that is not what the
// program writes is refused, and so is a record of a newer form.
TEST(BatchRecord, DamagedAndNewerRecordsAreRefused) {
  ScratchDir dir;
  std::string why;
  auto recorder =
      BatchRecorder::Begin(dir.path(), "sarumo 1.02", dir / "out", SomeSettings(), 2, why);
  ASSERT_NE(recorder, nullptr) << why;
  ASSERT_TRUE(recorder->Add({dir / "a.jww", dir / "out" / "a.jww", {}, DigestOf("a"), {}}));
  const fs::path path = recorder->Path();
  recorder.reset();
  const std::string whole = ReadFileBytes(path);
  const std::string header = whole.substr(0, whole.find('\n') + 1);
  const std::string line = whole.substr(header.size());

  BatchRecord record;
  WriteFileBytes(path, whole + line.substr(0, 20));  // torn at the end
  ASSERT_EQ(ReadBatchRecord(path, record), RecordProblem::kNone);
  EXPECT_EQ(record.Files.size(), 1u);

  struct Case {
    const char* Name;
    std::string Text;
    RecordProblem Want;
  };
  std::string newer = header;
  newer.replace(newer.find(":1,"), 3, ":2,");
  std::string noDigest = line;
  noDigest.replace(noDigest.find("xxh3_128"), 8, "md5");
  const Case cases[] = {
      {"empty", "", RecordProblem::kDamaged},
      {"no header", line, RecordProblem::kDamaged},
      {"not JSON", header + "not json\n" + line, RecordProblem::kDamaged},
      {"an unknown line", header + "{\"other\":1}\n", RecordProblem::kDamaged},
      {"a file without its digest", header + noDigest, RecordProblem::kDamaged},
      {"a header without settings", header.substr(0, header.find(",\"settings\"")) + "}\n" + line,
       RecordProblem::kDamaged},
      {"newer", newer + line, RecordProblem::kNewer},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, c.Text);
    EXPECT_EQ(ReadBatchRecord(path, record), c.Want) << c.Name;
  }
  EXPECT_EQ(ReadBatchRecord(dir / "none.sarumo-batch", record), RecordProblem::kCannotRead);
}

// The newest first; beyond the last ones kept, the oldest records go, and
// nothing else in the folder does.
TEST(BatchRecord, TheLastOnesAreKept) {
  ScratchDir dir;
  WriteFileBytes(dir / "00000000000000000000-00000000.sarumo-batch", "a file of the user's");
  WriteFileBytes(dir / "notes.txt", "kept");
  std::vector<fs::path> made;
  for (std::size_t i = 0; i < kBatchRecordsKept + 3; ++i) {
    std::string why;
    auto recorder =
        BatchRecorder::Begin(dir.path(), "sarumo 1.02", dir / "out", SomeSettings(), i, why);
    ASSERT_NE(recorder, nullptr) << why;
    made.push_back(recorder->Path());
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(fs::exists(made[i]), i >= 3) << i;
  }
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "00000000000000000000-00000000.sarumo-batch"));
  // Every file named as a record is listed, the user's own as damaged, so
  // that a damaged newest record is never passed over.
  std::vector<ListedRecord> listed = ListBatchRecords(dir.path(), 100);
  ASSERT_EQ(listed.size(), kBatchRecordsKept + 1);
  EXPECT_EQ(listed.front().Record.Path, made.back());
  EXPECT_EQ(listed.front().Problem, RecordProblem::kNone);
  EXPECT_EQ(listed.front().Record.Planned, made.size() - 1);
  EXPECT_EQ(listed[kBatchRecordsKept - 1].Record.Path, made[3]);
  EXPECT_EQ(listed.back().Problem, RecordProblem::kDamaged);
  EXPECT_EQ(ListBatchRecords(dir.path(), 2).size(), 2u);
}

}  // namespace
}  // namespace sarumo
