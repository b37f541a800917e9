// Signature and memo of DOS-era JWC drawings, read for the file list only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sarumo {

inline constexpr std::string_view kJwcSignature = "jw_cad(c)data.......";
inline constexpr std::size_t kJwcLineBytes = 200;  // every text line of the header
inline constexpr std::size_t kJwcHeaderBytes = 4 * kJwcLineBytes;
inline constexpr std::size_t kJwcMemoOffset = 40;  // characters 41 to 72 of line 1
inline constexpr std::size_t kJwcMemoBytes = 32;

namespace jwc {

// The two memo fields of a JWC header, byte for byte as stored (Shift-JIS,
// spaces and zero bytes included).
struct THeader {
  std::string Memo1;
  std::string Memo2;
  friend bool operator==(const THeader&, const THeader&) = default;
};

}  // namespace jwc

// True when the file starts with the 20-byte JWC signature.
bool IsJwcFile(const std::filesystem::path& path);
bool IsJwcSignature(std::string_view bytes);

// Clears `header`, then reads the four 200-byte header lines and takes the
// memos from line 1. False when the file cannot be read or is shorter than
// 800 bytes; `header` is then left empty. The signature is not tested.
bool ReadJwcInfo(const std::filesystem::path& path, jwc::THeader& header);
bool ReadJwcInfoFromBytes(std::string_view bytes, jwc::THeader& header);

void ClearJwcInfo(jwc::THeader& header);

}  // namespace sarumo
