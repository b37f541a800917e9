// Batches under faults: writes that fail, sources that change or go, a
// destination that disappears. In every case no drawing under the user's
// names is lost or half-written, and the batch goes on with the next file.
// The faults that need POSIX facilities are in faults_posix_test.cpp, those
// of Windows in faults_win32_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fault_fixture.h"
#include "run_program.h"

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
        test::WriteFileBytes(src / PathFromText(name), Source(i));
        AddBatchFile(request, src / PathFromText(name));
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
// A source changes or goes after the batch was put together: each is
// refused cleanly, the destination file of that name is left as it was, and
// the other files are converted. (A pipe and an unreadable file are in the
// POSIX tests.)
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
      {"ReplacedByAFolder",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       FileOutcome::kLoadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    const fs::path out = dir.Sub("out");
    const BatchReport report = test::BatchWithSourceChange(
        dir.Sub("src"), out, c.Change,
        [](const BatchRequest& r, const BatchCallbacks& cb) { return RunBatch(r, cb); });
    test::ExpectOnlyTheChangedFileRefused(report, out, c.Want);
  }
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
      test::WriteFileBytes(src / PathFromText(name), Source(i));
      AddBatchFile(request, src / PathFromText(name), mirrored ? "sub" : "");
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
    test::WriteFileBytes(src / PathFromText(name), Source(i));
    AddBatchFile(request, src / PathFromText(name));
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
// The command line reports a drawing converted with a loss with its warning
// and does not end as if all went well.
TEST(Faults, CommandLineReportsWhatWasLeftOut) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir.Sub("src") / "img.jww", test::FixtureJww(WithImage(1)) + "tail");
  const fs::path out = dir.Sub("out");

  const test::ProgramOutcome cli = test::RunProgram(
      SARUMO_CLI_PATH, {"convert", "--dest", PathText(out), PathText(dir / "src" / "img.jww")});

  EXPECT_EQ(cli.Status, 1);
  EXPECT_NE(cli.Out.find("converted: " + PathText(dir / "src" / "img.jww") + " -> " +
                         PathText(out / "img.jww") +
                         " (warning: 4 bytes after the end of the drawing were left out)\n"),
            std::string::npos)
      << cli.Out;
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

  const test::ProgramOutcome cli =
      test::RunProgram(SARUMO_CLI_PATH, {"convert", "--dest", PathText(out), PathText(src)});

  EXPECT_EQ(cli.Status, 1);
  // The line goes on with the system's reason.
  EXPECT_NE(cli.Out.find("skipped: " + PathText(src / "Test3.jww") +
                         ": failed to save (cannot keep the previous file as " +
                         PathText(out / "Test3.BAK") + ": "),
            std::string::npos)
      << cli.Out;
  auto after = Contents(out);
  EXPECT_EQ(after["Test4.jww"], Converted(4));
  after.erase("Test4.jww");
  EXPECT_EQ(after, before);
}
}  // namespace
}  // namespace sarumo
