/*
 * Converts line, arc, text, solid and block insertion records between their structs and the byte
 * stream. The attribute block comes first in each record and its size depends on the version, so
 * reader and writer must get the same version. The numeric fields form one block whose size is
 * computed up front, and a text's strings or a solid's optional colour follow it. The readers
 * return no status: entity_stream.cpp checks the cursor's Ok() before it keeps or passes on a
 * record.
 */
#include "jww/entity_records.h"

#include <string>
#include <string_view>

#include "jww/archive.h"
#include "jww/attr.h"
#include "jww/stored_form.h"

namespace sarumo {
namespace {

// Puts a zero byte after each character, which gives UTF-16LE for ASCII input only: "^@" becomes
// 5E 00 40 00.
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
  return ReadFixed(in, EntityAttrSize(version) + 4 * 8, [&](auto& fields) {
    TEntSen l;
    l.Attr = ReadEntityAttrFields(fields, version);
    l.StartX = fields.F64("line");
    l.StartY = fields.F64("line");
    l.EndX = fields.F64("line");
    l.EndY = fields.F64("line");
    return l;
  });
}

// The size passed to Fixed has to match the fields put after it: the attributes plus four doubles,
// 32 bytes. The order must mirror ReadLineRecord.
void WriteLineRecord(ByteWriter& out, std::int32_t version, const TEntSen& line) {
  const TEntSen stored = StoredRecord(version, line);
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 4 * 8);
  WriteStoredAttr(fields, version, stored.Attr);
  fields.F64(stored.StartX);
  fields.F64(stored.StartY);
  fields.F64(stored.EndX);
  fields.F64(stored.EndY);
}

TEntEnko ReadArcRecord(ByteCursor& in, std::int32_t version) {
  return ReadFixed(in, EntityAttrSize(version) + 7 * 8 + 4, [&](auto& fields) {
    TEntEnko a;
    a.Attr = ReadEntityAttrFields(fields, version);
    for (double& r : a.R) r = fields.F64("arc");
    a.N1 = fields.I32("arc");
    return a;
  });
}

void WriteArcRecord(ByteWriter& out, std::int32_t version, const TEntEnko& arc) {
  const TEntEnko stored = StoredRecord(version, arc);
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 7 * 8 + 4);
  WriteStoredAttr(fields, version, stored.Attr);
  for (double r : stored.R) fields.F64(r);
  fields.I32(stored.N1);
}

TEntMoji ReadTextRecord(ByteCursor& in, std::int32_t version) {
  TEntMoji t;
  ReadTextRecordInto(in, version, t);
  return t;
}

// Fills t in place, so a failed read can leave it partly overwritten. ListTarget drops such a
// record by checking Ok() afterwards.
void ReadTextRecordInto(ByteCursor& in, std::int32_t version, TEntMoji& t) {
  ReadFixed(in, EntityAttrSize(version) + 8 * 8 + 4, [&](auto& fields) {
    t.Attr = ReadEntityAttrFields(fields, version);
    for (std::size_t i = 0; i < 4; ++i) t.R[i] = fields.F64("text");
    // N1 lies between the fourth and fifth doubles, which is why R is read in two loops here and
    // in WriteTextRecord.
    t.N1 = fields.I32("text");
    for (std::size_t i = 4; i < 8; ++i) t.R[i] = fields.F64("text");
    return 0;
  });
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
  const StoredTextStrings strings(text, rules.StripTempFromText);
  WriteArchiveString(out, strings.String1);
  WriteArchiveString(out, strings.String2);
}

TEntSolid ReadSolidRecord(ByteCursor& in, std::int32_t version) {
  TEntSolid s = ReadFixed(in, EntityAttrSize(version) + 8 * 8, [&](auto& fields) {
    TEntSolid r;
    r.Attr = ReadEntityAttrFields(fields, version);
    for (double& v : r.R) v = fields.F64("solid");
    return r;
  });
  // Whether the colour follows is known only once the attributes are decoded, so it is read after
  // the fixed block. Without it, SolidColor keeps its initial value.
  if (StoresSolidColour(s.Attr)) s.SolidColor = in.I32("solid colour");
  return s;
}

void WriteSolidRecord(ByteWriter& out, std::int32_t version, const TEntSolid& solid) {
  const TEntSolid stored = StoredRecord(version, solid);
  // Decided from the stored attributes, not the caller's, because ReadSolidRecord sees only what
  // was written and must reach the same answer.
  const bool colour = StoresSolidColour(stored.Attr);
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 8 * 8 + (colour ? 4 : 0));
  WriteStoredAttr(fields, version, stored.Attr);
  for (double r : stored.R) fields.F64(r);
  if (colour) fields.I32(stored.SolidColor);
}

TEntBlock ReadBlockRecord(ByteCursor& in, std::int32_t version) {
  return ReadFixed(in, EntityAttrSize(version) + 5 * 8 + 4, [&](auto& fields) {
    TEntBlock b;
    b.Attr = ReadEntityAttrFields(fields, version);
    for (double& r : b.R) r = fields.F64("block insertion");
    b.N1 = fields.I32("block insertion");
    return b;
  });
}

void WriteBlockRecord(ByteWriter& out, std::int32_t version, const TEntBlock& block) {
  const TEntBlock stored = StoredRecord(version, block);
  FixedFields fields = out.Fixed(EntityAttrSize(version) + 5 * 8 + 4);
  WriteStoredAttr(fields, version, stored.Attr);
  for (double r : stored.R) fields.F64(r);
  fields.I32(stored.N1);
}

// The result may view `scratch`, which must then outlive it unchanged. `text` must not view
// `scratch` itself, since the first assign would overwrite the bytes still to be copied.
ArchiveStringView StripTempFolder(ArchiveStringView text, std::string& scratch) {
  static constexpr std::string_view kMark = "^@BM%temp%";
  static constexpr std::size_t kMarkOnly = 4;  // "^@BM", which stays
  // Static, so the view taken of it below stays valid and the mark is widened only once.
  static const std::string kWideMark = WidenAscii(kMark);
  const std::string_view mark = text.Wide ? std::string_view(kWideMark) : kMark;
  if (!text.Bytes.starts_with(mark)) return text;
  // The same characters as UTF-16LE code units in a wide string.
  const std::size_t keep = text.Wide ? 2 * kMarkOnly : kMarkOnly;
  scratch.assign(text.Bytes.substr(0, keep));
  // The narrow "^@BM%temp%a.bmp" keeps 4 bytes, skips the 10 of the mark and yields "^@BMa.bmp";
  // in the wide form the counts are 8 and 20.
  scratch.append(text.Bytes.substr(mark.size()));
  return {scratch, text.Wide};
}

}  // namespace sarumo
