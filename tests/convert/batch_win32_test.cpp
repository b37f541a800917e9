// Batch checks that hold on Windows' file systems, which ignore letter case.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/batch.h"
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

}  // namespace
}  // namespace sarumo
