// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "util/os.h"

namespace sarumo {

// Reads the whole file into `out`. False when it cannot be opened or read,
// or is not a regular file (a folder, a pipe or a device is never waited on).
// Other programs may keep reading and writing it.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Reads at most `limit` bytes from the start of the file (fewer when the
// file is shorter). False when it cannot be opened or read.
bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out);

// Reads on in a file opened with os::OpenForReading (`fileSize` its size on
// opening) until `out` holds `limit` bytes or the file ends. The first
// `have` bytes of `out` are the file's first ones, read from it already.
// False when reading fails; `out` is then empty.
bool ReadOpenFile(os::File& file, std::uint64_t fileSize, std::size_t have, std::size_t limit,
                  std::string& out);

// True when the regular file at `path` holds exactly `bytes`. Reads the file
// back piece by piece, so it never holds a second copy of it.
bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes);
// The same through an open file, from its start.
bool FileHoldsBytes(os::File& file, std::string_view bytes);

// Makes written data durable. The batch and the durable writer flush
// through this, so that tests can make a flush fail. Each method returns
// false on failure and then says why in `why`.
class DiskSync {
 public:
  virtual ~DiskSync() = default;
  // Everything written to the file system that holds `path`.
  virtual bool FileSystem(const std::filesystem::path& path, std::string& why) const;
  // One regular file's data.
  virtual bool File(const std::filesystem::path& path, std::string& why) const;
  // One folder's entries: makes a rename or a new name in it durable.
  virtual bool Folder(const std::filesystem::path& folder, std::string& why) const;
  // Which file system holds `path`, as a number that tells file systems apart.
  virtual bool FileSystemOf(const std::filesystem::path& path, std::uint64_t& id,
                            std::string& why) const;

  static const DiskSync& Default();
};

// A file written under a hidden temporary name in its destination folder,
// not yet in place. Commit renames it over the destination; Abandon (or the
// destructor) removes it. Made by FileWriter::Stage.
class StagedFile {
 public:
  enum class Commit {
    kDone,        // the destination holds the new file
    kFailed,      // the rename failed: the destination is untouched, the staged file gone
    kNotDurable,  // in place, but it or its folder could not be flushed to disk
    kTaken,       // CommitIfFree: the destination's name is taken; still staged
  };

  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Abandon(); }

  // True when the whole file was written; otherwise Error() says why.
  bool Ok() const { return !temp_.empty(); }
  const std::string& Error() const { return error_; }
  // Whether the failure Error() tells of was a full disk (or quota).
  bool DiskFull() const { return diskFull_; }
  // The temporary file that holds the bytes while staged.
  const std::filesystem::path& Path() const { return temp_; }
  const std::filesystem::path& Destination() const { return destination_; }

  // Whether the staged file holds exactly `bytes`, read back afresh (through
  // the handle it was written with while that is still open).
  bool Holds(std::string_view bytes);

  // After a failure, Error() says why.
  Commit CommitInPlace();
  // Commits only when nothing has the destination's name, in the same step
  // as the rename (kTaken otherwise), so that no file that appears there in
  // the meantime is ever replaced. On a file system that cannot rename
  // without replacing, the name is taken by a step that fails when it
  // exists as well: a hard link to the staged file, or else an empty file
  // created only when the name is free, which the staged file then replaces.
  Commit CommitIfFree();
  void Abandon();

  // For writers: a staged file, or one that failed with `error`. `file`, when
  // open, is the staged file's handle, kept for reading it back and closed
  // before the file is committed or removed.
  static StagedFile Written(std::filesystem::path temp, std::filesystem::path destination,
                            const DiskSync* syncEach, os::File file = {});
  static StagedFile Failed(std::filesystem::path destination, std::string error,
                           bool diskFull = false);

 private:
  bool ReadyToCommit();  // written, and closed without an error
  Commit Committed();    // after the rename: flushes the folder when asked to

  std::filesystem::path temp_;
  std::filesystem::path destination_;
  const DiskSync* syncEach_ = nullptr;  // flush the folder after the rename; null: no flush
  std::string error_;
  bool diskFull_ = false;
  os::File file_;
  os::File hold_;  // holds the staged file (os::HoldExclusively) until it is in place or gone

  friend class FileWriter;
};

// Starts the write-out of written files (os::File::StartWriteOut) on a
// thread of its own, so that the thread that wrote them goes straight on:
// asking for the write-out takes a while where the system does it at once.
// Where the system has no such request it does nothing.
class WriteOutQueue {
 public:
  WriteOutQueue();
  // Starts what is still queued first.
  ~WriteOutQueue();
  WriteOutQueue(const WriteOutQueue&) = delete;
  WriteOutQueue& operator=(const WriteOutQueue&) = delete;

  // Takes a handle of its own to a written file (see os::File::Duplicate).
  void Add(os::File file);
  // Returns once the write-out of every file added has been started.
  void Finish();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable work_;  // to the thread: files are waiting
  std::condition_variable done_;  // from the thread: the queue got shorter
  std::deque<os::File> queue_;
  bool busy_ = false;      // the thread is starting one
  bool draining_ = false;  // Finish waits: start every file, however few
  bool stopping_ = false;
  std::thread thread_;     // started with the first file
};

