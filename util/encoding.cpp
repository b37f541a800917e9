/*
 * Converts text between CP932, UTF-16LE and UTF-8: the CP932 directions return pure ASCII
 * unchanged and leave the rest to the os layer, while UTF-16LE is decoded here by hand.
 */
#include "util/encoding.h"

#include <cstdint>

#include "util/os.h"

namespace sarumo {
namespace {

// The cast matters: where char is signed, bytes from 0x80 up would compare as negative and pass
// for ASCII. Empty text counts as ASCII.
bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  if (IsAscii(sjis)) return std::string(sjis);
  return os::Cp932ToUtf8(sjis, "\xEF\xBF\xBD");
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  std::string out;
  // A two-byte unit grows to at most three bytes; a surrogate pair stays at four.
  out.reserve(utf16le.size() * 3 / 2);
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[i]) |
                                      (static_cast<unsigned char>(utf16le[i + 1]) << 8));
  };
  auto put = [&](std::uint32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  const std::size_t n = utf16le.size() / 2 * 2;
  for (std::size_t i = 0; i < n; i += 2) {
    std::uint32_t c = unit(i);
    // The low half occupies bytes i + 2 and i + 3, so both must lie before n. If it is no low
    // surrogate, it is decoded by itself next round.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    put(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);  // an unpaired surrogate
  }
  if (n < utf16le.size()) put(0xFFFD);  // a byte left over
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return os::Utf8ToCp932(utf8, "?");
}

}  // namespace sarumo
