// The attribute block every entity begins with, and the point record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jww/attr_tables.h"
#include "jww/records.h"
#include "util/byte_io.h"

namespace sarumo {

// Bytes of an attribute block in a file of `version`.
constexpr std::size_t EntityAttrSize(std::int32_t version) {
  return version >= attr_tables::kPenWidthVersion ? 15 : 13;
}

// Reads the 15-byte block (13 bytes below version 351, without PenWidth).
TEntAttr ReadEntityAttr(ByteCursor& in, std::int32_t version);
// Writes a copy of `attr` after the version mapping (below 420), the
// normalisation for `kind` and the clamps; `attr` itself is never changed.
void WriteEntityAttr(ByteWriter& out, std::int32_t version, std::int32_t kind,
                     const TEntAttr& attr);

TEntTen ReadPointRecord(ByteCursor& in, std::int32_t version);
void WritePointRecord(ByteWriter& out, std::int32_t version, const TEntTen& point);

}  // namespace sarumo
