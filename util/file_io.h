// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace sarumo {

// Reads the whole file into `out`. False when it cannot be opened or read,
// or is not a regular file (a folder, a pipe or a device is never waited on).
// Other programs may keep reading and writing it.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Reads at most `limit` bytes from the start of the file (fewer when the
// file is shorter). False when it cannot be opened or read.
bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out);

// True when the regular file at `path` holds exactly `bytes`. Reads the file
// back piece by piece, so it never holds a second copy of it.
bool FileHoldsBytes(const std::filesystem::path& path, std::string_view bytes);

// Writes whole files. Each file goes into a hidden temporary file in the
// destination folder (".NAME.sarumo-XXXXXX") that is renamed over the path
// at the end, so that the path holds either the old file or the complete new
// one, never a part, even when the process is killed. On failure the
// temporary file is removed and the path is untouched.
//
// By default nothing is flushed to disk per file: a batch flushes its file
// system once at the end (SyncFileSystem), which costs far less than a flush
// per file. A writer made with `syncEachFile` flushes every file and its
// folder before returning.
class FileWriter {
 public:
  static constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();

  // `failAfterBytes` is a seam for tests: the write fails once that many
  // bytes have gone into the temporary file, as a full disk would.
  explicit FileWriter(std::size_t failAfterBytes = kNoFailure, bool syncEachFile = false)
      : failAfterBytes_(failAfterBytes), syncEachFile_(syncEachFile) {}
  virtual ~FileWriter() = default;

  virtual bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) const;

  // Writes without a flush per file.
  static const FileWriter& Default();
  // Flushes each file and its folder to disk before WriteWhole returns.
  static const FileWriter& Durable();

 private:
  std::size_t failAfterBytes_;
  bool syncEachFile_;
};

// Flushes everything written so far to the file system that holds `path` (a
// file or a folder) to disk. False when that cannot be done or reports an
// error.
bool SyncFileSystem(const std::filesystem::path& path);

// Flushes one file to disk. False when it cannot be opened or flushed.
bool SyncFile(const std::filesystem::path& path);

}  // namespace sarumo
