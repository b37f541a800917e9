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

// The bytes of a stored string and their form, viewed in memory owned elsewhere.
struct ArchiveStringView {
  std::string_view Bytes;
  bool Wide = false;

  ArchiveStringView() = default;
  ArchiveStringView(std::string_view bytes, bool wide) : Bytes(bytes), Wide(wide) {}
  ArchiveStringView(const ArchiveString& s) : Bytes(s.Bytes), Wide(s.Wide) {}  // NOLINT
};

// Reads a narrow or a wide string in any length form; a length claiming more
// bytes than remain fails `in` before anything is allocated for it.
ArchiveString ReadArchiveString(ByteCursor& in, const char* what = "string");
// Steps over a string as ReadArchiveString reads it, copying nothing.
void SkipArchiveString(ByteCursor& in, const char* what = "string");
// The same as a view of the cursor's buffer (empty on failure).
ArchiveStringView ReadArchiveStringView(ByteCursor& in, const char* what = "string");
// The same into `out`, whose memory is reused (empty on failure).
void ReadArchiveStringInto(ByteCursor& in, ArchiveString& out, const char* what = "string");
// Writes the string whole, in the shortest length form that holds it. A
// string too long for any form (more than 2^32 - 1 bytes, or characters when
// wide) fails `out` with the reason and writes nothing of it.
void WriteArchiveString(ByteWriter& out, ArchiveStringView s);

// The length that announces a string: one byte up to 254; else 0xFF and a
// uint16 up to 65,533 (0xFFFE announces the wide form, 0xFFFF a longer
// length); else 0xFF, 0xFFFF and a uint32. A wide string's length, in
// characters, follows 0xFF 0xFFFE in the same form. Returns false, having
// failed `out` and written nothing, when the length does not fit a uint32.
bool WriteArchiveLength(ByteWriter& out, std::uint64_t length, bool wide);

std::int32_t ReadArchiveCount(ByteCursor& in, const char* what = "count");
void WriteArchiveCount(ByteWriter& out, std::int32_t value);

// CleanStoredText for either form; wide strings drop UTF-16 control
// characters and "^m" in the same way.
ArchiveString CleanStoredText(const ArchiveString& s);
// The same without a copy for a string that is clean already, as almost
// every one is: then `s` itself, else the cleaned bytes, held in `scratch`.
ArchiveStringView CleanStoredText(ArchiveStringView s, std::string& scratch);

// The text as UTF-8 for display: wide strings from UTF-16, narrow ones
// decoded from Shift-JIS (code page 932).
std::string ArchiveStringToUtf8(const ArchiveString& s);

}  // namespace sarumo
