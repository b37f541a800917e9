#include "jww/archive.h"

#include "util/encoding.h"
#include "util/text.h"

namespace sarumo {
namespace {

constexpr std::uint16_t kWideMarker = 0xFFFE;

}  // namespace

ArchiveString ReadArchiveString(ByteCursor& in, const char* what) {
  std::uint8_t n = in.U8(what);
  if (n != 0xFF) return ArchiveString(std::string(in.Bytes(n, what)));
  std::uint16_t len = in.U16(what);
  if (len != kWideMarker) return ArchiveString(std::string(in.Bytes(len, what)));

  // Wide form: the length follows again, in characters.
  std::uint64_t chars = in.U8(what);
  if (chars == 0xFF) {
    chars = in.U16(what);
    if (chars == 0xFFFF) chars = in.U32(what);
  }
  if (!in.CanHold(chars, 2, what)) return {};
  return ArchiveString(std::string(in.Bytes(static_cast<std::size_t>(chars * 2), what)), true);
}

void WriteArchiveString(ByteWriter& out, const ArchiveString& s) {
  if (s.Wide) {
    std::size_t chars = s.Bytes.size() / 2;
    if (chars > kMaxArchiveStringBytes) chars = kMaxArchiveStringBytes;
    out.U8(0xFF);
    out.U16(kWideMarker);
    if (chars < 0xFF) {
      out.U8(static_cast<std::uint8_t>(chars));
    } else if (chars < 0xFFFE) {
      out.U8(0xFF);
      out.U16(static_cast<std::uint16_t>(chars));
    } else {
      out.U8(0xFF);
      out.U16(0xFFFF);
      out.U32(static_cast<std::uint32_t>(chars));
    }
    out.Bytes(std::string_view(s.Bytes).substr(0, chars * 2));
    return;
  }
  std::size_t len = s.Bytes.size();
  // 0xFF 0xFFFE announces the wide form, so 65,534 bytes cannot be written
  // as a narrow string; longer strings are cut to the last unambiguous length.
  if (len >= kWideMarker) len = kWideMarker - 1;
  if (len <= 254) {
    out.U8(static_cast<std::uint8_t>(len));
  } else {
    out.U8(0xFF);
    out.U16(static_cast<std::uint16_t>(len));
  }
  out.Bytes(std::string_view(s.Bytes).substr(0, len));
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

ArchiveString CleanStoredText(const ArchiveString& s) {
  if (!s.Wide) return ArchiveString(CleanStoredText(std::string_view(s.Bytes)));
  if (s.Bytes.empty()) return s;
  std::string out;
  out.reserve(s.Bytes.size());
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s.Bytes[i]) |
                                      (static_cast<unsigned char>(s.Bytes[i + 1]) << 8));
  };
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
