// Writes small JWW drawings composed field by field into a folder, as the
// starting corpus of the JWW fuzz targets: every readable header layout,
// every entity kind, block definitions, bound images, wide strings.
//
//   jww_seed_corpus <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "byte_builder.h"
#include "entity_builder.h"
#include "jww_builder.h"

namespace {

using namespace sarumo;
using test::Bytes;
using test::EntityBytes;
using test::MakeAttr;

TEntSen Line(double x) {
  TEntSen l;
  l.Attr = MakeAttr(1, 1);
  l.StartX = x;
  l.EndX = x + 1;
  l.EndY = 2;
  return l;
}

// The marker form needs both parts: 100 in the attributes and the three marker fields.
TEntTen Point(double x, std::int32_t temporary, bool marker) {
  TEntTen p;
  p.Attr = MakeAttr(marker ? 100 : 1, 2);
  p.X = x;
  p.Y = 1;
  p.Temporary = temporary;
  if (marker) {
    p.MarkerCode = -3;
    p.MarkerAngle = 45;
    p.MarkerScale = 1.5;
  }
  return p;
}

TEntMoji Text(const ArchiveString& s) {
  TEntMoji t;
  t.Attr = MakeAttr(1, 3);
  t.R[2] = 2.5;
  t.String1 = "font";
  t.String2 = s;
  return t;
}

ArchiveString Str(std::string_view narrow, bool wide) {
  if (!wide) return ArchiveString(std::string(narrow));
  // Widens byte by byte, which is right only for ASCII; the strings passed in here are all ASCII.
  std::u16string w(narrow.begin(), narrow.end());
  return test::WideString(w);
}

// Entity list and block definitions with one object of every kind.
std::string RichStream(std::int32_t version, bool wide) {
  Bytes b;
  // The entity builder writes into b, so the counts put there directly and the objects must be
  // called in the order they have in the file.
  EntityBytes e(b, version);
  TEntEnko arc;
  arc.Attr = MakeAttr(35, 104);
  arc.R = {1, 2, 3, 0, 6.28, 1, 0};
  TEntSunpo dim;
  dim.Attr = MakeAttr(1, 1);
  dim.DimLine = Line(0);
  dim.DimText = Text(Str("10", wide));
  dim.SxfMode = 1;
  dim.SxfLine1 = Line(1);
  dim.SxfLine2 = Line(2);
  // The four points cover each pairing of temporary or not with marker or not.
  dim.SxfPoint = {Point(0, 1, false), Point(1, 1, true), Point(2, 0, false), Point(3, 0, true)};
  TEntSolid solid;
  solid.Attr = MakeAttr(1, 10);
  solid.R = {0, 0, 1, 0, 1, 1, 0, 1};
  solid.SolidColor = 0x00FF00;
  TEntBlock block;
  block.Attr = MakeAttr(1, 1);
  block.R = {5, 5, 1, 1, 0};
  block.N1 = 1;

  // Must equal the number of objects written before the next count. Adding one above the block
  // definitions means raising it.
  b.count(10);
  e.tag("CDataSen").line(Line(0));
  e.tag("CDataEnko").arc(arc);
  e.tag("CDataTen").point(Point(1, 1, false));
  e.tag("CDataTen").point(Point(2, 0, true));
  e.tag("CDataMoji").text(Text(Str("^@BM%temp%pic,1,1", wide)));
  e.tag("CDataSunpou").dimension(dim);
  e.tag("CDataSolid").solid(solid);
  e.tag("CDataBlock").block(block);
  e.tag("CDataMoji").text(Text(Str("a^mb\r\n", wide)));
  e.tag("CDataSen").line(Line(3));

  // Counts the definitions only. The objects inside are covered by the number given to blockDef: 3
  // for the first, which are the point, text and dimension after it, and 0 for the second.
  b.count(2);
  e.tag("CDataList")
      .blockDef(MakeAttr(0, 0), 1, 2, 0x80000001u, Str("def1", wide), 3, std::string(8, '\x11'));
  e.tag("CDataTen").point(Point(4, 1, false));
  e.tag("CDataMoji").text(Text(Str("^@BM%temp%other.png,", wide)));
  e.tag("CDataSunpou").dimension(dim);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 0, 0, 0, Str("def2", wide), 0);
  return b.str();
}

// The list starts with its count, then gives each image as a name, a byte length and the bytes.
// Each length must match the raw data behind it, such as 4 for "BM" and two more bytes. The last
// entry has length -1 and no data, to give the fuzz targets a negative size.
std::string Images(bool wide) {
  Bytes b;
  b.i32(4);
  test::AppendStoredString(b, Str("PIC.bmp", wide));
  b.i32(4).raw("BM\x01\x02");
  test::AppendStoredString(b, Str("other.png", wide));
  b.i32(3).raw("PNG");
  test::AppendStoredString(b, Str("dir\\x.bmp", wide));
  b.i32(2).raw("XX");
  test::AppendStoredString(b, Str("neg.bmp", wide));
  b.i32(-1);
  return b.str();
}

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  // Binary mode keeps line ends inside the drawings from being translated on platforms that do so,
  // and truncation lets the tool run again over an old corpus.
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  int written = 0;
  for (std::int32_t version : {220, 223, 225, 230, 300, 351, 420, 600, 700}) {
    const std::string v = std::to_string(version);
    test::JwwBuilder empty(version);
    empty.Memo("empty").EmptyBody();
    // From version 700 the body ends with the image list, so even an empty drawing needs its zero
    // count. The rich drawing gets its images under the same condition.
    if (version >= 700) empty.Body(Bytes().i32(0).str());
    Write(folder, "empty_" + v + ".jww", empty.Build());

    test::JwwBuilder rich(version);
    rich.Memo("rich\r").Split(version >= 600 ? 25 : 7).N(23, -150);
    rich.Values.Layers[1].Name = "wall\t";
    rich.Values.LayerGroups[0].Name = "\x95\x5C";
    rich.Body(RichStream(version, false));
    if (version >= 700) rich.Body(Images(false));
    Write(folder, "rich_" + v + ".jww", rich.Build());
    written += 2;
  }

  // Wide strings are written for version 700 only, which also brings wide image names into the
  // corpus.
  test::JwwBuilder wide(700);
  wide.AllWide = true;
  wide.Memo(test::WideString(u"図面"));
  wide.Body(RichStream(700, true)).Body(Images(true));
  Write(folder, "wide_700.jww", wide.Build());
  // Nine versions with two drawings each and this one make 19.
  ++written;

  std::printf("%d seed drawings in %s\n", written, folder.c_str());
  return 0;
}
