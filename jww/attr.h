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
// The same through a ByteCursor or a FixedReader, as part of a record.
template <typename In>
TEntAttr ReadEntityAttrFields(In& in, std::int32_t version) {
  TEntAttr a;
  a.AttrLong = in.U32("attribute block");
  a.PenStyle = in.U8("attribute block");
  a.PenColor = in.U16("attribute block");
  if (version >= attr_tables::kPenWidthVersion) a.PenWidth = in.U16("attribute block");
  a.LayerA = in.U16("attribute block");
  a.LayerB = in.U16("attribute block");
  a.AttrShort = in.U16("attribute block");
  return a;
}
// The attribute block as a file of `version` holds it once written: the
// version mapping (below 4.20), the normalisation for `kind` and the clamps;
// PenWidth is 0 below 3.51, where the file has no room for it.
TEntAttr NormalisedEntityAttr(std::int32_t version, std::int32_t kind, const TEntAttr& attr);
// Writes NormalisedEntityAttr of `attr`; `attr` itself is never changed.
void WriteEntityAttr(ByteWriter& out, std::int32_t version, std::int32_t kind,
                     const TEntAttr& attr);
// The same into room made for a whole record (EntityAttrSize(version) bytes of it).
void WriteEntityAttr(FixedFields& out, std::int32_t version, std::int32_t kind,
                     const TEntAttr& attr);
// An attribute block already normalised (a StoredRecord's), as it is.
void WriteStoredAttr(FixedFields& out, std::int32_t version, const TEntAttr& stored);

TEntTen ReadPointRecord(ByteCursor& in, std::int32_t version);
void WritePointRecord(ByteWriter& out, std::int32_t version, const TEntTen& point);

}  // namespace sarumo
