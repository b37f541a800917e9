/*
 * Reads and writes a dimension as its own attribute block followed by nested line, text and point
 * records. StoresSxfFields decides in both directions whether the SXF part follows, which keeps
 * the two layouts in step.
 */
#include "jww/dimension.h"

#include "jww/attr.h"
#include "jww/entity_records.h"
#include "jww/stored_form.h"

namespace sarumo {

TEntSunpo ReadDimensionRecord(ByteCursor& in, std::int32_t version) {
  TEntSunpo d;
  ReadDimensionRecordInto(in, version, d);
  return d;
}

void ReadDimensionRecordInto(ByteCursor& in, std::int32_t version, TEntSunpo& d) {
  d.Attr = ReadEntityAttr(in, version);
  d.DimLine = ReadLineRecord(in, version);
  ReadTextRecordInto(in, version, d.DimText);
  if (StoresSxfFields(version)) {
    d.SxfMode = in.I16("dimension");
    d.SxfLine1 = ReadLineRecord(in, version);
    d.SxfLine2 = ReadLineRecord(in, version);
    for (TEntTen& p : d.SxfPoint) p = ReadPointRecord(in, version);
  } else {
    // `d` may still hold an earlier record; without this reset a dimension from an older file
    // would keep that one's SXF lines and points.
    d.SxfMode = 0;
    d.SxfLine1 = TEntSen{};
    d.SxfLine2 = TEntSen{};
    d.SxfPoint = {};
  }
}

void WriteDimensionRecord(ByteWriter& out, std::int32_t version, const TEntSunpo& dimension) {
  WriteEntityAttr(out, version, kDimension, dimension.Attr);
  WriteLineRecord(out, version, dimension.DimLine);
  WriteTextRecord(out, version, dimension.DimText);
  if (StoresSxfFields(version)) {
    // The order mirrors the reader: mode, two lines, then the points.
    out.I16(dimension.SxfMode);
    WriteLineRecord(out, version, dimension.SxfLine1);
    WriteLineRecord(out, version, dimension.SxfLine2);
    for (const TEntTen& p : dimension.SxfPoint) WritePointRecord(out, version, p);
  }
}

}  // namespace sarumo
