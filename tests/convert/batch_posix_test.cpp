// Batch checks that need symbolic links, which Windows gives only to
// administrators.
#include "convert/batch.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "convert/dry_run.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

TEST(CheckBatch, DestinationThroughALinkIsTheSourceFolder) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  fs::create_directory_symlink(src, dir / "link");
  test::WriteFileBytes(src / "a.jww", "x");
  BatchRequest request;
  request.DestinationFolder = dir / "link";
  AddBatchFile(request, src / "a.jww");
  EXPECT_EQ(CheckBatch(request).Refusal, BatchRefusal::kDestinationIsSource);
  const BatchReport report = RunBatch(request);
  EXPECT_EQ(report.Refusal, BatchRefusal::kDestinationIsSource);
  EXPECT_TRUE(report.Results.empty());
  EXPECT_EQ(test::ReadFileBytes(src / "a.jww"), "x");
}

// A folder is not taken for one that ignores case because a file in it has
// a second name in other letters (two hard links): a sound batch of two
// drawings whose names differ only in case goes through.
TEST(CheckBatch, HardLinksInOtherCaseTellNothing) {
  test::ScratchDir dir;
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "note.txt", "x");
  fs::create_hard_link(out / "note.txt", out / "NOTE.TXT");
  test::WriteFileBytes(dir.Sub("a") / "plan.jww", test::FixtureJww({}));
  test::WriteFileBytes(dir.Sub("b") / "PLAN.JWW", test::FixtureJww({}));
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, dir / "a" / "plan.jww");
  AddBatchFile(request, dir / "b" / "PLAN.JWW");
  EXPECT_FALSE(os::FolderIgnoresCase(out));
  EXPECT_EQ(CheckBatch(request).Refusal, BatchRefusal::kNone);
  EXPECT_EQ(RunBatch(request).Count(FileOutcome::kConverted), 2u);
}

// What the dry run says of a file is what the run does, where the run's
// failure can be told without writing: a mirrored folder's name held by a
// link that leads nowhere, an older backup that is marked immutable (root
// only: chattr).
TEST(PlanBatch, SaysWhatTheRunDoesWhereTheWayIsBlocked) {
  struct Case {
    const char* Name;
    std::function<bool(const fs::path& out)> Block;  // false: cannot be set up here
    std::function<void(const fs::path& out)> Unblock;
    FailureKind Kind;
  };
  const Case cases[] = {
      {"dangling link for the mirrored folder",
       [](const fs::path& out) {
         fs::create_directory_symlink(out / "nowhere", out / "sub");
         return true;
       },
       [](const fs::path&) {}, FailureKind::kCannotWrite},
      {"immutable older backup",
       [](const fs::path& out) {
         fs::create_directory(out / "sub");
         test::WriteFileBytes(out / "sub" / "plan.jww", "previous drawing");
         test::WriteFileBytes(out / "sub" / "plan.BAK", "older backup");
         const std::string command = "chattr +i '" + PathText(out / "sub" / "plan.BAK") +
                                     "' 2>/dev/null";
         return std::system(command.c_str()) == 0 && os::RefusesReplacement(out / "sub/plan.BAK");
       },
       [](const fs::path& out) {
         const std::string command = "chattr -i '" + PathText(out / "sub" / "plan.BAK") + "'";
         (void)std::system(command.c_str());
       },
       FailureKind::kBackupNotPossible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    test::WriteFileBytes(dir.Sub("src") / "plan.jww", test::FixtureJww({}));
    const fs::path out = dir.Sub("out");
    if (!c.Block(out)) {
      std::printf("[  SKIPPED ] %s: cannot be set up here\n", c.Name);
      continue;
    }
    BatchRequest request;
    request.DestinationFolder = out;
    AddBatchFile(request, dir / "src" / "plan.jww", "sub");
    const auto before = test::FolderContents(out);

    const DryRunReport plan = PlanBatch(request);
    const BatchReport report = RunBatch(request);

    ASSERT_EQ(plan.Files.size(), 1u);
    ASSERT_EQ(report.Results.size(), 1u);
    EXPECT_EQ(plan.Files[0].Result.Outcome, FileOutcome::kSaveFailed);
    EXPECT_EQ(plan.Files[0].Result.Kind, c.Kind);
    EXPECT_EQ(report.Results[0].Outcome, FileOutcome::kSaveFailed);
    EXPECT_EQ(report.Results[0].Kind, c.Kind);
    EXPECT_EQ(test::FolderContents(out), before);
    c.Unblock(out);
  }
}

#if defined(__GLIBC__)
// The heap in use, as the C library counts it. Large blocks are counted
// whichever thread took them, as long as they are mapped on their own
// (HeapInUse's caller fixes the threshold for that).
std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// With a budget that fits one drawing at a time, two jobs keep no more than
// that: a job gives back the memory it kept from its last drawing when that
// is more than its share, instead of keeping it beside the other job's.
TEST(RunBatch, MemoryBudgetHoldsWithSeveralJobs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap counts of the C library";
#endif
  // Every large block mapped on its own, and given back when freed.
  if (::mallopt(M_MMAP_THRESHOLD, 64 * 1024) != 1) {
    GTEST_SKIP() << "the C library's allocator cannot be set to map large blocks on their own";
  }
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  test::FixtureDrawing drawing;
  for (int i = 0; i < 40000; ++i) drawing.Points.push_back(test::Pt(i, i, 1));
  const std::string bytes = test::FixtureJww(drawing);
  BatchRequest request;
  request.DestinationFolder = dir.Sub("out");
  ResetSettings(request.Settings);
  request.MemoryBudget = bytes.size() * kMemoryPerFileByte;  // one drawing at a time
  for (int i = 1; i <= 4; ++i) {
    const fs::path path = src / ("d" + std::to_string(i) + ".jww");
    test::WriteFileBytes(path, bytes);
    AddBatchFile(request, path);
  }
  // The most heap the batch takes above what was in use before it, seen
  // whenever a file starts or ends.
  auto peak = [&request](int jobs) {
    request.Jobs = jobs;
    const std::size_t before = HeapInUse();
    std::size_t most = before;
    BatchCallbacks callbacks;
    callbacks.Progress = [&](const BatchProgress&) { most = std::max(most, HeapInUse()); };
    callbacks.Finished = [&](std::size_t, const FileResult&) {
      most = std::max(most, HeapInUse());
    };
    EXPECT_EQ(RunBatch(request, callbacks).Count(FileOutcome::kConverted), 4u);
    return most - before;
  };
  // One job holds one drawing's memory at a time; two must not hold more.
  const std::size_t one = peak(1);
  const std::size_t two = peak(2);
  EXPECT_LE(two, one + one / 5) << "one job: " << one << " bytes; two jobs: " << two << " bytes";
}
#endif

}  // namespace
}  // namespace sarumo
