// Batches under faults: writes that fail, sources that change or go, a
// destination that is read-only or disappears, and no place for bound
// images. In every case no drawing under the user's names is lost or
// half-written, and the batch goes on with the next file.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "drawing_fixture.h"
#include "reliability_support.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

// A drawing of `points` temporary points, and the drawing the conversion
// (defaults: temporary to plain real points) makes of it.
FixtureDrawing Drawing(int id, int points, std::int32_t temporary = 1) {
  FixtureDrawing d;
  d.Memo = ArchiveString("drawing " + std::to_string(id));
  for (int i = 0; i < points; ++i) d.Points.push_back(Pt(id, i, temporary));
  return d;
}
std::string Source(int id, int points = 3) {
  return test::FixtureJww(Drawing(id, points));
}
std::string Converted(int id, int points = 3) {
  return test::FixtureJww(Drawing(id, points, 0));
}

// Every entry of a folder by name with its bytes ("<folder>" for folders).
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    files[e.path().filename().string()] =
        e.is_directory() ? "<folder>" : test::ReadFileBytes(e.path());
  }
  return files;
}

std::vector<FileOutcome> Outcomes(const BatchReport& report) {
  std::vector<FileOutcome> out;
  for (const FileResult& r : report.Results) out.push_back(r.Outcome);
  return out;
}

// Fails the writes of the files named, after `failAfter` bytes; writes the
// others normally.
class FailingFor : public FileWriter {
 public:
  FailingFor(std::set<std::string> names, std::size_t failAfter)
      : names_(std::move(names)), failing_(failAfter) {}
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    if (names_.count(path.filename().string()) != 0) return failing_.Stage(path, bytes);
    return FileWriter::Default().Stage(path, bytes);
  }

 private:
  std::set<std::string> names_;
  FileWriter failing_;
};

// Writes the files named with their last byte changed and says it succeeded.
class AlteringFor : public FileWriter {
 public:
  explicit AlteringFor(std::set<std::string> names) : names_(std::move(names)) {}
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    std::string written(bytes);
    if (names_.count(path.filename().string()) != 0 && !written.empty()) written.back() ^= 0x40;
    return FileWriter::Default().Stage(path, written);
  }

 private:
  std::set<std::string> names_;
};

// A write fails part-way for one file: that file fails to save, its
// previous drawing stays under its own name with no backup made, nothing
// half-written is left, and the files after it are converted.
TEST(Faults, WriteFailsPartWay) {
  const std::size_t size = Source(2).size();
  for (std::size_t failAfter : {std::size_t{0}, std::size_t{100}, size - 1}) {
    for (int jobs : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "fails after " << failAfter << " bytes, jobs " << jobs);
      test::ScratchDir dir;
      const fs::path src = dir.Sub("src");
      const fs::path out = dir.Sub("out");
      BatchRequest request;
      request.DestinationFolder = out;
      request.Jobs = jobs;
      for (int i = 1; i <= 4; ++i) {
        const std::string name = "d" + std::to_string(i) + ".jww";
        test::WriteFileBytes(src / name, Source(i));
        AddBatchFile(request, src / name);
      }
      test::WriteFileBytes(out / "d2.jww", "previous d2");
      test::WriteFileBytes(out / "d3.jww", "previous d3");
      const FailingFor writer({"d2.jww", "d4.jww"}, failAfter);
      request.Writer = &writer;

      BatchReport report = RunBatch(request);

      EXPECT_EQ(Outcomes(report),
                (std::vector<FileOutcome>{FileOutcome::kConverted, FileOutcome::kSaveFailed,
                                          FileOutcome::kConverted, FileOutcome::kSaveFailed}));
      EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{
                                   {"d1.jww", Converted(1)},
                                   {"d2.jww", "previous d2"},
                                   {"d3.jww", Converted(3)},
                                   {"d3.BAK", "previous d3"},
                               }));
      EXPECT_TRUE(report.Results[1].Backup.empty());
    }
  }
}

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
    test::WriteFileBytes(src / name, Source(i, kPoints));
    AddBatchFile(request, src / name);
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

