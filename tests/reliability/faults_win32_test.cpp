// Batches under faults that only Windows has: read-only files, a file that
// another program holds open without sharing, and names beyond the old
// limit of 260 characters; and a Japanese name, which must not go through
// the ANSI code page. Each file is reported on its own, converted or failed
// with a reason, and nothing is lost: the previous destination file and the
// source keep their bytes, and no temporary file is left behind.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fault_fixture.h"
#include "run_program.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::Converted;
using test::Source;

// The form of `path` that the wide API takes at any length, for the test's
// own set-up and checks.
fs::path Long(const fs::path& path) {
  return fs::path(LR"(\\?\)" + fs::absolute(path).lexically_normal().make_preferred().wstring());
}

bool SetReadOnly(const fs::path& path, bool readOnly) {
  return ::SetFileAttributesW(Long(path).c_str(),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

// A converted drawing, or one that failed to save with a reason.
enum class Want { kConverted, kSaveFailed };

// The batch of d1 to d3 through RunBatch, or through sarumo-cli (another
// process than the test's).
struct Run {
  std::vector<FileOutcome> Outcomes;
  std::string Output;  // sarumo-cli's report
  std::string Why;     // the reason given for d2
};

Run Convert(bool cli, const fs::path& src, const fs::path& out) {
  Run run;
  if (cli) {
    const test::ProgramOutcome r =
        test::RunProgram(SARUMO_CLI_PATH, {"convert", "--dest", PathText(out), PathText(src)});
    run.Output = r.Out + r.Err;
    const std::string line = "skipped: " + PathText(src / "d2.jww") + ": failed to save (";
    const std::size_t at = r.Out.find(line);
    if (at != std::string::npos) {
      run.Why = r.Out.substr(at + line.size(), r.Out.find('\n', at) - at - line.size());
    }
    EXPECT_EQ(r.Status, run.Why.empty() ? 0 : 1) << r.Out << r.Err;
    return run;
  }
  BatchRequest request;
  request.DestinationFolder = out;
  for (const char* name : {"d1.jww", "d2.jww", "d3.jww"}) AddBatchFile(request, src / name);
  const BatchReport report = RunBatch(request);
  run.Outcomes = test::Outcomes(report);
  if (report.Results.size() == 3) run.Why = report.Results[1].Detail;
  return run;
}

// A read-only previous file can still be moved aside to its backup, so the
// drawing is converted; a read-only backup cannot be replaced, so the
// drawing fails to save and the previous file stays.
TEST(WindowsFaults, ReadOnlyDestinationFiles) {
  struct Case {
    const char* Name;
    bool ReadOnlyFile;
    bool ReadOnlyBackup;
    Want Outcome;
  };
  const Case cases[] = {
      {"ReadOnlyFile", true, false, Want::kConverted},
      {"ReadOnlyBackup", false, true, Want::kSaveFailed},
      {"Both", true, true, Want::kSaveFailed},
  };
  for (const Case& c : cases) {
    for (bool cli : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (cli ? " through sarumo-cli" : ""));
      test::ScratchDir dir;
      const fs::path src = dir.Sub("src");
      const fs::path out = dir.Sub("out");
      for (int i = 1; i <= 3; ++i) {
        test::WriteFileBytes(src / ("d" + std::to_string(i) + ".jww"), Source(i));
      }
      test::WriteFileBytes(out / "d2.jww", "previous d2");
      test::WriteFileBytes(out / "d2.BAK", "older d2");
      ASSERT_TRUE(SetReadOnly(out / "d2.jww", c.ReadOnlyFile));
      ASSERT_TRUE(SetReadOnly(out / "d2.BAK", c.ReadOnlyBackup));

      const Run run = Convert(cli, src, out);

      const auto files = Contents(out);
      SetReadOnly(out / "d2.jww", false);  // so that the folder can be removed
      SetReadOnly(out / "d2.BAK", false);
      if (!cli) {
        EXPECT_EQ(run.Outcomes,
                  (std::vector<FileOutcome>{FileOutcome::kConverted,
                                            c.Outcome == Want::kConverted
                                                ? FileOutcome::kConverted
                                                : FileOutcome::kSaveFailed,
                                            FileOutcome::kConverted}));
      }
      std::map<std::string, std::string> want = {{"d1.jww", Converted(1)},
                                                 {"d3.jww", Converted(3)}};
      if (c.Outcome == Want::kConverted) {
        EXPECT_EQ(run.Why, "");
        want["d2.jww"] = Converted(2);
        want["d2.BAK"] = "previous d2";
      } else {
        EXPECT_NE(run.Why.find("cannot keep the previous file as " + PathText(out / "d2.BAK")),
                  std::string::npos)
            << run.Why << run.Output;
        want["d2.jww"] = "previous d2";
        want["d2.BAK"] = "older d2";
      }
      EXPECT_EQ(files, want) << run.Output;
      EXPECT_EQ(test::ReadFileBytes(src / "d2.jww"), Source(2));
    }
  }
}

// Another program holds the previous file open and shares it with no one:
// it can be neither moved aside nor replaced. That drawing fails to save
// with the system's reason; the others are converted.
TEST(WindowsFaults, DestinationHeldOpenWithoutSharing) {
  for (bool cli : {false, true}) {
    SCOPED_TRACE(cli ? "through sarumo-cli" : "RunBatch");
    test::ScratchDir dir;
    const fs::path src = dir.Sub("src");
    const fs::path out = dir.Sub("out");
    for (int i = 1; i <= 3; ++i) {
      test::WriteFileBytes(src / ("d" + std::to_string(i) + ".jww"), Source(i));
    }
    test::WriteFileBytes(out / "d2.jww", "previous d2");
    const HANDLE held = ::CreateFileW((out / "d2.jww").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Run run = Convert(cli, src, out);

    ::CloseHandle(held);
    if (!cli) {
      EXPECT_EQ(run.Outcomes,
                (std::vector<FileOutcome>{FileOutcome::kConverted, FileOutcome::kSaveFailed,
                                          FileOutcome::kConverted}));
    }
    EXPECT_FALSE(run.Why.empty()) << run.Output;
    EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{
                                 {"d1.jww", Converted(1)},
                                 {"d2.jww", "previous d2"},
                                 {"d3.jww", Converted(3)},
                             }))
        << run.Why << run.Output;
    EXPECT_EQ(test::ReadFileBytes(src / "d2.jww"), Source(2));
  }
}

