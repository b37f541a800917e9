// Batch checks that hold on Windows' file systems, which ignore letter case.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "convert/batch.h"
#include "convert/dry_run.h"
#include "drawing_fixture.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// The source folder named in other letters is still the source folder: the
// batch must not write its drawings over their own sources.
TEST(CheckBatchOnWindows, SourceFolderInOtherLetterCaseIsRefused) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("Drawings");
  BatchRequest request;
  request.DestinationFolder = dir / "DRAWINGS";
  AddBatchFile(request, src / "a.jww");
  const BatchCheck check = CheckBatch(request);
  EXPECT_EQ(check.Refusal, BatchRefusal::kDestinationIsSource);

  request.DestinationFolder = dir.Sub("out");
  EXPECT_EQ(CheckBatch(request).Refusal, BatchRefusal::kNone);
}

// An older backup with the read-only attribute cannot be replaced: the dry
// run says what the run does (the backup is not possible), and nothing is
// changed.
TEST(PlanBatchOnWindows, ReadOnlyOlderBackup) {
  test::ScratchDir dir;
  test::FixtureDrawing d;
  d.Points = {test::Pt(1, 1, 1)};
  test::WriteFileBytes(dir.Sub("src") / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  test::WriteFileBytes(out / "plan.BAK", "older backup");
  ASSERT_TRUE(::SetFileAttributesW((out / "plan.BAK").c_str(), FILE_ATTRIBUTE_READONLY));
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, dir / "src" / "plan.jww");

  const DryRunReport plan = PlanBatch(request);
  const BatchReport report = RunBatch(request);

  ASSERT_EQ(plan.Files.size(), 1u);
  ASSERT_EQ(report.Results.size(), 1u);
  EXPECT_EQ(plan.Files[0].Result.Kind, FailureKind::kBackupNotPossible);
  EXPECT_EQ(report.Results[0].Kind, FailureKind::kBackupNotPossible);
  EXPECT_EQ(test::ReadFileBytes(out / "plan.jww"), "previous drawing");
  EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "older backup");
  ::SetFileAttributesW((out / "plan.BAK").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace sarumo