// Writes whole files. Each file goes into a hidden temporary file in the
// destination folder (".NAME.sarumo-HOST-PID-XXXXXX", see below) that is renamed over the path
// at the end, so that the path holds either the old file or the complete new
// one, never a part, even when the process is killed. On failure the
// temporary file is removed and the path is untouched.
//
// Writing can be split in two: Stage writes the temporary file, and the
// caller commits it once it is content with it (a conversion checks the
// bytes and moves the previous file to its backup in between).
//
// By default nothing is flushed to disk per file: a batch flushes its file
// system once at the end (os::FlushFileSystem), which costs far less than a flush
// per file. A writer made with `syncEachFile` flushes every file before it is
// renamed and its folder after.
class FileWriter {
 public:
  static constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

  // `failAfterBytes` is a seam for tests: the write fails once that many
  // bytes have gone into the temporary file, as a full disk would. `sync`
  // flushes a writer made with `syncEachFile`; null is DiskSync::Default().
  // `writeOut`, when given, starts the write-out of each written file on
  // its own thread instead of the writing one.
  explicit FileWriter(std::size_t failAfterBytes = kNoFailure, bool syncEachFile = false,
                      const DiskSync* sync = nullptr, WriteOutQueue* writeOut = nullptr)
      : failAfterBytes_(failAfterBytes), syncEachFile_(syncEachFile), sync_(sync),
        writeOut_(writeOut) {}
  virtual ~FileWriter() = default;

  // Writes `bytes` into a new temporary file beside `path`. Subclasses that
  // alter or fail writes for tests override this.
  virtual StagedFile Stage(const std::filesystem::path& path, std::string_view bytes) const;

  // Stage, then commit. False when the path does not hold the new file, and
  // also when it does but could not be flushed (writers with `syncEachFile`).
  bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) const;

  // The steps by which a conversion puts a staged file in place of a
  // previous one: the previous file gets a second name (or a copy) beside
  // its backup, that takes the backup's name, the staged file takes the
  // destination's name.
  enum class Step { kBackupStaged, kBackupInPlace, kInPlace };
  // A seam for tests: called as each step is done, so that a test can stop
  // the process there. Does nothing.
  virtual void Reached(Step) const {}

  // Writes without a flush per file.
  static const FileWriter& Default();
  // Flushes each file and its folder to disk before WriteWhole returns.
  static const FileWriter& Durable();

 private:
  std::size_t failAfterBytes_;
  bool syncEachFile_;
  const DiskSync* sync_;
  WriteOutQueue* writeOut_;
};

// The hidden temporary files of FileWriter are named
// ".NAME.sarumo-HOST-PID-XXXXXX": NAME the destination's name, cut short
// between two characters where the whole would be longer than a name may be
// (os::LongestName), HOST a token of the machine, PID the writing process's
// id in decimal and XXXXXX six random letters and digits. The token says
// how a later run tells the file stale. ThisHostToken: the writer holds the
// file for as long as it exists (os::HoldExclusively), and it is stale once
// nothing holds it. ThisProcessSpaceToken (a file system that cannot hold
// files, and every file of earlier versions): it is stale once its process
// has ended; a process id means nothing on another machine, or in another
// process-id namespace, that writes into the same shared folder.
inline constexpr std::string_view kTemporaryInfix = ".sarumo-";

// A new name for a temporary file beside `path`, of the form above with
// ThisProcessSpaceToken (no file is made).
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

// Removes the file at `path` only while it is still the file `id`: one this
// program made and knows by its identity. Whatever has taken the name since
// is left alone. False when nothing was removed.
bool RemoveIfStill(const std::filesystem::path& path, const os::FileIdentity& id);

// Copies the regular file `from` into the new file `to` (which must not
// exist), keeping its last-write time. False, with nothing left at `to`,
// when that cannot be done; `why` says why and `diskFull` whether for want
// of space.
bool CopyToNew(const std::filesystem::path& from, const std::filesystem::path& to,
               std::string& why, bool& diskFull);

// A machine's token: 16 lowercase hexadecimal digits, a hash of `identity`
// (os::MachineIdentity gives this machine's).
std::string HostToken(std::string_view identity);
// This machine's token for files that their writer holds: the same in every
// process of this machine, whatever its process-id namespace. Found once.
const std::string& ThisHostToken();
// This machine's token for files that only their process id tells stale:
// it tells apart the machine's process-id namespaces too. Earlier versions
// of this program named all their files with it.
const std::string& ThisProcessSpaceToken();

// Who wrote one of FileWriter's temporary files, by its name.
struct TemporaryOwner {
  std::string Host;          // a HostToken
  std::int64_t Process = 0;  // from 1 to os::LargestProcessId()
  bool operator==(const TemporaryOwner&) const = default;
};

// The owner named by `name` when it is exactly of the form FileWriter
// gives its temporary files; nothing for any other name, and for a process
// id that is out of range (too many digits, a leading zero, beyond the
// largest process id of this system).
std::optional<TemporaryOwner> TemporaryFileOwner(std::string_view name);

// Removes the temporary files in `folder` that an interrupted run of this
// program on this machine left: regular files (not links, not folders)
// whose names are exactly of FileWriter's form, with ThisHostToken and held
// by nothing (os::RemoveIfNotHeld), or with ThisProcessSpaceToken and the
// id of a process that no longer exists. Anything else is left alone: a
// file of another machine, one still held or on a file system that cannot
// tell, one of a running process or of another process-id namespace, and a
// name this program does not make. Returns how many were removed.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

}  // namespace sarumo
