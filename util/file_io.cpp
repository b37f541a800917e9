#include "util/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "util/write_out.h"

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
  int error = 0;
  if (::fstat(raw, st) != 0) {
    error = errno;
  } else if (!S_ISREG(st->st_mode)) {
    error = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    ::close(raw);
    errno = error;  // for the caller's message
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
  struct stat st {};
  Fd fd(OpenRegularForReading(path, &st));
  if (fd.get() < 0) {
    out.clear();
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > 0) {
    // The size found on opening is what is read, straight into `out`; its
    // memory is reused when it already holds as much (a batch reads file
    // after file into one buffer).
    const std::size_t want = size < limit ? size : limit;
    if (out.size() < want) out.resize(want);
    std::size_t got = 0;
    const bool ok = ReadSome(fd.get(), out.data(), want, got);
    out.resize(ok ? got : 0);
    return ok;
  }
  // A file that says 0, as some special files do, is read to its end.
  out.clear();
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

// The text of the last system error, e.g. "No space left on device".
std::string ErrnoText() {
  return std::strerror(errno);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

const DiskSync& SyncOf(const DiskSync* sync) {
  return sync != nullptr ? *sync : DiskSync::Default();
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

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      destination_(std::move(other.destination_)),
      syncEach_(other.syncEach_),
      error_(std::move(other.error_)) {
  other.temp_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    temp_ = std::move(other.temp_);
    destination_ = std::move(other.destination_);
    syncEach_ = other.syncEach_;
    error_ = std::move(other.error_);
    other.temp_.clear();
  }
  return *this;
}

StagedFile StagedFile::Written(std::filesystem::path temp, std::filesystem::path destination,
                               const DiskSync* syncEach) {
  StagedFile staged;
  staged.temp_ = std::move(temp);
  staged.destination_ = std::move(destination);
  staged.syncEach_ = syncEach;
  return staged;
}

StagedFile StagedFile::Failed(std::filesystem::path destination, std::string error) {
  StagedFile staged;
  staged.destination_ = std::move(destination);
  staged.error_ = std::move(error);
  return staged;
}

StagedFile::Commit StagedFile::CommitInPlace() {
  if (temp_.empty()) {
    if (error_.empty()) error_ = "nothing was written";
    return Commit::kFailed;
  }
  if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
    error_ = ErrnoText();
    Abandon();
    return Commit::kFailed;
  }
  temp_.clear();
  if (syncEach_ == nullptr) return Commit::kDone;
  // Make the rename itself durable.
  std::string why;
  if (!syncEach_->Folder(FolderOf(destination_), why)) {
    error_ = "the folder could not be flushed to disk: " + why;
    return Commit::kNotDurable;
  }
  return Commit::kDone;
}

void StagedFile::Abandon() {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
}

StagedFile FileWriter::Stage(const std::filesystem::path& path, std::string_view bytes) const {
  const std::filesystem::path folder = FolderOf(path);
  // The process id in the name lets a later run prove the file stale.
  std::string tmpl = (folder / ("." + path.filename().string() + std::string(kTemporaryInfix) +
                                std::to_string(::getpid()) + "-XXXXXX"))
                         .string();
  int raw = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) return StagedFile::Failed(path, ErrnoText());
  // From here on the staged file removes the temporary file unless it is
  // committed.
  StagedFile staged = StagedFile::Written(tmpl, path, syncEachFile_ ? &SyncOf(sync_) : nullptr);
  Fd fd(raw);
  // Keep the permissions an ordinary new file would get.
  ::fchmod(fd.get(), 0666 & ~ProcessUmask());

  const std::size_t allowed = failAfterBytes_ < bytes.size() ? failAfterBytes_ : bytes.size();
  std::string error;
  if (!WriteAll(fd.get(), bytes.substr(0, allowed))) {
    error = ErrnoText();
  } else if (allowed < bytes.size()) {
    error = std::strerror(ENOSPC);  // injected failure: disk full
  }
  // A batch flushes everything once at its end; starting the write-out of
  // each file now leaves that flush little to wait for.
  if (error.empty() && !syncEachFile_) StartWriteOut(fd.get());
  if (!fd.Close() && error.empty()) error = ErrnoText();
  if (error.empty() && syncEachFile_) {
    std::string why;
    if (!SyncOf(sync_).File(tmpl, why)) error = "could not be flushed to disk: " + why;
  }
  if (!error.empty()) return StagedFile::Failed(path, std::move(error));
  return staged;
}

std::optional<long> TemporaryFileOwner(std::string_view name) {
  // ".NAME.sarumo-PID-XXXXXX": a dot, a name, the infix, digits, a dash and
  // six letters or digits.
  const std::size_t at = name.rfind(kTemporaryInfix);
  if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at < 2) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(at + kTemporaryInfix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7) {
    return std::nullopt;
  }
  long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (pid <= 0) return std::nullopt;
  return pid;
}

bool ProcessIsRunning(long pid) {
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // Permission denied means a process of another user: it is running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<long> owner = TemporaryFileOwner(name);
    if (!owner || ProcessIsRunning(*owner)) continue;
    std::error_code typeError;
    // Only a regular file of ours; a folder or a link of that name is not.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool FileWriter::WriteWhole(const std::filesystem::path& path, std::string_view bytes) const {
  StagedFile staged = Stage(path, bytes);
  return staged.Ok() && staged.CommitInPlace() == StagedFile::Commit::kDone;
}

const FileWriter& FileWriter::Default() {
  static const FileWriter writer;
  return writer;
}

const FileWriter& FileWriter::Durable() {
  static const FileWriter writer(kNoFailure, true);
  return writer;
}

bool DiskSync::FileSystem(const std::filesystem::path& path, std::string& why) const {
  if (SyncFileSystem(path)) return true;
  why = ErrnoText();
  return false;
}

bool DiskSync::File(const std::filesystem::path& path, std::string& why) const {
  if (SyncFile(path)) return true;
  why = ErrnoText();
  return false;
}

bool DiskSync::Folder(const std::filesystem::path& folder, std::string& why) const {
  if (SyncFolder(folder)) return true;
  why = ErrnoText();
  return false;
}

bool DiskSync::FileSystemOf(const std::filesystem::path& path, std::uint64_t& id,
                            std::string& why) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = ErrnoText();
    return false;
  }
  id = static_cast<std::uint64_t>(st.st_dev);
  return true;
}

const DiskSync& DiskSync::Default() {
  static const DiskSync sync;
  return sync;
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

bool SyncFolder(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

}  // namespace sarumo
