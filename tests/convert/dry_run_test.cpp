/*
 * Checks that planning a batch conversion foretells what running it then does, and that planning
 * leaves the disk as it was. The tests of counts work in memory: they build entity lists and block
 * definitions, then compare the numbers of points the settings would change. The tests of batches
 * fill source and destination folders in a scratch directory, call PlanBatch, and in most cases
 * call RunBatch on the same request to compare the two results index by index. The plan has to
 * come first there, because the run creates the files and backups that a plan looks for.
 */
#include "convert/dry_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "convert/drawing_conversion.h"
#include "convert/point_rules.h"
#include "convert/result_texts.h"
#include "drawing_fixture.h"
#include "jww/point_census.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Marker;
using test::Pt;

// Lists folders as well as files, since the recursive iterator yields both, so a folder made
// during planning shows up in a comparison too. The paths are relative to root, which keeps the
// scratch directory's own name out of the expected lists.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    files.push_back(PathText(e.path().lexically_relative(root)));
  }
  // The iterator promises no order, so without the sort a comparison with a literal list could
  // fail on one file system and pass on another.
  std::sort(files.begin(), files.end());
  return files;
}

// Entity list: two temporary points, a real point and a negative-code
// marker; one dimension with temporary end points, a temporary point and an
// end marker. Block definition: a temporary point, and a dimension with four
// temporary SXF points.
struct Drawing {
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;

  Drawing() {
    // The third argument of Pt and Marker is the temporary flag, 1 for a temporary point. Marker's
    // fourth is the code, -2 here and 3 for the end marker of the dimension below.
    Entities.Points = {Pt(1, 1, 1), Pt(2, 2, 1), Pt(3, 3, 0), Marker(4, 4, 0, -2, 0, 1)};
    Entities.Dimensions = {
        Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Pt(2, 0, 1), Marker(3, 0, 0, 3, 0, 1)})};
    TEntBlockDef def;
    def.Entities.Points = {Pt(5, 5, 1)};
    def.Entities.Dimensions = {Dim(0, {Pt(0, 0, 1), Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1)})};
    // BlockDefs takes a copy of def, so def has to be complete by this point.
    BlockDefs = {def};
  }
};

// The file list's "would these settings change it" from the point counts
// alone agrees with the changes the conversion's rules make, for points of
// each kind in each place, whatever the settings and the version.
TEST(DryRun, TheDecisionFromTheCountsAgreesWithTheRules) {
  // Flag and code vary separately: a temporary point without and with a code, a real point, and
  // real markers whose codes are negative, positive and 0, the border between the two signs.
  const TEntTen kinds[] = {Pt(0, 0, 1),
                           Marker(0, 0, 1, -1, 0, 1),
                           Pt(0, 0, 0),
                           Marker(0, 0, 0, -3, 0, 1),
                           Marker(0, 0, 0, 4, 0, 1),
                           Marker(0, 0, 0, 0, 0, 1)};
  std::vector<Drawing> drawings;
  for (const TEntTen& p : kinds) {
    // Places 0 and 1 are the plain points of the entity list and of the block definition; places 2
    // and 3 are the dimension points of the same two. An even number picks the entity list.
    for (int place = 0; place < 4; ++place) {
      Drawing d;
      // The constructor has filled the drawing, so both parts are emptied to leave the tested
      // point alone in it. One empty definition has to stay, as BlockDefs[0] is used next.
      d.Entities = EntityList();
      d.BlockDefs = {TEntBlockDef()};
      // Refers into d, so it is taken after BlockDefs has been replaced and used before d is
      // copied into drawings.
      EntityList& list = place % 2 == 0 ? d.Entities : d.BlockDefs[0].Entities;
      if (place < 2) {
        list.Points = {p};
      } else {
        // The same point fills the dimension's four SXF places, so plain points and end markers
        // are tried in each of them.
        list.Dimensions = {Dim(0, {p, p, p, p})};
      }
      drawings.push_back(d);
    }
  }
  drawings.push_back(Drawing());  // every kind at once
  // The two versions lie on either side of 420, below which SXF points are left out. Six kinds in
  // four places and the full drawing make 25 drawings, so 2 versions and 64 settings give 3,200
  // comparisons.
  for (std::int32_t version : {410, 600}) {
    for (int bits = 0; bits < 64; ++bits) {
      ConversionSettings s;
      ResetSettings(s);
      // Each setting is one bit of the counter, so 0 to 63 covers all combinations. For example
      // 37, binary 100101, sets Direction, IncludeSxfDimensions and ReverseEndMarkers and leaves
      // the other three at 0.
      s.Direction = bits & 1;
      s.MakeMarkers = (bits >> 1) & 1;
      s.IncludeSxfDimensions = (bits >> 2) & 1;
      s.IncludeBlocks = (bits >> 3) & 1;
      s.ReverseMarkers = (bits >> 4) & 1;
      s.ReverseEndMarkers = (bits >> 5) & 1;
      for (std::size_t i = 0; i < drawings.size(); ++i) {
        const Drawing& d = drawings[i];
        // The rules' own count serves as the reference: a result other than the zero PointChanges
        // means at least one point would change.
        const bool changes =
            CountPointChanges(d.Entities, d.BlockDefs, version, s) != PointChanges{};
        EXPECT_EQ(ConversionChangesPoints(CountPoints(d.Entities, d.BlockDefs), version, s),
                  changes)
            << "drawing " << i << ", version " << version << ", settings " << bits;
      }
    }
  }
}