// Sources removed, cut short, replaced or made unreadable after the batch
// was put together: each is refused cleanly, the destination file of that
// name is left as it was, and the other files are converted.
TEST(Faults, SourceChangesBeforeItsTurn) {
  struct Case {
    const char* Name;
    void (*Change)(const fs::path& file);
    FileOutcome Want;
  };
  const std::string whole = Source(9);
  static std::string cut;
  cut = whole.substr(0, whole.size() - 10);
  const Case cases[] = {
      {"Removed", [](const fs::path& f) { fs::remove(f); }, FileOutcome::kLoadFailed},
      {"CutBeforeTheSignatureEnds", [](const fs::path& f) { test::WriteFileBytes(f, "JwwDa"); },
       FileOutcome::kWrongSignature},
      {"CutInTheEntityList", [](const fs::path& f) { test::WriteFileBytes(f, cut); },
       FileOutcome::kLoadFailed},
      {"Emptied", [](const fs::path& f) { test::WriteFileBytes(f, ""); },
       FileOutcome::kWrongSignature},
      {"ReplacedByAPipe",
       [](const fs::path& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0644);
       },
       FileOutcome::kLoadFailed},
      {"ReplacedByAFolder",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       FileOutcome::kLoadFailed},
      {"Unreadable", [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
       FileOutcome::kLoadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    for (int i = 1; i <= 3; ++i) {
      test::WriteFileBytes(src / ("d" + std::to_string(i) + ".jww"), Source(i));
    }
    test::WriteFileBytes(out / "d2.jww", "previous d2");
    test::OpenToAll(dir.path());
    BatchRequest request;
    request.DestinationFolder = out;
    for (int i = 1; i <= 3; ++i) AddBatchFile(request, src / ("d" + std::to_string(i) + ".jww"));
    // The change comes while the batch runs, right after the file before.
    BatchCallbacks callbacks;
    callbacks.Finished = [&](std::size_t index, const FileResult&) {
      test::Privileged privileged;
      if (index == 0) c.Change(src / "d2.jww");
    };

    BatchReport report;
    {
      test::Unprivileged unprivileged;
      ASSERT_TRUE(unprivileged.Ok());
      report = RunBatch(request, callbacks);
    }

    EXPECT_EQ(Outcomes(report),
              (std::vector<FileOutcome>{FileOutcome::kConverted, c.Want, FileOutcome::kConverted}));
    EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{
                                 {"d1.jww", Converted(1)},
                                 {"d2.jww", "previous d2"},
                                 {"d3.jww", Converted(3)},
                             }));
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

// The destination folder goes away after the first file: the rest fail to
// save, one after another, and the batch still ends normally. The first
// file went with the folder, so it is not reported as converted either.
TEST(Faults, DestinationFolderDisappears) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored sub-folders" : "one folder");
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    BatchRequest request;
    request.DestinationFolder = out;
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "d" + std::to_string(i) + ".jww";
      test::WriteFileBytes(src / name, Source(i));
      AddBatchFile(request, src / name, mirrored ? "sub" : "");
    }
    BatchCallbacks callbacks;
    callbacks.Finished = [&](std::size_t index, const FileResult&) {
      if (index == 0) fs::remove_all(out);
    };

    BatchReport report = RunBatch(request, callbacks);

    ASSERT_EQ(report.Results.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(report.Results[i].Outcome, FileOutcome::kSaveFailed) << i;
    }
    EXPECT_FALSE(fs::exists(out));
  }
}

