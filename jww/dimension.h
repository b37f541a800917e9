// The dimension record: a line and a text, and from version 4.20 on the
// SXF extension with two more lines and four points.
#pragma once

#include <cstdint>

#include "jww/records.h"
#include "util/byte_io.h"

namespace sarumo {

// The SXF extension is in the file from this version on.
inline constexpr std::int32_t kSxfDimensionVersion = 420;

TEntSunpo ReadDimensionRecord(ByteCursor& in, std::int32_t version);
// The same into `dimension`, reusing the memory of its text's strings.
void ReadDimensionRecordInto(ByteCursor& in, std::int32_t version, TEntSunpo& dimension);
// The dimension's own PenStyle is written as stored; its line, text and
// points are normalised as stand-alone records. DimText's strings are
// cleaned, never stripped of a temporary folder.
void WriteDimensionRecord(ByteWriter& out, std::int32_t version, const TEntSunpo& dimension);

}  // namespace sarumo
