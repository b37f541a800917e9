// The attribute block every entity begins with, and the point record.
#pragma once

#include <cstdint>

#include "jww/records.h"
#include "util/byte_io.h"

namespace sarumo {

// Reads the 15-byte block (13 bytes below version 351, without PenWidth).
TEntAttr ReadEntityAttr(ByteCursor& in, std::int32_t version);
// Writes a copy of `attr` after the version mapping (below 420), the
// normalisation for `kind` and the clamps; `attr` itself is never changed.
void WriteEntityAttr(ByteWriter& out, std::int32_t version, std::int32_t kind, const TEntAttr& attr);

TEntTen ReadPointRecord(ByteCursor& in, std::int32_t version);
void WritePointRecord(ByteWriter& out, std::int32_t version, const TEntTen& point);

}  // namespace sarumo
