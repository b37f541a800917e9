/*
 * Reads, normalises and writes the attribute block, and the point record built on it. Reading
 * takes the values as they are stored; the range rules apply on writing, where
 * NormalisedEntityAttr maps, checks and clamps a copy and WriteStoredAttr lays it out. Room is
 * reserved up front from EntityAttrSize, so the fields must add up to it: 13 bytes, or 15 once
 * PenWidth is stored.
 */
#include "jww/attr.h"

#include "jww/attr_tables.h"
#include "jww/stored_form.h"

namespace sarumo {
namespace {

using namespace attr_tables;

bool InRange(unsigned v, unsigned lo, unsigned hi) {
  return v >= lo && v <= hi;
}

bool IsExtendedColor(std::uint16_t c) {
  return InRange(c, kFirstExtendedColor, kLastExtendedColor);
}

// Values that versions before 4.20 do not know, mapped to older ones.
void MapForOldVersion(std::int32_t kind, TEntAttr& a) {
  if ((kind == kLine || kind == kArc) &&
      InRange(a.PenStyle, kFirstExtendedStyle, kLastExtendedStyle)) {
    // Style 44 takes entry 13 and becomes 17; the range test above keeps the index inside the 32
    // entries.
    a.PenStyle = kOldPenStyle[a.PenStyle - kFirstExtendedStyle];
  }
  if (kind >= kLine && kind <= kSolid && IsExtendedColor(a.PenColor)) {
    const unsigned i = a.PenColor - kFirstExtendedColor;
    // Colour 103 has index 2 and becomes 3; 117 has index 16, past the table, and becomes 2.
    a.PenColor = i < kOldPenColor.size() ? kOldPenColor[i] : kOldPenColorRest;
  }
}

bool KeepsPenStyle(std::int32_t kind, std::uint8_t s) {
  switch (kind) {
    case kLine:
    case kArc:
      // Style 10 and styles 20 to 30 fall between these ranges and end up as the default.
      return InRange(s, 1, 9) || InRange(s, 11, 19) ||
             InRange(s, kFirstExtendedStyle, kLastExtendedStyle);
    case kPoint:
      return s == 1 || s == kMarkerPenStyle;
    case kText:
      return InRange(s, 1, 9);
    default:  // dimensions, solids, block insertions and definitions keep theirs
      return true;
  }
}

bool KeepsPenColor(std::int32_t kind, std::uint16_t c) {
  if (kind >= kLine && kind <= kDimension) return InRange(c, 1, 9) || IsExtendedColor(c);
  // Colour 10 passes here for a solid, while on a line it turns into 2.
  if (kind == kSolid) return InRange(c, 1, kCustomPenColor) || IsExtendedColor(c);
  return true;
}

// A point record as stored (StoredRecord) into room made for it.
void WritePoint(FixedFields& out, std::int32_t version, const TEntTen& point, bool marker) {
  WriteStoredAttr(out, version, point.Attr);
  out.F64(point.X);
  out.F64(point.Y);
  out.I32(point.Temporary);
  if (marker) {
    out.I32(point.MarkerCode);
    out.F64(point.MarkerAngle);
    out.F64(point.MarkerScale);
  }
}

}  // namespace

TEntAttr ReadEntityAttr(ByteCursor& in, std::int32_t version) {
  return ReadFixed(in, EntityAttrSize(version),
                   [&](auto& fields) { return ReadEntityAttrFields(fields, version); });
}

TEntAttr NormalisedEntityAttr(std::int32_t version, std::int32_t kind, const TEntAttr& attr) {
  TEntAttr a = attr;
  // Has to come before the checks below, which accept extended values whatever the version and
  // would let them through into an older file.
  if (version < kExtendedValuesVersion) MapForOldVersion(kind, a);
  if (!KeepsPenStyle(kind, a.PenStyle)) a.PenStyle = kDefaultPenStyle;
  if (!KeepsPenColor(kind, a.PenColor)) a.PenColor = kDefaultPenColor;
  // A layer out of range goes to 0, not to the nearest limit: 16 becomes 0, not 15.
  if (a.LayerA > kMaxLayer) a.LayerA = 0;
  if (a.LayerB > kMaxLayer) a.LayerB = 0;
  if (a.PenWidth > kMaxPenWidth || version < kPenWidthVersion) a.PenWidth = 0;
  return a;
}

void WriteEntityAttr(ByteWriter& out, std::int32_t version, std::int32_t kind,
                     const TEntAttr& attr) {
  FixedFields fields = out.Fixed(EntityAttrSize(version));
  WriteEntityAttr(fields, version, kind, attr);
}

void WriteEntityAttr(FixedFields& out, std::int32_t version, std::int32_t kind,
                     const TEntAttr& attr) {
  WriteStoredAttr(out, version, NormalisedEntityAttr(version, kind, attr));
}

void WriteStoredAttr(FixedFields& out, std::int32_t version, const TEntAttr& a) {
  // The order must match ReadEntityAttrFields, as nothing in the block identifies its fields.
  out.U32(a.AttrLong);
  out.U8(a.PenStyle);
  out.U16(a.PenColor);
  if (version >= kPenWidthVersion) out.U16(a.PenWidth);
  out.U16(a.LayerA);
  out.U16(a.LayerB);
  out.U16(a.AttrShort);
}

TEntTen ReadPointRecord(ByteCursor& in, std::int32_t version) {
  TEntTen p = ReadFixed(in, EntityAttrSize(version) + 20, [&](auto& fields) {
    TEntTen r;
    r.Attr = ReadEntityAttrFields(fields, version);
    r.X = fields.F64("point");
    r.Y = fields.F64("point");
    r.Temporary = fields.I32("point");
    return r;
  });
  // Only the attributes just read tell whether marker fields follow, so these take a second read
  // of 20 bytes (an int32 and two doubles).
  if (StoresMarkerFields(p.Attr)) {
    ReadFixed(in, 20, [&](auto& fields) {
      p.MarkerCode = fields.I32("point marker");
      p.MarkerAngle = fields.F64("point marker");
      p.MarkerScale = fields.F64("point marker");
      return 0;
    });
  }
  return p;
}

void WritePointRecord(ByteWriter& out, std::int32_t version, const TEntTen& point) {
  // The marker test uses the normalised attributes because those are what a reader will find in
  // the file and decide by.
  const TEntTen stored = StoredRecord(version, point);
  const bool marker = StoresMarkerFields(stored.Attr);
  FixedFields fields = out.Fixed(EntityAttrSize(version) + (marker ? 40 : 20));
  WritePoint(fields, version, stored, marker);
}

}  // namespace sarumo
