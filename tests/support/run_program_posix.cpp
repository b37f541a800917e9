// RunProgram with fork and exec.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "run_program.h"
#include "scratch_dir.h"

namespace sarumo::test {
namespace {

// A file that cannot be opened gives an empty string, so a run that never started still returns
// its outcome.
std::string ReadCaptured(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          bool utcTime, const Environment& environment) {
  ScratchDir capture;
  const std::filesystem::path outPath = capture / "out";
  const std::filesystem::path errPath = capture / "err";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // The pointers lead into the strings of argv, which must stay unchanged until execv; the null
  // added after them ends the list.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stream buffers that the child copied from the test
    // process.
    if (in < 0 || out < 0 || err < 0) ::_exit(120);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (utcTime) ::setenv("TZ", "UTC0", 1);
    // These come after TZ and overwrite, so a TZ in `environment` wins over utcTime.
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(program.c_str(), raw.data());
    ::_exit(121);
  }
  ProgramOutcome run;
  int status = 0;
  pid_t waited = -1;
  // A signal can interrupt the wait, which then starts again. After a failed fork pid is -1, which
  // waitpid would take as any child.
  while (pid > 0 && (waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit status and leaves -1.
  if (pid > 0 && waited == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  run.Out = ReadCaptured(outPath);
  run.Err = ReadCaptured(errPath);
  return run;
}

}  // namespace sarumo::test
