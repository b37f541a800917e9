// Counts the points of arbitrary bytes as the file list does, without
// keeping the records, and loads them whole: a count must exist exactly when
// the load succeeds, and equal the census of the loaded drawing. The bytes
// go to both the JWW and the JWS reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jws/jws_file.h"
#include "jww/jww_file.h"
#include "jww/point_census.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarumo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  PointCensusVisitor visitor;
  {
    JwsDocument header;
    const bool counted = VisitJwsFromBytes(bytes, header, visitor);
    JwsDocument doc;
    const bool loaded = LoadJwsFromBytes(bytes, doc);
    if (counted != loaded) __builtin_trap();
    if (loaded && !(visitor.Census() == CountPoints(doc.Entities, doc.BlockDefs))) {
      __builtin_trap();
    }
  }
  visitor.Reset();
  {
    JwwDocument header;
    const bool counted = VisitJwwFromBytes(bytes, header, visitor);
    JwwDocument doc;
    BoundImageList images;
    const bool loaded = LoadJwwFromBytes(bytes, doc, images);
    if (counted != loaded) __builtin_trap();
    if (loaded && !(visitor.Census() == CountPoints(doc.Entities, doc.BlockDefs))) {
      __builtin_trap();
    }
    FreeJwwDocument(doc);
  }
  return 0;
}
