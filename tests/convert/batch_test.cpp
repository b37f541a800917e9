#include "convert/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "convert/dry_run.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

FixtureDrawing OnePoint(double x, std::int32_t temporary) {
  FixtureDrawing d;
  d.Points = {Pt(x, x, temporary)};
  return d;
}

std::vector<FileOutcome> Outcomes(const BatchReport& report) {
  std::vector<FileOutcome> out;
  for (const FileResult& r : report.Results) out.push_back(r.Outcome);
  return out;
}

TEST(CheckBatch, Refusals) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  dir.Sub("src/sub");

  struct Case {
    const char* Name;
    fs::path Destination;
    std::vector<BatchItem> Items;
    BatchRefusal Want;
  };
  const std::vector<Case> cases = {
      {"NoDestination", "", {{src / "a.jww", {}}}, BatchRefusal::kNoDestination},
      {"DestinationMissing",
       dir / "nowhere",
       {{src / "a.jww", {}}},
       BatchRefusal::kDestinationMissing},
      {"DestinationIsAFile",
       src / "a.jww",
       {{src / "b.jww", {}}},
       BatchRefusal::kDestinationMissing},
      {"SameFolder", src, {{src / "a.jww", {}}}, BatchRefusal::kDestinationIsSource},
      {"SameFolderWithSeparator",
       src / "",
       {{src / "a.jww", {}}},
       BatchRefusal::kDestinationIsSource},
      // Through a symbolic link: see the POSIX tests.
      {"SameFolderThroughDotDot",
       out / ".." / "src",
       {{src / "a.jww", {}}},
       BatchRefusal::kDestinationIsSource},
      // Any source's folder counts, also one whose own result goes elsewhere.
      {"FolderOfAnotherSource",
       out,
       {{src / "a.jww", {}}, {out / "b.jww", {"x"}}},
       BatchRefusal::kDestinationIsSource},
      // A mirrored sub-folder that is the file's own folder.
      {"MirroredOntoItself",
       dir.path(),
       {{src / "sub" / "c.jww", "src/sub"}},
       BatchRefusal::kDestinationIsSource},
      {"SameDestination",
       out,
       {{src / "a.jww", {}}, {src / "sub" / "a.jww", {}}},
       BatchRefusal::kSameDestination},
      {"SameDestinationMirrored",
       out,
       {{src / "a.jws", "sub"}, {src / "sub" / "a.jws", "sub"}},
       BatchRefusal::kSameDestination},
      {"SameFileTwice",
       out,
       {{src / "a.jww", {}}, {src / "a.jww", {}}},
       BatchRefusal::kSameDestination},
      // Names differing in case are one file where the folder ignores case.
      {"CaseDiffers",
       out,
       {{src / "a.jww", {}}, {src / "sub" / "A.jww", {}}},
       os::FolderIgnoresCase(out) ? BatchRefusal::kSameDestination : BatchRefusal::kNone},
      // Files that are never written cannot collide.
      {"NotDrawingsDoNotCollide",
       out,
       {{src / "a.txt", {}}, {src / "sub" / "a.txt", {}}},
       BatchRefusal::kNone},
      {"Fine", out, {{src / "a.jww", {}}, {src / "sub" / "b.jww", "sub"}}, BatchRefusal::kNone},
  };
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(OnePoint(1, 1)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BatchRequest request;
    request.DestinationFolder = c.Destination;
    request.Items = c.Items;
    EXPECT_EQ(CheckBatch(request).Refusal, c.Want);
    if (c.Want == BatchRefusal::kNone) continue;
    auto before = test::FolderContents(dir.path());
    BatchReport report = RunBatch(request);
    EXPECT_EQ(report.Refusal, c.Want);
    EXPECT_TRUE(report.Results.empty());
    EXPECT_EQ(test::FolderContents(dir.path()), before);
    EXPECT_FALSE(BatchRefusalText(c.Want).empty());
  }
}

