// What the program asks of the operating system, in one place. Each
// platform has its own implementation (os_posix.cpp, os_win32.cpp); the
// build picks one. Everything above this layer is the same everywhere.
//
// Paths are std::filesystem::path; text handed in or out is UTF-8 (on POSIX
// systems: the bytes of the name as they are).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarumo {

// A path as the program's text, and back. On POSIX systems these are the
// bytes of the name unchanged; on Windows the UTF-16 name as UTF-8. Never
// use path::string() for this: on Windows it goes through the ANSI code
// page and loses every name that page has no letters for.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(std::string_view text);

namespace os {

// What the file list shows of a file.
struct FileInfo {
  std::uint64_t Size = 0;
  std::int64_t ModifiedTime = 0;  // seconds since 1970-01-01 UTC
  bool ReadOnly = false;          // not writable (Windows: the read-only attribute)
  bool Archive = false;           // Windows' archive attribute; never set elsewhere
  // Only a placeholder is on this machine: the file is in the cloud (OneDrive,
  // SharePoint), and reading any byte of it downloads it whole. Windows'
  // recall and offline attributes; never set elsewhere.
  bool OnlineOnly = false;
};

// A seam for tests: changes what a FolderReader tells of a file as though
// the system had said it, e.g. that a file is online-only where the system
// has no such files. Called with the entry's name and what the system told.
struct FolderSeam {
  std::function<void(const std::string& name, FileInfo& info)> Examined;
};

// An open file; closed when destroyed.
class File {
 public:
  File() = default;
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const { return handle_ != kNone; }
  // Reads up to `want` bytes; fewer only at the end of the file.
  bool Read(char* buffer, std::size_t want, std::size_t& got);
  // The same from `offset` on, wherever earlier reads and writes left off.
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t want, std::size_t& got);
  bool WriteAll(std::string_view bytes);
  // Asks the system to start writing the file's data to disk now, without
  // waiting, so that a later flush finds little left to do. Never fails.
  void StartWriteOut();
  // Whether StartWriteOut does anything on this system.
  static bool CanStartWriteOut();
  // Another handle to the same open file (closed on failure).
  File Duplicate() const;
  // False when closing reported an error (a write that could not be done).
  bool Close();

