#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

bool ReadUpTo(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  out.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<std::size_t>(st.st_size);
  out.reserve(size < limit ? size : limit);
  char buf[1 << 16];
  while (out.size() < limit) {
    std::size_t want = limit - out.size();
    if (want > sizeof buf) want = sizeof buf;
    ssize_t n = ::read(fd.get(), buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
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

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  return ReadUpTo(path, std::numeric_limits<std::size_t>::max(), out);
}

bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  return ReadUpTo(path, limit, out);
}

bool FileWriter::WriteWhole(const std::filesystem::path& path, std::string_view bytes) const {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmpl = (folder / ("." + path.filename().string() + ".sarumo-XXXXXX")).string();
  int raw = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) return false;
  Fd fd(raw);
  // Keep the permissions an ordinary new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.get(), 0666 & ~mask);

  bool ok = true;
  std::string_view first = bytes.substr(0, failAfterBytes_ < bytes.size() ? failAfterBytes_ : bytes.size());
  ok = WriteAll(fd.get(), first);
  if (ok && first.size() < bytes.size()) ok = false;  // injected failure: disk full
  if (ok) ok = ::fsync(fd.get()) == 0;
  if (!fd.Close()) ok = false;
  if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

const FileWriter& FileWriter::Default() {
  static const FileWriter writer;
  return writer;
}

}  // namespace sarumo
