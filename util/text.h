// Tolerant number parsing and the Shift-JIS aware text cleaners.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sarumo {

// Whole-text integer parse: blanks, optional sign, decimal digits or hex
// digits after "$", "x", "X", "0x" or "0X"; must fit 32 bits. 0 on any failure.
// The text ends at its first zero byte.
std::int32_t IntOrZero(std::string_view text);

// Whole-text decimal parse with "." as the decimal point whatever the
// locale; 0 on any failure. The text ends at its first zero byte.
double DoubleOrZero(std::string_view text);

// True for a Shift-JIS lead byte (0x80-0x9F, 0xE0-0xFD).
constexpr bool IsSjisLeadByte(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}

// Drops single-byte control characters, keeps double-byte characters whole.
std::string CleanListText(std::string_view text);

// As CleanListText, also dropping "^m"; a non-empty text that cleans to
// nothing becomes one blank.
std::string CleanStoredText(std::string_view text);

}  // namespace sarumo