// One result per file in the order given; a failure never stops the batch.
TEST(RunBatch, OneResultPerFileInOrder) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  std::string good = test::FixtureJww(OnePoint(1, 1));
  test::WriteFileBytes(src / "a.jww", good);
  test::WriteFileBytes(src / "b.txt", "not a drawing");
  test::WriteFileBytes(src / "c.jws", test::FixtureJws(OnePoint(2, 1)));
  test::WriteFileBytes(src / "d.jww", test::FixtureJws(OnePoint(3, 1)));  // a JWS inside
  test::WriteFileBytes(src / "E.JWW", good);
  test::WriteFileBytes(src / "f.jww", good.substr(0, good.size() - 10));
  test::WriteFileBytes(src / "h.Jws", test::FixtureJws(OnePoint(4, 1)));
  test::WriteFileBytes(src / "i.jww", good);
  fs::create_directory(out / "i.jww");  // a folder where the result should go
  test::WriteFileBytes(out / "d.jww", "keep me");

  BatchRequest request;
  request.DestinationFolder = out;
  for (const char* name :
       {"a.jww", "b.txt", "c.jws", "d.jww", "E.JWW", "f.jww", "g.jww", "h.Jws", "i.jww"}) {
    AddBatchFile(request, src / PathFromText(name));
  }
  BatchReport report = RunBatch(request);

  ASSERT_EQ(report.Refusal, BatchRefusal::kNone);
  EXPECT_EQ(Outcomes(report),
            (std::vector<FileOutcome>{
                FileOutcome::kConverted, FileOutcome::kNotDrawing, FileOutcome::kConverted,
                FileOutcome::kWrongSignature, FileOutcome::kConverted, FileOutcome::kLoadFailed,
                FileOutcome::kLoadFailed, FileOutcome::kConverted, FileOutcome::kSaveFailed}));
  EXPECT_EQ(report.Results[0].Source, src / "a.jww");
  EXPECT_EQ(report.Results[0].Destination, out / "a.jww");
  EXPECT_EQ(report.Count(FileOutcome::kConverted), 4u);
  EXPECT_EQ(test::ReadFileBytes(out / "a.jww"), test::FixtureJww(OnePoint(1, 0)));
  EXPECT_EQ(test::ReadFileBytes(out / "c.jws"), test::FixtureJws(OnePoint(2, 0)));
  EXPECT_EQ(test::ReadFileBytes(out / "d.jww"), "keep me");
  EXPECT_FALSE(fs::exists(out / "d.BAK"));
  EXPECT_FALSE(fs::exists(out / "b.txt"));
  EXPECT_FALSE(fs::exists(out / "f.jww"));
  EXPECT_TRUE(fs::is_directory(out / "i.jww"));
  EXPECT_EQ(FileOutcomeText(FileOutcome::kWrongSignature), "wrong signature");
}

// A drawing whose name is long but valid converts, also over an earlier
// result (kept as a backup), as the dry run says: 250 letters, and where
// names are counted in bytes, 72 kanji (220 bytes of UTF-8).
TEST(RunBatch, LongNamesConvert) {
  std::string kanji;
  for (int i = 0; i < 72; ++i) kanji += "\xE5\x9B\xB3";  // 図
  std::vector<std::string> bases = {std::string(246, 'a')};
  if (os::NameLength(kanji) == kanji.size()) bases.push_back(kanji);
  for (const std::string& base : bases) {
    SCOPED_TRACE(base.size());
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src") / PathFromText(base + ".jww");
    const fs::path out = dir.Sub("out");
    test::WriteFileBytes(src, test::FixtureJww(OnePoint(1, 1)));
    BatchRequest request;
    request.DestinationFolder = out;
    AddBatchFile(request, src);
    // The second run finds the first one's drawing there.
    for (int run = 0; run < 2; ++run) {
      const DryRunReport plan = PlanBatch(request);
      ASSERT_EQ(plan.Files.size(), 1u);
      EXPECT_EQ(plan.Files[0].Result.Outcome, FileOutcome::kConverted);
      const BatchReport report = RunBatch(request);
      ASSERT_EQ(report.Results.size(), 1u);
      EXPECT_EQ(report.Results[0].Outcome, FileOutcome::kConverted) << report.Results[0].Detail;
    }
    const std::string converted = test::FixtureJww(OnePoint(1, 0));
    EXPECT_EQ(test::ReadFileBytes(out / PathFromText(base + ".jww")), converted);
    EXPECT_EQ(test::ReadFileBytes(out / PathFromText(base + ".BAK")), converted);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
  }
}

