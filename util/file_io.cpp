#include "util/file_io.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "util/os.h"
#include "util/text.h"

namespace sarumo {
namespace {

bool ReadUpTo(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  std::uint64_t fileSize = 0;
  os::File file = os::OpenForReading(path, fileSize);
  if (!file.IsOpen()) {
    out.clear();
    return false;
  }
  return ReadOpenFile(file, fileSize, 0, limit, out);
}

// Six letters and digits that make a temporary name unlikely to be taken.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, '0');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

const DiskSync& SyncOf(const DiskSync* sync) {
  return sync != nullptr ? *sync : DiskSync::Default();
}

}  // namespace

bool ReadOpenFile(os::File& file, std::uint64_t fileSize, std::size_t have, std::size_t limit,
                  std::string& out) {
  if (fileSize > std::numeric_limits<std::size_t>::max()) fileSize = std::numeric_limits<std::size_t>::max();
  const auto size = static_cast<std::size_t>(fileSize);
  if (size > 0) {
    // The size found on opening is what is read, straight into `out`; its
    // memory is reused when it already holds as much (a batch reads file
    // after file into one buffer).
    std::size_t want = size < limit ? size : limit;
    if (want < have) want = have;
    if (out.size() < want) out.resize(want);
    std::size_t got = 0;
    const bool ok = file.Read(out.data() + have, want - have, got);
    out.resize(ok ? have + got : 0);
    return ok;
  }
  // A file that says 0, as some special files do, is read to its end.
  out.resize(have);
  char buf[1 << 16];
  while (out.size() < limit) {
    std::size_t want = limit - out.size();
    if (want > sizeof buf) want = sizeof buf;
    std::size_t got = 0;
    if (!file.Read(buf, want, got)) {
      out.clear();
      return false;
    }
    if (got == 0) break;
    out.append(buf, got);
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  return ReadUpTo(path, std::numeric_limits<std::size_t>::max(), out);
}

bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out) {
  return ReadUpTo(path, limit, out);
}

bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::uint64_t size = 0;
  os::File file = os::OpenForReading(path, size);
  return file.IsOpen() && size == bytes.size() && FileHoldsBytes(file, bytes);
}

bool FileHoldsBytes(os::File& file, std::string_view bytes) {
  char buf[1 << 16];
  std::uint64_t at = 0;
  for (;;) {
    // One byte more than is left, so that the end of the file shows where
    // the bytes end, with no read of its own.
    const std::size_t left = bytes.size() - at;
    const std::size_t want = left < sizeof buf ? left + 1 : sizeof buf;
    std::size_t got = 0;
    if (!file.ReadAt(at, buf, want, got) || got > left) return false;
    if (std::memcmp(buf, bytes.data() + at, got) != 0) return false;
    at += got;
    if (got < want) return at == bytes.size();
  }
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_(std::move(other.temp_)),
      destination_(std::move(other.destination_)),
      syncEach_(other.syncEach_),
      error_(std::move(other.error_)),
      diskFull_(other.diskFull_),
      file_(std::move(other.file_)),
      hold_(std::move(other.hold_)) {
  other.temp_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    temp_ = std::move(other.temp_);
    destination_ = std::move(other.destination_);
    syncEach_ = other.syncEach_;
    error_ = std::move(other.error_);
    diskFull_ = other.diskFull_;
    file_ = std::move(other.file_);
    hold_ = std::move(other.hold_);
    other.temp_.clear();
  }
  return *this;
}

StagedFile StagedFile::Written(std::filesystem::path temp, std::filesystem::path destination,
                               const DiskSync* syncEach, os::File file) {
  StagedFile staged;
  staged.file_ = std::move(file);
  staged.temp_ = std::move(temp);
  staged.destination_ = std::move(destination);
  staged.syncEach_ = syncEach;
  return staged;
}

