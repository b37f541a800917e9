// sarumo-cli run in a process-id namespace of its own, as in a container or
// a sandbox, and stopped or killed while it writes a drawing. Its staged
// file names process 1 of that namespace, which means nothing outside it;
// the next batch on this machine keeps the file while its writer lives and
// removes it once the writer is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "drawing_fixture.h"
#include "run_program.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;

// sarumo-cli under `unshare --pid --fork --mount-proc`, in a process group of
// its own so that a signal reaches unshare and the program alike. Output
// goes to /dev/null.
class NamespacedCli {
 public:
  explicit NamespacedCli(const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      std::vector<std::string> argv = {"unshare",      "--pid",        "--fork",
                                       "--mount-proc", "--kill-child", SARUMO_CLI_PATH};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> raw;
      for (std::string& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execvp("unshare", raw.data());
      ::_exit(121);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  ~NamespacedCli() {
    if (pid_ > 0 && !waited_) {
      Signal(SIGKILL);
      Wait();
    }
  }
  NamespacedCli(const NamespacedCli&) = delete;
  NamespacedCli& operator=(const NamespacedCli&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) { ::kill(-pid_, signal); }
  // Kills the program and waits until it is gone: unshare ends once it has
  // collected it.
  void KillProgram() {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    pid_t child = 0;
    while (children >> child) ::kill(child, SIGKILL);
    Signal(SIGCONT);
    Wait();
  }
  void Wait() {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Waits until a file in the folder `watch` watches is written to.
bool WaitForWrite(int watch) {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return false;
    const ssize_t n = ::read(watch, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if ((e->mask & IN_MODIFY) != 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

// The one temporary file of the program in `folder`, if there is one.
std::optional<std::string> StagedIn(const fs::path& folder) {
  std::optional<std::string> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = PathText(e.path().filename());
    if (TemporaryFileOwner(name)) found = name;
  }
  return found;
}

TEST(LeftoversOfANamespace, RemovedOnceTheirWriterIsKilled) {
  const test::ProgramOutcome probe =
      test::RunProgram("/usr/bin/env", {"unshare", "--pid", "--fork", "--mount-proc", "true"});
  if (probe.Status != 0) {
    GTEST_SKIP() << "no process-id namespace of its own here (unshare --pid needs root and a "
                    "system that allows it): "
                 << probe.Err;
  }
  test::ScratchDir dir;
  // Large enough (about 15 MB) that its write and the check that reads it
  // back take a while.
  test::FixtureDrawing big;
  for (int i = 0; i < 400000; ++i) big.Points.push_back(test::Pt(i, i, 1));
  const fs::path src = dir.Sub("src") / "big.jww";
  test::WriteFileBytes(src, test::FixtureJww(big));
  test::FixtureDrawing small;
  small.Points = {test::Pt(1, 1, 1)};
  test::WriteFileBytes(dir.Sub("small") / "small.jww", test::FixtureJww(small));

  // The batch that comes next, in this namespace.
  const auto nextBatch = [&](const fs::path& out) {
    BatchRequest request;
    request.DestinationFolder = out;
    AddBatchFile(request, dir / "small" / "small.jww");
    const BatchReport report = RunBatch(request);
    EXPECT_EQ(report.Count(FileOutcome::kConverted), 1u);
    return report.LeftoversRemoved;
  };

  // The program is stopped while its staged file is being written; should
  // the drawing be in place by then, it is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const fs::path out = dir.Sub("out" + std::to_string(attempt));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_MODIFY), 0);
    NamespacedCli cli({"convert", "--dest", PathText(out), PathText(src)});
    ASSERT_TRUE(cli.Started());
    const bool written = WaitForWrite(watch);
    cli.Signal(SIGSTOP);
    ::close(watch);
    ASSERT_TRUE(written) << "the program never wrote";
    const std::optional<std::string> staged = StagedIn(out);
    if (!staged) continue;

    // Process 1 of its namespace: here that is the system's first process,
    // which runs.
    EXPECT_EQ(TemporaryFileOwner(*staged), (TemporaryOwner{ThisHostToken(), 1}));
    // Alive, if stopped: its file stays.
    EXPECT_EQ(nextBatch(out), 0u);
    EXPECT_TRUE(fs::exists(out / *staged));

    cli.KillProgram();
    EXPECT_EQ(nextBatch(out), 1u);
    EXPECT_FALSE(fs::exists(out / *staged));
    EXPECT_EQ(StagedIn(out), std::nullopt);
    return;
  }
  FAIL() << "the program never stopped while its drawing was staged";
}

}  // namespace
}  // namespace sarumo
