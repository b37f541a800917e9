// Memo of DOS-era JWK drawings, read for the file list only. JWK files have
// no signature: the extension alone makes a file a JWK drawing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sarumo {

inline constexpr std::size_t kJwkLineBytes = 200;  // every text line of the header
inline constexpr std::size_t kJwkHeaderBytes = 2 * kJwkLineBytes;
inline constexpr std::size_t kJwkMemoOffset = 40;  // characters 41 to 72 of line 1
inline constexpr std::size_t kJwkMemoBytes = 32;

namespace jwk {

// The two memo fields of a JWK header, byte for byte as stored (Shift-JIS,
// spaces and zero bytes included).
struct THeader {
  std::string Memo1;
  std::string Memo2;
  friend bool operator==(const THeader&, const THeader&) = default;
};

}  // namespace jwk

// Clears `header`, then reads the two 200-byte header lines and takes the
// memos from line 1. False when the file cannot be read or is shorter than
// 400 bytes; `header` is then left empty.
bool ReadJwkInfo(const std::filesystem::path& path, jwk::THeader& header);
bool ReadJwkInfoFromBytes(std::string_view bytes, jwk::THeader& header);

void ClearJwkInfo(jwk::THeader& header);

}  // namespace sarumo
