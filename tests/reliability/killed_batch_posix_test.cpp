// sarumo-cli killed (SIGKILL) in the middle of a batch into a folder that
// already holds older drawings: afterwards every destination name holds the
// complete old drawing or the complete new one, never a part and never
// nothing, and a backup holds the old drawing or the older backup.
// The only other files left are the hidden temporary files of the writes cut
// off, which neither the listing nor a later batch takes for drawings, and
// which the next batch into that folder removes.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "convert/batch.h"
#include "convert/batch_record.h"
#include "convert/undo.h"
#include "drawing_fixture.h"
#include "posix_support.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

constexpr int kDrawings = 10;
// About 750 KB a drawing, so that a write takes long enough to be cut off.
constexpr int kPoints = 20000;

std::string Name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "d%02d", i);
  return buf;
}

FixtureDrawing Drawing(int id, std::int32_t temporary, const char* memo) {
  FixtureDrawing d;
  d.Memo = ArchiveString(std::string(memo) + " " + std::to_string(id));
  d.Points.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) d.Points.push_back(Pt(id, i, temporary));
  return d;
}

// What the destination folder may hold, per drawing.
struct Expected {
  std::string New;       // the converted drawing
  std::string Old;       // the drawing there before the batch; empty: none
  std::string OlderBak;  // a backup there before the batch; empty: none
};

class KilledBatch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    src_ = dir_.Sub("src");
    for (int i = 0; i < kDrawings; ++i) {
      Expected e;
      test::WriteFileBytes(src_ / (Name(i) + ".jww"), test::FixtureJww(Drawing(i, 1, "new")));
      e.New = test::FixtureJww(Drawing(i, 0, "new"));
      // Two of three names hold an older drawing, every fourth an older backup too.
      if (i % 3 != 0) e.Old = test::FixtureJww(Drawing(i, 0, "old"));
      if (i % 4 == 1) e.OlderBak = "older backup " + std::to_string(i);
      expected_[Name(i)] = e;
    }
  }

  // A destination folder as it was before the batch.
  fs::path FreshDestination(const std::string& name) {
    const fs::path out = dir_.Sub(name);
    for (const auto& [base, e] : expected_) {
      if (!e.Old.empty()) test::WriteFileBytes(out / (base + ".jww"), e.Old);
      if (!e.OlderBak.empty()) test::WriteFileBytes(out / (base + ".BAK"), e.OlderBak);
    }
    return out;
  }

  // Checks the folder after a kill; counts what it found per drawing.
  void CheckAfterKill(const fs::path& out) {
    // Staged drawings and backups, and the probe of the check before the batch.
    static const std::regex kTemp(
        R"(\.(?:(d\d\d)\.(?:jww|BAK)|probe)\.sarumo-[0-9a-f]{16}-\d+-[A-Za-z0-9]{6})");
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = PathText(e.path().filename());
      std::smatch m;
      if (std::regex_match(name, m, kTemp)) {
        if (m[1].matched) {
          EXPECT_EQ(expected_.count(m[1]), 1u) << name;
        }
        ++temps_;
        continue;
      }
      files[name] = test::ReadFileBytes(e.path());
    }
    for (const auto& [base, e] : expected_) {
      SCOPED_TRACE(base);
      const auto drawing = files.find(base + ".jww");
      const auto bak = files.find(base + ".BAK");
      const bool hasDrawing = drawing != files.end();
      const bool hasBak = bak != files.end();
      if (hasDrawing) {
        EXPECT_TRUE(drawing->second == e.New || (!e.Old.empty() && drawing->second == e.Old))
            << "a drawing that is neither the old nor the new one, " << drawing->second.size()
            << " bytes";
      }
      if (hasBak) {
        EXPECT_TRUE((!e.Old.empty() && bak->second == e.Old) ||
                    (!e.OlderBak.empty() && bak->second == e.OlderBak))
            << "a backup that is neither the old drawing nor the older backup";
      }
      if (!e.Old.empty()) {
        // The name is never without a drawing, and the old one is never
        // lost: it is in its place or its backup.
        EXPECT_TRUE(hasDrawing) << "the destination name holds nothing";
        EXPECT_TRUE((hasDrawing && drawing->second == e.Old) || (hasBak && bak->second == e.Old));
      }
      if (hasDrawing && drawing->second == e.New) ++converted_;
      files.erase(base + ".jww");
      files.erase(base + ".BAK");
    }
    for (const auto& [name, bytes] : files) ADD_FAILURE() << "unexpected file " << name;
  }

  test::ScratchDir dir_;
  fs::path src_;
  std::map<std::string, Expected> expected_;
  std::size_t converted_ = 0;
  std::size_t temps_ = 0;
};

