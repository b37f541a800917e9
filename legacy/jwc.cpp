/*
 * Recognises a JWC drawing by its first bytes and cuts two memos from its first header line, from
 * a path or from bytes in memory.
 */
#include "legacy/jwc.h"

#include "util/byte_io.h"
#include "util/file_io.h"

namespace sarumo {

bool IsJwcSignature(std::string_view bytes) {
  // Shorter input is no error: substr stops at its end and the comparison fails.
  return bytes.substr(0, kJwcSignature.size()) == kJwcSignature;
}

bool IsJwcFile(const std::filesystem::path& path) {
  std::string head;
  if (!ReadFilePrefix(path, kJwcSignature.size(), head)) return false;
  return IsJwcSignature(head);
}

void ClearJwcInfo(jwc::THeader& header) {
  header = jwc::THeader{};
}

bool ReadJwcInfoFromBytes(std::string_view bytes, jwc::THeader& header) {
  ClearJwcInfo(header);
  ByteCursor in(bytes);
  std::string_view line1 = in.Bytes(kJwcLineBytes, "JWC header line 1");
  in.Skip(kJwcLineBytes, "JWC header line 2");
  in.Skip(kJwcLineBytes, "JWC header line 3");
  in.Skip(kJwcLineBytes, "JWC header line 4");
  // Must come before the cuts below: substr throws when its offset lies past the end of line1.
  if (!in.Ok()) return false;
  header.Memo1 = std::string(line1.substr(kJwcMemoOffset, kJwcMemoBytes));
  header.Memo2 = std::string(line1.substr(kJwcMemoOffset + kJwcMemoBytes, kJwcMemoBytes));
  return true;
}

bool ReadJwcInfo(const std::filesystem::path& path, jwc::THeader& header) {
  ClearJwcInfo(header);
  std::string bytes;
  if (!ReadFilePrefix(path, kJwcHeaderBytes, bytes)) return false;
  return ReadJwcInfoFromBytes(bytes, header);
}

}  // namespace sarumo
