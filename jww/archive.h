// Length-prefixed strings and counts of the drawing archive stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/byte_io.h"

namespace sarumo {

// A string as stored in a drawing. Narrow strings are Shift-JIS bytes, kept
// as read (zero bytes and control characters included). Drawings saved by a
// Unicode build store every string in the wide form (0xFF, 0xFFFE, length in
// characters, UTF-16LE); those keep `Wide` set and hold their UTF-16LE bytes,
// so that they are written back in the same form.
struct ArchiveString {
  std::string Bytes;
  bool Wide = false;

  ArchiveString() = default;
  ArchiveString(std::string bytes, bool wide = false) : Bytes(std::move(bytes)), Wide(wide) {}  // NOLINT
  ArchiveString(const char* text) : Bytes(text) {}                                             // NOLINT

  bool Empty() const { return Bytes.empty(); }
  friend bool operator==(const ArchiveString&, const ArchiveString&) = default;
};

// Longest string the stream can encode (its length is 16 bits).
inline constexpr std::size_t kMaxArchiveStringBytes = 65535;

ArchiveString ReadArchiveString(ByteCursor& in, const char* what = "string");
// Strings longer than the encoding can hold are cut to its limit (65,535
// bytes, or 65,535 characters for wide strings).
void WriteArchiveString(ByteWriter& out, const ArchiveString& s);

std::int32_t ReadArchiveCount(ByteCursor& in, const char* what = "count");
void WriteArchiveCount(ByteWriter& out, std::int32_t value);

// CleanStoredText for either form; wide strings drop UTF-16 control
// characters and "^m" in the same way.
ArchiveString CleanStoredText(const ArchiveString& s);

// The text as UTF-8 for display: wide strings from UTF-16, narrow ones
// decoded from Shift-JIS (code page 932).
std::string ArchiveStringToUtf8(const ArchiveString& s);

}  // namespace sarumo