// The direction comes from the request's settings.
TEST(RunBatch, ReverseDirection) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src") / "a.jww", test::FixtureJww(OnePoint(1, 0)));
  test::WriteFileBytes(dir / "src" / "b.jws", test::FixtureJws(OnePoint(2, 0)));
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  request.Settings.Direction = 1;
  AddBatchFile(request, dir / "src" / "a.jww");
  AddBatchFile(request, dir / "src" / "b.jws");

  BatchReport report = RunBatch(request);

  EXPECT_EQ(report.Count(FileOutcome::kConverted), 2u);
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "a.jww"), test::FixtureJww(OnePoint(1, 1)));
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "b.jws"), test::FixtureJws(OnePoint(2, 1)));
}

TEST(RunBatch, MirroredSubfoldersAreCreated) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src/sub/deeper") / "a.jww", test::FixtureJww(OnePoint(1, 1)));
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  AddBatchFile(request, dir / "src/sub/deeper/a.jww", "sub/deeper");

  BatchReport report = RunBatch(request);

  ASSERT_EQ(Outcomes(report), std::vector<FileOutcome>{FileOutcome::kConverted});
  EXPECT_EQ(report.Results[0].Destination, dir / "out/sub/deeper/a.jww");
  EXPECT_EQ(test::ReadFileBytes(dir / "out/sub/deeper/a.jww"), test::FixtureJww(OnePoint(1, 0)));
}

// plan.jww and plan.jws into a folder holding both: both previous files
// survive, whichever is converted first, also when both run at once.
TEST(RunBatch, SameBaseNameKeepsBothBackups) {
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    test::ScratchDir dir;
    test::WriteFileBytes(dir.Sub("src") / "plan.jww", test::FixtureJww(OnePoint(1, 1)));
    test::WriteFileBytes(dir / "src" / "plan.jws", test::FixtureJws(OnePoint(2, 1)));
    const fs::path out = dir.Sub("out");
    test::WriteFileBytes(out / "plan.jww", "previous drawing");
    test::WriteFileBytes(out / "plan.jws", "previous part");
    BatchRequest request;
    request.DestinationFolder = out;
    request.Jobs = jobs;
    AddBatchFile(request, dir / "src" / "plan.jww");
    AddBatchFile(request, dir / "src" / "plan.jws");

    BatchReport report = RunBatch(request);

    ASSERT_EQ(report.Count(FileOutcome::kConverted), 2u);
    std::vector<std::string> backups = {test::ReadFileBytes(out / "plan.BAK"),
                                        test::ReadFileBytes(out / "plan.BK1")};
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(backups, (std::vector<std::string>{"previous drawing", "previous part"}));
    EXPECT_EQ(test::ReadFileBytes(report.Results[0].Backup), "previous drawing");
    EXPECT_EQ(test::ReadFileBytes(report.Results[1].Backup), "previous part");
  }
}