TEST(DryRun, CountsThePointsTheSettingsWouldChange) {
  struct Case {
    const char* Name;
    std::int32_t Version;
    int Direction, Markers, Sxf, Blocks, ReverseMarkers, ReverseEndMarkers;
    // In order: temporary points made real, how many of those become markers, and points turned
    // back into temporary ones. A marker counts in the first number as well, as {2, 2, 0} shows.
    PointChanges Want;
  };
  // The entity list holds 2 temporary points and 3 in its dimension, the block definition 1 and 4.
  // With everything on that gives 2 + 3 + 1 + 4 = 10; without SXF points 2 + 1 = 3. In reverse,
  // the real point counts first, then the marker with code -2, then the dimension's end marker
  // with code 3, giving 1, 2 and 3.
  const Case cases[] = {
      {"ForwardPlain", 600, 0, 0, 0, 0, 0, 0, {2, 0, 0}},
      {"ForwardMarkers", 600, 0, 1, 0, 0, 0, 0, {2, 2, 0}},
      {"ForwardEverything", 600, 0, 1, 1, 1, 0, 0, {2 + 3 + 1 + 4, 10, 0}},
      {"BlocksWithoutSxf", 600, 0, 1, 0, 1, 0, 0, {3, 3, 0}},
      {"NoMarkersBefore300", 250, 0, 1, 1, 1, 0, 0, {3, 0, 0}},
      {"NoSxfBefore420", 410, 0, 1, 1, 1, 0, 0, {3, 3, 0}},
      {"ReversePlainOnly", 600, 1, 0, 1, 1, 0, 0, {0, 0, 1}},
      {"ReverseMarkersToo", 600, 1, 0, 1, 1, 1, 0, {0, 0, 2}},
      {"ReverseEndMarkersToo", 600, 1, 0, 1, 1, 1, 1, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ConversionSettings s;
    ResetSettings(s);
    s.Direction = c.Direction;
    s.MakeMarkers = c.Markers;
    s.IncludeSxfDimensions = c.Sxf;
    s.IncludeBlocks = c.Blocks;
    s.ReverseMarkers = c.ReverseMarkers;
    s.ReverseEndMarkers = c.ReverseEndMarkers;
    const Drawing d;
    EXPECT_EQ(CountPointChanges(d.Entities, d.BlockDefs, c.Version, s), c.Want);
    EXPECT_EQ(d.Entities, Drawing().Entities);  // left as it was
  }
}

TEST(DryRun, ChosenBackupNames) {
  test::ScratchDir dir;
  const fs::path dest = dir / "a.jww";
  BackupLog log;
  BackupChoice choice = ChooseBackup(dest, &log);
  EXPECT_TRUE(choice.Possible);
  EXPECT_EQ(choice.Backup, fs::path());  // nothing there to move

  test::WriteFileBytes(dest, "old");
  test::WriteFileBytes(dir / "a.BAK", "older");
  test::WriteFileBytes(dir / "a.BK1", "oldest");
  EXPECT_EQ(ChooseBackup(dest, &log).Backup, dir / "a.BAK");  // not this batch's: replaced
  // .BAK made earlier in the batch, .BK1 on disk, .BK2 to be made by then.
  log.Record(dir / "a.BAK");
  log.Record(dir / "a.BK2");
  // The two sorts of name follow different rules. An a.BAK on disk is replaced unless this batch
  // made it, while a numbered name is passed over when it is on disk or in the log. So a.BAK
  // (log), a.BK1 (disk) and a.BK2 (log) are skipped.
  EXPECT_EQ(ChooseBackup(dest, &log).Backup, dir / "a.BK3");

  // With these seven recorded, a.BAK and a.BK1 to a.BK9 are all taken, and the choice has to fail
  // rather than reuse one.
  for (int n = 3; n <= 9; ++n) log.Record(dir / ("a.BK" + std::to_string(n)));
  choice = ChooseBackup(dest, &log);
  EXPECT_FALSE(choice.Possible);
  EXPECT_EQ(choice.Kind, FailureKind::kBackupNotPossible);
  // Choosing and recording deal in names alone: the three files written above are still the only
  // ones.
  EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"a.BAK", "a.BK1", "a.jww"}));
}