StagedFile StagedFile::Failed(std::filesystem::path destination, std::string error, bool diskFull) {
  StagedFile staged;
  staged.destination_ = std::move(destination);
  staged.error_ = std::move(error);
  staged.diskFull_ = diskFull;
  return staged;
}

bool StagedFile::Holds(std::string_view bytes) {
  if (temp_.empty()) return false;
  if (file_.IsOpen()) return FileHoldsBytes(file_, bytes);
  return FileHoldsBytes(temp_, bytes);
}

bool StagedFile::ReadyToCommit() {
  if (temp_.empty()) {
    if (error_.empty()) error_ = "nothing was written";
    return false;
  }
  // Closing reports a write the system could not do after all.
  if (file_.IsOpen() && !file_.Close()) {
    diskFull_ = os::LastErrorIsDiskFull();
    error_ = os::LastErrorText();
    Abandon();
    return false;
  }
  return true;
}

StagedFile::Commit StagedFile::CommitInPlace() {
  if (!ReadyToCommit()) return Commit::kFailed;
  if (!os::Replace(temp_, destination_)) {
    error_ = os::LastErrorText();
    Abandon();
    return Commit::kFailed;
  }
  return Committed();
}

StagedFile::Commit StagedFile::CommitIfFree() {
  if (!ReadyToCommit()) return Commit::kFailed;
  switch (os::RenameIfFree(temp_, destination_)) {
    case os::RenameToNew::kDone:
      return Committed();
    case os::RenameToNew::kTaken:
      return Commit::kTaken;
    case os::RenameToNew::kNotDone:
      break;
  }
  // A file system that cannot rename without replacing: the name is taken
  // by a step that fails when it exists, never by looking first and
  // renaming after (another job or machine may take it in between). A second
  // name for the staged file does that where the file system has them.
  switch (os::HardLink(temp_, destination_)) {
    case os::LinkResult::kDone:
      os::Remove(temp_);  // the file stays under its new name
      return Committed();
    case os::LinkResult::kTaken:
      return Commit::kTaken;
    case os::LinkResult::kNotSupported:
    case os::LinkResult::kFailed:
      break;
  }
  // Otherwise an empty file created only when the name is free holds it
  // until the staged file is renamed over it.
  os::File placeholder = os::CreateNew(destination_);
  if (!placeholder.IsOpen()) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(destination_, ec);
    // Taken (or not to be examined): left to the caller, who backs it up.
    if (std::filesystem::exists(status) ||
        (ec && status.type() != std::filesystem::file_type::not_found)) {
      return Commit::kTaken;
    }
    error_ = os::LastErrorText();
    diskFull_ = os::LastErrorIsDiskFull();
    Abandon();
    return Commit::kFailed;
  }
  os::FileIdentity mine;
  const bool known = os::IdentityOfFile(placeholder, mine);
  placeholder.Close();
  const Commit commit = CommitInPlace();
  // The empty file is ours as long as it is the one we made.
  if (commit == Commit::kFailed && known) RemoveIfStill(destination_, mine);
  return commit;
}

StagedFile::Commit StagedFile::Committed() {
  temp_.clear();
  hold_.Close();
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
  file_.Close();
  if (!temp_.empty()) {
    os::Remove(temp_);
    temp_.clear();
  }
  hold_.Close();  // only now: until it is gone, no other process takes the file
}

namespace {

// The longest start of `name` that takes at most `room` of a name's length
// (os::NameLength), cut between two characters: never inside a UTF-8
// sequence, nor (on Windows) between the two halves of a surrogate pair. A
// byte that begins no valid sequence counts as a character of its own.
std::string_view NameStart(std::string_view name, std::size_t room) {
  if (os::NameLength(name) <= room) return name;
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < name.size()) {
    std::size_t length = 0;
    DecodeUtf8(name, at, length);
    if (length == 0) length = 1;
    const std::size_t units = os::NameLength(name.substr(at, length));
    if (used + units > room) break;
    used += units;
    at += length;
  }
  return name.substr(0, at);
}