// The backup names are the batch's, in its order, whichever conversion ends
// first: the large plan.jww, first in the batch, keeps its previous file as
// plan.BAK although the small plan.jws beside it is done long before; the
// dry run names the same.
TEST(RunBatch, BackupNamesFollowTheBatchOrder) {
  test::ScratchDir dir;
  FixtureDrawing large;
  for (int i = 0; i < 200000; ++i) large.Points.push_back(Pt(i, i, 1));
  test::WriteFileBytes(dir.Sub("src") / "plan.jww", test::FixtureJww(large));
  test::WriteFileBytes(dir / "src" / "plan.jws", test::FixtureJws(OnePoint(2, 1)));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const fs::path out = dir.Sub("out" + std::to_string(run));
    test::WriteFileBytes(out / "plan.jww", "previous drawing");
    test::WriteFileBytes(out / "plan.jws", "previous part");
    BatchRequest request;
    request.DestinationFolder = out;
    request.Jobs = 2;
    AddBatchFile(request, dir / "src" / "plan.jww");
    AddBatchFile(request, dir / "src" / "plan.jws");

    const DryRunReport plan = PlanBatch(request);
    const BatchReport report = RunBatch(request);

    ASSERT_EQ(report.Count(FileOutcome::kConverted), 2u);
    EXPECT_EQ(report.Results[0].Backup, out / "plan.BAK");
    EXPECT_EQ(report.Results[1].Backup, out / "plan.BK1");
    EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "previous drawing");
    EXPECT_EQ(test::ReadFileBytes(out / "plan.BK1"), "previous part");
    ASSERT_EQ(plan.Files.size(), 2u);
    EXPECT_EQ(plan.Files[0].Result.Backup, report.Results[0].Backup);
    EXPECT_EQ(plan.Files[1].Result.Backup, report.Results[1].Backup);
  }
}

// Files converted at the same time give the bytes a one-at-a-time batch
// gives; drawings whose bound images share a name keep their own images.
TEST(RunBatch, ParallelGivesTheSameBytesAsSerial) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) {
    FixtureDrawing d;
    d.Version = i % 2 == 0 ? 700 : 600;
    d.Memo = ArchiveString("drawing " + std::to_string(i));
    d.Points = {Pt(i, 1, 1), Pt(i, 2, 0)};
    if (d.Version >= 700) {
      d.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
      d.Images = {{"pic.bmp", "image of drawing " + std::to_string(i)}};
    }
    std::string name = "d" + std::to_string(i) + (i == 3 ? ".jws" : ".jww");
    test::WriteFileBytes(src / PathFromText(name),
                         i == 3 ? test::FixtureJws(d) : test::FixtureJww(d));
    names.push_back(name);
  }

  std::map<int, std::map<std::string, std::string>> results;
  for (int jobs : {1, 4}) {
    BatchRequest request;
    request.DestinationFolder = dir.Sub("out" + std::to_string(jobs));
    request.Settings.MakeMarkers = 1;
    request.Jobs = jobs;
    for (const std::string& name : names) AddBatchFile(request, src / PathFromText(name));
    BatchReport report = RunBatch(request);
    ASSERT_EQ(report.Count(FileOutcome::kConverted), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(report.Results[i].Source, src / names[i]);  // order of the request
    }
    results[jobs] = test::FolderContents(request.DestinationFolder);
  }

  EXPECT_EQ(results[1], results[4]);
  FixtureDrawing want;
  want.Version = 700;
  want.Memo = "drawing 2";
  want.Points = {test::Marker(2, 1, 0, -1, 0.0, 1.0), Pt(2, 2, 0)};
  want.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
  want.Images = {{"pic.bmp", "image of drawing 2"}};
  EXPECT_EQ(results[4]["d2.jww"], test::FixtureJww(want));
}

