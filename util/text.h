// Tolerant number parsing and the Shift-JIS aware text cleaners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The code point of the well-formed UTF-8 sequence at `text[at]`, with its
// length in bytes; `length` is 0 when the bytes there are not one (an
// overlong form, a surrogate, beyond U+10FFFF, or cut short).
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);
// Appends the code point `c` (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Whether `text` is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);
// The bytes of `bytes` as lowercase hexadecimal digits, two per byte, and
// back: false for text that is not such digits.
std::string HexBytes(std::string_view bytes);
bool FromHexBytes(std::string_view hex, std::string& bytes);

// The words of a Windows command line (UTF-8), the program's name first.
// Blanks and tabs part words outside quotes; a quote opens or closes a
// quoted stretch and is never part of a word. Unlike the usual rules
// (CommandLineToArgvW), a backslash is always itself: no Windows name holds
// a quote, and by those rules the backslash that ends a folder such as
// "D:\" or "C:\図面\" would escape the closing quote (giving D:").
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace sarumo
