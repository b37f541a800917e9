// Loads arbitrary bytes as a JWW drawing; whatever loads is saved, and the
// saved drawing must load again with the same number of objects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jww/jww_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarumo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  BoundImageList images;
  JwwDocument doc;
  if (LoadJwwFromBytes(bytes, doc, images)) {
    std::string saveError;
    const std::string saved = SaveJwwToBytes(doc.Header.Version, doc, images, 0, &saveError);
    if (!saveError.empty()) {
      __builtin_trap();  // every string of a loaded drawing fits a length form
    }

    BoundImageList imagesAgain;
    JwwDocument again;
    FormatError error;
    if (!LoadJwwFromBytes(saved, again, imagesAgain, &error)) {
      __builtin_trap();  // the writer produced a drawing the reader refuses
    }
    if (again.Entities.EntityCount() != doc.Entities.EntityCount() ||
        again.BlockDefCount() != doc.BlockDefCount()) {
      __builtin_trap();
    }
  }
  FreeJwwDocument(doc);
  return 0;
}
