// Builds byte strings field by field for format tests, independently of the
// writers under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sarumo::test {

class Bytes {
 public:
  Bytes& u8(std::uint8_t v) { s_.push_back(static_cast<char>(v)); return *this; }
  Bytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v & 0xFF)).u8(static_cast<std::uint8_t>(v >> 8)); }
  Bytes& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f64(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(b >> (8 * i)));
    return *this;
  }
  Bytes& raw(std::string_view b) { s_.append(b); return *this; }
  Bytes& fill(std::size_t n, char c) { s_.append(n, c); return *this; }
  // A string length: one byte up to 254, 0xFF + uint16 up to 65,533, else
  // 0xFF 0xFFFF + uint32.
  Bytes& length(std::size_t n) {
    if (n <= 254) return u8(static_cast<std::uint8_t>(n));
    if (n <= 65533) return u8(0xFF).u16(static_cast<std::uint16_t>(n));
    return u8(0xFF).u16(0xFFFF).u32(static_cast<std::uint32_t>(n));
  }
  // Narrow length-prefixed string.
  Bytes& str(std::string_view b) { return length(b.size()).raw(b); }
  // Wide string: 0xFF 0xFFFE, then the length in characters, then UTF-16LE.
  Bytes& wstr(std::u16string_view w) {
    u8(0xFF).u16(0xFFFE).length(w.size());
    for (char16_t c : w) u16(static_cast<std::uint16_t>(c));
    return *this;
  }
  // Count: uint16 below 65,535, else 0xFFFF + int32.
  Bytes& count(std::int32_t v) {
    if (v >= 0 && v < 0xFFFF) return u16(static_cast<std::uint16_t>(v));
    return u16(0xFFFF).i32(v);
  }

  const std::string& str() const { return s_; }
  std::size_t size() const { return s_.size(); }
  operator std::string_view() const { return s_; }  // NOLINT

 private:
  std::string s_;
};

}  // namespace sarumo::test
