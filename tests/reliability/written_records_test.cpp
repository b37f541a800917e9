// The check of a composed drawing against the records meant for it, on
// drawings built field by field (never by the writer).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "convert/drawing_conversion.h"
#include "convert/settings.h"
#include "convert/verify.h"
#include "drawing_fixture.h"
#include "jws/jws_file.h"
#include "jww/entity_stream.h"
#include "jww/jww_file.h"
#include "samples.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Pt;

// The entity list a reader makes of a fixture drawing: its lines, points,
// texts and dimensions, in that order.
EntityList ListOf(const std::vector<TEntSen>& lines, const std::vector<TEntTen>& points,
                  const std::vector<TEntMoji>& texts, const std::vector<TEntSunpo>& dims) {
  EntityList list;
  list.Lines = lines;
  list.Points = points;
  list.Texts = texts;
  list.Dimensions = dims;
  auto add = [&list](std::int32_t kind, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      list.EntityOrder.push_back(TEntRef{kind, static_cast<std::int32_t>(i)});
    }
  };
  add(kLine, lines.size());
  add(kPoint, points.size());
  add(kText, texts.size());
  add(kDimension, dims.size());
  return list;
}

struct Memory {
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;
};

Memory MemoryOf(const FixtureDrawing& d) {
  Memory m;
  m.Entities = ListOf(d.Lines, d.Points, d.Texts, d.Dimensions);
  for (const test::FixtureBlockDef& f : d.BlockDefs) {
    TEntBlockDef def;
    def.Name = f.Name;
    def.Entities = ListOf({}, f.Points, {}, f.Dimensions);
    m.BlockDefs.push_back(def);
  }
  return m;
}

FixtureDrawing Sample(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Lines = {test::Line(0, 0, 1, 1)};
  d.Points = {Pt(1, 1, 1), test::Marker(2, 2, 0, -3, 45.0, 2.0)};
  d.Texts = {test::Text(0, 0, "text")};
  d.Dimensions = {Dim(10, {Pt(11, 0, 1), Pt(12, 0, 0), Pt(13, 0, 1), Pt(14, 0, 1)})};
  test::FixtureBlockDef def;
  def.Name = "B";
  def.Points = {Pt(20, 20, 1)};
  d.BlockDefs = {def};
  return d;
}

WrittenRecords Expect(const FixtureDrawing& d) {
  const Memory m = MemoryOf(d);
  return ExpectedRecords(m.Entities, m.BlockDefs, d.Version);
}

// A drawing built by the fixture holds exactly the records of the same
// drawing in memory, in every version and in both formats.
TEST(WrittenRecords, FixtureDrawingsHoldTheirRecords) {
  for (std::int32_t version : {230, 300, 351, 420, 600, 700}) {
    SCOPED_TRACE(version);
    const FixtureDrawing d = Sample(version);
    EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), Expect(d)), "");
    EXPECT_EQ(CheckWrittenJws(test::FixtureJws(d), Expect(d)), "");
  }
}

