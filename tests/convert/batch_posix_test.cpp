// Batch checks that need symbolic links, which Windows gives only to
// administrators.
#include "convert/batch.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <string>

#include "drawing_fixture.h"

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
