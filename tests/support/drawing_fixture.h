// Small whole drawings for conversion tests and the examples, described
// record by record and composed field by field with the entity and header
// builders (never with the writers under test).
//
//   test::FixtureDrawing d;
//   d.Version = 600;
//   d.Points = {test::Pt(1, 2, 1)};          // one temporary point
//   std::string jww = test::FixtureJww(d);    // the file's bytes
//
// The header values are chosen so that the JWW writer leaves them as they
// are (item 6 and N22 zero, a split value it keeps), so a converted drawing
// can be compared with a fixture whole, byte for byte.
#pragma once

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "byte_builder.h"
#include "scratch_dir.h"
#include "entity_builder.h"
#include "jww/records.h"
#include "jww_builder.h"
#include "util/os.h"

namespace sarumo::test {

// A point with pen style 1 and colour 1 (values every writer keeps).
inline TEntTen Pt(double x, double y, std::int32_t temporary) {
  TEntTen p;
  p.Attr = MakeAttr(1, 1);
  p.X = x;
  p.Y = y;
  p.Temporary = temporary;
  return p;
}

// A point marker (pen style 100) with its three marker fields.
inline TEntTen Marker(double x, double y, std::int32_t temporary, std::int32_t code, double angle,
                      double scale) {
  TEntTen p = Pt(x, y, temporary);
  p.Attr.PenStyle = kMarkerPenStyle;
  p.MarkerCode = code;
  p.MarkerAngle = angle;
  p.MarkerScale = scale;
  return p;
}

// A dimension from (x, 0) to (x + 10, 0) with the text "10" and the given
// four SXF points (in the file from version 420 on).
inline TEntSunpo Dim(double x, const std::array<TEntTen, 4>& sxf) {
  TEntSunpo d;
  d.Attr = MakeAttr(1, 1);
  d.DimLine.Attr = MakeAttr(1, 1);
  d.DimLine.StartX = x;
  d.DimLine.EndX = x + 10;
  d.DimText.Attr = MakeAttr(1, 1);
  d.DimText.R[0] = x;
  d.DimText.String2 = "10";
  d.SxfMode = 1;
  d.SxfLine1.Attr = MakeAttr(1, 1);
  d.SxfLine2.Attr = MakeAttr(1, 1);
  d.SxfPoint = sxf;
  return d;
}

inline TEntSen Line(double x1, double y1, double x2, double y2) {
  TEntSen l;
  l.Attr = MakeAttr(1, 1);
  l.StartX = x1;
  l.StartY = y1;
  l.EndX = x2;
  l.EndY = y2;
  return l;
}

inline TEntMoji Text(double x, double y, const ArchiveString& text) {
  TEntMoji t;
  t.Attr = MakeAttr(1, 1);
  t.R[0] = x;
  t.R[1] = y;
  t.String2 = text;
  return t;
}

struct FixtureBlockDef {
  ArchiveString Name;
  std::vector<TEntTen> Points;
  std::vector<TEntSunpo> Dimensions;
};

struct FixtureImage {
  FixtureImage(ArchiveString name, std::string bytes, std::optional<std::int32_t> size = {})
      : Name(std::move(name)), Bytes(std::move(bytes)), Size(size) {}

  ArchiveString Name;
  std::string Bytes;
  std::optional<std::int32_t> Size;  // the stored size when not that of Bytes
};

// The drawing's entity list holds its lines, then its points, texts and
// dimensions, each in order.
struct FixtureDrawing {
  std::int32_t Version = 600;
  ArchiveString Memo;
  std::vector<TEntSen> Lines;
  std::vector<TEntTen> Points;
  std::vector<TEntMoji> Texts;
  std::vector<TEntSunpo> Dimensions;
  std::vector<FixtureBlockDef> BlockDefs;
  std::vector<FixtureImage> Images;  // written for JWW drawings of version 700 and later
};

// Entity list and block definitions as a file of `version` holds them.
inline std::string FixtureStream(const FixtureDrawing& d, std::int32_t version) {
  Bytes b;
  EntityBytes e(b, version);
  b.count(static_cast<std::int32_t>(d.Lines.size() + d.Points.size() + d.Texts.size() +
                                    d.Dimensions.size()));
  for (const TEntSen& l : d.Lines) e.tag("CDataSen").line(l);
  for (const TEntTen& p : d.Points) e.tag("CDataTen").point(p);
  for (const TEntMoji& t : d.Texts) e.tag("CDataMoji").text(t);
  for (const TEntSunpo& s : d.Dimensions) e.tag("CDataSunpou").dimension(s);
  b.count(static_cast<std::int32_t>(d.BlockDefs.size()));
  for (const FixtureBlockDef& def : d.BlockDefs) {
    e.tag("CDataList")
        .blockDef(MakeAttr(0, 0), 0, 0, 0, def.Name,
                  static_cast<std::int32_t>(def.Points.size() + def.Dimensions.size()));
    for (const TEntTen& p : def.Points) e.tag("CDataTen").point(p);
    for (const TEntSunpo& s : def.Dimensions) e.tag("CDataSunpou").dimension(s);
  }
  return b.str();
}

inline std::string FixtureImages(const FixtureDrawing& d) {
  Bytes b;
  b.i32(static_cast<std::int32_t>(d.Images.size()));
  for (const FixtureImage& image : d.Images) {
    AppendStoredString(b, image.Name);
    b.i32(image.Size.value_or(static_cast<std::int32_t>(image.Bytes.size()))).raw(image.Bytes);
  }
  return b.str();
}

// A whole JWW file of d.Version.
inline std::string FixtureJww(const FixtureDrawing& d) {
  JwwBuilder builder(d.Version);
  builder.Memo(d.Memo);
  // Kept by the writer: from version 600 on a value of 10 or more, below it
  // a single digit.
  builder.Split(d.Version >= 600 ? 15 : 5);
  builder.Body(FixtureStream(d, d.Version));
  if (d.Version >= 700) builder.Body(FixtureImages(d));
  return builder.Build();
}

// A whole JWS file of d.Version: the 452-byte header (its unused bytes all
// "."), then the stream.
inline std::string FixtureJws(const FixtureDrawing& d) {
  Bytes b;
  b.raw("JwsData").fill(193, '.').i32(d.Version);
  b.f64(1.0).f64(2.0);                           // R1, R2
  for (int g = 0; g < 16; ++g) b.f64(1.0 + g);   // GroupReal
  for (int n = 1; n <= 6; ++n) b.i32(n);         // N1..N6
  for (int r = 3; r <= 12; ++r) b.f64(r * 0.5);  // R3..R12
  b.raw(FixtureStream(d, d.Version));
  return b.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below `root` by its path relative to `root`, with its bytes
// ("<folder>" for folders).
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    entries[PathText(e.path().lexically_relative(root))] =
        e.is_directory() ? "<folder>" : ReadFileBytes(e.path());
  }
  return entries;
}

}  // namespace sarumo::test
