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
#include <thread>
#include <vector>

#include "fault_fixture.h"
#include "run_program.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::Converted;
using test::Source;

// The form of `path` (absolute) that the wide API takes at any length, for
// the test's own set-up and checks: the standard library's file functions
// stop at 260 characters on Windows.
std::wstring Long(const fs::path& path) {
  std::wstring name = path.lexically_normal().make_preferred().wstring();
  // A trailing separator would be taken literally in this form.
  while (name.size() > 3 && name.back() == L'\\') name.pop_back();
  return LR"(\\?\)" + name;
}

void MakeFolders(const fs::path& folder) {
  fs::path sofar;
  for (const fs::path& part : folder) {
    sofar /= part;
    if (sofar.has_relative_path()) ::CreateDirectoryW(Long(sofar).c_str(), nullptr);
  }
}

bool WriteLong(const fs::path& path, const std::string& bytes) {
  const HANDLE file = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  return ::CloseHandle(file) != 0 && ok;
}

std::string ReadLong(const fs::path& path) {
  std::string bytes;
  return ReadWholeFile(path, bytes) ? bytes : "<unreadable>";  // long-aware itself
}

// The entries of a folder by name: their bytes, or "<folder>".
std::map<std::string, std::string> ContentsLong(const fs::path& folder) {
  std::map<std::string, std::string> files;
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW((Long(folder) + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    const fs::path name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    files[PathText(name)] = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                ? "<folder>"
                                : ReadLong(folder / name);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return files;
}

void RemoveLong(const fs::path& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW((Long(path) + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveLong(path / name);
      } else {
        ::SetFileAttributesW(Long(path / name).c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(Long(path / name).c_str());
      }
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(Long(path).c_str());
}

bool SetReadOnly(const fs::path& path, bool readOnly) {
  return ::SetFileAttributesW(Long(path).c_str(),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

// The batch of d1 to d3 through RunBatch, or through sarumo-cli (another
// process than the test's).
struct Reported {
  std::vector<FileOutcome> Outcomes;
  std::string Output;  // sarumo-cli's report
  std::string Why;     // the reason given for d2
};

Reported Convert(bool cli, const fs::path& src, const fs::path& out) {
  Reported run;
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
// drawing is converted. A read-only backup cannot be replaced on Windows,
// so the drawing fails to save and the previous file stays; Wine replaces
// it as a rename does on POSIX systems, and the drawing converts. Either
// way the file is reported and nothing is lost.
TEST(WindowsFaults, ReadOnlyDestinationFiles) {
  struct Case {
    const char* Name;
    bool ReadOnlyFile;
    bool ReadOnlyBackup;
    bool MayFail;
  };
  const Case cases[] = {
      {"ReadOnlyFile", true, false, false},
      {"ReadOnlyBackup", false, true, true},
      {"Both", true, true, true},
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

      const Reported run = Convert(cli, src, out);

      const auto files = Contents(out);
      SetReadOnly(out / "d2.jww", false);  // so that the folder can be removed
      SetReadOnly(out / "d2.BAK", false);
      const bool failed = !run.Why.empty();
      EXPECT_TRUE(c.MayFail || !failed) << run.Why << run.Output;
      if (!cli) {
        EXPECT_EQ(run.Outcomes, (std::vector<FileOutcome>{
                                    FileOutcome::kConverted,
                                    failed ? FileOutcome::kSaveFailed : FileOutcome::kConverted,
                                    FileOutcome::kConverted}));
      }
      std::map<std::string, std::string> want = {{"d1.jww", Converted(1)},
                                                 {"d3.jww", Converted(3)}};
      if (failed) {
        EXPECT_NE(run.Why.find("cannot keep the previous file as " + PathText(out / "d2.BAK")),
                  std::string::npos)
            << run.Why << run.Output;
        want["d2.jww"] = "previous d2";
        want["d2.BAK"] = "older d2";
      } else {
        want["d2.jww"] = Converted(2);
        want["d2.BAK"] = "previous d2";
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

    const Reported run = Convert(cli, src, out);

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

// A file another program holds open without sharing for a moment (a virus
// scanner, the search indexer): the destination, the source or the older
// backup. Let go of after 300 ms, the drawing converts; held for as long as
// the batch waits, it fails as in use, and nothing changes.
TEST(WindowsFaults, FilesHeldForAMoment) {
  const char* const names[] = {"the destination", "the source", "the older backup"};
  for (int which = 0; which < 3; ++which) {
    for (bool letGo : {true, false}) {
      SCOPED_TRACE(testing::Message() << names[which] << (letGo ? ", let go of" : ", held"));
      test::ScratchDir dir;
      const fs::path src = dir.Sub("src");
      const fs::path out = dir.Sub("out");
      test::WriteFileBytes(src / "plan.jww", Source(1));
      test::WriteFileBytes(out / "plan.jww", "previous drawing");
      test::WriteFileBytes(out / "plan.BAK", "older backup");
      const fs::path held = which == 0   ? out / "plan.jww"
                            : which == 1 ? src / "plan.jww"
                                         : out / "plan.BAK";
      const HANDLE h = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      std::thread other;
      if (letGo) {
        other = std::thread([h] {
          ::Sleep(300);
          ::CloseHandle(h);
        });
      }
      BatchRequest request;
      request.DestinationFolder = out;
      AddBatchFile(request, src / "plan.jww");

      const BatchReport report = RunBatch(request);

      if (other.joinable()) {
        other.join();
      } else {
        ::CloseHandle(h);
      }
      ASSERT_EQ(report.Results.size(), 1u);
      const FileResult& r = report.Results[0];
      if (letGo) {
        EXPECT_EQ(r.Outcome, FileOutcome::kConverted) << r.Detail;
        EXPECT_EQ(Contents(out),
                  (std::map<std::string, std::string>{{"plan.jww", Converted(1)},
                                                      {"plan.BAK", "previous drawing"}}));
      } else {
        EXPECT_EQ(r.Kind, FailureKind::kInUse) << r.Detail;
        EXPECT_EQ(Contents(out),
                  (std::map<std::string, std::string>{{"plan.jww", "previous drawing"},
                                                      {"plan.BAK", "older backup"}}));
      }
      EXPECT_EQ(test::ReadFileBytes(src / "plan.jww"), Source(1));
    }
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
      MakeFolders(src);
      MakeFolders(out);
      const fs::path source = src / PathFromText(c.File);
      const fs::path destination = out / PathFromText(c.File);
      if (c.Folder == deep) {
        ASSERT_GT(destination.wstring().size(), 300u);
      }
      ASSERT_TRUE(WriteLong(source, Source(1)));
      ASSERT_TRUE(WriteLong(destination, "previous"));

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
      const std::string backup =
          PathText(fs::path(destination).replace_extension(".BAK").filename());
      EXPECT_EQ(ContentsLong(out), (std::map<std::string, std::string>{
                                       {c.File, Converted(1)},
                                       {backup, "previous"},
                                   }))
          << output;
      EXPECT_EQ(ReadLong(source), Source(1));
      RemoveLong(dir.path());
    }
  }
}

}  // namespace
}  // namespace sarumo
