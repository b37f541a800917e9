/*
 * Turns loosely formatted text into numbers, strips control characters from Shift-JIS text, and
 * converts between UTF-8, hexadecimal digits and raw bytes. The two number parsers share one plan:
 * cut at the first zero byte, skip leading blanks, take the sign by hand, then demand that
 * std::from_chars uses up the rest. Both cleaners run the same walk and differ in its flag and in
 * how they treat an empty result. The UTF-8 check steps through text by the lengths the decoder
 * reports. Nothing here keeps state between calls.
 */
#include "util/text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace sarumo {
namespace {

std::string_view UpToZero(std::string_view text) {
  auto z = text.find('\0');
  return z == std::string_view::npos ? text : text.substr(0, z);
}

// A fixed set, so the result does not depend on the locale as std::isspace would.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Steps by character, not by byte, because a Shift-JIS trail byte can equal an ASCII character. In
// 83 5E 6D the 5E belongs to the first character, so no "^m" is seen there.
std::string CleanWalk(std::string_view text, bool dropCaretM) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(b)) {
      // substr stops at the end of the text, so a lead byte in last place is copied alone; i then
      // passes the size and the loop ends.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (dropCaretM && b == '^' && i + 1 < text.size() && text[i + 1] == 'm') {
      i += 2;
      continue;
    }
    if (b >= 0x20) out.push_back(static_cast<char>(b));
    ++i;
  }
  return out;
}

}  // namespace

std::int32_t IntOrZero(std::string_view text) {
  text = UpToZero(text);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  }
  // from_chars takes no minus sign for an unsigned type, so a second sign, as in "--5", fails
  // here. Trailing blanks fail too, through the end check below.
  std::string_view digits = text.substr(i);
  if (digits.empty()) return 0;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  if (base == 16) {
    // Hexadecimal literals name a 32-bit pattern: $FFFFFFFF is -1.
    if (value > 0xFFFFFFFFull) return 0;
    auto bits = static_cast<std::uint32_t>(value);
    // Unsigned subtraction wraps, so "-$1" becomes 0xFFFFFFFF and returns -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  if (negative) {
    // The negative side reaches one further than the positive: "-2147483648" is accepted. Negating
    // in 64 bits keeps that value from overflowing.
    if (value > 0x80000000ull) return 0;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  }
  if (value > 0x7FFFFFFFull) return 0;
  return static_cast<std::int32_t>(value);
}

double DoubleOrZero(std::string_view text) {
  text = UpToZero(text);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  text.remove_prefix(i);
  if (text.empty()) return 0.0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Only digits, one ".", and an exponent: no "inf", "nan" or hex floats.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
    return 0.0;
  double value = 0.0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Rejects leftovers such as the "e" in "1e", and values out of range for a double.
  if (ec != std::errc() || end != text.data() + text.size()) return 0.0;
  return negative ? -value : value;
}

std::string CleanListText(std::string_view text) {
  return CleanWalk(text, false);
}

std::string CleanStoredText(std::string_view text) {
  if (text.empty()) return {};
  std::string out = CleanWalk(text, true);
  // Keeps a text made only of dropped characters distinct from one that was empty to begin with.
  if (out.empty()) out = " ";
  return out;
}

// Needs at < text.size(), since the lead byte is read unchecked. Callers must test length, not the
// result: a zero byte decodes to 0 with length 1, a failure to 0 with length 0.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  length = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  std::size_t n = 0;
  // Allowed range of the second byte, narrowed below for certain lead bytes; later bytes use the
  // full 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The size test must come first, as it guards the reads of byte(1) and those in the loop.
  if (text.size() - at < n || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
    c = (c << 6) | (byte(k) & 0x3F);
  }
  length = n;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  // The final continuation byte is common to all the multi-byte forms; U+3042 ends here with 82
  // after E3 81.
  out += static_cast<char>(0x80 | (c & 0x3F));
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    DecodeUtf8(text, i, length);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the cast, a byte from 80 up could be negative where char is signed and index outside
    // kHex.
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// On a bad digit, bytes keeps the pairs decoded before it, so use it only when the result is true.
// Empty input succeeds with empty bytes.
bool FromHexBytes(std::string_view hex, std::string& bytes) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Trailing blanks end here, so they add no empty word.
    if (i == line.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        // Quotes only switch the mode, so a"b c"d is the single word ab cd, and "" gives an empty
        // word. An unclosed quote runs to the end of the line.
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace sarumo