// One thread converts file after file in the same memory: a small drawing
// after a large one must come out with nothing of the large one in it.
TEST(RunBatch, ReusedMemoryKeepsNothingOfThePreviousDrawing) {
  auto large = [](std::int32_t version, std::int32_t temporary, bool image) {
    FixtureDrawing d;
    d.Version = version;
    d.Memo = ArchiveString(std::string(300, 'm'));
    for (int i = 0; i < 5000; ++i) {
      d.Points.push_back(Pt(i, -i, temporary));
      d.Lines.push_back(test::Line(i, 0, 0, i));
    }
    for (int i = 0; i < 50; ++i) {
      d.Texts.push_back(test::Text(i, i, "a text long enough to need memory " + std::to_string(i)));
    }
    d.BlockDefs = {{"block", {Pt(7, 7, temporary)}, {}}};
    if (image) {
      d.Texts.push_back(test::Text(0, 0, "^@BM%temp%pic.bmp,10,10"));
      d.Images = {{"pic.bmp", std::string(100000, 'i')}};
    }
    return d;
  };
  auto small = [](std::int32_t version, std::int32_t temporary) {
    FixtureDrawing d;
    d.Version = version;
    d.Memo = "s";
    d.Points = {Pt(3, 4, temporary)};
    return d;
  };

  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  test::WriteFileBytes(src / "1.jww", test::FixtureJww(large(700, 1, true)));
  test::WriteFileBytes(src / "2.jww", test::FixtureJww(small(600, 1)));
  test::WriteFileBytes(src / "3.jws", test::FixtureJws(large(600, 1, false)));
  test::WriteFileBytes(src / "4.jws", test::FixtureJws(small(420, 1)));
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  request.Settings.IncludeBlocks = 1;
  for (const char* name : {"1.jww", "2.jww", "3.jws", "4.jws"}) {
    AddBatchFile(request, src / PathFromText(name));
  }
  BatchReport report = RunBatch(request);

  ASSERT_EQ(report.Count(FileOutcome::kConverted), 4u);
  const fs::path out = request.DestinationFolder;
  EXPECT_EQ(test::ReadFileBytes(out / "1.jww"), test::FixtureJww(large(700, 0, true)));
  EXPECT_EQ(test::ReadFileBytes(out / "2.jww"), test::FixtureJww(small(600, 0)));
  EXPECT_EQ(test::ReadFileBytes(out / "3.jws"), test::FixtureJws(large(600, 0, false)));
  EXPECT_EQ(test::ReadFileBytes(out / "4.jws"), test::FixtureJws(small(420, 0)));
}

// The progress text belongs to the conversion: only files that go on to be
// converted (extension and signature passed) report it.
TEST(RunBatch, ProgressAndFinishedCallbacks) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src") / "a.jww", test::FixtureJww(OnePoint(1, 1)));
  test::WriteFileBytes(dir / "src" / "b.txt", "text");
  test::WriteFileBytes(dir / "src" / "c.jws", test::FixtureJww(OnePoint(2, 1)));  // JWW inside
  test::WriteFileBytes(dir / "src" / "d.jws", test::FixtureJws(OnePoint(3, 1)));
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  for (const char* name : {"a.jww", "b.txt", "c.jws", "d.jws"}) {
    AddBatchFile(request, dir / "src" / name);
  }
  std::vector<std::string> events;
  BatchCallbacks callbacks;
  callbacks.Progress = [&](const BatchProgress& p) {
    events.push_back("start " + std::to_string(p.Index) + "/" + std::to_string(p.Total) + " " +
                     PathText(p.Source.filename()));
    EXPECT_EQ(p.Text, "ファイル「" + PathText(p.Source) + "」→「" +
                          PathText(dir / "out" / p.Source.filename()) + "」変換中です。");
  };
  callbacks.Finished = [&](std::size_t index, const FileResult& r) {
    events.push_back("done " + std::to_string(index) + " " + FileOutcomeText(r.Outcome));
  };

  RunBatch(request, callbacks);

  EXPECT_EQ(events, (std::vector<std::string>{"start 0/4 a.jww", "done 0 converted",
                                              "done 1 not a drawing", "done 2 wrong signature",
                                              "start 3/4 d.jws", "done 3 converted"}));
}

