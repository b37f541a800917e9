// Text decoding for display (the stored bytes are never transcoded).
#pragma once

#include <string>
#include <string_view>

namespace sarumo {

// Shift-JIS (code page 932) to UTF-8; undecodable bytes become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
// UTF-16LE to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view utf16le);
// UTF-8 to Shift-JIS (code page 932); characters without a mapping become "?".
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace sarumo
