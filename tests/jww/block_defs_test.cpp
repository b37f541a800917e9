/*
 * Checks the block definition section that follows an entity list, both written and read. Write
 * and ReadWhole handle the list first and the definitions after it with a single ClassTagState,
 * because definitions refer to classes by numbers given out in the list. Expected bytes come from
 * EntityBytes; newClass and reference spell the tags out where the numbering itself is under test,
 * and tag is used elsewhere. The failure cases call the two readers directly to look at the
 * cursor's error.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_builder.h"
#include "entity_builder.h"
#include "jww/entity_stream.h"
#include "record_fixtures.h"

namespace sarumo {
namespace {

using test::Add;
using test::Line;
using test::MakeAttr;
using test::Point;
using test::Text;

TEntBlockDef Def(ArchiveString name, std::uint32_t n3) {
  TEntBlockDef d;
  d.Attr = MakeAttr(0, 0);
  // N1 and N2 are fixed, and the expected bytes of the tests that write a Def repeat them as 11
  // and 22. N3 is a parameter because its top bit changes how a definition is read.
  d.N1 = 11;
  d.N2 = 22;
  d.N3 = n3;
  d.Name = std::move(name);
  return d;
}

struct Stream {
  EntityList list;
  std::vector<TEntBlockDef> defs;
};

std::string Write(std::int32_t version, const Stream& s, const StreamOptions& options = {}) {
  ByteWriter out;
  // With a fresh state for the definitions, a class already used in the list would be announced
  // again as new instead of being referred to by its number.
  ClassTagState tags;
  WriteEntityList(out, version, s.list, tags, options);
  WriteBlockDefs(out, version, s.defs, tags, options);
  return out.Take();
}

// Reads an entity list and block definitions that take all of `bytes`.
Stream ReadWhole(std::string_view bytes, std::int32_t version, ClassTagState* end = nullptr) {
  ByteCursor in(bytes);
  Stream s;
  ClassTagState tags;
  // EXPECT and not ASSERT, as gtest's ASSERT macros cannot be used in a function that returns a
  // value. After a failure the stream is therefore still returned, and the test goes on with it.
  EXPECT_TRUE(ReadEntityList(in, version, s.list, tags)) << in.Error().Message();
  EXPECT_TRUE(ReadBlockDefs(in, version, s.defs, tags)) << in.Error().Message();
  EXPECT_EQ(in.Remaining(), 0u);
  if (end) *end = tags;
  return s;
}

TEST(BlockDefs, NoDefinitionsIsTheCountAlone) {
  Stream s;
  Add(s.list, s.list.Lines, kLine, Line(1.0));
  const std::string written = Write(600, s);
  // An empty section has no class tag either, so the two zero bytes of its count end the output.
  EXPECT_EQ(written.substr(written.size() - 2), std::string("\x00\x00", 2));
  EXPECT_EQ(ReadWhole(written, 600).defs.size(), 0u);
}

TEST(BlockDefs, DefinitionsContinueTheClassNumbering) {
  // The entity list holds a line only; the point class is first seen
  // inside the first definition.
  Stream s;
  Add(s.list, s.list.Lines, kLine, Line(1.0));
  s.defs.push_back(Def("first", 0));
  Add(s.defs[0].Entities, s.defs[0].Entities.Points, kPoint, Point(2.0));
  Add(s.defs[0].Entities, s.defs[0].Entities.Lines, kLine, Line(3.0));
  // A definition without entities still takes an object number, 8 here, and the next one goes on
  // with 9.
  s.defs.push_back(Def("empty", 0));
  s.defs.push_back(Def("second", 0));
  Add(s.defs[2].Entities, s.defs[2].Entities.Points, kPoint, Point(4.0));

  test::Bytes file;
  test::EntityBytes e(file, 600);
  file.count(1);
  e.newClass(600, "CDataSen").line(Line(1.0));  // line class 1, object 2
  file.count(3);
  e.newClass(600, "CDataList");                                     // class 3
  e.blockDef(MakeAttr(0, 0), 11, 22, 0, "first", 2);                // object 4
  e.newClass(600, "CDataTen").point(Point(2.0));                    // class 5, object 6
  e.reference(1).line(Line(3.0));                                   // object 7
  e.reference(3).blockDef(MakeAttr(0, 0), 11, 22, 0, "empty", 0);   // object 8
  e.reference(3).blockDef(MakeAttr(0, 0), 11, 22, 0, "second", 1);  // object 9
  e.reference(5).point(Point(4.0));                                 // object 10

  EXPECT_EQ(Write(600, s), file.str());
  ClassTagState tags;
  const Stream back = ReadWhole(file, 600, &tags);
  EXPECT_EQ(back.list, s.list);
  EXPECT_EQ(back.defs, s.defs);
  // Classes and objects draw their numbers from one counter. The last object has 10, so 11 is the
  // next to be given. The point class keeps the 5 it got inside the first definition, which is why
  // the third can refer to it.
  EXPECT_EQ(tags.ObjectIndex, 11u);
  EXPECT_EQ(tags.ClassRegistry[kPoint], 5u);
}

TEST(BlockDefs, N3WithBit31DropsEightBytesAndTakesTheDefinitionNumber) {
  const std::string extra = "\x01\x02\x03\x04\x05\x06\x07\x08";
  test::Bytes file;
  test::EntityBytes e(file, 600);
  file.count(0).count(3);
  // Bit 31 alone tells that eight more bytes are there. The other bits do not give the new number:
  // 0x80000005 in the first definition becomes 1, and 0x80000000 in the second becomes 2.
  // 0x7FFFFFFF has bit 31 clear, so it is kept and nothing is skipped.
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 0x80000005u, "a", 0, extra);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 0x80000000u, "b", 0, extra);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 0x7FFFFFFFu, "c", 0);

  const Stream back = ReadWhole(file, 600);
  ASSERT_EQ(back.defs.size(), 3u);
  EXPECT_EQ(back.defs[0].N3, 1u);
  EXPECT_EQ(back.defs[1].N3, 2u);
  EXPECT_EQ(back.defs[2].N3, 0x7FFFFFFFu);
  EXPECT_EQ(back.defs[1].Name, ArchiveString("b"));

  test::Bytes want;
  test::EntityBytes w(want, 600);
  want.count(0).count(3);
  // The replaced N3 has bit 31 clear, which has to go together with leaving out the eight bytes:
  // with the bit still set, a reader would skip eight bytes of what follows.
  w.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 1, "a", 0);
  w.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 2, "b", 0);
  w.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 0x7FFFFFFFu, "c", 0);
  EXPECT_EQ(Write(600, back), want.str());
}

TEST(BlockDefs, DefinitionFieldsAreClampedAndCleanedOnly) {
  const struct {
    const char* name;
    TEntAttr stored;
    TEntAttr written;
    // A name that cleaning empties becomes a blank, while a name that was empty before stays
    // empty, so the two cases must be told apart before cleaning.
    ArchiveString storedName;
    ArchiveString writtenName;
  } cases[] = {
      {"style and colour kept", MakeAttr(0, 0), MakeAttr(0, 0), "blk", "blk"},
      {"unusual style and colour kept", MakeAttr(77, 999), MakeAttr(77, 999), "blk", "blk"},
      {"name cleaned", MakeAttr(1, 1), MakeAttr(1, 1), "a^mb\r", "ab"},
      {"control name becomes a blank", MakeAttr(1, 1), MakeAttr(1, 1), "\x01", " "},
      {"empty name stays empty", MakeAttr(1, 1), MakeAttr(1, 1), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s;
    s.defs.push_back(Def(c.storedName, 0));
    s.defs[0].Attr = c.stored;
    // Layer and width both lie one past their limit and are expected as 0, so a definition is
    // clamped like an entity even though its style and colour are not touched.
    s.defs[0].Attr.LayerA = 16;
    s.defs[0].Attr.PenWidth = 30001;
    test::Bytes want;
    want.count(0).count(1);
    test::EntityBytes(want, 600).tag("CDataList").blockDef(c.written, 11, 22, 0, c.writtenName, 0);
    EXPECT_EQ(Write(600, s), want.str());
  }
}

TEST(BlockDefs, EntitiesInsideAreWrittenAsInTheList) {
  // Normalisation, cleaning and the temporary-folder rule reach texts and
  // points inside definitions too.
  Stream s;
  s.defs.push_back(Def("d", 0));
  TEntTen p = Point(1.0);
  // Style 0 is not kept for a point: it is written as 1, in contrast to the definition around it,
  // whose own style 0 stays.
  p.Attr.PenStyle = 0;
  Add(s.defs[0].Entities, s.defs[0].Entities.Points, kPoint, p);
  Add(s.defs[0].Entities, s.defs[0].Entities.Texts, kText, Text("^m", "^@BM%temp%x.jpg"));

  StreamOptions jws;
  // Turns on the removal of %temp% from the second string of a text. Write passes the same options
  // to the list and to the definitions, so the rule reaches this text inside a definition.
  jws.StripTempFromText = true;
  TEntTen wantPoint = p;
  wantPoint.Attr.PenStyle = 1;
  test::Bytes want;
  test::EntityBytes e(want, 600);
  want.count(0).count(1);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 11, 22, 0, "d", 2);
  e.tag("CDataTen").point(wantPoint);
  e.tag("CDataMoji").text(Text(" ", "^@BMx.jpg"));
  EXPECT_EQ(Write(600, s, jws), want.str());
}

TEST(BlockDefs, TheDefinitionTagIsNotCompared) {
  // Every object of the section is a definition, whatever class its tag
  // names; a new class there still takes a number.
  test::Bytes file;
  test::EntityBytes e(file, 600);
  file.count(1);
  e.tag("CDataSen").line(Line(1.0));  // class 1, object 2
  file.count(2);
  e.newClass(600, "CDataBlockList").blockDef(MakeAttr(0, 0), 1, 2, 3, "x", 1);  // 3, 4
  e.tag("CDataSen").line(Line(2.0));                                            // 5
  // The tag refers to the line class, yet a definition is read from it. The entity inside still
  // goes by its tag and arrives as a line.
  e.reference(1).blockDef(MakeAttr(0, 0), 1, 2, 3, "y", 1);                     // 6
  e.reference(1).line(Line(3.0));                                               // 7
  ClassTagState tags;
  const Stream back = ReadWhole(file, 600, &tags);
  ASSERT_EQ(back.defs.size(), 2u);
  EXPECT_EQ(back.defs[1].Entities.Lines.size(), 1u);
  // Seven numbers are taken, one of them by the new class name, so the next is 8. Had the name
  // taken none, later references would be off by one.
  EXPECT_EQ(tags.ObjectIndex, 8u);
}

TEST(BlockDefs, FailuresInsideDefinitions) {
  const struct {
    const char* name;
    // The 27 zero bytes stand for the 15-byte attribute block and N1 to N3 at 4 bytes each, and
    // the zero after them for an empty name, so the entity count comes next. A count of 1000
    // cannot be met by the 200 bytes behind it.
    test::Bytes tail;  // after an empty entity list
    // Text expected within the message. Padding after a bad value keeps the end of the data from
    // being the cause: the 2100 letters more than cover the claimed 2049, so the length of the
    // name is what fails.
    const char* what;
  } cases[] = {
      {"four billion definitions", test::Bytes().u16(0xFFFF).u32(0xFFFFFFF0u),
       "block definition count"},
      {"negative definition count", test::Bytes().u16(0xFFFF).i32(-1).fill(200, 0),
       "block definition count"},
      {"more entities than bytes",
       test::Bytes()
           .count(1)
           .u16(0xFFFF)
           .u16(600)
           .u16(9)
           .raw("CDataList")
           .fill(27, 0)
           .u8(0)
           .u16(0xFFFF)
           .i32(1000)
           .fill(200, 0),
       "block definition entity count"},
      {"unknown class inside",
       test::Bytes()
           .count(1)
           .u16(0xFFFF)
           .u16(600)
           .u16(9)
           .raw("CDataList")
           .fill(27, 0)
           .u8(0)
           .count(1)
           .u16(0xFFFF)
           .u16(600)
           .u16(7)
           .raw("CDataXX")
           .fill(200, 0),
       "unknown class"},
      {"definition class name too long",
       test::Bytes().count(1).u16(0xFFFF).u16(600).u16(2049).fill(2100, 'L'), "name buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Bytes file;
    file.count(0).raw(c.tail);
    ByteCursor in(file);
    Stream s;
    ClassTagState tags;
    // Has to succeed, since it moves the cursor past the list's count to where the tail begins.
    ASSERT_TRUE(ReadEntityList(in, 600, s.list, tags));
    EXPECT_FALSE(ReadBlockDefs(in, 600, s.defs, tags));
    EXPECT_NE(in.Error().What.find(c.what), std::string::npos) << in.Error().What;
  }
}

}  // namespace
}  // namespace sarumo