// The plan names what the real run then does, and writes nothing itself.
TEST(DryRun, PlanMatchesTheRunAndWritesNothing) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  FixtureDrawing drawing;
  drawing.Points = {Pt(1, 1, 1), Pt(2, 2, 0), Pt(3, 3, 1)};
  const std::string jww = test::FixtureJww(drawing);
  test::WriteFileBytes(src / "a.jww", jww);
  test::WriteFileBytes(src / "a.jws", test::FixtureJws(drawing));
  test::WriteFileBytes(src / "b.jww", "JwwDatX.not really");
  test::WriteFileBytes(src / "c.txt", "notes");
  // Half a drawing still begins with the right signature, so it fails while loading, unlike b.jww,
  // which is turned away by its first bytes.
  test::WriteFileBytes(src / "d.jww", jww.substr(0, jww.size() / 2));
  test::WriteFileBytes(src / "f.jww", jww + "xx");
  test::WriteFileBytes(out / "a.jww", "previous jww");
  test::WriteFileBytes(out / "a.jws", "previous jws");
  test::WriteFileBytes(out / "d.jww", "kept");

  BatchRequest request;
  request.DestinationFolder = out;
  ResetSettings(request.Settings);
  request.Settings.MakeMarkers = 1;
  for (const char* name : {"a.jww", "a.jws", "b.jww", "c.txt", "d.jww", "e.jww", "f.jww"}) {
    AddBatchFile(request, src / PathFromText(name));
  }
  // The same source a second time, sent to a subfolder that does not exist yet, so that nothing
  // there needs a backup.
  AddBatchFile(request, src / "a.jww", "sub");

  // Planning after the run would give other answers: out/sub/a.jww would exist by then and need a
  // backup, where none is expected here.
  const DryRunReport plan = PlanBatch(request);
  ASSERT_EQ(plan.Refusal, BatchRefusal::kNone);
  EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"a.jws", "a.jww", "d.jww"}));
  EXPECT_EQ(test::ReadFileBytes(out / "a.jww"), "previous jww");

  // In the order the files were added. The sixth, e.jww, was never written to src, and a missing
  // source counts as a failed load like the half drawing before it.
  const FileOutcome want[] = {FileOutcome::kConverted,      FileOutcome::kConverted,
                              FileOutcome::kWrongSignature, FileOutcome::kNotDrawing,
                              FileOutcome::kLoadFailed,     FileOutcome::kLoadFailed,
                              FileOutcome::kConverted,      FileOutcome::kConverted};
  ASSERT_EQ(plan.Files.size(), std::size(want));
  for (std::size_t i = 0; i < plan.Files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.Files[i].Result.Outcome, want[i]);
  }
  EXPECT_EQ(plan.Files[0].Result.Backup, out / "a.BAK");
  EXPECT_EQ(plan.Files[1].Result.Backup, out / "a.BK1");  // .BAK is the jww's by then
  EXPECT_EQ(plan.Files[6].Result.Warning, "2 bytes after the end of the drawing were left out");
  EXPECT_EQ(plan.Files[7].Result.Destination, out / "sub" / "a.jww");
  EXPECT_EQ(plan.Files[7].Result.Backup, fs::path());
  // Two of the three points are temporary, and MakeMarkers turns both into markers. A file that is
  // not loaded, such as b.jww, reports no changes.
  EXPECT_EQ(plan.Files[0].Changes, (PointChanges{2, 2, 0}));
  EXPECT_EQ(plan.Files[2].Changes, PointChanges{});
  EXPECT_FALSE(plan.Files[4].Result.Detail.empty());
  EXPECT_FALSE(FailureDetail(plan.Files[4].Result).empty());

  // Uses the request unchanged, so any difference in the loop below comes from plan and run
  // deciding differently.
  const BatchReport run = RunBatch(request);
  ASSERT_EQ(run.Results.size(), plan.Files.size());
  for (std::size_t i = 0; i < run.Results.size(); ++i) {
    SCOPED_TRACE(i);
    const FileResult& planned = plan.Files[i].Result;
    EXPECT_EQ(planned.Outcome, run.Results[i].Outcome);
    EXPECT_EQ(planned.Destination, run.Results[i].Destination);
    EXPECT_EQ(planned.Backup, run.Results[i].Backup);
    EXPECT_EQ(planned.Detail, run.Results[i].Detail);
    EXPECT_EQ(FailureDetail(planned), FailureDetail(run.Results[i]));
    EXPECT_EQ(planned.Warning, run.Results[i].Warning);
  }
}

