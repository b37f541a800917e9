// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

namespace sarumo {

// Reads the whole file into `out`. False when it cannot be opened or read,
// or is a directory. Other programs may keep reading and writing it.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// Reads at most `limit` bytes from the start of the file (fewer when the
// file is shorter). False when it cannot be opened or read.
bool ReadFilePrefix(const std::filesystem::path& path, std::size_t limit, std::string& out);

// Writes whole files. The default writes into a temporary file in the
// destination folder, flushes it to disk and renames it over the path, so
// that the path holds either the old file or the complete new one, never a
// part. On failure the temporary file is removed and the path is untouched.
class FileWriter {
 public:
  // `failAfterBytes` is a seam for tests: the write fails once that many
  // bytes have gone into the temporary file, as a full disk would.
  explicit FileWriter(std::size_t failAfterBytes = std::numeric_limits<std::size_t>::max())
      : failAfterBytes_(failAfterBytes) {}
  virtual ~FileWriter() = default;

  virtual bool WriteWhole(const std::filesystem::path& path, std::string_view bytes) const;

  static const FileWriter& Default();

 private:
  std::size_t failAfterBytes_;
};

}  // namespace sarumo
