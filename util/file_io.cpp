#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace sarumo {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens a regular file for reading. A pipe put where a file was expected
// would block an ordinary open until someone writes to it, so the open does
// not wait, and anything but a regular file is refused. (Reads of a regular
// file never wait, so the flag can stay.)
int OpenRegularForReading(const std::filesystem::path& path, struct stat* st) {
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (raw < 0) return -1;
  if (::fstat(raw, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(raw);
    return -1;
  }
  return raw;
}

// Reads up to `want` bytes, fewer only at the end of the file.
bool ReadSome(int fd, char* buf, std::size_t want, std::size_t& got) {
  got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, buf + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadUpTo(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  out.clear();
  struct stat st {};
  Fd fd(OpenRegularForReading(path, &st));
  if (fd.get() < 0) return false;
  const auto size = static_cast<std::size_t>(st.st_size);
  // The size found on opening is what is read (a file that says 0, as some
  // special files do, is read to its end).
  if (size > 0 && size < limit) limit = size;
  out.reserve(size < limit ? size : limit);
  char buf[1 << 16];
  while (out.size() < limit) {
    std::size_t want = limit - out.size();
    if (want > sizeof buf) want = sizeof buf;
    std::size_t got = 0;
    if (!ReadSome(fd.get(), buf, want, got)) return false;
    if (got == 0) break;
    out.append(buf, got);
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The process's umask, read once. Setting it to read it would race with
// other threads creating files, so it is taken from /proc where possible.
mode_t ProcessUmask() {
  static std::once_flag once;
  static mode_t mask = 022;
  std::call_once(once, [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        return;
      }
    }
    mask = ::umask(0);
    ::umask(mask);
  });
  return mask;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  return ReadUpTo(path, std::numeric_limits<std::size_t>::max(), out);
}

bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  return ReadUpTo(path, limit, out);
}

bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes) {
  struct stat st {};
  Fd fd(OpenRegularForReading(path, &st));
  if (fd.get() < 0 || static_cast<std::size_t>(st.st_size) != bytes.size()) return false;
  char buf[1 << 16];
  while (!bytes.empty()) {
    const std::size_t want = bytes.size() < sizeof buf ? bytes.size() : sizeof buf;
    std::size_t got = 0;
    if (!ReadSome(fd.get(), buf, want, got) || got != want) return false;
    if (std::memcmp(buf, bytes.data(), got) != 0) return false;
    bytes.remove_prefix(got);
  }
  return true;
}

bool FileWriter::WriteWhole(const std::filesystem::path& path, std::string_view bytes) const {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmpl = (folder / ("." + path.filename().string() + ".sarumo-XXXXXX")).string();
  int raw = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) return false;
  Fd fd(raw);
  // Keep the permissions an ordinary new file would get.
  ::fchmod(fd.get(), 0666 & ~ProcessUmask());

  const std::size_t allowed = failAfterBytes_ < bytes.size() ? failAfterBytes_ : bytes.size();
  bool ok = WriteAll(fd.get(), bytes.substr(0, allowed));
  if (ok && allowed < bytes.size()) ok = false;  // injected failure: disk full
  if (ok && syncEachFile_) ok = ::fsync(fd.get()) == 0;
  if (!fd.Close()) ok = false;
  if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  if (syncEachFile_) {
    // Make the rename itself durable.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
  }
  return true;
}

const FileWriter& FileWriter::Default() {
  static const FileWriter writer;
  return writer;
}

const FileWriter& FileWriter::Durable() {
  static const FileWriter writer(kNoFailure, true);
  return writer;
}

bool SyncFileSystem(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  return fd.get() >= 0 && ::syncfs(fd.get()) == 0;
}

bool SyncFile(const std::filesystem::path& path) {
  struct stat st {};
  Fd fd(OpenRegularForReading(path, &st));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

}  // namespace sarumo