TEST(DryRun, RefusesAsTheRunRefuses) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(FixtureDrawing{}));
  BatchRequest request;
  request.DestinationFolder = src;
  AddBatchFile(request, src / "a.jww");
  const DryRunReport plan = PlanBatch(request);
  EXPECT_EQ(plan.Refusal, BatchRefusal::kDestinationIsSource);
  // A refusal concerns the whole batch, so no file gets an entry, not even one that could be read.
  EXPECT_TRUE(plan.Files.empty());

  request.DestinationFolder = dir / "missing";
  EXPECT_EQ(PlanBatch(request).Refusal, BatchRefusal::kDestinationMissing);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A folder where the backup would go fails the file, as the rename would.
TEST(DryRun, BackupBlockedByAFolder) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(FixtureDrawing{}));
  test::WriteFileBytes(out / "a.jww", "previous");
  // The name is free of files but held by a folder, which cannot be replaced the way an older
  // a.BAK would be.
  dir.Sub("out/a.BAK");
  BatchRequest request;
  request.DestinationFolder = out;
  ResetSettings(request.Settings);
  AddBatchFile(request, src / "a.jww");
  const DryRunReport plan = PlanBatch(request);
  ASSERT_EQ(plan.Files.size(), 1u);
  EXPECT_EQ(plan.Files[0].Result.Outcome, FileOutcome::kSaveFailed);
  // Indexing with at makes an empty result list throw and fail the test instead of reading past
  // its end.
  EXPECT_EQ(RunBatch(request).Results.at(0).Outcome, FileOutcome::kSaveFailed);
}

}  // namespace
}  // namespace sarumo

