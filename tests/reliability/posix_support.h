// Helpers for the fault tests: acting without the superuser's right to
// ignore file permissions, a small file system of its own, and child
// processes of sarumo-cli.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace sarumo::test {

// While it lives, file permissions apply to this thread even when it runs as
// root: the file-system user becomes "nobody", which also drops the
// right to override permissions. Files and folders the code under test must
// reach need permissions for others then.
class Unprivileged {
 public:
  static constexpr uid_t kNobody = 65534;
  Unprivileged() {
    if (::geteuid() != 0) return;
    ::setfsuid(kNobody);
    active_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody;
  }
  ~Unprivileged() {
    if (active_) ::setfsuid(0);
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  // False when running as root and the switch did not take.
  bool Ok() const { return ::geteuid() != 0 || active_; }

 private:
  bool active_ = false;
};

// Undoes Unprivileged on this thread for its lifetime, for the changes a
// test makes itself.
class Privileged {
 public:
  Privileged() : previous_(static_cast<uid_t>(::setfsuid(0))) {}
  ~Privileged() { ::setfsuid(previous_); }
  Privileged(const Privileged&) = delete;
  Privileged& operator=(const Privileged&) = delete;

 private:
  uid_t previous_;
};

// Lets everyone into `folder` and below (files readable, folders
// writable), for code running Unprivileged.
inline void OpenToAll(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(folder, fs::perms::all, ec);
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), it->is_directory() ? fs::perms::all : fs::perms(0644), ec);
  }
}

// A memory file system of `bytes` mounted on `folder` for its lifetime.
// Mounting needs root; Mounted() says whether it worked.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// sarumo-cli run as a child whose standard output the test reads through a
// pipe; standard error goes to /dev/null. The child keeps the test's user:
// run as another, it could not reach the build tree from every checkout.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<std::string> argv = {SARUMO_CLI_PATH};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> raw;
      for (std::string& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(SARUMO_CLI_PATH, raw.data());
      ::_exit(121);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~CliProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) ::close(out_);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool Started() const { return pid_ > 0 && out_ >= 0; }

  // Reads standard output until `lines` more lines have come (or it ends).
  // False at the end of the output.
  bool ReadLines(std::size_t lines) {
    while (lines > 0) {
      char c = 0;
      ssize_t n = ::read(out_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      output_ += c;
      if (c == '\n') --lines;
    }
    return true;
  }
  void ReadAll() {
    while (ReadLines(1)) {
    }
  }

  void Kill() { ::kill(pid_, SIGKILL); }

  // The exit status, or -1 when killed by a signal.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string output_;
};

}  // namespace sarumo::test
