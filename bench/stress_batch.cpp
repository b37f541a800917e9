// Stress runs of sarumo-cli (run by hand, never from ctest):
//   many   10,000 small drawings in one folder, converted and listed;
//   large  one drawing of about 100 MB with more than 65,535 entities and
//          class indexes above 32,767, converted plain and with markers.
// Each run prints its time, files per second, the peak memory of the
// sarumo-cli process and the ratio to cp of the same bytes, and checks
// every converted drawing against the drawing it must be (nothing lost).
//
//   bench_stress_batch [--files N] [--mb M] [--jobs J] [--only many|large]
//                      [--cli PATH] [--dir FOLDER]
//   bench_stress_batch [--mb M] --write-large FILE    only write the large drawing
//
// The drawings are composed by the test fixture builders. The peak memory
// must stay below three times the largest file plus a small constant.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/drawing_fixture.h"
#include "util/file_io.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using sarumo::test::Bytes;
using sarumo::test::EntityBytes;
using sarumo::test::FixtureDrawing;
using sarumo::test::Pt;

constexpr double kMb = 1024.0 * 1024.0;
// What "a small constant" allows on top of three times the largest file.
constexpr double kAllowanceMb = 32.0;

struct Run {
  int Status = -1;
  double Seconds = 0;
  double PeakMb = 0;
};

// Runs a program with its output to /dev/null; wall time and peak memory.
Run Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A fresh empty folder, with everything written so far on disk, so that a
// run's flush at its end is its own.
void Fresh(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  ::sync();
}

void Warm(const fs::path& folder) {
  std::string bytes;
  for (const auto& e : fs::directory_iterator(folder)) sarumo::ReadWholeFile(e.path(), bytes);
}

