// Batches under faults that need POSIX facilities to make: a full file
// system (a small tmpfs), a pipe or an unreadable source, a read-only
// destination folder, no room for temporary files, and a memory limit.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fault_fixture.h"
#include "posix_support.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::AlteringFor;
using test::Contents;
using test::Converted;
using test::FailingFor;
using test::Outcomes;
using test::Source;
using test::WithImage;

// The same on a real file system too small for the batch: the drawings that
// fit are written whole, the others fail to save without leaving a part.
TEST(Faults, DestinationRunsOutOfSpace) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::SmallFileSystem small(out, 64 * 1024);
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";

  constexpr int kPoints = 500;  // about 30 KB a drawing: two fit in 64 KB
  BatchRequest request;
  request.DestinationFolder = out;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    test::WriteFileBytes(src / PathFromText(name), Source(i, kPoints));
    AddBatchFile(request, src / PathFromText(name));
  }
  test::WriteFileBytes(out / "d4.jww", "previous d4");

  BatchReport report = RunBatch(request);

  std::size_t converted = 0, failed = 0;
  const auto files = Contents(out);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "d" + std::to_string(i) + ".jww";
    const FileResult& r = report.Results[static_cast<std::size_t>(i - 1)];
    if (r.Outcome == FileOutcome::kConverted) {
      ++converted;
      EXPECT_EQ(files.at(name), Converted(i, kPoints));
      // The previous d4 is kept as its backup.
      if (i == 4) {
        EXPECT_EQ(files.at("d4.BAK"), "previous d4");
      }
    } else {
      ++failed;
      EXPECT_EQ(r.Outcome, FileOutcome::kSaveFailed);
      // The previous d4 stays where it was; no other name is left behind.
      if (i == 4) {
        EXPECT_EQ(files.at(name), "previous d4");
      } else {
        EXPECT_EQ(files.count(name), 0u);
      }
    }
  }
  EXPECT_GE(converted, 1u);
  EXPECT_GE(failed, 1u);
  EXPECT_EQ(files.size(), converted + 1);  // nothing else, no temporary file
}
// A source replaced by a pipe or made unreadable after the batch was put
// together is refused like any other change (see faults_test.cpp). The
// batch runs without the superuser's right to read anything.
TEST(Faults, SourceBecomesUnreadable) {
  struct Case {
    const char* Name;
    void (*Change)(const fs::path& file);
  };
  const Case cases[] = {
      {"ReplacedByAPipe",
       [](const fs::path& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0644);
       }},
      {"Unreadable", [](const fs::path& f) { fs::permissions(f, fs::perms::none); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    const fs::path out = dir.Sub("out");
    const BatchReport report = test::BatchWithSourceChange(
        dir.Sub("src"), out,
        [&c](const fs::path& f) {
          test::Privileged privileged;
          c.Change(f);
        },
        [&dir](const BatchRequest& r, const BatchCallbacks& cb) {
          test::OpenToAll(dir.path());
          test::Unprivileged unprivileged;
          EXPECT_TRUE(unprivileged.Ok());
          return RunBatch(r, cb);
        });
    test::ExpectOnlyTheChangedFileRefused(report, out, FileOutcome::kLoadFailed);
  }
}

// A read-only destination folder: every drawing fails to save, and the
// folder is exactly as it was (no backup renamed, nothing added).
TEST(Faults, DestinationFolderIsReadOnly) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(src / "d1.jww", Source(1));
  test::WriteFileBytes(src / "d2.jww", Source(2));
  test::WriteFileBytes(out / "d1.jww", "previous d1");
  test::WriteFileBytes(out / "d1.BAK", "older d1");
  test::OpenToAll(dir.path());
  fs::permissions(out, fs::perms(0555));
  const auto before = Contents(out);
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, src / "d1.jww");
  AddBatchFile(request, src / "d2.jww");

  BatchReport report;
  {
    test::Unprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    report = RunBatch(request);
  }

  EXPECT_EQ(Outcomes(report),
            (std::vector<FileOutcome>{FileOutcome::kSaveFailed, FileOutcome::kSaveFailed}));
  EXPECT_EQ(Contents(out), before);
}
// Bound images are held in memory: a temporary folder that takes no files
// costs a drawing none of its images.
TEST(Faults, BoundImagesNeedNoTemporaryFolder) {
  test::ScratchDir dir;
  const fs::path tmp = dir.Sub("tmp");
  test::WriteFileBytes(dir.Sub("src") / "img.jww", test::FixtureJww(WithImage(1)));
  const fs::path out = dir.Sub("out");
  test::OpenToAll(dir.path());
  fs::permissions(tmp, fs::perms(0555));
  test::ScopedEnv env("TMPDIR", PathText(tmp));
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, dir / "src" / "img.jww");

  BatchReport report;
  {
    test::Unprivileged unprivileged;
    ASSERT_TRUE(unprivileged.Ok());
    report = RunBatch(request);
  }

  ASSERT_EQ(Outcomes(report), std::vector<FileOutcome>{FileOutcome::kConverted});
  EXPECT_EQ(report.Results[0].Warning, "");
  EXPECT_EQ(test::ReadFileBytes(out / "img.jww"), test::FixtureJww(WithImage(0)));
  EXPECT_TRUE(fs::is_empty(tmp));
}
// Runs the command line with its address space limited to `megabytes`, so
// that a large allocation fails as it does on a machine short of memory.
// Returns the exit status; `output` receives stdout and stderr.
int RunWithMemoryLimit(std::size_t megabytes, const std::vector<std::string>& args,
                       std::string& output) {
  std::string command = "ulimit -v " + std::to_string(megabytes * 1024) + " && exec '" +
                        std::string(SARUMO_CLI_PATH) + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A drawing whose file is larger than the memory the program may take: it
// fails with "not enough memory" and the next one is converted; `info` says
// the same and ends with status 1 instead of crashing. (The large file is
// sparse: it takes no room on disk.)
TEST(Faults, NotEnoughMemoryForADrawing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "skipped: AddressSanitizer's shadow memory alone exceeds any address-space "
                  "limit, so the limited sarumo-cli cannot start";
#endif
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  const std::string head = Source(1);
  test::WriteFileBytes(src / "a.jww", head);
  fs::resize_file(src / "a.jww", std::uintmax_t{2} << 30);
  test::WriteFileBytes(src / "b.jww", Source(2));

  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(testing::Message() << "jobs " << jobs);
    std::string output;
    const int status = RunWithMemoryLimit(512,
                                          {"convert", "--jobs", jobs, "--dest", PathText(out),
                                           PathText(src / "a.jww"), PathText(src / "b.jww")},
                                          output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("skipped: " + PathText(src / "a.jww") +
                          ": failed to load (not enough memory)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{{"b.jww", Converted(2)}}));
    fs::remove(out / "b.jww");
  }

  std::string output;
  EXPECT_EQ(RunWithMemoryLimit(512, {"info", PathText(src / "a.jww")}, output), 1);
  EXPECT_NE(output.find(PathText(src / "a.jww") + ": not enough memory"), std::string::npos)
      << output;
}

}  // namespace
}  // namespace sarumo