// Cancelling lets the file in hand finish and reports the rest as cancelled.
TEST(RunBatch, CancelStopsBeforeTheNextFile) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  for (const char* name : {"a.jww", "b.jww", "c.jww"}) {
    test::WriteFileBytes(src / PathFromText(name), test::FixtureJww(OnePoint(1, 1)));
    AddBatchFile(request, src / PathFromText(name));
  }
  std::atomic<bool> cancel{false};
  BatchCallbacks callbacks;
  callbacks.Cancel = &cancel;
  callbacks.Finished = [&](std::size_t, const FileResult&) { cancel = true; };

  BatchReport report = RunBatch(request, callbacks);

  EXPECT_EQ(Outcomes(report),
            (std::vector<FileOutcome>{FileOutcome::kConverted, FileOutcome::kCancelled,
                                      FileOutcome::kCancelled}));
  EXPECT_FALSE(fs::exists(dir / "out" / "b.jww"));
}

// Flushes that fail as a faulty disk fails them; each switch makes one kind
// of flush fail.
class FailingSync : public DiskSync {
 public:
  bool FailFileSystem = false, FailFile = false, FailFolder = false, FailExamine = false;

  bool FileSystem(const fs::path& path, std::string& why) const override {
    if (!FailFileSystem) return DiskSync::FileSystem(path, why);
    why = "syncfs failed";
    return false;
  }
  bool File(const fs::path& path, std::string& why) const override {
    if (!FailFile) return DiskSync::File(path, why);
    why = "fsync failed";
    return false;
  }
  bool Folder(const fs::path& folder, std::string& why) const override {
    if (!FailFolder) return DiskSync::Folder(folder, why);
    why = "folder fsync failed";
    return false;
  }
  bool FileSystemOf(const fs::path& path, std::uint64_t& id, std::string& why) const override {
    if (!FailExamine) return DiskSync::FileSystemOf(path, id, why);
    why = "stat failed";
    return false;
  }
};

// A written file that cannot be known to be on disk is not reported as
// converted: the result says it was written but may not be safe. When the
// file system flush fails, flushing the file and its folder on their own is
// enough.
TEST(RunBatch, FlushFailuresAreReported) {
  struct Case {
    const char* Name;
    FailingSync Sync;
    FileOutcome Want;
    const char* Detail;
  };
  auto sync = [](bool fs, bool file, bool folder, bool examine) {
    FailingSync s;
    s.FailFileSystem = fs;
    s.FailFile = file;
    s.FailFolder = folder;
    s.FailExamine = examine;
    return s;
  };
  const std::vector<Case> cases = {
      {"AllFlushed", sync(false, false, false, false), FileOutcome::kConverted, ""},
      {"FileByFile", sync(true, false, false, false), FileOutcome::kConverted, ""},
      {"FileFlushFails", sync(true, true, false, false), FileOutcome::kSaveFailed,
       "the file was written but is not known to be safely on disk (the file system could not "
       "be flushed: syncfs failed; nor the file itself: fsync failed)"},
      {"FolderFlushFails", sync(true, false, true, false), FileOutcome::kSaveFailed,
       "the file was written but is not known to be safely on disk (the file system could not "
       "be flushed: syncfs failed; nor the folder that holds the file: folder fsync failed)"},
      {"FolderCannotBeExamined", sync(false, false, false, true), FileOutcome::kSaveFailed,
       "the file was written but is not known to be safely on disk (cannot examine its folder: "
       "stat failed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    test::WriteFileBytes(dir.Sub("src") / "a.jww", test::FixtureJww(OnePoint(1, 1)));
    test::WriteFileBytes(dir / "src" / "b.txt", "text");
    BatchRequest request;
    request.DestinationFolder = dir.Sub("out");
    request.Sync = &c.Sync;
    AddBatchFile(request, dir / "src" / "a.jww");
    AddBatchFile(request, dir / "src" / "b.txt");

    BatchReport report = RunBatch(request);

    EXPECT_EQ(Outcomes(report), (std::vector<FileOutcome>{c.Want, FileOutcome::kNotDrawing}));
    EXPECT_EQ(report.Results[0].Detail, c.Detail);
    // The bytes are there all the same.
    EXPECT_EQ(test::ReadFileBytes(dir / "out" / "a.jww"), test::FixtureJww(OnePoint(1, 0)));
  }
}

// Counts the writes in progress at once; can make the writes of files of one
// name run out of memory.
class CountingWriter : public FileWriter {
 public:
  explicit CountingWriter(std::string noMemoryFor = {}) : noMemoryFor_(std::move(noMemoryFor)) {}
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    if (path.filename() == noMemoryFor_) throw std::bad_alloc();
    const int now = ++active_;
    int seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
    StagedFile staged = FileWriter::Default().Stage(path, bytes);
    --active_;
    return staged;
  }
  int Most() const { return most_.load(); }

 private:
  std::string noMemoryFor_;
  mutable std::atomic<int> active_{0};
  mutable std::atomic<int> most_{0};
};