// Waits until `count` files were created in the folder `watch` watches.
void WaitForCreations(int watch, int count) {
  alignas(inotify_event) char buf[4096];
  while (count > 0) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return;  // the batch has ended
    const ssize_t n = ::read(watch, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if ((e->mask & IN_CREATE) != 0) --count;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

TEST_F(KilledBatch, EveryNameHoldsAWholeDrawing) {
  // When to kill: as soon as the n-th file is created in the destination
  // (a write has just begun), after so many files were reported done, or
  // after a delay.
  struct KillPoint {
    int Creations;
    int LinesDone;
    int DelayMs;
  };
  std::vector<KillPoint> points = {{1, 0, 0},
                                   {2, 0, 0},
                                   {5, 0, 0},
                                   {kDrawings, 0, 0},
                                   {0, 0, 0},
                                   {0, 1, 0},
                                   {0, kDrawings / 2, 0}};
  std::mt19937 random(20240611);  // fixed: the same delays every run
  for (int i = 0; i < 4; ++i) {
    points.push_back({0, 0, static_cast<int>(std::uniform_int_distribution<>(0, 300)(random))});
  }

  fs::path out;
  int run = 0;
  for (const KillPoint& p : points) {
    SCOPED_TRACE(testing::Message() << "at creation " << p.Creations << ", after " << p.LinesDone
                                    << " files and " << p.DelayMs << " ms");
    out = FreshDestination("out" + std::to_string(run++));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    test::CliProcess cli(
        {"convert", "--jobs", run % 2 == 0 ? "2" : "1", "--dest", PathText(out), PathText(src_)});
    ASSERT_TRUE(cli.Started());
    WaitForCreations(watch, p.Creations);
    cli.ReadLines(static_cast<std::size_t>(p.LinesDone));
    std::this_thread::sleep_for(std::chrono::milliseconds(p.DelayMs));
    cli.Kill();
    cli.Wait();
    ::close(watch);
    CheckAfterKill(out);
  }
  std::printf("[          ] %zu kills: %zu drawings converted, %zu temporary files left\n",
              points.size(), converted_, temps_);

  // The listing and a later batch pass over the temporary files.
  test::CliProcess list({"list", PathText(out)});
  list.ReadAll();
  EXPECT_EQ(list.Wait(), 0);
  EXPECT_EQ(list.Output().find(".sarumo-"), std::string::npos);
  const fs::path again = dir_.Sub("again");
  test::CliProcess rerun({"convert", "--dest", PathText(again), PathText(out)});
  rerun.ReadAll();
  rerun.Wait();
  EXPECT_EQ(rerun.Output().find(".sarumo-"), std::string::npos) << rerun.Output();

  // Run to its end, the batch leaves every drawing converted.
  test::CliProcess finish({"convert", "--dest", PathText(out), PathText(src_)});
  finish.ReadAll();
  EXPECT_EQ(finish.Wait(), 0) << finish.Output();
  for (const auto& [base, e] : expected_) {
    EXPECT_EQ(test::ReadFileBytes(out / (base + ".jww")), e.New) << base;
  }
  // and removes the temporary files the killed run left there.
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(PathText(entry.path().filename()).find(".sarumo-"), std::string::npos)
        << entry.path();
  }
}

// Killed exactly as one of the steps that give a destination name its new
// drawing is done, at the first, second and fourth drawing that takes it:
// the name holds the old drawing or the new one, never nothing.
class KillAtStep : public FileWriter {
 public:
  KillAtStep(Step step, int nth) : step_(step), left_(nth) {}
  void Reached(Step step) const override {
    if (step == step_ && --left_ == 0) ::raise(SIGKILL);
  }

 private:
  Step step_;
  mutable int left_;
};

// The steps KillAtStep stops a batch at, with their words.
constexpr std::pair<FileWriter::Step, const char*> kReplaceSteps[] = {
    {FileWriter::Step::kBackupStaged, "the backup's second name made"},
    {FileWriter::Step::kBackupInPlace, "the backup in place"},
    {FileWriter::Step::kInPlace, "the new drawing in place"}};

// Runs a batch of every drawing of `src` into `out` in a child process that
// is killed at `step` of the `nth` drawing; with `records`, the batch keeps
// its record there. True when the child was killed.
bool BatchKilledAt(FileWriter::Step step, int nth, const fs::path& src, const fs::path& out,
                   const fs::path& records = {}) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const KillAtStep writer(step, nth);
    BatchRequest request;
    request.DestinationFolder = out;
    request.Writer = &writer;
    for (int i = 0; i < kDrawings; ++i) AddBatchFile(request, src / (Name(i) + ".jww"));
    std::unique_ptr<BatchRecorder> recorder;
    if (!records.empty()) {
      std::string why;
      recorder =
          BatchRecorder::Begin(records, "test", out, request.Settings, request.Items.size(), why);
      if (recorder == nullptr) ::_exit(3);
      request.Recorder = recorder.get();
    }
    RunBatch(request);
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

TEST_F(KilledBatch, KilledAtEachStepOfReplacingADrawing) {
  int run = 0;
  for (const auto& [step, what] : kReplaceSteps) {
    for (int nth : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << what << ", drawing " << nth);
      const fs::path out = FreshDestination("step" + std::to_string(run++));
      EXPECT_TRUE(BatchKilledAt(step, nth, src_, out)) << "not killed";
      CheckAfterKill(out);
    }
  }
}

