// The conversion tests that rest on POSIX facilities: the temporary folder
// named by TMPDIR, and a second file system in /dev/shm.
#include "convert/drawing_conversion.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "drawing_fixture.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

TEST(DrawingConversion, PrivateImageFolderIsRemoved) {
  test::ScratchDir dir;
  const fs::path tmp = dir.Sub("tmp");
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);

  FixtureDrawing d;
  d.Version = 700;
  d.Texts = {test::Text(0, 0, "^@BM%temp%a.bmp,1,1")};
  d.Images = {{"a.bmp", "first image"}, {"b.bmp", "second image"}};
  const std::string whole = test::FixtureJww(d);
  test::WriteFileBytes(dir / "ok.jww", whole);
  test::WriteFileBytes(dir / "cut.jww", whole.substr(0, whole.size() - 3));  // inside b.bmp

  ConversionResult ok = ConvertJwwToReal(dir / "ok.jww", dir.Sub("out") / "ok.jww", {});
  ConversionResult cut = ConvertJwwToReal(dir / "cut.jww", dir / "out" / "cut.jww", {});

  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(ok.Outcome, ConversionOutcome::kConverted);
  EXPECT_EQ(cut.Outcome, ConversionOutcome::kLoadFailed);
  EXPECT_TRUE(fs::is_empty(tmp));
  FixtureDrawing want = d;
  want.Images = {{"a.bmp", "first image"}};  // the one a text refers to
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "ok.jww"), test::FixtureJww(want));
}

// Writes into a staging folder of its own instead of beside the destination,
// so that the final rename fails as it does across file systems.
class ElsewhereWriter : public FileWriter {
 public:
  explicit ElsewhereWriter(fs::path folder) : folder_(std::move(folder)) {}
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    const fs::path temp = folder_ / ("." + PathText(path.filename()) + ".staged");
    test::WriteFileBytes(temp, std::string(bytes));
    return StagedFile::Written(temp, path, nullptr);
  }

 private:
  fs::path folder_;
};

// The new file cannot be renamed into place after the previous one was
// kept as its backup: the previous file never left its name, and the second
// name made for it is taken back.
TEST(DrawingConversion, FailedRenameIntoPlaceLeavesThePreviousFileInPlace) {
  test::ScratchDir dir;
  std::string shm = "/dev/shm/sarumo-test-XXXXXX";
  if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm to stage files in";
  struct RemoveShm {
    fs::path Path;
    ~RemoveShm() { fs::remove_all(Path); }
  } removeShm{shm};
  struct stat a {
  }, b{};
  if (::stat(shm.c_str(), &a) != 0 || ::stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "/dev/shm is on the file system of the test folder";
  }
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  const ElsewhereWriter writer(shm);
  ConversionContext context;
  context.Writer = &writer;

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

  EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
  EXPECT_EQ(r.Detail, "could not put the new file in place as " + PathText(out / "plan.jww") +
                          ": Invalid cross-device link; the previous file is still in its place");
  EXPECT_TRUE(r.Backup.empty());
  EXPECT_EQ(test::FolderContents(out), (std::map<std::string, std::string>{{"plan.jww", "previous drawing"}}));
  EXPECT_TRUE(fs::is_empty(shm));
}

}  // namespace
}  // namespace sarumo
