// Batch checks that need symbolic links, which Windows gives only to
// administrators.
#include "convert/batch.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sarumo