// The small drawings: a mix of versions and formats, some with a bound
// image, each with temporary points. `converted` gives the drawing the
// conversion (default settings) must make of it.
std::string SmallDrawing(int i, bool converted, std::string& name) {
  FixtureDrawing d;
  const int kind = i % 10;
  d.Version = kind < 4 ? 351 : kind < 8 ? 600 : 700;
  d.Memo = sarumo::ArchiveString("drawing " + std::to_string(i));
  for (int p = 0; p < 20 + i % 50; ++p) d.Points.push_back(Pt(i, p, converted ? 0 : p % 2));
  d.Lines = {sarumo::test::Line(0, 0, i, i)};
  if (d.Version >= 700) {
    d.Texts = {sarumo::test::Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
    d.Images = {{"pic.bmp", std::string(3000, static_cast<char>('a' + i % 26))}};
  }
  char buf[32];
  if (kind == 9) {
    std::snprintf(buf, sizeof buf, "p%05d.jws", i);
    name = buf;
    d.Version = 420;
    d.Images.clear();
    d.Texts.clear();
    return sarumo::test::FixtureJws(d);
  }
  std::snprintf(buf, sizeof buf, "d%05d.jww", i);
  name = buf;
  return sarumo::test::FixtureJww(d);
}

// The large drawing: lines first, so that the point, text and dimension
// classes get indexes above 32,767 and are referred to in the long form,
// then points (half of them temporary) up to the size asked for.
std::string LargeDrawing(double mb, int convert) {  // 0: source, 1: plain, 2: markers
  constexpr int kLines = 40000;
  constexpr int kTexts = 10000;
  constexpr int kDims = 2000;
  constexpr int kBlockDefs = 200;
  constexpr std::size_t kPointBytes = 6 + 15 + 20;  // long back-reference, attributes, fields
  const auto points = static_cast<int>(mb * kMb / kPointBytes);
  auto point = [convert](double x, double y, bool temporary) {
    if (!temporary || convert == 0) return Pt(x, y, temporary ? 1 : 0);
    if (convert == 1) return Pt(x, y, 0);
    return sarumo::test::Marker(x, y, 0, -1, 0.0, 1.0);
  };
  Bytes b;
  sarumo::test::JwwBuilder header(600);
  header.Memo("large").Split(15);
  b.raw(header.Header());
  EntityBytes e(b, 600);
  b.count(kLines + points + kTexts + kDims);
  for (int i = 0; i < kLines; ++i) e.tag("CDataSen").line(sarumo::test::Line(i, 0, i, 1));
  for (int i = 0; i < points; ++i) e.tag("CDataTen").point(point(i, i % 1000, i % 2 == 0));
  for (int i = 0; i < kTexts; ++i) {
    e.tag("CDataMoji").text(sarumo::test::Text(i, 0, "text number " + std::to_string(i)));
  }
  for (int i = 0; i < kDims; ++i) {
    e.tag("CDataSunpou")
        .dimension(sarumo::test::Dim(i, {Pt(i, 0, 0), Pt(i + 1, 0, 0), Pt(i, 1, 0), Pt(i, 2, 0)}));
  }
  b.count(kBlockDefs);
  for (int d = 0; d < kBlockDefs; ++d) {
    e.tag("CDataList").blockDef(sarumo::test::MakeAttr(0, 0), 0, 0, 0, "B" + std::to_string(d), 20);
    for (int i = 0; i < 20; ++i) e.tag("CDataTen").point(point(d, i, i % 2 == 0));
  }
  return b.str();
}

void Report(const char* what, const Run& run, double files, double mb, double cpSeconds) {
  std::printf("%-36s %8.2f s  %9.0f files/s  %8.1f MB/s  peak %7.1f MB  x%.2f of cp%s\n", what,
              run.Seconds, files / run.Seconds, mb / run.Seconds, run.PeakMb,
              run.Seconds / cpSeconds, run.Status == 0 ? "" : "  (exit status not 0)");
}

struct Options {
  int Files = 10000;
  double LargeMb = 100;
  int Jobs = 2;
  std::string Only;
  fs::path Cli;
  fs::path Dir;
  fs::path WriteLarge;  // only write the large drawing there, for profiling
};

int Many(const Options& o, const fs::path& work) {
  const fs::path src = work / "many";
  const fs::path out = work / "many-out";
  fs::create_directories(src);
  std::uint64_t total = 0, largest = 0;
  std::string name;
  for (int i = 0; i < o.Files; ++i) {
    const std::string bytes = SmallDrawing(i, false, name);
    sarumo::FileWriter::Default().WriteWhole(src / name, bytes);
    total += bytes.size();
    largest = std::max<std::uint64_t>(largest, bytes.size());
  }
  const double mb = static_cast<double>(total) / kMb;
  std::printf("many: %d drawings, %.1f MB, largest %.1f KB\n", o.Files, mb,
              static_cast<double>(largest) / 1024.0);
  Warm(src);

  Fresh(out);
  const Run cp = Spawn({"cp", "-r", (src / ".").string(), out.string()});
  Fresh(out);
  const Run cpSync =
      Spawn({"sh", "-c", "cp -r \"$0\"/. \"$1\" && sync", src.string(), out.string()});
  std::printf("%-36s %8.2f s\n%-36s %8.2f s\n", "cp -r", cp.Seconds, "cp -r, then sync",
              cpSync.Seconds);

  int lost = 0;
  std::vector<int> jobCounts = {1};
  if (o.Jobs > 1) jobCounts.push_back(o.Jobs);
  for (int jobs : jobCounts) {
    Fresh(out);
    const Run run = Spawn({o.Cli.string(), "convert", "--jobs", std::to_string(jobs), "--dest",
                           out.string(), src.string()});
    const std::string label = "convert --jobs " + std::to_string(jobs);
    Report(label.c_str(), run, o.Files, mb, cp.Seconds);
    if (run.PeakMb > 3 * static_cast<double>(largest) / kMb + kAllowanceMb) {
      std::printf("  peak memory above 3 x largest file + %.0f MB\n", kAllowanceMb);
    }
  }
  // Nothing lost: every drawing is there and is the drawing it must be.
  std::string got;
  for (int i = 0; i < o.Files; ++i) {
    const std::string want = SmallDrawing(i, true, name);
    if (!sarumo::ReadWholeFile(out / name, got) || got != want) ++lost;
  }
  std::printf("checked %d converted drawings: %d missing or wrong\n", o.Files, lost);

  const Run ls = Spawn({"ls", "-l", src.string()});
  const Run list = Spawn({o.Cli.string(), "list", src.string()});
  std::printf("%-36s %8.2f s\n", "ls -l", ls.Seconds);
  std::printf("%-36s %8.2f s  %9.0f files/s  peak %7.1f MB  x%.2f of ls -l\n", "sarumo-cli list",
              list.Seconds, o.Files / list.Seconds, list.PeakMb, list.Seconds / ls.Seconds);
  return lost;
}

int Large(const Options& o, const fs::path& work) {
  const fs::path src = work / "large";
  const fs::path out = work / "large-out";
  fs::create_directories(src);
  {
    const std::string bytes = LargeDrawing(o.LargeMb, 0);
    sarumo::FileWriter::Default().WriteWhole(src / "large.jww", bytes);
  }
  const double mb = static_cast<double>(fs::file_size(src / "large.jww")) / kMb;
  std::printf("\nlarge: one drawing of %.1f MB\n", mb);
  Warm(src);

  Fresh(out);
  const Run cp = Spawn({"cp", (src / "large.jww").string(), out.string()});
  Fresh(out);
  const Run cpSync =
      Spawn({"sh", "-c", "cp \"$0\" \"$1\" && sync", (src / "large.jww").string(), out.string()});
  std::printf("%-36s %8.2f s\n%-36s %8.2f s\n", "cp", cp.Seconds, "cp, then sync", cpSync.Seconds);

  int lost = 0;
  for (int markers : {0, 1}) {
    Fresh(out);
    std::vector<std::string> args = {o.Cli.string(), "convert", "--dest", out.string()};
    if (markers != 0) args.push_back("--markers");
    args.push_back((src / "large.jww").string());
    const Run run = Spawn(args);
    Report(markers != 0 ? "convert --markers" : "convert", run, 1, mb, cp.Seconds);
    std::string got;
    sarumo::ReadWholeFile(out / "large.jww", got);
    const double largest = std::max(mb, static_cast<double>(got.size()) / kMb);
    std::printf("  peak %.1f MB = %.2f x the largest file (%.1f MB)%s\n", run.PeakMb,
                run.PeakMb / largest, largest,
                run.PeakMb > 3 * largest + kAllowanceMb ? "  ABOVE 3 x + allowance" : "");
    const bool same = got == LargeDrawing(o.LargeMb, markers != 0 ? 2 : 1);
    std::printf("  converted drawing %s\n", same ? "as it must be" : "WRONG OR MISSING");
    if (!same) ++lost;
  }
  return lost;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.Cli = fs::path(argv[0]).parent_path() / ".." / "cli" / "sarumo-cli";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--files" && more) {
      o.Files = std::atoi(argv[++i]);
    } else if (a == "--mb" && more) {
      o.LargeMb = std::atof(argv[++i]);
    } else if (a == "--jobs" && more) {
      o.Jobs = std::atoi(argv[++i]);
    } else if (a == "--only" && more) {
      o.Only = argv[++i];
    } else if (a == "--cli" && more) {
      o.Cli = argv[++i];
    } else if (a == "--dir" && more) {
      o.Dir = argv[++i];
    } else if (a == "--write-large" && more) {
      o.WriteLarge = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--files N] [--mb M] [--jobs J] [--only many|large] [--cli PATH] "
                   "[--dir FOLDER] [--write-large FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!o.WriteLarge.empty()) {
    return sarumo::FileWriter::Default().WriteWhole(o.WriteLarge, LargeDrawing(o.LargeMb, 0)) ? 0
                                                                                              : 1;
  }
  if (!fs::exists(o.Cli)) {
    std::fprintf(stderr, "sarumo-cli not found at %s (build it, or give --cli)\n", o.Cli.c_str());
    return 2;
  }
  std::string name =
      ((o.Dir.empty() ? fs::temp_directory_path() : o.Dir) / "sarumo-stress-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = name;
  int lost = 0;
  if (o.Only.empty() || o.Only == "many") lost += Many(o, work);
  if (o.Only.empty() || o.Only == "large") lost += Large(o, work);
  std::error_code ec;
  fs::remove_all(work, ec);
  std::printf("\n%s\n", lost == 0 ? "nothing lost" : "SOME DRAWINGS WERE LOST OR WRONG");
  return lost == 0 ? 0 : 1;
}
