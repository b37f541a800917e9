// Undoing a batch from its record: each file put back only while it holds
// exactly what the batch left, anything changed since left as it is.
#include "convert/undo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scratch_dir.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FolderContents;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteFileBytes;
using Files = std::map<std::string, std::string>;

void Put(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) WriteFileBytes(folder / name, bytes);
}

// A file the batch replaced ("a.jww", kept as "a.BAK") and one it made new
// ("n.jww"), in the state a case puts them in.
TEST(UndoFile, PutsBackOnlyWhatHoldsWhatTheBatchLeft) {
  // The two digests are of what the batch wrote and of what it replaced. An empty backup path
  // marks a file that did not exist before, so undoing it means removing it.
  const RecordedFile replaced{"src/a.jww", "a.jww", "a.BAK", DigestOf("new a"), DigestOf("old a")};
  const RecordedFile made{"src/n.jww", "n.jww", {}, DigestOf("new n"), {}};
  struct Case {
    const char* Name;
    const RecordedFile& File;
    Files Before;
    UndoOutcome Outcome;
    // Tells which of the two files decided the outcome. "gone since" and "backup gone" both give
    // kGone and differ only here.
    UndoConcerns Concerns;
    Files After;  // what the folder holds after the undo
  };
  // The destination is judged by its digest. In "never replaced" a.jww still holds "old a", which
  // matches the digest of the backup and not that of the result, so it counts as not replaced
  // instead of changed. A restore uses up the backup: only a.jww is left afterwards.
  const Case cases[] = {
      {"replaced",
       replaced,
       {{"a.jww", "new a"}, {"a.BAK", "old a"}},
       UndoOutcome::kRestored,
       UndoConcerns::kDestination,
       {{"a.jww", "old a"}}},
      {"made new",
       made,
       {{"n.jww", "new n"}},
       UndoOutcome::kRemoved,
       UndoConcerns::kDestination,
       {}},
      {"edited since",
       replaced,
       {{"a.jww", "edited"}, {"a.BAK", "old a"}},
       UndoOutcome::kChanged,
       UndoConcerns::kDestination,
       {{"a.jww", "edited"}, {"a.BAK", "old a"}}},
      {"new one edited since",
       made,
       {{"n.jww", "edited"}},
       UndoOutcome::kChanged,
       UndoConcerns::kDestination,
       {{"n.jww", "edited"}}},
      {"gone since",
       replaced,
       {{"a.BAK", "old a"}},
       UndoOutcome::kGone,
       UndoConcerns::kDestination,
       {{"a.BAK", "old a"}}},
      {"backup edited",
       replaced,
       {{"a.jww", "new a"}, {"a.BAK", "other"}},
       UndoOutcome::kChanged,
       UndoConcerns::kBackup,
       {{"a.jww", "new a"}, {"a.BAK", "other"}}},
      {"backup gone",
       replaced,
       {{"a.jww", "new a"}},
       UndoOutcome::kGone,
       UndoConcerns::kBackup,
       {{"a.jww", "new a"}}},
      // Stopped after the backup's second name was made, before the rename.
      {"never replaced",
       replaced,
       {{"a.jww", "old a"}, {"a.BAK", "old a"}},
       UndoOutcome::kNotReplaced,
       UndoConcerns::kDestination,
       {{"a.jww", "old a"}, {"a.BAK", "old a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool dryRun : {true, false}) {
      // A fresh folder for each run, so the real undo starts from the same files as the dry one.
      ScratchDir dir;
      Put(dir.path(), c.Before);
      // Copied because the paths are made absolute for this folder, while the table entry is
      // shared between cases.
      RecordedFile file = c.File;
      file.Destination = dir.path() / file.Destination;
      // An empty path must stay empty. Joined to the folder it would become the folder's own path,
      // and the new file would look like one with a backup.
      if (!file.Backup.empty()) file.Backup = dir.path() / file.Backup;
      const UndoFileResult result = UndoFile(file, dryRun);
      EXPECT_EQ(result.Outcome, c.Outcome) << UndoOutcomeText(result);
      EXPECT_EQ(result.Concerns, c.Concerns);
      EXPECT_EQ(result.Destination, file.Destination);
      // A dry run must report the same outcome as the real one and leave the folder exactly as it
      // was.
      EXPECT_EQ(FolderContents(dir.path()), dryRun ? c.Before : c.After) << dryRun;
    }
  }
}

// Makes a record through the recorder and reads it back, so the undo works from what was stored on
// disk. The digests match the contents the test puts in "out". The order of the Add calls matters:
// b.jww comes last and is therefore undone first.
BatchRecord Record(const fs::path& dir) {
  std::string why;
  auto recorder = BatchRecorder::Begin(dir / "records", "sarumo-cli 1.02", dir / "out",
                                       ConversionSettings{}, 2, why);
  EXPECT_NE(recorder, nullptr) << why;
  recorder->Add({dir / "a.jww", dir / "out" / "a.jww", dir / "out" / "a.BAK", DigestOf("new a"),
                 DigestOf("old a")});
  recorder->Add({dir / "b.jww", dir / "out" / "b.jww", {}, DigestOf("new b"), {}});
  BatchRecord record;
  // Read while the recorder is still alive, so both entries must have reached the file by the time
  // Add returns.
  EXPECT_EQ(ReadBatchRecord(recorder->Path(), record), RecordProblem::kNone);
  return record;
}

// Newest first; a whole undo marks the record, and a second one changes
// nothing and says why. One stopped part way is not marked.
TEST(UndoBatch, NewestFirstOnceAndMarked) {
  ScratchDir dir;
  const fs::path out = dir.Sub("out");
  Put(out, {{"a.jww", "new a"}, {"a.BAK", "old a"}, {"b.jww", "new b"}});
  const BatchRecord record = Record(dir.path());

  // Set before the undo starts, so both files are reported as cancelled and none is touched. This
  // run and the dry one come before the real undo because they must leave both the folder and the
  // record usable for it.
  std::atomic<bool> cancel{true};
  UndoOptions stopped;
  stopped.Cancel = &cancel;
  UndoReport report = UndoBatch(record, stopped);
  EXPECT_EQ(report.Count(UndoOutcome::kCancelled), 2u);
  EXPECT_FALSE(report.Marked);
  EXPECT_EQ(FolderContents(out).size(), 3u);

  UndoOptions dry;
  dry.DryRun = true;
  report = UndoBatch(record, dry);
  ASSERT_EQ(report.Results.size(), 2u);
  EXPECT_EQ(report.Results[0].Outcome, UndoOutcome::kRemoved);  // b.jww, the newest
  EXPECT_EQ(report.Results[1].Outcome, UndoOutcome::kRestored);
  EXPECT_FALSE(report.Marked);

  std::vector<std::string> seen;
  UndoOptions run;
  // The index counts from 0 in undo order, so "0/2" is b.jww.
  run.Finished = [&](std::size_t i, std::size_t total, const UndoFileResult& r) {
    seen.push_back(std::to_string(i) + "/" + std::to_string(total) + " " +
                   UndoOutcomeName(r.Outcome));
  };
  report = UndoBatch(record, run);
  EXPECT_EQ(seen, (std::vector<std::string>{"0/2 removed", "1/2 restored"}));
  EXPECT_TRUE(report.Marked);
  EXPECT_EQ(FolderContents(out), (Files{{"a.jww", "old a"}}));
  // Only outcomes that occurred are listed, each with its count.
  EXPECT_EQ(UndoSummary(report), "戻した 1件、新しく作った図面を削除した 1件");

  // The mark is in the record file; the const record in memory does not show it. It has to be read
  // again before the second undo can be refused.
  BatchRecord again;
  ASSERT_EQ(ReadBatchRecord(record.Path, again), RecordProblem::kNone);
  EXPECT_FALSE(again.Undone.empty());
  report = UndoBatch(again, run);
  EXPECT_EQ(report.Refusal, UndoRefusal::kAlreadyUndone);
  // The refusal comes before any file is handled, so there are no results at all.
  EXPECT_TRUE(report.Results.empty());
  EXPECT_EQ(FolderContents(out), (Files{{"a.jww", "old a"}}));
}

// The settings build up from step to step. Marker words depend on the direction: MakeMarkers is
// still 1 after Direction becomes 1, but shape and scale no longer appear, and the two reverse
// switches are named instead.
TEST(UndoTexts, SettingsInWords) {
  ConversionSettings s;
  EXPECT_EQ(SettingsInWords(s), "temporary to real, SXF dimensions, blocks");
  EXPECT_EQ(SettingsInJapanese(s), "仮点→実点、寸法図形内も、ブロック図形内も");
  s.MakeMarkers = 1;
  s.MarkerShape = 1;
  s.DisplayScale = 2;
  s.IncludeSxfDimensions = 0;
  EXPECT_EQ(SettingsInWords(s), "temporary to real, as markers of shape 1 scale 2, blocks");
  EXPECT_EQ(SettingsInJapanese(s), "仮点→実点（点マーカー ○、表示倍率 2）、ブロック図形内も");
  s.Direction = 1;
  s.ReverseMarkers = 1;
  s.ReverseEndMarkers = 1;
  s.IncludeBlocks = 0;
  EXPECT_EQ(SettingsInWords(s), "real to temporary, markers too, end markers too");
  EXPECT_EQ(SettingsInJapanese(s), "実点→仮点（点マーカーも・端点も）");
}

}  // namespace
}  // namespace sarumo