// Each case changes the drawing in memory or the one in the file; the check
// says what differs first.
TEST(WrittenRecords, NamesTheFirstDifference) {
  struct Case {
    const char* Name;
    std::int32_t Version;
    void (*ChangeMemory)(FixtureDrawing&);
    void (*ChangeFile)(FixtureDrawing&);
    const char* Want;
  };
  auto none = [](FixtureDrawing&) {};
  const Case cases[] = {
      {"PointMoved", 600, none, [](FixtureDrawing& d) { d.Points[1].X = 2.5; },
       "entity list: the points differ"},
      {"PointStillTemporary", 600, none, [](FixtureDrawing& d) { d.Points[0].Temporary = 0; },
       "entity list: the points differ"},
      // Changes that a weak digest could miss: the same records in another
      // order, and the same bit changed in two records.
      {"PointsSwapped", 600, none, [](FixtureDrawing& d) { std::swap(d.Points[0], d.Points[1]); },
       "entity list: the points differ"},
      {"TwoSignsFlipped", 600, none,
       [](FixtureDrawing& d) {
         d.Points[0].X = -d.Points[0].X;
         d.Points[1].X = -d.Points[1].X;
       },
       "entity list: the points differ"},
      {"PointMissing", 600, none, [](FixtureDrawing& d) { d.Points.pop_back(); },
       "entity list: 1 records of kind 3 instead of 2"},
      {"LineMissing", 600, none, [](FixtureDrawing& d) { d.Lines.clear(); },
       "entity list: 0 records of kind 1 instead of 1"},
      {"SxfPointDiffers", 420, none, [](FixtureDrawing& d) { d.Dimensions[0].SxfPoint[1].Y = 7; },
       "entity list: the dimensions differ"},
      // Every field counts, not only the points: a text cut short, a line's
      // end, a dimension's text, a block definition's name.
      {"TextCut", 600, [](FixtureDrawing& d) { d.Texts[0].String2 = std::string(300, 'x'); },
       [](FixtureDrawing& d) { d.Texts[0].String2 = std::string(255, 'x'); },
       "entity list: the texts differ"},
      {"TextFirstString", 230, none, [](FixtureDrawing& d) { d.Texts[0].String1 = "1"; },
       "entity list: the texts differ"},
      {"LineEnd", 600, none, [](FixtureDrawing& d) { d.Lines[0].EndY = 1.5; },
       "entity list: the lines differ"},
      {"DimensionText", 351, none, [](FixtureDrawing& d) { d.Dimensions[0].DimText.String2 = "9"; },
       "entity list: the dimensions differ"},
      {"BlockDefinitionName", 600, none, [](FixtureDrawing& d) { d.BlockDefs[0].Name = "C"; },
       "block definition 0 differs"},
      {"BlockDefinitionMissing", 600, none, [](FixtureDrawing& d) { d.BlockDefs.clear(); },
       "0 block definitions instead of 1"},
      {"BlockDefinitionPointDiffers", 600, none,
       [](FixtureDrawing& d) { d.BlockDefs[0].Points[0].Temporary = 0; },
       "block definition 0: the points differ"},
      {"BlockDefinitionSxfPointDiffers", 600,
       [](FixtureDrawing& d) {
         d.BlockDefs[0].Dimensions = {Dim(0, {Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1), Pt(4, 0, 1)})};
       },
       [](FixtureDrawing& d) {
         d.BlockDefs[0].Dimensions = {Dim(0, {Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1), Pt(4, 0, 0)})};
       },
       "block definition 0: the dimensions differ"},
      {"Version", 600, [](FixtureDrawing& d) { d.Version = 601; }, none,
       "version 600 instead of 601"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FixtureDrawing memory = Sample(c.Version);
    FixtureDrawing file = Sample(c.Version);
    c.ChangeMemory(memory);
    c.ChangeFile(file);
    EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), Expect(memory)), c.Want);
    if (memory.Version == file.Version) {
      EXPECT_EQ(CheckWrittenJws(test::FixtureJws(file), Expect(memory)), c.Want);
    }
  }
}

// The records stand in another order than in memory.
TEST(WrittenRecords, OrderCounts) {
  const FixtureDrawing d = Sample(600);
  Memory m = MemoryOf(d);
  std::swap(m.Entities.EntityOrder[0], m.Entities.EntityOrder[1]);  // a point before the line
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), ExpectedRecords(m.Entities, m.BlockDefs, 600)),
            "entity list: the objects stand in another order");
}

// What the writer does to a point is expected, not taken for a difference:
// a pen style points do not keep becomes 1, PenWidth is not in a file
// below 3.51, an entry that names no record is not written, and a NaN
// coordinate equals itself.
TEST(WrittenRecords, ExpectsWhatTheWriterMakesOfAPoint) {
  FixtureDrawing file = Sample(300);
  FixtureDrawing memory = file;
  memory.Points[0].Attr.PenStyle = 7;
  memory.Points[0].Attr.PenWidth = 5;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  memory.Points[1].X = nan;
  file.Points[1].X = nan;
  Memory m = MemoryOf(memory);
  m.Entities.EntityOrder.push_back(TEntRef{kPoint, 9});
  m.Entities.EntityOrder.push_back(TEntRef{12, 0});
  const WrittenRecords want = ExpectedRecords(m.Entities, m.BlockDefs, 300);

  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), want), "");
  file.Points[0].Attr.PenStyle = 7;  // as it was in memory: not what the writer writes
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), want), "entity list: the points differ");
}

