// The simple entity records: line, arc, text, solid and block insertion.
// Each begins with its attribute block; points are in jww/attr.h and
// dimensions in jww/dimension.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jww/records.h"
#include "util/byte_io.h"

namespace sarumo {

// How a text's strings are written.
struct TextWriteRules {
  // "^@BM%temp%..." in String2 loses "%temp%" (JWS entity texts).
  bool StripTempFromText = false;
};

TEntSen ReadLineRecord(ByteCursor& in, std::int32_t version);
void WriteLineRecord(ByteWriter& out, std::int32_t version, const TEntSen& line);

TEntEnko ReadArcRecord(ByteCursor& in, std::int32_t version);
void WriteArcRecord(ByteWriter& out, std::int32_t version, const TEntEnko& arc);

// Strings are kept as read; writing cleans both with CleanStoredText.
TEntMoji ReadTextRecord(ByteCursor& in, std::int32_t version);
// The same into `text`, reusing the memory of its strings.
void ReadTextRecordInto(ByteCursor& in, std::int32_t version, TEntMoji& text);
void WriteTextRecord(ByteWriter& out, std::int32_t version, const TEntMoji& text,
                     const TextWriteRules& rules = {});

// SolidColor is in the file only when the PenColor is 10.
TEntSolid ReadSolidRecord(ByteCursor& in, std::int32_t version);
void WriteSolidRecord(ByteWriter& out, std::int32_t version, const TEntSolid& solid);

TEntBlock ReadBlockRecord(ByteCursor& in, std::int32_t version);
void WriteBlockRecord(ByteWriter& out, std::int32_t version, const TEntBlock& block);

// "^@BM%temp%rest" becomes "^@BM" + "rest"; anything else is returned as is,
// without a copy. Wide strings are matched in their UTF-16 form. A stripped
// string is held in `scratch`.
ArchiveStringView StripTempFolder(ArchiveStringView text, std::string& scratch);

}  // namespace sarumo