  // For the implementations.
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t Handle() const { return handle_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// Opens a regular file for reading; other programs may go on reading and
// writing it. Anything but a regular file (a folder, a pipe, a device) is
// refused without waiting on it. `size` gets its size on opening.
File OpenForReading(const std::filesystem::path& path, std::uint64_t& size);

// Creates a new file for writing (and reading back what was written); fails
// when the name exists. The file gets the permissions an ordinary new file
// of the user gets.
File CreateNew(const std::filesystem::path& path);

// Renames `from` over `to` in one step, replacing a file `to` (not a folder).
bool Replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` in one step, but only when nothing has the name
// `to`: kTaken then, with both left as they were. kNotDone for any other
// failure, including a file system that cannot rename without replacing.
enum class RenameToNew { kDone, kTaken, kNotDone };
RenameToNew RenameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);
bool Remove(const std::filesystem::path& path);

// Holding a file this process has just created (CreateNew), so that other
// processes can tell it is still in use: for as long as `file` or a
// Duplicate of it stays open, RemoveIfNotHeld leaves the file alone, in any
// process of this machine, whatever its process-id namespace. When the
// process ends, however it ends, the system lets go. POSIX systems hold the
// file with an exclusive lock (flock); on Windows the open handle itself
// holds it. kTaken: another process has the file, or removed it since it was
// made (it is no longer this process's to write). kUnsupported: the file
// system has no such locks; nothing holds the file then.
enum class Hold { kHeld, kTaken, kUnsupported };
Hold HoldExclusively(File& file);
// Removes the regular file at `path` when nothing holds it, in a step no
// process can take the file in: true once it is removed. False, with the
// file left, when it is held, is not a regular file (a link, a folder),
// cannot be opened, or is on a file system that cannot tell (no locks).
bool RemoveIfNotHeld(const std::filesystem::path& path);

// The longest name a folder entry may have, and how much of that the name
// `name` (UTF-8) takes: POSIX systems count bytes (NAME_MAX), Windows
// UTF-16 units.
std::size_t LongestName();
std::size_t NameLength(std::string_view name);

// Size, date and attributes of the regular file at `path`, following links.
// False for anything else and when it cannot be examined.
bool RegularFileInfo(const std::filesystem::path& path, FileInfo& info);

// What reading a folder tells of an entry before it is examined.
enum class EntryKind {
  kRegular,  // a regular file
  kFolder,
  kOther,    // a pipe, a device, a socket
  kUnknown,  // a link (to anything), or a file system that does not say
};

// Reads the entries of one folder in the file system's order, and examines
// them by name within the folder: each name is looked up in the folder
// already open, not along the whole path again. RegularFileInfo and
// OpenRegularFile may be called from several threads at once.
class FolderReader {
 public:
  explicit FolderReader(const std::filesystem::path& folder, const FolderSeam* seam = nullptr);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // False when the folder cannot be read.
  bool IsOpen() const;
  // The next entry: its name as PathText gives it, and its kind. "." and
  // ".." are left out. False at the end, and when reading the folder fails.
  bool Next(std::string& name, EntryKind& kind);
  // What RegularFileInfo gives for the entry `name` of `kind`.
  bool RegularFileInfo(const std::string& name, EntryKind kind, FileInfo& info);
  // The same, from the file opened for reading as OpenForReading opens it:
  // size and date are those of the file that was opened. False, with `file`
  // closed, when the entry is not (or no longer) a regular file. True with
  // `info` filled and `file` open; `file` stays closed when the file is
  // there but cannot be opened (no permission to read it), and when it is
  // online-only: then it is opened in a way that downloads nothing, or not
  // at all, and no byte of it is read.
  bool OpenRegularFile(const std::string& name, EntryKind kind, FileInfo& info, File& file);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The text of the last failed call of this layer (errno or the last
// Windows error), e.g. "No space left on device".
std::string LastErrorText();
// The text a full disk gives.
std::string DiskFullText();
// Whether the last failed call of this layer failed for want of space on
// the disk (or of the user's quota there).
bool LastErrorIsDiskFull();
// Whether the last failed call of this layer failed because another program
// has the file open without letting it be read, moved or removed (Windows'
// sharing and lock violations). Never elsewhere.
bool LastErrorIsInUse();

// This process's id, and whether a process with `pid` exists (of any user).
// Process ids are from 1 to LargestProcessId(); no other number is one.
std::int64_t ProcessId();
bool ProcessIsRunning(std::int64_t pid);
std::int64_t LargestProcessId();

// Text that tells this machine apart from others, for names that must say
// which machine made them: the host name and, where the system has one,
// the machine's id (Linux: /etc/machine-id; Windows: the MachineGuid of
// the registry). The same for every process of this machine, in any
// process-id namespace that shares its host name and machine id, and
// across restarts of the machine. Not secret, not meant to be shown: only
// compared.
std::string MachineIdentity();
// Text that names the space this process's ids belong to where a machine
// has several (Linux: the process-id namespace, a container's own); empty
// where it has one. A process id means something only within its space.
std::string ProcessIdSpace();

// The value of the environment variable `name` (UTF-8), or nothing when it
// is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// The folder of the running program's executable.
std::filesystem::path ProgramFolder();
// The folder where this program keeps the user's state of its own work
// (records of its batches): Linux $XDG_STATE_HOME/sarumo
// (~/.local/state/sarumo by default); Windows %LOCALAPPDATA%\Sarumo. Empty
// when the system names none. Not made here.
std::filesystem::path UserStateFolder();
// Whether the program keeps its files beside itself when its folder is the
// user's own (IsUsersFolder): on Windows, a copy unpacked from the zip;
// elsewhere never, the user's own folders are used.
bool KeepsFilesBesideProgram();
// Whether the existing folder `folder` is the user's to keep files in: a
// file can be made there (tried with a hidden file, removed again) and,
// where files have owners, that file's owner owns the folder too. Windows
// calls every folder writable that has no read-only attribute, Program
// Files too: only a file made there tells.
bool IsUsersFolder(const std::filesystem::path& folder);

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// Flushes to disk: everything written to the file system that holds `path`;
// one regular file's data; one folder's entries (a rename in it). False when
// that cannot be done; where the system has no such flush for a whole file
// system, FlushFileSystem is false and callers flush file by file.
bool FlushFileSystem(const std::filesystem::path& path);
bool FlushFile(const std::filesystem::path& path);
bool FlushFolder(const std::filesystem::path& folder);
// What tells existing files and folders apart whatever their names: two
// names with the same identity are one file (a link, another spelling, or
// on Windows another case of the letters). Volume tells the file systems
// apart.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
};
bool IdentityOf(const std::filesystem::path& path, FileIdentity& id);
// The identity of the file `file` has open, whatever names it has now.
bool IdentityOfFile(const File& file, FileIdentity& id);
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.Volume == b.Volume && a.Index == b.Index;
}

// Gives the existing file `existing` the second name `link` (a hard link),
// only when nothing has that name: kTaken then. kNotSupported where the file
// system has no such links (FAT, exFAT, many shares); kFailed for any other
// failure. Nothing is changed unless kDone.
enum class LinkResult { kDone, kTaken, kNotSupported, kFailed };
LinkResult HardLink(const std::filesystem::path& existing, const std::filesystem::path& link);

// Whether the file at `path` is marked so that a rename over it, or its
// removal, is refused whatever the folder allows: Linux's immutable and
// append-only flags, Windows' read-only attribute. False when nothing says
// so (the step itself may still fail).
bool RefusesReplacement(const std::filesystem::path& path);

// Whether the file at `path` may be renamed or removed at this moment:
// false, with the last error saying why, when another program has it open
// without letting it be (Windows' sharing). True elsewhere, and when
// nothing is there.
bool MayMoveNow(const std::filesystem::path& path);

// Whether names in the existing folder `folder` are matched without regard
// to letter case, so that "a.jww" and "A.JWW" name one file there. On
// Windows they are. Elsewhere the folder tells: an entry looked up in other
// case, else the kind of file system it is on (FAT, exFAT, SMB, or a folder
// marked to ignore case); false when nothing tells.
bool FolderIgnoresCase(const std::filesystem::path& folder);
// `name` (UTF-8) with its letters in the one case that a folder which
// ignores case compares them in.
std::string CaseFolded(std::string_view name);
// Whether this process may create files in the existing folder `folder`;
// asks without writing anything.
bool CanCreateIn(const std::filesystem::path& folder);

// The file a write at `path` ends up in, for judging a path the user gave
// before anything is written there; write to `Path`, not to what was given.
// `Path` is absolute. On Windows it is what the system makes of the name
// (GetFullPathNameW): "." and ".." taken out by their text, and the dots and
// blanks at the end of each name dropped, so that "a.jww." and "a.jww " are
// "a.jww". Elsewhere the folder is resolved through the file system, as
// the system resolves it (symbolic links first, then ".."), and a symbolic
// link at the end is followed to the file it names. `Stream` is set for a
// name of a stream inside a file ("name:stream": Windows, a ':' after the
// drive). False when the path cannot be resolved (links in a loop, say).
struct ResolvedPath {
  std::filesystem::path Path;
  bool Stream = false;
};
bool ResolveForWriting(const std::filesystem::path& path, ResolvedPath& resolved);

// Shift-JIS (code page 932) and UTF-8. A byte sequence that cannot be
// converted gives `bad` for its first byte and conversion goes on with the
// next byte.
std::string Cp932ToUtf8(std::string_view sjis, std::string_view bad);
std::string Utf8ToCp932(std::string_view utf8, std::string_view bad);

// The local time of `unixSeconds`, in this process's time zone.
bool LocalTime(std::int64_t unixSeconds, std::tm& out);

// While one lives, the first Ctrl-C (SIGINT; on Windows the console's
// Ctrl-C or Ctrl-Break) sets `flag` instead of ending the program, and a
// second one ends it at once. One at a time.
class InterruptCatcher {
 public:
  explicit InterruptCatcher(std::atomic<bool>& flag);
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// Tells the system that ending the session now would cut work short, for as
// long as the work lasts: Windows then names `reason` (UTF-8, a few words)
// for the program of `window` when the user shuts down or signs out, and
// lets them wait or end the session anyway. `window` is the native handle
// of the program's main window (an HWND), and the calls are made on the
// thread that made it. True when the system took the reason; elsewhere
// nothing is done and it is false.
bool BlockSessionEnd(std::uintptr_t window, std::string_view reason);
void AllowSessionEnd(std::uintptr_t window);

// The command line's arguments after the program's name, as UTF-8. On
// Windows a backslash before a closing quote is part of the argument
// ("D:\" is D:\, not D:"), as SplitCommandLine has it.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// Makes UTF-8 written to `stream` show correctly when it is a console;
// output to a file or a pipe stays plain UTF-8.
void PrepareConsoleOutput(std::FILE* stream);
bool IsTerminal(std::FILE* stream);
// Makes `stream` pass bytes unchanged: Windows' text mode would turn each
// "\n" into "\r\n". A file's content written to standard output must be
// the same bytes as the file.
void BinaryOutput(std::FILE* stream);

}  // namespace os
}  // namespace sarumo
