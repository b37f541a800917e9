// Loads arbitrary bytes as a JWS file and saves whatever was loaded, also
// after a failed load. A file the loader accepted must give a file it
// accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jws/jws_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarumo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  JwsDocument doc;
  const bool loaded = LoadJwsFromBytes(bytes, doc);
  std::string saveError;
  const std::string saved = SaveJwsToBytes(doc.Version, doc, 0, &saveError);
  if (!saveError.empty()) std::abort();  // every string read fits a length form
  if (loaded) {
    JwsDocument again;
    if (!LoadJwsFromBytes(saved, again)) std::abort();
  }
  FreeJwsDocument(doc);
  return 0;
}