TEST(WrittenRecords, DrawingThatDoesNotLoad) {
  const FixtureDrawing d = Sample(600);
  const std::string jww = test::FixtureJww(d);
  const std::string problem = CheckWrittenJww(jww.substr(0, jww.size() - 1), Expect(d));
  EXPECT_EQ(problem.rfind("the written drawing does not load: ", 0), 0u) << problem;
  const std::string jws = test::FixtureJws(d);
  EXPECT_NE(CheckWrittenJws(jws.substr(0, jws.size() - 1), Expect(d)), "");
}

// The texts are expected as the writer cleans them (and, in a JWS part,
// without "%temp%"), whatever their length.
TEST(WrittenRecords, ExpectsWhatTheWriterMakesOfATextWholeAtAnyLength) {
  FixtureDrawing memory = Sample(600);
  FixtureDrawing file = memory;
  memory.Texts[0].String1 = "a\x01^mb";
  file.Texts[0].String1 = "ab";
  memory.Texts[0].String2 = "^@BM%temp%x.bmp," + std::string(70000, 'y');
  file.Texts[0].String2 = memory.Texts[0].String2;
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(file), Expect(memory)), "");

  const Memory m = MemoryOf(memory);
  const WrittenRecords part = ExpectedRecords(m.Entities, m.BlockDefs, 600, {true});
  file.Texts[0].String2 = "^@BMx.bmp," + std::string(70000, 'y');
  EXPECT_EQ(CheckWrittenJws(test::FixtureJws(file), part), "");
  file.Texts[0].String2.Bytes.pop_back();
  EXPECT_EQ(CheckWrittenJws(test::FixtureJws(file), part), "entity list: the texts differ");
}

// The header's fields count too: expected from a document as the writer
// stores it, and compared with what the file holds.
TEST(WrittenRecords, TheHeader) {
  FixtureDrawing d = Sample(600);
  d.Memo = "memo";
  JwwDocument jww;
  BoundImageList images;
  ASSERT_TRUE(LoadJwwFromBytes(test::FixtureJww(d), jww, images));
  JwsDocument jws;
  ASSERT_TRUE(LoadJwsFromBytes(test::FixtureJws(d), jws));
  const WrittenRecords wantJww = ExpectedJww(jww, 600);
  const WrittenRecords wantJws = ExpectedJws(jws);
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), wantJww), "");
  EXPECT_EQ(CheckWrittenJws(test::FixtureJws(d), wantJws), "");

  FixtureDrawing other = d;
  other.Memo = "memO";
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(other), wantJww), "the header differs");
  std::string part = test::FixtureJws(d);
  part[7 + 193 + 4] ^= 1;  // a bit of R1
  EXPECT_EQ(CheckWrittenJws(part, wantJws), "the header differs");

  // What the writer changes is expected: N3 to N16 are written as zeros.
  jww.Header.N[5] = 77;
  EXPECT_EQ(CheckWrittenJww(test::FixtureJww(d), ExpectedJww(jww, 600)), "");
}

