// Composes entity records and tagged objects of the drawing object stream
// field by field, on top of test::Bytes, independently of the readers and
// writers under test. Values go into the bytes exactly as given: nothing is
// mapped, normalised, clamped or cleaned, so a test states the bytes it
// expects by building them here with the values it expects.
//
//   test::Bytes b;
//   test::EntityBytes e(b, 600);        // a version 6.00 stream
//   b.count(2);                          // entity count
//   e.tag("CDataTen").point(p);          // new-class tag, then the record
//   e.tag("CDataTen").point(q);          // back-reference 0x8001
//   b.count(1);                          // block definition count
//   e.tag("CDataList").blockDef(attr, 0, 0, 0, "name", 0);
//
// tag() numbers classes and objects as the stream does: the first tag of a
// class writes 0xFFFF, the version, the name length and the name, and the
// class takes the running object number; later tags of that class refer
// back to it; every tag also counts its object. For a block definition the
// object number is the same whether counted at its tag or after its entity
// count, since nothing in between takes one. newClass() and reference()
// write raw tags without touching the numbering, for broken streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "byte_builder.h"
#include "jww/records.h"

namespace sarumo::test {

class EntityBytes {
 public:
  EntityBytes(Bytes& out, std::int32_t version) : b_(out), version_(version) {}

  std::int32_t version() const { return version_; }
  // The number the next new class or object takes.
  std::uint32_t objectIndex() const { return objectIndex_; }

  // Class tag by the stream's numbering (see above).
  EntityBytes& tag(const std::string& className) {
    auto it = classes_.find(className);
    if (it == classes_.end()) {
      newClass(static_cast<std::uint16_t>(version_), className);
      classes_[className] = objectIndex_++;
    } else {
      reference(it->second);
    }
    ++objectIndex_;
    return *this;
  }
  // Raw new-class tag: 0xFFFF, schema, name length, name.
  EntityBytes& newClass(std::uint16_t schema, std::string_view name) {
    b_.u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(name.size())).raw(name);
    return *this;
  }
  // Raw back-reference: 0x8000 + index below 0x7FFF, else 0x7FFF and the
  // index with bit 31 set.
  EntityBytes& reference(std::uint32_t index) {
    if (index < 0x7FFF) {
      b_.u16(static_cast<std::uint16_t>(0x8000 + index));
    } else {
      b_.u16(0x7FFF).u32(index | 0x80000000u);
    }
    return *this;
  }

  // Attribute block: 15 bytes, 13 below version 351 (no PenWidth).
  EntityBytes& attr(const TEntAttr& a) {
    b_.u32(a.AttrLong).u8(a.PenStyle).u16(a.PenColor);
    if (version_ >= 351) b_.u16(a.PenWidth);
    b_.u16(a.LayerA).u16(a.LayerB).u16(a.AttrShort);
    return *this;
  }
  EntityBytes& line(const TEntSen& l) {
    attr(l.Attr);
    b_.f64(l.StartX).f64(l.StartY).f64(l.EndX).f64(l.EndY);
    return *this;
  }
  EntityBytes& arc(const TEntEnko& a) {
    attr(a.Attr);
    for (double r : a.R) b_.f64(r);
    b_.i32(a.N1);
    return *this;
  }
  // Marker fields follow when the point's PenStyle is 100.
  EntityBytes& point(const TEntTen& p) {
    attr(p.Attr);
    b_.f64(p.X).f64(p.Y).i32(p.Temporary);
    if (p.Attr.PenStyle == 100) b_.i32(p.MarkerCode).f64(p.MarkerAngle).f64(p.MarkerScale);
    return *this;
  }
  // R1-R4, N1, R5-R8, then both strings (narrow or wide as they say).
  EntityBytes& text(const TEntMoji& t) {
    attr(t.Attr);
    for (int i = 0; i < 4; ++i) b_.f64(t.R[i]);
    b_.i32(t.N1);
    for (int i = 4; i < 8; ++i) b_.f64(t.R[i]);
    return string(t.String1).string(t.String2);
  }
  // SolidColor follows when the solid's PenColor is 10.
  EntityBytes& solid(const TEntSolid& s) {
    attr(s.Attr);
    for (double r : s.R) b_.f64(r);
    if (s.Attr.PenColor == 10) b_.i32(s.SolidColor);
    return *this;
  }
  EntityBytes& block(const TEntBlock& k) {
    attr(k.Attr);
    for (double r : k.R) b_.f64(r);
    b_.i32(k.N1);
    return *this;
  }
  // The SXF extension follows from version 420 on.
  EntityBytes& dimension(const TEntSunpo& d) {
    attr(d.Attr).line(d.DimLine).text(d.DimText);
    if (version_ >= 420) {
      b_.i16(d.SxfMode);
      line(d.SxfLine1).line(d.SxfLine2);
      for (const TEntTen& p : d.SxfPoint) point(p);
    }
    return *this;
  }
  // A block definition's fields up to and including its entity count; its
  // entity objects follow. `afterN3` goes in right after N3: a file has 8
  // more bytes there when bit 31 of N3 is set.
  EntityBytes& blockDef(const TEntAttr& a, std::int32_t n1, std::int32_t n2, std::uint32_t n3,
                        const ArchiveString& name, std::int32_t entityCount,
                        std::string_view afterN3 = {}) {
    attr(a);
    b_.i32(n1).i32(n2).u32(n3).raw(afterN3);
    string(name);
    b_.count(entityCount);
    return *this;
  }

  EntityBytes& string(const ArchiveString& s) {
    if (!s.Wide) {
      b_.str(s.Bytes);
      return *this;
    }
    std::u16string w;
    for (std::size_t i = 0; i + 1 < s.Bytes.size(); i += 2) {
      w.push_back(static_cast<char16_t>(static_cast<unsigned char>(s.Bytes[i]) |
                                        (static_cast<unsigned char>(s.Bytes[i + 1]) << 8)));
    }
    b_.wstr(w);
    return *this;
  }

 private:
  Bytes& b_;
  std::int32_t version_;
  std::uint32_t objectIndex_ = 1;
  std::map<std::string, std::uint32_t> classes_;
};

// An attribute block with the given pen style and colour, the rest 0.
inline TEntAttr MakeAttr(std::uint8_t penStyle, std::uint16_t penColor) {
  TEntAttr a;
  a.PenStyle = penStyle;
  a.PenColor = penColor;
  return a;
}

}  // namespace sarumo::test