// A temporary name beside `path` with the token `token` (see kTemporaryInfix):
// the destination's name is cut short where the whole would be longer than
// a name may be; the token, the process id and the random letters are
// always whole, and make it one of its own.
std::filesystem::path TemporaryPathWith(const std::filesystem::path& path,
                                        const std::string& token) {
  const std::string tail = std::string(kTemporaryInfix) + token + "-" +
                           std::to_string(os::ProcessId()) + "-" + RandomSuffix();
  const std::size_t longest = os::LongestName();
  const std::size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
  const std::string name = PathText(path.filename());
  return FolderOf(path) / PathFromText("." + std::string(NameStart(name, room)) + tail);
}

}  // namespace

std::filesystem::path TemporaryPathFor(const std::filesystem::path& path) {
  // The token of this process-id namespace and the process id in the name
  // let a later run in this namespace prove the file stale.
  return TemporaryPathWith(path, ThisProcessSpaceToken());
}

bool RemoveIfStill(const std::filesystem::path& path, const os::FileIdentity& id) {
  os::FileIdentity there;
  return os::IdentityOf(path, there) && there == id && os::Remove(path);
}

bool CopyToNew(const std::filesystem::path& from, const std::filesystem::path& to,
               std::string& why, bool& diskFull) {
  diskFull = false;
  std::uint64_t size = 0;
  os::File in = os::OpenForReading(from, size);
  if (!in.IsOpen()) {
    why = "cannot open " + PathText(from) + ": " + os::LastErrorText();
    return false;
  }
  os::File out = os::CreateNew(to);
  if (!out.IsOpen()) {
    why = os::LastErrorText();
    diskFull = os::LastErrorIsDiskFull();
    return false;
  }
  os::FileIdentity made;
  const bool known = os::IdentityOfFile(out, made);
  std::string buffer(std::size_t{1} << 20, '\0');
  bool ok = true;
  for (;;) {
    std::size_t got = 0;
    if (!in.Read(buffer.data(), buffer.size(), got)) {
      why = "cannot read " + PathText(from) + ": " + os::LastErrorText();
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!out.WriteAll(std::string_view(buffer.data(), got))) {
      why = os::LastErrorText();
      diskFull = os::LastErrorIsDiskFull();
      ok = false;
      break;
    }
    if (got < buffer.size()) break;
  }
  if (!out.Close() && ok) {
    why = os::LastErrorText();
    diskFull = os::LastErrorIsDiskFull();
    ok = false;
  }
  std::error_code ec;
  if (ok) {
    // The copy keeps the date the file was last changed, as a renamed file would.
    const auto time = std::filesystem::last_write_time(from, ec);
    if (!ec) std::filesystem::last_write_time(to, time, ec);
  } else if (known) {
    RemoveIfStill(to, made);
  }
  return ok;
}