// A Japanese name, and a name far beyond 260 characters in a Japanese
// folder: both convert, by RunBatch and by sarumo-cli, into a destination
// of the same kind, over a previous file that becomes the backup.
TEST(WindowsFaults, JapaneseAndLongNamesConvert) {
  const std::string deep =
      "図面フォルダ_0123456789012345678901234567890123456789/"
      "second_level_0123456789012345678901234567890123456789/"
      "third_level_01234567890123456789012345678901234567890/"
      "fourth_level_0123456789012345678901234567890123456789/"
      "fifth_level_01234567890123456789012345678901234567890";
  struct Case {
    const char* Name;
    std::string Folder;  // below the scratch folder, for the source and the destination
    std::string File;
  };
  const Case cases[] = {
      {"Japanese", "", "平面図.jww"},
      {"Long", deep, "とても長い名前の図面_0123456789.jww"},
  };
  for (const Case& c : cases) {
    for (bool cli : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (cli ? " through sarumo-cli" : ""));
      test::ScratchDir dir;
      const fs::path src = dir.path() / "src" / PathFromText(c.Folder);
      const fs::path out = dir.path() / "out" / PathFromText(c.Folder);
      fs::create_directories(Long(src));
      fs::create_directories(Long(out));
      const fs::path source = src / PathFromText(c.File);
      const fs::path destination = out / PathFromText(c.File);
      if (c.Folder == deep) {
        ASSERT_GT(fs::absolute(destination).wstring().size(), 300u);
      }
      test::WriteFileBytes(Long(source), Source(1));
      test::WriteFileBytes(Long(destination), "previous");

      std::string output;
      if (cli) {
        const test::ProgramOutcome r = test::RunProgram(
            SARUMO_CLI_PATH, {"convert", "--dest", PathText(out), PathText(source)});
        output = r.Out + r.Err;
        EXPECT_EQ(r.Status, 0) << output;
        EXPECT_NE(r.Out.find("converted: " + PathText(source) + " -> " + PathText(destination)),
                  std::string::npos)
            << output;
      } else {
        BatchRequest request;
        request.DestinationFolder = out;
        AddBatchFile(request, source);
        const BatchReport report = RunBatch(request);
        ASSERT_EQ(report.Results.size(), 1u);
        EXPECT_EQ(report.Results[0].Outcome, FileOutcome::kConverted) << report.Results[0].Detail;
        EXPECT_EQ(PathText(report.Results[0].Destination), PathText(destination));
      }
      const fs::path backup = Long(out / PathFromText(c.File)).replace_extension(".BAK");
      std::map<std::string, std::string> files;
      for (const auto& e : fs::directory_iterator(Long(out))) {
        files[PathText(e.path().filename())] = test::ReadFileBytes(e.path());
      }
      EXPECT_EQ(files, (std::map<std::string, std::string>{
                           {c.File, Converted(1)},
                           {PathText(backup.filename()), "previous"},
                       }))
          << output;
      EXPECT_EQ(test::ReadFileBytes(Long(source)), Source(1));
      fs::remove_all(Long(dir.path()));  // the scratch folder's own removal is not long-aware
    }
  }
}

}  // namespace
}  // namespace sarumo
