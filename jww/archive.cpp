#include "jww/archive.h"

#include <string>

#include "util/encoding.h"
#include "util/text.h"

namespace sarumo {
namespace {

constexpr std::uint8_t kLongerLength = 0xFF;   // a uint16 length or marker follows
constexpr std::uint16_t kWideMarker = 0xFFFE;  // the wide form follows
constexpr std::uint16_t kLengthIn32 = 0xFFFF;  // a uint32 length follows
constexpr std::uint64_t kLongestString = 0xFFFFFFFF;

// The length that follows 0xFF: the uint16 itself, or the uint32 that 0xFFFF
// announces.
std::uint64_t ReadLongLength(ByteCursor& in, std::uint16_t first, const char* what) {
  return first == kLengthIn32 ? in.U32(what) : first;
}

}  // namespace

ArchiveString ReadArchiveString(ByteCursor& in, const char* what) {
  ArchiveString s;
  ReadArchiveStringInto(in, s, what);
  return s;
}

void SkipArchiveString(ByteCursor& in, const char* what) {
  const std::uint8_t n = in.U8(what);
  if (n != kLongerLength) {
    in.Skip(n, what);
    return;
  }
  const std::uint16_t len = in.U16(what);
  if (len != kWideMarker) {
    in.Skip(static_cast<std::size_t>(ReadLongLength(in, len, what)), what);
    return;
  }
  std::uint64_t chars = in.U8(what);
  if (chars == kLongerLength) chars = ReadLongLength(in, in.U16(what), what);
  if (!in.CanHold(chars, 2, what)) return;
  in.Skip(static_cast<std::size_t>(chars * 2), what);
}

ArchiveStringView ReadArchiveStringView(ByteCursor& in, const char* what) {
  const std::uint8_t n = in.U8(what);
  if (n != kLongerLength) return {in.Bytes(n, what), false};
  const std::uint16_t len = in.U16(what);
  if (len != kWideMarker) {
    // Bytes() checks the length against what remains.
    const std::uint64_t bytes = ReadLongLength(in, len, what);
    return {in.Bytes(static_cast<std::size_t>(bytes), what), false};
  }
  // Wide form: the length follows again, in characters.
  std::uint64_t chars = in.U8(what);
  if (chars == kLongerLength) chars = ReadLongLength(in, in.U16(what), what);
  if (!in.CanHold(chars, 2, what)) return {};
  const std::string_view bytes = in.Bytes(static_cast<std::size_t>(chars * 2), what);
  return {bytes, in.Ok()};
}

void ReadArchiveStringInto(ByteCursor& in, ArchiveString& out, const char* what) {
  const ArchiveStringView s = ReadArchiveStringView(in, what);
  out.Bytes.assign(s.Bytes);
  out.Wide = s.Wide;
}

bool WriteArchiveLength(ByteWriter& out, std::uint64_t length, bool wide) {
  if (length > kLongestString) {
    out.Fail("a text of " + std::to_string(length) + (wide ? " characters" : " bytes") +
             " is too long to be stored");
    return false;
  }
  if (wide) {
    out.U8(kLongerLength);
    out.U16(kWideMarker);
  }
  if (length < kLongerLength) {
    out.U8(static_cast<std::uint8_t>(length));
  } else if (length < kWideMarker) {
    out.U8(kLongerLength);
    out.U16(static_cast<std::uint16_t>(length));
  } else {
    out.U8(kLongerLength);
    out.U16(kLengthIn32);
    out.U32(static_cast<std::uint32_t>(length));
  }
  return true;
}

void WriteArchiveString(ByteWriter& out, ArchiveStringView s) {
  // A wide string holds whole UTF-16 units; reading never gives an odd byte.
  const std::size_t size = s.Wide ? s.Bytes.size() / 2 * 2 : s.Bytes.size();
  if (!WriteArchiveLength(out, s.Wide ? size / 2 : size, s.Wide)) return;
  out.Bytes(s.Bytes.substr(0, size));
}

std::int32_t ReadArchiveCount(ByteCursor& in, const char* what) {
  std::uint16_t c = in.U16(what);
  if (c != 0xFFFF) return c;
  return in.I32(what);
}

void WriteArchiveCount(ByteWriter& out, std::int32_t value) {
  if (value >= 0 && value < 0xFFFF) {
    out.U16(static_cast<std::uint16_t>(value));
  } else {
    out.U16(0xFFFF);
    out.I32(value);
  }
}

namespace {

std::uint16_t Utf16Unit(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

// Whether CleanStoredText would give the string back as it is: nothing to
// drop (a control character, "^m", an odd byte of a wide string). A string
// with nothing to drop is never emptied by it.
bool IsStoredClean(ArchiveStringView s) {
  const std::string_view t = s.Bytes;
  if (s.Wide) {
    if (t.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < t.size(); i += 2) {
      const std::uint16_t u = Utf16Unit(t, i);
      if (u < 0x20) return false;
      if (u == '^' && i + 2 < t.size() && Utf16Unit(t, i + 2) == 'm') return false;
    }
    return true;
  }
  // Nearly every narrow string has no control character and no "^" at all:
  // one pass that the compiler can widen tells so.
  bool suspect = false;
  for (char c : t) suspect |= static_cast<unsigned char>(c) < 0x20 || c == '^';
  if (!suspect) return true;
  for (std::size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (IsSjisLeadByte(b)) {
      i += 2;
      continue;
    }
    if (b < 0x20) return false;
    if (b == '^' && i + 1 < t.size() && t[i + 1] == 'm') return false;
    ++i;
  }
  return true;
}

}  // namespace

ArchiveStringView CleanStoredText(ArchiveStringView s, std::string& scratch) {
  if (IsStoredClean(s)) return s;
  ArchiveString cleaned = CleanStoredText(ArchiveString(std::string(s.Bytes), s.Wide));
  scratch = std::move(cleaned.Bytes);
  return {scratch, cleaned.Wide};
}

ArchiveString CleanStoredText(const ArchiveString& s) {
  if (!s.Wide) return ArchiveString(CleanStoredText(std::string_view(s.Bytes)));
  if (s.Bytes.empty()) return s;
  std::string out;
  out.reserve(s.Bytes.size());
  auto unit = [&](std::size_t i) { return Utf16Unit(s.Bytes, i); };
  const std::size_t n = s.Bytes.size() / 2 * 2;
  for (std::size_t i = 0; i < n;) {
    std::uint16_t u = unit(i);
    if (u == '^' && i + 2 < n && unit(i + 2) == 'm') {
      i += 4;
      continue;
    }
    if (u >= 0x20) out.append(s.Bytes, i, 2);
    i += 2;
  }
  if (out.empty()) out.assign("\x20\x00", 2);
  return ArchiveString(std::move(out), true);
}

std::string ArchiveStringToUtf8(const ArchiveString& s) {
  return s.Wide ? Utf16LeToUtf8(s.Bytes) : SjisToUtf8(s.Bytes);
}

}  // namespace sarumo
