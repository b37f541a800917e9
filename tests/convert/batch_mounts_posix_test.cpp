// Batches into folders whose file system answers differently from what its
// names and numbers suggest: a source folder seen through a second mount
// (bindfs), and a file system that ignores letter case without saying so
// (exFAT through FUSE on a loop device). Mounting needs root, the loop
// devices and the tools (scripts/deps.sh installs them); where any is
// missing the tests say so and skip.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "convert/batch.h"
#include "convert/dry_run.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

bool Shell(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + PathText(path) + "'";
}

// A mount made for one test and taken down after it.
class Mount {
 public:
  Mount() = default;
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (!at_.empty()) Shell("umount " + Quoted(at_) + " || fusermount -u " + Quoted(at_));
    if (!loop_.empty()) Shell("losetup -d " + loop_);
  }

  // `folder` seen at `at` through bindfs. Empty: why it cannot be made.
  std::string Bind(const fs::path& folder, const fs::path& at) {
    if (::geteuid() != 0) return "mounting needs root";
    if (!Shell("command -v bindfs")) return "bindfs is not installed";
    fs::create_directories(at);
    if (!Shell("bindfs " + Quoted(folder) + " " + Quoted(at))) return "bindfs could not mount";
    at_ = at;
    return {};
  }

  // An empty exFAT file system at `at`, through FUSE, in an image in `work`.
  std::string ExFat(const fs::path& work, const fs::path& at) {
    if (::geteuid() != 0) return "mounting needs root";
    if (!Shell("command -v mount.exfat-fuse && command -v mkfs.exfat && command -v losetup")) {
      return "exfat-fuse, exfatprogs or losetup is not installed";
    }
    const fs::path image = work / "exfat.img";
    if (!Shell("truncate -s 32M " + Quoted(image) + " && mkfs.exfat " + Quoted(image))) {
      return "cannot make an exFAT image";
    }
    const std::string attach = PathText(work / "loop");
    if (!Shell("losetup -f --show " + Quoted(image) + " > '" + attach + "'")) {
      return "no loop device";
    }
    loop_ = test::ReadFileBytes(attach);
    while (!loop_.empty() && (loop_.back() == '\n' || loop_.back() == '\r')) loop_.pop_back();
    fs::create_directories(at);
    if (!Shell("mount.exfat-fuse " + loop_ + " " + Quoted(at))) return "exFAT could not mount";
    at_ = at;
    return {};
  }

 private:
  fs::path at_;
  std::string loop_;
};

FixtureDrawing OnePoint(double x) {
  FixtureDrawing d;
  d.Points = {Pt(x, 1, 1)};
  return d;
}

// The destination folder, or a mirrored folder below it, is a source folder
// seen through another mount, with an identity of its own: the batch is
// refused as one into its own source folder, by the run and the dry run,
// and the source folder is as it was.
TEST(BatchOnMounts, ASourceFolderSeenThroughASecondMount) {
  for (const char* sub : {"", "sub"}) {
    SCOPED_TRACE(std::string("mirrored folder '") + sub + "'");
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    test::WriteFileBytes(src / "plan.jww", test::FixtureJww(OnePoint(1)));
    const fs::path out = dir.Sub("out");
    Mount mount;
    const std::string why = mount.Bind(src, *sub == '\0' ? out : out / sub);
    if (!why.empty()) GTEST_SKIP() << why;
    BatchRequest request;
    request.DestinationFolder = out;
    AddBatchFile(request, src / "plan.jww", sub);
    const auto before = test::FolderContents(src);

    EXPECT_EQ(CheckBatch(request).Refusal, BatchRefusal::kDestinationIsSource);
    EXPECT_EQ(PlanBatch(request).Refusal, BatchRefusal::kDestinationIsSource);
    EXPECT_EQ(RunBatch(request).Refusal, BatchRefusal::kDestinationIsSource);
    EXPECT_EQ(test::FolderContents(src), before);
  }
}

// plan.jww and PLAN.JWW from two folders into an empty folder of a file
// system that ignores case, of a kind nothing knows (exFAT through FUSE),
// also where it is a mirrored folder below an ordinary destination: the
// folder, asked with a file, says it ignores case, and the batch is refused
// before anything is written, by the run and the dry run alike. (Such a
// file system numbers its files by name, so identities cannot tell the two
// names apart there.)
TEST(BatchOnMounts, NamesOnAFileSystemThatIgnoresCaseUnseen) {
  for (const char* sub : {"", "sub"}) {
    SCOPED_TRACE(testing::Message() << "mirrored folder '" << sub << "'");
    test::ScratchDir dir;
    test::WriteFileBytes(dir.Sub("a") / "plan.jww", test::FixtureJww(OnePoint(1)));
    test::WriteFileBytes(dir.Sub("b") / "PLAN.JWW", test::FixtureJww(OnePoint(2)));
    const fs::path out = dir.Sub("out");
    const fs::path caseless = *sub == '\0' ? out : out / sub;
    Mount mount;
    const std::string why = mount.ExFat(dir.path(), caseless);
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_FALSE(os::FolderIgnoresCase(caseless)) << "a kind of file system known to ignore case";
    BatchRequest request;
    request.DestinationFolder = out;
    request.Jobs = 2;
    AddBatchFile(request, dir / "a" / "plan.jww", sub);
    AddBatchFile(request, dir / "b" / "PLAN.JWW", sub);

    EXPECT_EQ(PlanBatch(request).Refusal, BatchRefusal::kSameDestination);
    const BatchReport report = RunBatch(request);

    EXPECT_EQ(report.Refusal, BatchRefusal::kSameDestination);
    EXPECT_TRUE(report.Results.empty());
    EXPECT_TRUE(fs::is_empty(caseless)) << "the folder was asked with a file that stayed";
  }
}

// A file system that renames only by replacing and has no second names for
// a file (exFAT through FUSE): a new drawing takes its free name by an
// exclusive create, a previous one is kept as its backup by a copy, and the
// name is never without a drawing.
TEST(BatchOnMounts, NoSecondNamesAndNoRenameThatRefusesToReplace) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src") / "plan.jww", test::FixtureJww(OnePoint(1)));
  test::WriteFileBytes(dir / "src" / "new.jww", test::FixtureJww(OnePoint(2)));
  const fs::path out = dir.Sub("out");
  Mount mount;
  const std::string why = mount.ExFat(dir.path(), out);
  if (!why.empty()) GTEST_SKIP() << why;
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  test::WriteFileBytes(out / "plan.BAK", "older backup");
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, dir / "src" / "plan.jww");
  AddBatchFile(request, dir / "src" / "new.jww");

  const BatchReport report = RunBatch(request);

  ASSERT_EQ(report.Count(FileOutcome::kConverted), 2u)
      << report.Results[0].Detail << " / " << report.Results[1].Detail;
  FixtureDrawing plan = OnePoint(1), added = OnePoint(2);
  plan.Points[0].Temporary = 0;
  added.Points[0].Temporary = 0;
  EXPECT_EQ(test::FolderContents(out),
            (std::map<std::string, std::string>{{"plan.jww", test::FixtureJww(plan)},
                                                {"plan.BAK", "previous drawing"},
                                                {"new.jww", test::FixtureJww(added)}}));

  // Where no file can be made without a name, the test of a folder for the
  // records (and sarumo.ini) makes a named one, and takes it away again.
  EXPECT_TRUE(os::IsUsersFolder(out));
  EXPECT_EQ(test::FolderContents(out).size(), 3u);
}

}  // namespace
}  // namespace sarumo
