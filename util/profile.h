// Profile (INI) files: reading and writing single keys by section and key.
//
// Rules, as the Windows profile functions have them:
// - section and key names match without regard to ASCII case; the first
//   matching section and, in it, the first matching key count;
// - blanks around names and values are dropped, and one pair of enclosing
//   quotes ('' or "") is removed from a value;
// - a missing key and an empty value both read as absent;
// - a write replaces the value of the first matching key in place, adds a
//   missing key at the end of its section and a missing section at the end
//   of the file, and keeps every other line as it was (comments, other
//   sections, unknown keys, line order, line endings).
// Values are bytes (Shift-JIS or UTF-8); nothing is converted.
//
// A section, key or value holding a line break (CR or LF) is refused: a
// folder name may hold one and would otherwise add keys of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_io.h"

namespace sarumo {

// A profile file held in memory: load once, read and write any number of
// keys, save once.
class ProfileFile {
 public:
  // Reads the file. A missing file loads as an empty profile and succeeds;
  // a file that exists but cannot be read (or is a folder) fails and leaves
  // the profile empty.
  bool Load(const std::filesystem::path& path);

  // The value of the key: true when present and not empty. With a `size`,
  // at most size - 1 bytes come back, as from a buffer of `size` characters.
  // On false `value` is empty.
  bool Read(std::string_view section, std::string_view key, std::string& value) const;
  bool Read(std::string_view section, std::string_view key, std::string& value,
            std::size_t size) const;

  // Sets the key, creating the section when needed. False, and the profile
  // unchanged, when a name or the value holds a line break.
  bool Write(std::string_view section, std::string_view key, std::string_view value);

  // Takes the key out of the first section of its name (every line of it
  // there), so that it reads as absent; every other line stays.
  void Remove(std::string_view section, std::string_view key);

  // Writes the whole profile to the path through `writer` (all or nothing).
  // A path that is a symbolic link is written at the link's target.
  bool Save(const std::filesystem::path& path,
            const FileWriter& writer = FileWriter::Default()) const;
  // The same, saying why in `why` when it fails.
  bool Save(const std::filesystem::path& path, std::string& why,
            const FileWriter& writer = FileWriter::Default()) const;

  // The file's text as Save would write it.
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\r\n", "\n" or "" (last line without an ending)
  };
  std::vector<Line> lines_;
};

// Reads one key of a profile file; `value` receives at most size - 1 bytes.
// False, with `value` empty, when the file, the section or the key is
// missing, the value is empty, or the file cannot be read.
bool ReadProfileString(std::string_view section, std::string_view key, std::string& value,
                       std::size_t size, const std::filesystem::path& file);

// Writes one key of a profile file, creating the file and the section when
// needed and keeping everything else. False, with the file untouched, when
// the file exists but cannot be read, cannot be written, or a name or the
// value holds a line break.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& file);

}  // namespace sarumo