// The images written are those still marked after the write, each with its
// name, size and bytes.
TEST(WrittenRecords, BoundImages) {
  FixtureDrawing d = Sample(700);
  d.Images = {{"a.bmp", "12345"}, {"b.bmp", "xy"}};
  const std::string file = test::FixtureJww(d);
  struct Case {
    const char* Name;
    std::vector<TBindImageType> Images;
    const char* Want;
  };
  const Case cases[] = {
      {"Same", {{"a.bmp", 5, true, "12345"}, {"b.bmp", 2, true, "xy"}}, ""},
      {"NotWritten", {{"a.bmp", 5, true, "12345"}, {"b.bmp", 2, false, "xy"}},
       "2 bound images instead of 1"},
      {"OtherBytes", {{"a.bmp", 5, true, "12345"}, {"b.bmp", 2, true, "xz"}},
       "bound image 1 differs"},
      {"OtherName", {{"A.bmp", 5, true, "12345"}, {"b.bmp", 2, true, "xy"}},
       "bound image 0 differs"},
      {"OtherOrder", {{"b.bmp", 2, true, "xy"}, {"a.bmp", 5, true, "12345"}},
       "bound image 0 differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WrittenRecords want = Expect(d);
    BoundImageList images;
    images.BoundImages = c.Images;
    AddWrittenImages(want, images);
    EXPECT_EQ(CheckWrittenJww(file, want), c.Want);
  }
}

// Each change the writer makes to a record, made by the writer and expected
// by the check alike. Each case gives a drawing's records as held and as
// the file must hold them (stated here, and built by the fixture builders):
// the writer must give those bytes, and the records expected of the drawing
// as held must be what a reader finds in them. A change that only one side
// made fails one of the two; and a file holding a record unchanged (where
// the file shows the difference) is refused by the check.
struct HeldAndStored {
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;
  friend bool operator==(const HeldAndStored&, const HeldAndStored&) = default;
};

template <typename Record>
void AddRecord(EntityList& list, std::vector<Record>& records, std::int32_t kind, Record r) {
  records.push_back(std::move(r));
  list.EntityOrder.push_back(TEntRef{kind, static_cast<std::int32_t>(records.size() - 1)});
}

// The stream of `d` built field by field; every entry of its lists names a record.
std::string StreamBytes(const HeldAndStored& d, std::int32_t version) {
  test::Bytes b;
  test::EntityBytes e(b, version);
  auto objects = [&](const EntityList& list) {
    for (const TEntRef& ref : list.EntityOrder) {
      const auto i = static_cast<std::size_t>(ref.Index);
      switch (ref.Kind) {
        case kLine:
          e.tag("CDataSen").line(list.Lines[i]);
          break;
        case kPoint:
          e.tag("CDataTen").point(list.Points[i]);
          break;
        case kText:
          e.tag("CDataMoji").text(list.Texts[i]);
          break;
        case kDimension:
          e.tag("CDataSunpou").dimension(list.Dimensions[i]);
          break;
        case kSolid:
          e.tag("CDataSolid").solid(list.Solids[i]);
          break;
        default:
          ADD_FAILURE() << "no builder for kind " << ref.Kind;
      }
    }
  };
  b.count(static_cast<std::int32_t>(d.Entities.EntityOrder.size()));
  objects(d.Entities);
  b.count(static_cast<std::int32_t>(d.BlockDefs.size()));
  for (const TEntBlockDef& def : d.BlockDefs) {
    e.tag("CDataList")
        .blockDef(def.Attr, def.N1, def.N2, def.N3, def.Name,
                  static_cast<std::int32_t>(def.Entities.EntityOrder.size()));
    objects(def.Entities);
  }
  return b.str();
}

std::string FileBytes(const HeldAndStored& d, std::int32_t version, bool jws) {
  if (jws) {
    test::Bytes b;
    b.raw("JwsData").fill(193, '.').i32(version).f64(1.0).f64(2.0);  // R1, R2
    for (int g = 0; g < 16; ++g) b.f64(0.0);                         // GroupReal
    for (int n = 1; n <= 6; ++n) b.i32(0);                           // N1..N6
    for (int r = 3; r <= 12; ++r) b.f64(0.0);                        // R3..R12
    return b.raw(StreamBytes(d, version)).str();
  }
  test::JwwBuilder builder(version);
  builder.Split(version >= 600 ? 15 : 5);
  builder.Body(StreamBytes(d, version));
  if (version >= 700) builder.Body(test::Bytes().i32(0).str());  // no images
  return builder.Build();
}

TEST(WrittenRecords, WriterAndCheckMakeTheSameChanges) {
  using Change = void (*)(HeldAndStored & held, HeldAndStored & stored);
  struct Case {
    const char* Name;
    std::int32_t Version;
    bool Jws;
    Change Make;
  };
  const Case cases[] = {
      {"PenStyleAPointDoesNotKeep", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntTen p = Pt(1, 2, 1);
         p.Attr.PenStyle = 7;
         AddRecord(h.Entities, h.Entities.Points, kPoint, p);
         p.Attr.PenStyle = 1;
         AddRecord(s.Entities, s.Entities.Points, kPoint, p);
       }},
      {"ExtendedColourBelow420", 351, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntSen l = test::Line(0, 0, 1, 1);
         l.Attr.PenColor = 101;
         AddRecord(h.Entities, h.Entities.Lines, kLine, l);
         l.Attr.PenColor = 2;  // what 101 was before 4.20
         AddRecord(s.Entities, s.Entities.Lines, kLine, l);
       }},
      {"PenWidthBelow351", 300, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntSen l = test::Line(0, 0, 1, 1);
         l.Attr.PenWidth = 5;
         AddRecord(h.Entities, h.Entities.Lines, kLine, l);
         l.Attr.PenWidth = 0;
         AddRecord(s.Entities, s.Entities.Lines, kLine, l);
       }},
      {"LayerOutOfRange", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntSen l = test::Line(0, 0, 1, 1);
         l.Attr.LayerA = 16;
         AddRecord(h.Entities, h.Entities.Lines, kLine, l);
         l.Attr.LayerA = 0;
         AddRecord(s.Entities, s.Entities.Lines, kLine, l);
       }},
      {"MarkerFieldsWithoutAMarker", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntTen p = test::Marker(1, 2, 0, 3, 45.0, 2.0);
         p.Attr.PenStyle = 1;
         AddRecord(h.Entities, h.Entities.Points, kPoint, p);
         AddRecord(s.Entities, s.Entities.Points, kPoint, Pt(1, 2, 0));
       }},
      {"SolidColourWithoutTheCustomColour", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntSolid solid;
         solid.Attr = test::MakeAttr(1, 3);
         solid.R[0] = 1.0;
         solid.SolidColor = 0x00FF00;
         AddRecord(h.Entities, h.Entities.Solids, kSolid, solid);
         solid.SolidColor = 0;
         AddRecord(s.Entities, s.Entities.Solids, kSolid, solid);
       }},
      {"SxfFieldsBelow420", 351, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntSunpo d = Dim(10, {Pt(11, 0, 1), Pt(12, 0, 0), Pt(13, 0, 1), Pt(14, 0, 1)});
         AddRecord(h.Entities, h.Entities.Dimensions, kDimension, d);
         d.SxfMode = 0;
         d.SxfLine1 = TEntSen{};
         d.SxfLine2 = TEntSen{};
         d.SxfPoint = {};
         AddRecord(s.Entities, s.Entities.Dimensions, kDimension, d);
       }},
      {"TextCleaned", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntMoji t = test::Text(0, 0, "x\ty");
         t.String1 = "a\x01^mb";
         AddRecord(h.Entities, h.Entities.Texts, kText, t);
         t.String1 = "ab";
         t.String2 = "xy";
         AddRecord(s.Entities, s.Entities.Texts, kText, t);
       }},
      {"WideTextCleaned", 700, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntMoji t = test::Text(0, 0, ArchiveString(std::string("a\0\x01\0b\0", 6), true));
         AddRecord(h.Entities, h.Entities.Texts, kText, t);
         t.String2 = ArchiveString(std::string("a\0b\0", 4), true);
         AddRecord(s.Entities, s.Entities.Texts, kText, t);
       }},
      {"TempFolderLeftOutOfAPart", 600, true,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntMoji t = test::Text(0, 0, "^@BM%temp%x.bmp,1");
         AddRecord(h.Entities, h.Entities.Texts, kText, t);
         t.String2 = "^@BMx.bmp,1";
         AddRecord(s.Entities, s.Entities.Texts, kText, t);
       }},
      {"TempFolderLeftOutOfAPartsBlockDefinition", 600, true,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntMoji t = test::Text(0, 0, "^@BM%temp%x.bmp,1");
         TEntBlockDef def;
         def.Name = "B";
         h.BlockDefs = {def};
         AddRecord(h.BlockDefs[0].Entities, h.BlockDefs[0].Entities.Texts, kText, t);
         t.String2 = "^@BMx.bmp,1";
         s.BlockDefs = {def};
         AddRecord(s.BlockDefs[0].Entities, s.BlockDefs[0].Entities.Texts, kText, t);
       }},
      {"BlockDefinitionNameAndAttributes", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         TEntBlockDef def;
         def.Attr.LayerB = 99;
         def.N1 = 1;
         def.N3 = 7;
         def.Name = "B\x02";
         h.BlockDefs = {def};
         def.Attr.LayerB = 0;
         def.Name = "B";
         s.BlockDefs = {def};
       }},
      {"EntryThatNamesNoRecord", 600, false,
       [](HeldAndStored& h, HeldAndStored& s) {
         AddRecord(h.Entities, h.Entities.Points, kPoint, Pt(1, 2, 1));
         h.Entities.EntityOrder.push_back(TEntRef{kPoint, 5});
         AddRecord(s.Entities, s.Entities.Points, kPoint, Pt(1, 2, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HeldAndStored held;
    HeldAndStored stored;
    c.Make(held, stored);
    ASSERT_FALSE(held == stored);  // the case calls for a change

    // The writer makes the change.
    const StreamOptions options = c.Jws ? JwsStreamOptions() : StreamOptions{};
    ByteWriter out;
    ClassTagState tags;
    WriteEntityList(out, c.Version, held.Entities, tags, options);
    WriteBlockDefs(out, c.Version, held.BlockDefs, tags, options);
    const std::string storedStream = StreamBytes(stored, c.Version);
    EXPECT_EQ(out.Take(), storedStream);

    // The check expects it.
    const WrittenRecords want =
        ExpectedRecords(held.Entities, held.BlockDefs, c.Version, ExpectedTextRules{c.Jws});
    auto check = c.Jws ? CheckWrittenJws : CheckWrittenJww;
    EXPECT_EQ(check(FileBytes(stored, c.Version, c.Jws), want), "");

    // A file holding the records unchanged is refused, where the file can show it.
    HeldAndStored unchanged = held;
    std::erase_if(unchanged.Entities.EntityOrder,
                  [&](const TEntRef& ref) { return !NamesRecord(unchanged.Entities, ref); });
    if (StreamBytes(unchanged, c.Version) != storedStream) {
      EXPECT_NE(check(FileBytes(unchanged, c.Version, c.Jws), want), "");
    }
  }
}

// The header's changes, made by the writer and expected by the check alike:
// each case gives a header's values as held (read from a file) and as the
// written file must hold them.
TEST(WrittenRecords, WriterAndCheckMakeTheSameHeaderChanges) {
  using Values = void (*)(test::JwwBuilder&);
  struct Case {
    const char* Name;
    std::int32_t Version;
    Values Held;
    Values Stored;
  };
  const Case cases[] = {
      {"N3ToN16Cleared", 600, [](test::JwwBuilder& b) { b.N(5, 77); }, [](test::JwwBuilder&) {}},
      {"N22Cleared", 600, [](test::JwwBuilder& b) { b.N(22, 3); }, [](test::JwwBuilder&) {}},
      {"N23LimitedUpTo420", 420, [](test::JwwBuilder& b) { b.N(23, -200); },
       [](test::JwwBuilder& b) { b.N(23, -101); }},
      {"SplitValueRebuilt", 600, [](test::JwwBuilder& b) { b.Split(4); },
       [](test::JwwBuilder& b) { b.Split(14); }},
      {"LayerNameCleaned", 600, [](test::JwwBuilder& b) { b.Values.Layers[3].Name = "L\x01"; },
       [](test::JwwBuilder& b) { b.Values.Layers[3].Name = "L"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto file = [&c](Values values) {
      test::JwwBuilder b(c.Version);
      b.Split(c.Version >= 600 ? 15 : 5);
      b.EmptyBody();
      values(b);
      return b.Build();
    };
    const std::string held = file(c.Held);
    const std::string stored = file(c.Stored);
    ASSERT_NE(held, stored);
    JwwDocument doc;
    BoundImageList images;
    ASSERT_TRUE(LoadJwwFromBytes(held, doc, images));
    const WrittenRecords want = ExpectedJww(doc, c.Version);

    EXPECT_EQ(SaveJwwToBytes(c.Version, doc, images), stored);  // the writer makes the change
    EXPECT_EQ(CheckWrittenJww(stored, want), "");               // the check expects it
    EXPECT_EQ(CheckWrittenJww(held, want), "the header differs");
  }
}

// The records expected of a drawing are gathered as it loads; after its
// points are converted only the kinds the conversion changes are digested
// again. That gives what digesting the converted document whole gives, for
// fixtures (with markers, SXF points and block definitions) and real
// drawings and parts.
TEST(WrittenRecords, GatheredAtLoadAsTheDocumentWhole) {
  ConversionSettings settings;
  ResetSettings(settings);
  settings.MakeMarkers = 1;
  settings.IncludeSxfDimensions = 1;
  settings.IncludeBlocks = 1;
  const ChangedRecords changed{1u << kPoint | 1u << kDimension, 1u << kPoint | 1u << kDimension};

  auto jww = [&](const std::string& file) {
    JwwDocument doc;
    BoundImageList images;
    ExpectationAtLoad gathered(false);
    ASSERT_TRUE(LoadJwwFromBytes(file, doc, images, nullptr, nullptr, &gathered));
    const std::int32_t version = doc.Header.Version;
    const WrittenRecords asLoaded = ExpectedJww(doc, version);
    ConvertDrawingPoints(doc.Entities, doc.BlockDefs, version, settings);
    const WrittenRecords taken = gathered.Take();
    EXPECT_EQ(ExpectedJww(doc, taken, changed), ExpectedJww(doc, version));
    EXPECT_EQ(ExpectedJww(doc, taken, ChangedRecords{}), asLoaded);
  };
  auto jws = [&](const std::string& file) {
    JwsDocument doc;
    ExpectationAtLoad gathered(true);
    ASSERT_TRUE(LoadJwsFromBytes(file, doc, nullptr, nullptr, &gathered));
    const WrittenRecords asLoaded = ExpectedJws(doc);
    ConvertDrawingPoints(doc.Entities, doc.BlockDefs, doc.Version, settings);
    const WrittenRecords taken = gathered.Take();
    EXPECT_EQ(ExpectedJws(doc, taken, changed), ExpectedJws(doc));
    EXPECT_EQ(ExpectedJws(doc, taken, ChangedRecords{}), asLoaded);
  };

  for (const std::int32_t version : {230, 300, 351, 420, 600, 700}) {
    SCOPED_TRACE(version);
    FixtureDrawing d = Sample(version);
    d.Texts.push_back(test::Text(1, 1, "a\x01^mb"));
    d.Texts.push_back(test::Text(1, 1, "^@BM%temp%x.bmp,1"));
    d.BlockDefs[0].Dimensions = {Dim(0, {Pt(1, 0, 1), Pt(2, 0, 1), Pt(3, 0, 1), Pt(4, 0, 0)})};
    jww(test::FixtureJww(d));
    jws(test::FixtureJws(d));
    // The conversion changes this drawing, so that digesting again counts.
    JwwDocument doc;
    BoundImageList images;
    ASSERT_TRUE(LoadJwwFromBytes(test::FixtureJww(d), doc, images));
    const WrittenRecords before = ExpectedJww(doc, version);
    ConvertDrawingPoints(doc.Entities, doc.BlockDefs, version, settings);
    EXPECT_NE(ExpectedJww(doc, version), before);
  }
  for (const fs::path& path : test::SampleJwwFiles()) {
    SCOPED_TRACE(PathText(path));
    jww(test::ReadFileBytes(path));
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(test::SamplesDir() / "jws", ec)) {
    SCOPED_TRACE(PathText(e.path()));
    jws(test::ReadFileBytes(e.path()));
  }
}

}  // namespace
}  // namespace sarumo