StagedFile FileWriter::Stage(const std::filesystem::path& path, std::string_view bytes) const {
  std::filesystem::path temp;
  os::File file;
  // The file is held from the start until it is in place or removed, and
  // named with this machine's token: a later run on this machine, in any
  // process-id namespace, removes it once nothing holds it. Where the file
  // system cannot hold it, it is named for this namespace and process
  // instead (see RemoveStaleTemporaryFiles).
  bool held = true;
  for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
    temp = held ? TemporaryPathWith(path, ThisHostToken()) : TemporaryPathFor(path);
    file = os::CreateNew(temp);
    if (!file.IsOpen()) {
      std::error_code ec;
      // Only a name already taken is worth another try.
      if (!std::filesystem::exists(std::filesystem::symlink_status(temp, ec))) break;
      continue;
    }
    if (!held) break;
    const os::Hold hold = os::HoldExclusively(file);
    if (hold == os::Hold::kHeld) break;
    // Not held: taken for a dead writer's by a run that removes it (another
    // name, then), or on a file system without locks.
    file.Close();
    os::Remove(temp);
    held = hold == os::Hold::kTaken;
  }
  if (!file.IsOpen()) {
    const bool full = os::LastErrorIsDiskFull();
    return StagedFile::Failed(path, os::LastErrorText(), full);
  }
  // A second handle keeps holding the file after the one written through is
  // closed, until the file is committed or removed.
  os::File hold = held ? file.Duplicate() : os::File();
  // From here on the staged file removes the temporary file unless it is
  // committed. It keeps the file open for the check that reads it back.
  StagedFile staged =
      StagedFile::Written(temp, path, syncEachFile_ ? &SyncOf(sync_) : nullptr, std::move(file));
  staged.hold_ = std::move(hold);
  os::File& written = staged.file_;

  const std::size_t allowed = failAfterBytes_ < bytes.size() ? failAfterBytes_ : bytes.size();
  std::string error;
  bool full = false;
  if (!written.WriteAll(bytes.substr(0, allowed))) {
    full = os::LastErrorIsDiskFull();
    error = os::LastErrorText();
  } else if (allowed < bytes.size()) {
    full = true;
    error = os::DiskFullText();  // injected failure: disk full
  }
  if (error.empty() && !syncEachFile_) {
    // A batch flushes everything once at its end; starting the write-out of
    // each file now leaves that flush little to wait for.
    os::File copy;
    if (writeOut_ != nullptr && os::File::CanStartWriteOut()) copy = written.Duplicate();
    if (copy.IsOpen()) {
      writeOut_->Add(std::move(copy));
    } else {
      written.StartWriteOut();
    }
  } else {
    if (!written.Close() && error.empty()) {
      full = os::LastErrorIsDiskFull();
      error = os::LastErrorText();
    }
    if (error.empty()) {
      std::string why;
      if (!SyncOf(sync_).File(temp, why)) error = "could not be flushed to disk: " + why;
    }
  }
  if (!error.empty()) return StagedFile::Failed(path, std::move(error), full);
  return staged;
}

WriteOutQueue::WriteOutQueue() = default;

WriteOutQueue::~WriteOutQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

// Files are handed to the thread a few at a time: waking it costs about as
// much as the write-out request itself, and a little delay does no harm.
constexpr std::size_t kWakeAt = 8;
// A bounded queue: the handles it holds are open files, and a writer that
// runs ahead waits rather than running out of them.
constexpr std::size_t kMostQueued = 64;

void WriteOutQueue::Add(os::File file) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      lock.unlock();
      file.StartWriteOut();  // no thread: here, then
      return;
    }
  }
  done_.wait(lock, [this] { return queue_.size() < kMostQueued; });
  queue_.push_back(std::move(file));
  const bool wake = queue_.size() == kWakeAt;
  lock.unlock();
  if (wake) work_.notify_one();
}

void WriteOutQueue::Finish() {
  std::unique_lock lock(mutex_);
  draining_ = true;
  work_.notify_one();
  done_.wait(lock, [this] { return queue_.empty() && !busy_; });
  draining_ = false;
}

void WriteOutQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] {
      return stopping_ || queue_.size() >= kWakeAt || (draining_ && !queue_.empty());
    });
    if (queue_.empty()) return;  // stopping, with nothing left
    // Once awake, every file waiting is started.
    while (!queue_.empty()) {
      os::File file = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      file.StartWriteOut();
      file.Close();
      lock.lock();
      busy_ = false;
      done_.notify_all();
    }
  }
}

std::string HostToken(std::string_view identity) {
  // 64-bit FNV-1a: short, the same everywhere, and plenty to tell the
  // machines sharing a folder apart.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token(16, '0');
  for (std::size_t i = token.size(); i-- > 0; hash >>= 4) token[i] = kHex[hash & 0xf];
  return token;
}