// The converted drawing does not read back as written: it goes, the
// previous file is back under its name, and the next file converts.
TEST(Faults, WrittenFileDiffers) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  BatchRequest request;
  request.DestinationFolder = out;
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "d" + std::to_string(i) + ".jww";
    test::WriteFileBytes(src / name, Source(i));
    AddBatchFile(request, src / name);
  }
  test::WriteFileBytes(out / "d2.jww", "previous d2");
  const AlteringFor writer({"d2.jww"});
  request.Writer = &writer;

  BatchReport report = RunBatch(request);

  EXPECT_EQ(Outcomes(report),
            (std::vector<FileOutcome>{FileOutcome::kConverted, FileOutcome::kVerifyFailed,
                                      FileOutcome::kConverted}));
  EXPECT_EQ(FileOutcomeText(FileOutcome::kVerifyFailed), "failed to verify");
  EXPECT_TRUE(report.Results[1].Backup.empty());
  EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{
                               {"d1.jww", Converted(1)},
                               {"d2.jww", "previous d2"},
                               {"d3.jww", Converted(3)},
                           }));
}

FixtureDrawing WithImage(std::int32_t temporary) {
  FixtureDrawing d;
  d.Version = 700;
  d.Points = {Pt(1, 1, temporary)};
  d.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
  d.Images = {{"pic.bmp", "image bytes"}};
  return d;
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
  test::ScopedEnv env("TMPDIR", tmp.string());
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

// The command line reports a drawing converted with a loss with its warning
// and does not end as if all went well.
TEST(Faults, CommandLineReportsWhatWasLeftOut) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src") / "img.jww", test::FixtureJww(WithImage(1)) + "tail");
  const fs::path out = dir.Sub("out");

  test::CliProcess cli({"convert", "--dest", out.string(), (dir / "src" / "img.jww").string()});
  ASSERT_TRUE(cli.Started());
  cli.ReadAll();
  const int status = cli.Wait();

  EXPECT_EQ(status, 1);
  EXPECT_NE(cli.Output().find("converted: " + (dir / "src" / "img.jww").string() + " -> " +
                              (out / "img.jww").string() +
                              " (warning: 4 bytes after the end of the drawing were left out)\n"),
            std::string::npos)
      << cli.Output();
  EXPECT_EQ(test::ReadFileBytes(out / "img.jww"), test::FixtureJww(WithImage(0)));
}

// A folder has the backup's name: the previous drawing cannot be moved
// aside, so the new one is not written over it. The command says why and
// does not end as if all went well; the other drawings are converted.
TEST(Faults, BackupNameTakenByAFolder) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(src / "Test3.jww", Source(3));
  test::WriteFileBytes(src / "Test4.jww", Source(4));
  test::WriteFileBytes(out / "Test3.jww", "older drawing");
  dir.Sub("out/Test3.BAK");
  const auto before = Contents(out);

  test::CliProcess cli({"convert", "--dest", out.string(), src.string()});
  ASSERT_TRUE(cli.Started());
  cli.ReadAll();
  const int status = cli.Wait();

  EXPECT_EQ(status, 1);
  EXPECT_NE(cli.Output().find("skipped: " + (src / "Test3.jww").string() +
                              ": failed to save (cannot keep the previous file as " +
                              (out / "Test3.BAK").string() + ": Is a directory)\n"),
            std::string::npos)
      << cli.Output();
  auto after = Contents(out);
  EXPECT_EQ(after["Test4.jww"], Converted(4));
  after.erase("Test4.jww");
  EXPECT_EQ(after, before);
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
    const int status = RunWithMemoryLimit(
        512, {"convert", "--jobs", jobs, "--dest", out.string(), (src / "a.jww").string(),
              (src / "b.jww").string()},
        output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("skipped: " + (src / "a.jww").string() +
                          ": failed to load (not enough memory)\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{{"b.jww", Converted(2)}}));
    fs::remove(out / "b.jww");
  }

  std::string output;
  EXPECT_EQ(RunWithMemoryLimit(512, {"info", (src / "a.jww").string()}, output), 1);
  EXPECT_NE(output.find((src / "a.jww").string() + ": not enough memory"), std::string::npos)
      << output;
}

}  // namespace
}  // namespace sarumo
