// Loads arbitrary bytes as a JWW drawing; whatever loads is saved, and the
// saved drawing must load again with the same number of objects.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "jww/jww_file.h"

namespace {

// Temporary image files go to memory-backed storage when there is one, so
// that each run does not wait for the disk.
std::filesystem::path MakeImageFolder() {
  std::error_code ec;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
  std::string name = (base / "sarumo-fuzz-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) abort();
  static std::filesystem::path made;
  made = name;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return made / "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarumo;
  static const std::filesystem::path folder = MakeImageFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  BoundImageList images;
  images.ImageTempFolder = folder;
  JwwDocument doc;
  if (LoadJwwFromBytes(bytes, doc, images)) {
    std::string saveError;
    const std::string saved = SaveJwwToBytes(doc.Header.Version, doc, images, 0, &saveError);
    DeleteImageTempFiles(images);
    if (!saveError.empty()) {
      __builtin_trap();  // every string of a loaded drawing fits a length form
    }

    BoundImageList imagesAgain;
    imagesAgain.ImageTempFolder = folder;
    JwwDocument again;
    FormatError error;
    if (!LoadJwwFromBytes(saved, again, imagesAgain, &error)) {
      __builtin_trap();  // the writer produced a drawing the reader refuses
    }
    if (again.Entities.EntityCount() != doc.Entities.EntityCount() ||
        again.BlockDefCount() != doc.BlockDefCount()) {
      __builtin_trap();
    }
    DeleteImageTempFiles(imagesAgain);
  } else {
    DeleteImageTempFiles(images);
  }
  FreeJwwDocument(doc);
  return 0;
}
