/*
 * Cuts the two memos of a JWK drawing out of its first header line, from a path or from bytes in
 * memory.
 */
#include "legacy/jwk.h"

#include "util/byte_io.h"
#include "util/file_io.h"

namespace sarumo {

void ClearJwkInfo(jwk::THeader& header) {
  header = jwk::THeader{};
}

bool ReadJwkInfoFromBytes(std::string_view bytes, jwk::THeader& header) {
  ClearJwkInfo(header);
  ByteCursor in(bytes);
  std::string_view line1 = in.Bytes(kJwkLineBytes, "JWK header line 1");
  in.Skip(kJwkLineBytes, "JWK header line 2");
  if (!in.Ok()) return false;
  header.Memo1 = std::string(line1.substr(kJwkMemoOffset, kJwkMemoBytes));
  // The offset is 40 + 32 = 72, so this takes bytes 72 to 103, counted from 0.
  header.Memo2 = std::string(line1.substr(kJwkMemoOffset + kJwkMemoBytes, kJwkMemoBytes));
  return true;
}

bool ReadJwkInfo(const std::filesystem::path& path, jwk::THeader& header) {
  // Cleared here too, because a failed read returns before ReadJwkInfoFromBytes could do it.
  ClearJwkInfo(header);
  std::string bytes;
  if (!ReadFilePrefix(path, kJwkHeaderBytes, bytes)) return false;
  return ReadJwkInfoFromBytes(bytes, header);
}

}  // namespace sarumo
