// The operating-system layer on POSIX systems (Linux first).
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <linux/fs.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "util/os.h"
#include "util/text.h"

namespace sarumo::os {
namespace {

int Fd(const File& file) {
  return static_cast<int>(file.Handle());
}

// An iconv descriptor; opening one is costly, so each thread keeps the one
// it opened for a direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Run(std::string_view in, std::string_view bad) {
    if (!Ok()) return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[4096];
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        out.append(bad);
        ++src;
        --srcLeft;
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

bool FlushFd(int fd) {
  return fd >= 0 && ::fsync(fd) == 0;
}

}  // namespace

namespace {

// Reads until `want` bytes are in or the file ends. `readSome(done)` reads
// what it can after the first `done` bytes, as read() and pread() do.
template <typename ReadSome>
bool ReadFully(std::size_t want, std::size_t& got, ReadSome readSome) {
  got = 0;
  while (got < want) {
    const ssize_t n = readSome(got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool File::Read(char* buffer, std::size_t want, std::size_t& got) {
  return ReadFully(want, got,
                   [&](std::size_t done) { return ::read(Fd(*this), buffer + done, want - done); });
}

bool File::ReadAt(std::uint64_t offset, char* buffer, std::size_t want, std::size_t& got) {
  return ReadFully(want, got, [&](std::size_t done) {
    return ::pread(Fd(*this), buffer + done, want - done, static_cast<off_t>(offset + done));
  });
}

bool File::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(Fd(*this), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void File::StartWriteOut() {
#if defined(__linux__)
  // Queues the dirty pages for writing and returns; errors show up at the
  // flush that follows, which is what counts.
  (void)::sync_file_range(Fd(*this), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool File::CanStartWriteOut() {
#if defined(__linux__)
  return true;
#else
  return false;
#endif
}

File File::Duplicate() const {
  return File(IsOpen() ? ::fcntl(Fd(*this), F_DUPFD_CLOEXEC, 0) : -1);
}

bool File::Close() {
  const int fd = Fd(*this);
  handle_ = kNone;
  return fd < 0 || ::close(fd) == 0;
}

File OpenForReading(const std::filesystem::path& path, std::uint64_t& size) {
  // A pipe put where a file was expected would block an ordinary open until
  // someone writes to it, so the open does not wait. (Reads of a regular
  // file never wait, so the flag can stay.)
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) return file;
  struct stat st {};
  int error = 0;
  if (::fstat(Fd(file), &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  if (error != 0) {
    file.Close();
    errno = error;  // for the caller's message
    return File();
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

File CreateNew(const std::filesystem::path& path) {
  return File(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
}

bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

RenameToNew RenameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameToNew::kDone;
  }
  return errno == EEXIST ? RenameToNew::kTaken : RenameToNew::kNotDone;
#else
  (void)from;
  (void)to;
  return RenameToNew::kNotDone;
#endif
}

bool Remove(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0;
}

Hold HoldExclusively(File& file) {
  // The lock belongs to the open file, which Duplicate shares; it goes with
  // the last handle, or with the process.
  if (::flock(Fd(file), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK || errno == EINTR ? Hold::kTaken : Hold::kUnsupported;
  }
  // Another process may have found the file before it was locked, and
  // removed it.
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return Hold::kUnsupported;
  return st.st_nlink > 0 ? Hold::kHeld : Hold::kTaken;
}

bool RemoveIfNotHeld(const std::filesystem::path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat opened {};
  if (!file.IsOpen() || ::fstat(Fd(file), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  // While this lock lasts, no writer can hold the file, nor be renaming it:
  // a writer holds its file until it is in place.
  if (::flock(Fd(file), LOCK_EX | LOCK_NB) != 0) return false;
  // The name must still be the file that was locked: one renamed into place
  // in the meantime has gone from it.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

std::size_t LongestName() {
  return NAME_MAX;
}

std::size_t NameLength(std::string_view name) {
  return name.size();
}

namespace {

// What access(path, W_OK) says of the entry `name` of the folder `dir`:
// whether the real user may write it, with everything the system weighs
// (access lists, a read-only mount, an immutable file). Asked of the open
// file `fd` when there is one, which spares looking the name up again;
// systems older than faccessat2 (Linux 5.8) refuse that, and are asked by
// name.
bool MayWrite(int dir, const char* name, int fd) {
  if (fd >= 0) {
    if (::faccessat(fd, "", W_OK, AT_EMPTY_PATH) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
  return ::faccessat(dir, name, W_OK, 0) == 0;
}

// Size and date; no archive attribute exists here. Read-only, which means
// that this user may not write the file, is the caller's to ask.
void FillInfo(const struct stat& st, FileInfo& info) {
  info.Size = static_cast<std::uint64_t>(st.st_size);
  info.ModifiedTime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.Archive = false;
}

}  // namespace

bool RegularFileInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FillInfo(st, info);
  info.ReadOnly = ::access(path.c_str(), W_OK) != 0;
  return true;
}

struct FolderReader::State {
  DIR* Dir = nullptr;
  int Fd = -1;
  const FolderSeam* Seam = nullptr;
  // What the system told of `name`, as the seam has it.
  void Told(const std::string& name, FileInfo& info) const {
    if (Seam != nullptr && Seam->Examined) Seam->Examined(name, info);
  }
};

FolderReader::FolderReader(const std::filesystem::path& folder, const FolderSeam* seam)
    : state_(std::make_unique<State>()) {
  state_->Seam = seam;
  state_->Dir = ::opendir(folder.c_str());
  if (state_->Dir != nullptr) state_->Fd = ::dirfd(state_->Dir);
}

FolderReader::~FolderReader() {
  if (state_->Dir != nullptr) ::closedir(state_->Dir);
}

bool FolderReader::IsOpen() const {
  return state_->Dir != nullptr;
}

bool FolderReader::Next(std::string& name, EntryKind& kind) {
  if (state_->Dir == nullptr) return false;
  for (;;) {
    const struct dirent* entry = ::readdir(state_->Dir);
    if (entry == nullptr) return false;
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    name.assign(n);
    switch (entry->d_type) {
      case DT_REG:
        kind = EntryKind::kRegular;
        break;
      case DT_DIR:
        kind = EntryKind::kFolder;
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        kind = EntryKind::kUnknown;
        break;
      default:
        kind = EntryKind::kOther;
        break;
    }
    return true;
  }
}

bool FolderReader::RegularFileInfo(const std::string& name, EntryKind kind, FileInfo& info) {
  struct stat st {};
  const int dir = state_->Fd;
  if (dir < 0 || kind == EntryKind::kFolder || kind == EntryKind::kOther ||
      ::fstatat(dir, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  FillInfo(st, info);
  info.ReadOnly = !MayWrite(dir, name.c_str(), -1);
  state_->Told(name, info);
  return true;
}

bool FolderReader::OpenRegularFile(const std::string& name, EntryKind kind, FileInfo& info,
                                   File& file) {
  file.Close();
  const int dir = state_->Fd;
  if (dir < 0 || kind == EntryKind::kFolder || kind == EntryKind::kOther) return false;
  struct stat st {};
  // An entry that may be a pipe or a device is looked at before it is
  // opened: opening one can have effects of its own.
  if (kind != EntryKind::kRegular &&
      (::fstatat(dir, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))) {
    return false;
  }
  // Opened as OpenForReading opens a file: without waiting, should a pipe
  // have taken the name since.
  File opened(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (opened.IsOpen()) {
    if (::fstat(Fd(opened), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    file = std::move(opened);
  } else if (::fstatat(dir, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return false;  // gone, or not a regular file
  }
  FillInfo(st, info);
  info.ReadOnly = !MayWrite(dir, name.c_str(), file.IsOpen() ? Fd(file) : -1);
  state_->Told(name, info);
  if (info.OnlineOnly) file.Close();  // not a byte of it is read
  return true;
}

std::string LastErrorText() {
  return std::strerror(errno);
}

std::string DiskFullText() {
  return std::strerror(ENOSPC);
}

bool LastErrorIsDiskFull() {
  return errno == ENOSPC || errno == EDQUOT;
}

bool LastErrorIsInUse() {
  return false;
}

std::int64_t ProcessId() {
  return static_cast<std::int64_t>(::getpid());
}

std::int64_t LargestProcessId() {
  return std::numeric_limits<pid_t>::max();
}

bool ProcessIsRunning(std::int64_t pid) {
  if (pid <= 0 || pid > LargestProcessId()) return false;
  // Permission denied means a process of another user: it is running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

namespace {

// The first line of a small text file, or nothing.
std::string FirstLine(const char* path) {
  File file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) return {};
  char buffer[256];
  std::size_t got = 0;
  if (!file.Read(buffer, sizeof buffer, got)) return {};
  const std::string_view text(buffer, got);
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

std::string MachineIdentity() {
  std::string identity = "host:";
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) identity += host;
  // Containers often share their host's name; the machine id tells most
  // apart. The boot id would too, but it changes with every restart, after
  // which a killed run's files would no longer be known as this machine's.
  std::string machine = FirstLine("/etc/machine-id");
  if (machine.empty()) machine = FirstLine("/var/lib/dbus/machine-id");
  identity += "\nmachine:" + machine;
  return identity;
}

std::string ProcessIdSpace() {
  char ns[128];
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns);
  return n > 0 ? std::string(ns, static_cast<std::size_t>(n)) : std::string();
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path UserStateFolder() {
  const std::optional<std::string> state = EnvironmentVariable("XDG_STATE_HOME");
  // A relative value is to be ignored, as the base directory rules say.
  if (state && !state->empty() && (*state)[0] == '/')
    return std::filesystem::path(*state) / "sarumo";
  const std::optional<std::string> home = EnvironmentVariable("HOME");
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".local" / "state" / "sarumo";
}

bool KeepsFilesBesideProgram() {
  return false;
}

bool IsUsersFolder(const std::filesystem::path& folder) {
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return false;
  // A file without a name where the file system can make one; else a
  // hidden one, removed at once.
  File probe(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  std::filesystem::path named;
  if (!probe.IsOpen()) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    named = folder / (".sarumo-probe-" + std::to_string(::getpid()));
    probe = File(::open(named.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
    if (!probe.IsOpen()) return false;
  }
  struct stat made {};
  const bool owned = ::fstat(Fd(probe), &made) == 0 && made.st_uid == dir.st_uid;
  // The named probe is removed only while its name still holds it: whatever
  // has taken the name since (another machine on a shared folder) is left.
  FileIdentity mine, there;
  if (!named.empty() && IdentityOfFile(probe, mine) && IdentityOf(named, there) && there == mine) {
    ::unlink(named.c_str());
  }
  return owned;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool FlushFileSystem(const std::filesystem::path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  return file.IsOpen() && ::syncfs(Fd(file)) == 0;
}

bool FlushFile(const std::filesystem::path& path) {
  std::uint64_t size = 0;
  File file = OpenForReading(path, size);
  return file.IsOpen() && FlushFd(Fd(file));
}

bool FlushFolder(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  File file(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return file.IsOpen() && FlushFd(Fd(file));
}

bool IdentityOf(const std::filesystem::path& path, FileIdentity& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id.Volume = static_cast<std::uint64_t>(st.st_dev);
  id.Index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool IdentityOfFile(const File& file, FileIdentity& id) {
  struct stat st {};
  if (!file.IsOpen() || ::fstat(Fd(file), &st) != 0) return false;
  id.Volume = static_cast<std::uint64_t>(st.st_dev);
  id.Index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

LinkResult HardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  if (::link(existing.c_str(), link.c_str()) == 0) return LinkResult::kDone;
  switch (errno) {
    case EEXIST:
      return LinkResult::kTaken;
    case EPERM:  // Linux: the file system makes no hard links (FAT, exFAT)
    case ENOTSUP:
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOSYS:
    case EMLINK:
      return LinkResult::kNotSupported;
    default:
      return LinkResult::kFailed;
  }
}

bool RefusesReplacement(const std::filesystem::path& path) {
  File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) return false;
  constexpr long kImmutable = 0x00000010;   // FS_IMMUTABLE_FL
  constexpr long kAppendOnly = 0x00000020;  // FS_APPEND_FL
  long flags = 0;
  return ::ioctl(Fd(file), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (kImmutable | kAppendOnly)) != 0;
}

bool MayMoveNow(const std::filesystem::path&) {
  return true;
}

namespace {

// `name` with its ASCII letters in the other case.
std::string OtherCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

enum class CaseAnswer { kIgnores, kTellsApart, kUnknown };

// Looks `name` up in `dir` in other case: the same file means case is
// ignored there, no file means it is not.
CaseAnswer LookUpInOtherCase(int dir, const std::string& name, const struct stat& file) {
  const std::string other = OtherCase(name);
  if (other == name) return CaseAnswer::kUnknown;
  struct stat st {};
  if (::fstatat(dir, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (st.st_dev != file.st_dev || st.st_ino != file.st_ino) return CaseAnswer::kTellsApart;
    // A file with several names may simply have one in the other case too
    // (two hard links): that tells nothing. A folder has no second name.
    if (!S_ISDIR(file.st_mode) && file.st_nlink > 1) return CaseAnswer::kUnknown;
    return CaseAnswer::kIgnores;
  }
  return errno == ENOENT ? CaseAnswer::kTellsApart : CaseAnswer::kUnknown;
}

// File systems that match names without regard to case.
bool IsCaselessFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x4d44ul:      // FAT
      case 0x2011bab0ul:  // exFAT
      case 0xff534d42ul:  // CIFS
      case 0xfe534d42ul:  // SMB2
      case 0x517bul:      // SMB
        return true;
      default:
        break;
    }
  }
  // ext4 and f2fs folders marked to ignore case.
  constexpr long kCasefoldFlag = 0x40000000;
  long flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCasefoldFlag) != 0;
}

}  // namespace

bool FolderIgnoresCase(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  File dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.IsOpen()) return false;
  // An entry with a letter in its name tells for certain.
  if (DIR* entries = ::fdopendir(::dup(Fd(dir)))) {
    CaseAnswer answer = CaseAnswer::kUnknown;
    for (int seen = 0; seen < 64 && answer == CaseAnswer::kUnknown; ++seen) {
      const struct dirent* entry = ::readdir(entries);
      if (entry == nullptr) break;
      const std::string name = entry->d_name;
      struct stat st {};
      if (name == "." || name == ".." ||
          ::fstatat(Fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      answer = LookUpInOtherCase(Fd(dir), name, st);
    }
    ::closedir(entries);
    if (answer != CaseAnswer::kUnknown) return answer == CaseAnswer::kIgnores;
  }
  return IsCaselessFileSystem(Fd(dir));
}

std::string CaseFolded(std::string_view name) {
  // Letters beyond ASCII are folded by the C library's Unicode tables;
  // bytes that are not UTF-8 stay as they are.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
    char32_t c = DecodeUtf8(name, at, length);
    if (length == 0) {
      out += name[at];
      length = 1;
      continue;
    }
    if (c >= 'a' && c <= 'z') {
      c -= 'a' - 'A';
    } else if (c >= 0x80 && utf8 != locale_t{}) {
      c = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), utf8));
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool CanCreateIn(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool ResolveForWriting(const std::filesystem::path& path, ResolvedPath& resolved) {
  namespace fs = std::filesystem;
  constexpr int kMaxLinks = 40;  // as many as the system follows before ELOOP
  std::error_code ec;
  if (path.empty()) return false;
  fs::path at = fs::absolute(path, ec);
  if (ec) return false;
  for (int links = 0;; ++links) {
    const fs::path name = at.filename();
    if (name.empty() || name == "." || name == "..") {
      // A folder's name: the folder as a whole.
      at = fs::weakly_canonical(at, ec);
      if (ec) return false;
      break;
    }
    // The folder through its real path: "sub/.." is the folder above where
    // sub really is, not the one the text names.
    const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
    if (ec) return false;
    at = folder / name;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) return false;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) return false;
    at = target.is_absolute() ? target : folder / target;
  }
  resolved.Path = at;
  resolved.Stream = false;
  return true;
}

std::string Cp932ToUtf8(std::string_view sjis, std::string_view bad) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Run(sjis, bad);
}

std::string Utf8ToCp932(std::string_view utf8, std::string_view bad) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Run(utf8, bad);
}

bool LocalTime(std::int64_t unixSeconds, std::tm& out) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  return ::localtime_r(&t, &out) != nullptr;
}

namespace {

std::atomic<std::atomic<bool>*> interruptFlag{nullptr};
struct sigaction previousInterrupt {};

extern "C" void OnInterrupt(int) {
  if (std::atomic<bool>* flag = interruptFlag.load()) flag->store(true);
}

}  // namespace

InterruptCatcher::InterruptCatcher(std::atomic<bool>& flag) {
  interruptFlag.store(&flag);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program at once
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInterrupt);
}

InterruptCatcher::~InterruptCatcher() {
  sigaction(SIGINT, &previousInterrupt, nullptr);
  interruptFlag.store(nullptr);
}

bool BlockSessionEnd(std::uintptr_t, std::string_view) {
  // The desktop's session manager asks the program itself (Qt's
  // commitDataRequest); there is no reason to register.
  return false;
}

void AllowSessionEnd(std::uintptr_t) {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsoleOutput(std::FILE*) {}

void BinaryOutput(std::FILE*) {}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

}  // namespace sarumo::os