const std::string& ThisHostToken() {
  // The line added sets these tokens apart from those of earlier versions,
  // whose files nothing holds.
  static const std::string token = HostToken(os::MachineIdentity() + "\nheld");
  return token;
}

const std::string& ThisProcessSpaceToken() {
  static const std::string token = [] {
    // As earlier versions made it, so that their files are known.
    std::string identity = os::MachineIdentity();
    const std::string space = os::ProcessIdSpace();
    if (!space.empty()) identity += "\npids:" + space;
    return HostToken(identity);
  }();
  return token;
}

namespace {

constexpr std::size_t kHostTokenLength = 16;
constexpr std::size_t kSuffixLength = 6;

bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A process id as FileWriter writes it: decimal digits without a leading
// zero, from 1 to the largest process id of this system.
std::optional<std::int64_t> ParseProcessId(std::string_view digits) {
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > static_cast<std::uint64_t>(os::LargestProcessId())) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::optional<TemporaryOwner> TemporaryFileOwner(std::string_view name) {
  // ".NAME.sarumo-HOST-PID-XXXXXX": a dot, a name, the infix, the host's
  // token, a dash, the process id, a dash and six letters or digits.
  const std::size_t at = name.rfind(kTemporaryInfix);
  if (name.empty() || name[0] != '.' || at == std::string_view::npos || at < 2) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(at + kTemporaryInfix.size());
  if (rest.size() < kHostTokenLength + 1 + 1 + 1 + kSuffixLength) return std::nullopt;
  const std::string_view host = rest.substr(0, kHostTokenLength);
  const std::string_view suffix = rest.substr(rest.size() - kSuffixLength);
  if (rest[kHostTokenLength] != '-' || rest[rest.size() - kSuffixLength - 1] != '-') {
    return std::nullopt;
  }
  if (!std::all_of(host.begin(), host.end(), IsLowerHex) ||
      !std::all_of(suffix.begin(), suffix.end(), IsLetterOrDigit)) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> pid = ParseProcessId(
      rest.substr(kHostTokenLength + 1, rest.size() - kHostTokenLength - 1 - kSuffixLength - 1));
  if (!pid) return std::nullopt;
  return TemporaryOwner{std::string(host), *pid};
}

std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::optional<TemporaryOwner> owner = TemporaryFileOwner(PathText(it->path().filename()));
    if (!owner) continue;
    // A held file is stale once nothing holds it, whichever process-id
    // namespace its writer ran in; any other only in this namespace, once
    // its process has ended.
    const bool held = owner->Host == ThisHostToken();
    if (!held && (owner->Host != ThisProcessSpaceToken() || os::ProcessIsRunning(owner->Process))) {
      continue;
    }
    std::error_code typeError;
    // Only a regular file of ours; a folder or a link of that name is not.
    if (it->symlink_status(typeError).type() != std::filesystem::file_type::regular) continue;
    if (held ? os::RemoveIfNotHeld(it->path()) : os::Remove(it->path())) ++removed;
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
  if (os::FlushFileSystem(path)) return true;
  why = os::LastErrorText();
  return false;
}

bool DiskSync::File(const std::filesystem::path& path, std::string& why) const {
  if (os::FlushFile(path)) return true;
  why = os::LastErrorText();
  return false;
}

bool DiskSync::Folder(const std::filesystem::path& folder, std::string& why) const {
  if (os::FlushFolder(folder)) return true;
  why = os::LastErrorText();
  return false;
}

bool DiskSync::FileSystemOf(const std::filesystem::path& path, std::uint64_t& id,
                            std::string& why) const {
  os::FileIdentity identity;
  if (os::IdentityOf(path, identity)) {
    id = identity.Volume;
    return true;
  }
  why = os::LastErrorText();
  return false;
}

const DiskSync& DiskSync::Default() {
  static const DiskSync sync;
  return sync;
}

}  // namespace sarumo
