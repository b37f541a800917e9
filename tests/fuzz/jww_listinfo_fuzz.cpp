// Reads the list information (signature, version, memo) of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jww/jww_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sarumo::JwwDocument doc;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (sarumo::ReadJwwListInfoFromBytes(bytes, doc)) {
    // A successful list read has taken at least the signature and the version.
    if (size < 12 || doc.Header.Signature.size() != 8) __builtin_trap();
  }
  return 0;
}