// A file that runs out of memory fails with that reason; the files after it
// are converted.
TEST(RunBatch, OutOfMemoryFailsOnlyThatFile) {
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(jobs);
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    BatchRequest request;
    request.DestinationFolder = out;
    request.Jobs = jobs;
    for (int i = 1; i <= 3; ++i) {
      const std::string name = "d" + std::to_string(i) + ".jww";
      test::WriteFileBytes(src / PathFromText(name), test::FixtureJww(OnePoint(i, 1)));
      AddBatchFile(request, src / PathFromText(name));
    }
    test::WriteFileBytes(out / "d2.jww", "previous d2");
    const CountingWriter writer("d2.jww");
    request.Writer = &writer;

    BatchReport report = RunBatch(request);

    EXPECT_EQ(Outcomes(report),
              (std::vector<FileOutcome>{FileOutcome::kConverted, FileOutcome::kSaveFailed,
                                        FileOutcome::kConverted}));
    EXPECT_EQ(report.Results[1].Detail, "not enough memory");
    EXPECT_EQ(test::FolderContents(out), (std::map<std::string, std::string>{
                                 {"d1.jww", test::FixtureJww(OnePoint(1, 0))},
                                 {"d2.jww", "previous d2"},
                                 {"d3.jww", test::FixtureJww(OnePoint(3, 0))},
                             }));
  }
}

// With a memory budget smaller than two drawings, two jobs convert one
// drawing at a time, and every drawing gets its turn.
TEST(RunBatch, MemoryBudgetLetsOneLargeFileAtATime) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  request.Jobs = 2;
  const std::uint64_t size = test::FixtureJww(OnePoint(1, 1)).size();
  request.MemoryBudget = size * kMemoryPerFileByte + 1;  // one fits, two do not
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    test::WriteFileBytes(src / PathFromText(name), test::FixtureJww(OnePoint(i, 1)));
    AddBatchFile(request, src / PathFromText(name));
  }
  const CountingWriter writer;
  request.Writer = &writer;

  BatchReport report = RunBatch(request);

  EXPECT_EQ(Outcomes(report), std::vector<FileOutcome>(6, FileOutcome::kConverted));
  EXPECT_EQ(writer.Most(), 1);

  // A budget smaller than any one file: each still runs, alone.
  request.MemoryBudget = 1;
  report = RunBatch(request);
  EXPECT_EQ(Outcomes(report), std::vector<FileOutcome>(6, FileOutcome::kConverted));
  EXPECT_EQ(writer.Most(), 1);
}

