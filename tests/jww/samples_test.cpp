// Real drawings saved by the CAD program: each loads, and saving it back
// changes exactly the bytes the writer's header rules predict.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_builder.h"
#include "drawing_fixture.h"
#include "jww/jww_file.h"
#include "jww_builder.h"
#include "samples.h"

namespace sarumo {
namespace {

std::int32_t I32At(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(v);
}

void PutI32(std::string& bytes, std::size_t at, std::int32_t value) {
  bytes.replace(at, 4, test::Bytes().i32(value).str());
}

// The file as the writer must give it back: N3-N16 zero, N22 zero, N23 and
// SplitValue by their rules, everything else as it is.
std::string PredictedSave(const std::string& file, std::int32_t version) {
  test::JwwHeaderOffsets at;
  if (!test::LocateHeaderOffsets(file, at)) return {};
  std::string out = file;
  out.replace(at.Item6, 56, std::string(56, '\0'));
  PutI32(out, at.N22, 0);
  const std::int32_t n23 = I32At(file, at.N23);
  if (version <= 420 && n23 < -101) PutI32(out, at.N23, -101);
  const std::int32_t split = I32At(file, at.SplitValue);
  const std::int32_t tens = split / 10, units = split % 10;
  PutI32(out, at.SplitValue, version < 600 ? units : (tens > 0 ? split : units + 10));
  return out;
}

TEST(SampleDrawings, SaveChangesOnlyWhatTheWriterRulesSay) {
  const auto files = test::SampleJwwFiles();
  SARUMO_REQUIRE_SAMPLES(files);
  BoundImageList images;
  for (const auto& path : files) {
    SCOPED_TRACE(PathText(path));
    const std::string file = test::ReadFileBytes(path);
    JwwDocument doc;
    FormatError error;
    ASSERT_TRUE(IsJwwFile(path));
    ASSERT_TRUE(LoadJww(path, doc, images, &error)) << error.Message();
    const std::int32_t version = doc.Header.Version;
    EXPECT_TRUE(version == 600 || version == 700) << version;

    const std::string saved = SaveJwwToBytes(version, doc, images);
    const std::string predicted = PredictedSave(file, version);
    ASSERT_FALSE(predicted.empty());
    EXPECT_EQ(test::ByteDifference(saved, predicted), "");

    // The saved drawing loads again to the same entities and definitions.
    JwwDocument again;
    ASSERT_TRUE(LoadJwwFromBytes(saved, again, images, &error)) << error.Message();
    EXPECT_TRUE(again.Entities == doc.Entities);
    EXPECT_TRUE(again.BlockDefs == doc.BlockDefs);
    EXPECT_TRUE(again.Layers == doc.Layers);
    EXPECT_TRUE(again.Header.Memo == doc.Header.Memo);

    // The list read reports the same version and memo.
    JwwDocument listed;
    ASSERT_TRUE(ReadJwwListInfo(path, listed));
    EXPECT_EQ(listed.Header.Version, version);
    EXPECT_TRUE(listed.Header.Memo == doc.Header.Memo);
  }
}

// What the sample set is known to hold (version, string form, block
// definitions, temporary points), so that a loader reading less than the
// files contain does not pass unnoticed.
TEST(SampleDrawings, HoldWhatTheirReadmeDescribes) {
  const auto files = test::SampleJwwFiles();
  SARUMO_REQUIRE_SAMPLES(files);
  BoundImageList images;
  int withBlocks = 0, withTemporaryPoints = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(PathText(path));
    JwwDocument doc;
    ASSERT_TRUE(LoadJww(path, doc, images));
    const bool inBlocksFolder = path.parent_path().filename() == "blocks";
    EXPECT_EQ(doc.Header.Version, inBlocksFolder ? 700 : 600);
    EXPECT_EQ(doc.Header.Memo.Wide, inBlocksFolder);
    EXPECT_GT(doc.Entities.EntityCount(), 0);
    if (doc.BlockDefCount() > 0) ++withBlocks;
    for (const TEntTen& p : doc.Entities.Points) {
      if (p.Temporary != 0) {
        ++withTemporaryPoints;
        break;
      }
    }
  }
  EXPECT_EQ(withBlocks, 6);  // every drawing in blocks/ but non_block.jww
  EXPECT_EQ(withTemporaryPoints, 4);
}

}  // namespace
}  // namespace sarumo
