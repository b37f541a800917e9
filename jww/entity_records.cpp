#include "jww/entity_records.h"

#include <string>
#include <string_view>

#include "jww/archive.h"
#include "jww/attr.h"
#include "jww/attr_tables.h"

namespace sarumo {
namespace {

std::string WidenAscii(std::string_view ascii) {
  std::string w;
  for (char c : ascii) {
    w.push_back(c);
    w.push_back('\0');
  }
  return w;
}

}  // namespace

TEntSen ReadLineRecord(ByteCursor& in, std::int32_t version) {
  TEntSen l;
  l.Attr = ReadEntityAttr(in, version);
  l.StartX = in.F64("line");
  l.StartY = in.F64("line");
  l.EndX = in.F64("line");
  l.EndY = in.F64("line");
  return l;
}

void WriteLineRecord(ByteWriter& out, std::int32_t version, const TEntSen& line) {
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 4 * 8);
  WriteEntityAttr(fields, version, kLine, line.Attr);
  fields.F64(line.StartX);
  fields.F64(line.StartY);
  fields.F64(line.EndX);
  fields.F64(line.EndY);
}

TEntEnko ReadArcRecord(ByteCursor& in, std::int32_t version) {
  TEntEnko a;
  a.Attr = ReadEntityAttr(in, version);
  for (double& r : a.R) r = in.F64("arc");
  a.N1 = in.I32("arc");
  return a;
}

void WriteArcRecord(ByteWriter& out, std::int32_t version, const TEntEnko& arc) {
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 7 * 8 + 4);
  WriteEntityAttr(fields, version, kArc, arc.Attr);
  for (double r : arc.R) fields.F64(r);
  fields.I32(arc.N1);
}

TEntMoji ReadTextRecord(ByteCursor& in, std::int32_t version) {
  TEntMoji t;
  ReadTextRecordInto(in, version, t);
  return t;
}

void ReadTextRecordInto(ByteCursor& in, std::int32_t version, TEntMoji& t) {
  t.Attr = ReadEntityAttr(in, version);
  for (std::size_t i = 0; i < 4; ++i) t.R[i] = in.F64("text");
  t.N1 = in.I32("text");
  for (std::size_t i = 4; i < 8; ++i) t.R[i] = in.F64("text");
  ReadArchiveStringInto(in, t.String1, "text string");
  ReadArchiveStringInto(in, t.String2, "text string");
}

void WriteTextRecord(ByteWriter& out, std::int32_t version, const TEntMoji& text,
                     const TextWriteRules& rules) {
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 8 * 8 + 4);
  WriteEntityAttr(fields, version, kText, text.Attr);
  for (std::size_t i = 0; i < 4; ++i) fields.F64(text.R[i]);
  fields.I32(text.N1);
  for (std::size_t i = 4; i < 8; ++i) fields.F64(text.R[i]);
  WriteArchiveString(out, CleanStoredText(text.String1));
  ArchiveString s2 = CleanStoredText(text.String2);
  if (rules.StripTempFromText) s2 = StripTempFolder(s2);
  WriteArchiveString(out, s2);
}

TEntSolid ReadSolidRecord(ByteCursor& in, std::int32_t version) {
  TEntSolid s;
  s.Attr = ReadEntityAttr(in, version);
  for (double& r : s.R) r = in.F64("solid");
  if (s.Attr.PenColor == attr_tables::kCustomPenColor) s.SolidColor = in.I32("solid colour");
  return s;
}

void WriteSolidRecord(ByteWriter& out, std::int32_t version, const TEntSolid& solid) {
  // Normalisation keeps 10 on a solid, so the reader finds the colour again.
  const bool colour = solid.Attr.PenColor == attr_tables::kCustomPenColor;
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 8 * 8 + (colour ? 4 : 0));
  WriteEntityAttr(fields, version, kSolid, solid.Attr);
  for (double r : solid.R) fields.F64(r);
  if (colour) fields.I32(solid.SolidColor);
}

TEntBlock ReadBlockRecord(ByteCursor& in, std::int32_t version) {
  TEntBlock b;
  b.Attr = ReadEntityAttr(in, version);
  for (double& r : b.R) r = in.F64("block insertion");
  b.N1 = in.I32("block insertion");
  return b;
}

void WriteBlockRecord(ByteWriter& out, std::int32_t version, const TEntBlock& block) {
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 5 * 8 + 4);
  WriteEntityAttr(fields, version, kBlock, block.Attr);
  for (double r : block.R) fields.F64(r);
  fields.I32(block.N1);
}

ArchiveString StripTempFolder(const ArchiveString& text) {
  std::string mark = "^@BM";
  std::string temp = "%temp%";
  if (text.Wide) {  // the same characters as UTF-16LE code units
    mark = WidenAscii(mark);
    temp = WidenAscii(temp);
  }
  if (!std::string_view(text.Bytes).starts_with(mark + temp)) return text;
  ArchiveString out = text;
  out.Bytes.erase(mark.size(), temp.size());
  return out;
}

}  // namespace sarumo