namespace sarumo {
namespace {

// The plan and the run decide each file alike: the same outcome, kind,
// destination, backup, detail and warning, in every situation where the
// destination or its backup cannot simply be written.
TEST(DryRun, PlanAndRunDecideAlike) {
  struct Item {
    const char* Name;
    // Below the destination folder; an empty string puts the file directly in out/.
    const char* Subfolder;
  };
  struct Case {
    const char* What;
    std::vector<Item> Items;
    std::vector<const char*> Files;    // made in out/ beforehand
    std::vector<const char*> Folders;  // made in out/ beforehand
    std::vector<FileOutcome> Want;
  };
  const FileOutcome ok = FileOutcome::kConverted;
  const FileOutcome save = FileOutcome::kSaveFailed;
  // Order matters where two drawings share a name. With a.BAK on disk, a.jww replaces it and a.jws
  // moves on to a.BK1. With a.BK1 to a.BK9 on disk instead, a.jww takes the free a.BAK, and a.jws
  // then finds a.BAK used by this batch and the nine others present, so it fails to save.
  const Case cases[] = {
      {"new destination", {{"a.jww", ""}}, {}, {}, {ok}},
      {"previous file kept", {{"a.jww", ""}}, {"a.jww"}, {}, {ok}},
      {"a file where a mirrored folder goes", {{"a.jww", "sub"}}, {"sub"}, {}, {save}},
      {"a file further up the mirrored folders", {{"a.jww", "sub/deeper"}}, {"sub"}, {}, {save}},
      {"mirrored folders to be made",
       {{"a.jww", "new/deeper"}, {"a.jws", "new/deeper"}},
       {},
       {},
       {ok, ok}},
      {"a folder at the destination", {{"a.jww", ""}}, {}, {"a.jww"}, {save}},
      {"a folder where the backup goes", {{"a.jww", ""}}, {"a.jww"}, {"a.BAK"}, {save}},
      {"two drawings share a backup name",
       {{"a.jww", ""}, {"a.jws", ""}},
       {"a.jww", "a.jws", "a.BAK"},
       {},
       {ok, ok}},
      {"no backup name left",
       {{"a.jww", ""}, {"a.jws", ""}},
       {"a.jww", "a.jws", "a.BK1", "a.BK2", "a.BK3", "a.BK4", "a.BK5", "a.BK6", "a.BK7", "a.BK8",
        "a.BK9"},
       {},
       {ok, save}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A new directory for each case, since backups left by one run would change the names chosen
    // in the next.
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    FixtureDrawing drawing;
    drawing.Points = {Pt(1, 1, 1)};
    // The stray byte after the drawing's end gives a.jww a warning, so the warnings compared below
    // are not just empty on both sides.
    test::WriteFileBytes(src / "a.jww", test::FixtureJww(drawing) + "x");
    test::WriteFileBytes(src / "a.jws", test::FixtureJws(drawing));
    for (const char* f : c.Files) test::WriteFileBytes(out / f, "previous");
    for (const char* f : c.Folders) fs::create_directories(out / f);
    BatchRequest request;
    request.DestinationFolder = out;
    ResetSettings(request.Settings);
    for (const Item& item : c.Items) AddBatchFile(request, src / item.Name, item.Subfolder);

    // Taken after the case's files and folders are in place, so that it also shows a mirrored
    // folder made during planning.
    const std::vector<std::string> before = FilesBelow(out);
    const DryRunReport plan = PlanBatch(request);
    EXPECT_EQ(FilesBelow(out), before);
    const BatchReport run = RunBatch(request);
    ASSERT_EQ(plan.Files.size(), c.Want.size());
    ASSERT_EQ(run.Results.size(), c.Want.size());
    for (std::size_t i = 0; i < c.Want.size(); ++i) {
      SCOPED_TRACE(i);
      const FileResult& planned = plan.Files[i].Result;
      const FileResult& done = run.Results[i];
      // The run is held to the expected outcome and the plan to the run, so two equal but wrong
      // decisions still fail.
      EXPECT_EQ(done.Outcome, c.Want[i]) << done.Detail;
      EXPECT_EQ(planned.Outcome, done.Outcome);
      EXPECT_EQ(planned.Kind, done.Kind);
      EXPECT_EQ(planned.Destination, done.Destination);
      EXPECT_EQ(planned.Backup, done.Backup);
      EXPECT_EQ(planned.Detail, done.Detail);
      EXPECT_EQ(FailureDetail(planned), FailureDetail(done));
      EXPECT_EQ(planned.Warning, done.Warning);
      EXPECT_EQ(planned.Warnings, done.Warnings);
    }
  }
}

}  // namespace
}  // namespace sarumo