// A batch killed part way keeps its record up to the last file whose name
// it gave the new drawing: undone, every destination is as before the
// batch, whatever step the kill came at; nothing converted is left.
TEST_F(KilledBatch, AKilledBatchIsUndoneForTheFilesItReplaced) {
  int run = 0;
  for (const auto& [step, what] : kReplaceSteps) {
    for (int nth : {2, 4}) {
      SCOPED_TRACE(testing::Message() << what << ", drawing " << nth);
      const std::string tag = "undo" + std::to_string(run++);
      const fs::path out = FreshDestination(tag);
      const fs::path records = dir_ / (tag + "-records");
      ASSERT_TRUE(BatchKilledAt(step, nth, src_, out, records)) << "not killed";

      const std::vector<ListedRecord> listed = ListBatchRecords(records);
      ASSERT_EQ(listed.size(), 1u);
      ASSERT_EQ(listed[0].Problem, RecordProblem::kNone);
      const UndoReport report = UndoBatch(listed[0].Record, {});
      EXPECT_EQ(report.Count(UndoOutcome::kFailed), 0u);
      EXPECT_GE(report.Count(UndoOutcome::kRestored) + report.Count(UndoOutcome::kRemoved),
                static_cast<std::size_t>(nth - 1));
      for (const auto& [base, e] : expected_) {
        SCOPED_TRACE(base);
        const fs::path drawing = out / (base + ".jww");
        if (e.Old.empty()) {
          EXPECT_FALSE(fs::exists(drawing));
        } else {
          EXPECT_EQ(test::ReadFileBytes(drawing), e.Old);
        }
        const fs::path bak = out / (base + ".BAK");
        if (fs::exists(bak)) {
          const std::string held = test::ReadFileBytes(bak);
          EXPECT_TRUE(held == e.OlderBak || held == e.Old) << "a backup of something else";
        }
      }
    }
  }
}

}  // namespace
}  // namespace sarumo