// Names that differ only in letter case are one file where the
// destination's file system ignores case (Windows, FAT, SMB), and two
// elsewhere: the batch must not let the second drawing replace the first,
// nor a backup it made, however the names are spelled.
void CaseScenarios(const fs::path& root) {
  const fs::path src1 = root / "src1";
  const fs::path src2 = root / "src2";
  const fs::path out = root / "out";
  const fs::path out2 = root / "out2";
  for (const fs::path& f : {src1, src2, out, out2}) fs::create_directories(f);
  test::WriteFileBytes(src1 / "a.jww", test::FixtureJww(OnePoint(1, 1)));
  test::WriteFileBytes(src2 / "A.JWW", test::FixtureJww(OnePoint(2, 1)));
  test::WriteFileBytes(src1 / "A.jws", test::FixtureJws(OnePoint(3, 1)));
  test::WriteFileBytes(out / "a.jww", "previous");
  test::WriteFileBytes(out / "a.BAK", "older");
  const bool caseless = os::FolderIgnoresCase(out);

  BatchRequest request;
  request.DestinationFolder = out;
  ResetSettings(request.Settings);
  AddBatchFile(request, src1 / "a.jww");
  AddBatchFile(request, src2 / "A.JWW");
  BatchReport report = RunBatch(request);
  if (caseless) {
    EXPECT_EQ(report.Refusal, BatchRefusal::kSameDestination);
    EXPECT_EQ(test::ReadFileBytes(out / "a.jww"), "previous");
  } else {
    EXPECT_EQ(Outcomes(report), std::vector<FileOutcome>(2, FileOutcome::kConverted));
    EXPECT_EQ(test::ReadFileBytes(out / "A.JWW"), test::FixtureJww(OnePoint(2, 0)));
  }
  EXPECT_EQ(test::ReadFileBytes(out / "a.BAK"), caseless ? "older" : "previous");

  // A JWW and a JWS drawing of one base name share a backup name, however
  // its letters are spelled.
  test::WriteFileBytes(out2 / "a.jww", "previous jww");
  test::WriteFileBytes(out2 / "A.jws", "previous jws");
  request.DestinationFolder = out2;
  request.Items.clear();
  AddBatchFile(request, src1 / "a.jww");
  AddBatchFile(request, src1 / "A.jws");
  const fs::path second = caseless ? out2 / "A.BK1" : out2 / "A.BAK";
  const DryRunReport plan = PlanBatch(request);
  report = RunBatch(request);
  ASSERT_EQ(Outcomes(report), std::vector<FileOutcome>(2, FileOutcome::kConverted));
  for (const auto& results :
       {std::vector<fs::path>{plan.Files.at(0).Result.Backup, plan.Files.at(1).Result.Backup},
        std::vector<fs::path>{report.Results[0].Backup, report.Results[1].Backup}}) {
    EXPECT_EQ(results, (std::vector<fs::path>{out2 / "a.BAK", second}));
  }
  EXPECT_EQ(test::ReadFileBytes(out2 / "a.BAK"), "previous jww");
  EXPECT_EQ(test::ReadFileBytes(second), "previous jws");
}

TEST(RunBatch, NamesThatDifferOnlyInCase) {
  test::ScratchDir dir;
  CaseScenarios(dir.path());
}

// Linux folders that ignore case (a FAT stick, an SMB share, a casefold
// ext4 folder) cannot be made without privileges and kernel support that a
// test cannot count on: one given in SARUMO_TEST_CASELESS_DIR is used.
TEST(RunBatch, NamesThatDifferOnlyInCaseOnACaselessFolder) {
  const char* given = std::getenv("SARUMO_TEST_CASELESS_DIR");
  if (given == nullptr || *given == '\0') {
    GTEST_SKIP() << "no folder that ignores letter case: set SARUMO_TEST_CASELESS_DIR to one "
                    "(on Windows the test above runs on one)";
  }
  const fs::path root = fs::path(given) / ("sarumo-case-" + std::to_string(os::ProcessId()));
  fs::create_directories(root);
  ASSERT_TRUE(os::FolderIgnoresCase(given));
  CaseScenarios(root);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sarumo
