// Drawings, folder contents and failing writers for the fault tests.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo::test {

namespace fs = std::filesystem;

// A drawing of `points` temporary points, and the drawing the conversion
// (defaults: temporary to plain real points) makes of it.
inline FixtureDrawing Drawing(int id, int points, std::int32_t temporary = 1) {
  FixtureDrawing d;
  d.Memo = ArchiveString("drawing " + std::to_string(id));
  for (int i = 0; i < points; ++i) d.Points.push_back(Pt(id, i, temporary));
  return d;
}
inline std::string Source(int id, int points = 3) {
  return FixtureJww(Drawing(id, points));
}
inline std::string Converted(int id, int points = 3) {
  return FixtureJww(Drawing(id, points, 0));
}

// Every entry of a folder by name with its bytes ("<folder>" for folders).
inline std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    files[PathText(e.path().filename())] = e.is_directory() ? "<folder>" : ReadFileBytes(e.path());
  }
  return files;
}

inline std::vector<FileOutcome> Outcomes(const BatchReport& report) {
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
    if (names_.count(PathText(path.filename())) != 0) return failing_.Stage(path, bytes);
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
    if (names_.count(PathText(path.filename())) != 0 && !written.empty()) written.back() ^= 0x40;
    return FileWriter::Default().Stage(path, written);
  }

 private:
  std::set<std::string> names_;
};

// A batch of d1 to d3 from `src` into `out` (which holds a previous d2), in
// which `change` happens to src/d2.jww right after d1 is done. `run` runs
// the batch.
using BatchRun = std::function<BatchReport(const BatchRequest&, const BatchCallbacks&)>;
inline BatchReport BatchWithSourceChange(const fs::path& src, const fs::path& out,
                                         const std::function<void(const fs::path&)>& change,
                                         const BatchRun& run) {
  for (int i = 1; i <= 3; ++i) {
    WriteFileBytes(src / PathFromText("d" + std::to_string(i) + ".jww"), Source(i));
  }
  WriteFileBytes(out / "d2.jww", "previous d2");
  BatchRequest request;
  request.DestinationFolder = out;
  for (int i = 1; i <= 3; ++i) AddBatchFile(request, src / PathFromText("d" + std::to_string(i) + ".jww"));
  BatchCallbacks callbacks;
  callbacks.Finished = [&](std::size_t index, const FileResult&) {
    if (index == 0) change(src / "d2.jww");
  };
  return run(request, callbacks);
}

// What is left of such a batch: the changed file is refused, the others
// are converted, and the previous d2 is as it was.
inline void ExpectOnlyTheChangedFileRefused(const BatchReport& report, const fs::path& out,
                                            FileOutcome want) {
  EXPECT_EQ(Outcomes(report),
            (std::vector<FileOutcome>{FileOutcome::kConverted, want, FileOutcome::kConverted}));
  EXPECT_EQ(Contents(out), (std::map<std::string, std::string>{
                               {"d1.jww", Converted(1)},
                               {"d2.jww", "previous d2"},
                               {"d3.jww", Converted(3)},
                           }));
}

inline FixtureDrawing WithImage(std::int32_t temporary) {
  FixtureDrawing d;
  d.Version = 700;
  d.Points = {Pt(1, 1, temporary)};
  d.Texts = {Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
  d.Images = {{"pic.bmp", "image bytes"}};
  return d;
}

}  // namespace sarumo::test
