/*
 * Checks the entity list format in both directions: a list held in memory must be written as
 * exactly the bytes built by hand, and those bytes must be read back as the same list. Write and
 * ReadWhole wrap the two library calls and begin each list with a new ClassTagState, the counter
 * that numbers classes and objects as they appear in the stream. Where block definitions follow
 * the entities, one state is handed from the first reader to the second, because the numbering
 * runs on. The later tests feed in damaged, oversized and cut-off streams and look at the error
 * text and offset as well as the result.
 */
#include "jww/entity_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_builder.h"
#include "entity_builder.h"
#include "record_fixtures.h"

namespace sarumo {
namespace {

using test::Add;
using test::Arc;
using test::Block;
using test::Dimension;
using test::Line;
using test::MakeAttr;
using test::Point;
using test::Solid;
using test::Text;

// Numbering starts afresh on each call, so the result is a complete stream. `end`, when given,
// receives the state after the last entity, which shows how many numbers were used.
std::string Write(std::int32_t version, const EntityList& list, ClassTagState* end = nullptr,
                  const StreamOptions& options = {}) {
  ByteWriter out;
  ClassTagState tags;
  WriteEntityList(out, version, list, tags, options);
  if (end) *end = tags;
  return out.Take();
}

// Reads an entity list that must take exactly all of `bytes`.
EntityList ReadWhole(std::string_view bytes, std::int32_t version, ClassTagState* end = nullptr) {
  ByteCursor in(bytes);
  EntityList list;
  ClassTagState tags;
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed read
  // the caller still gets the entities read so far.
  EXPECT_TRUE(ReadEntityList(in, version, list, tags)) << in.Error().Message();
  EXPECT_EQ(in.Remaining(), 0u);
  if (end) *end = tags;
  return list;
}

TEST(EntityStream, ClassTagsNumberClassesAndObjects) {
  // point, point, line, point of a version 6.00 drawing
  EntityList list;
  Add(list, list.Points, kPoint, Point(1.0));
  Add(list, list.Points, kPoint, Point(2.0));
  Add(list, list.Lines, kLine, Line(3.0));
  Add(list, list.Points, kPoint, Point(4.0));

  test::Bytes file;
  test::EntityBytes e(file, 600);
  file.count(4);
  e.newClass(600, "CDataTen").point(Point(1.0));  // the point class takes 1
  e.reference(1).point(Point(2.0));               // 0x8001
  e.newClass(600, "CDataSen").line(Line(3.0));    // the line class takes 4
  e.reference(1).point(Point(4.0));
  // A new-class tag byte by byte, past the two bytes of the count: the mark 0xFFFF, schema 600 =
  // 0x0258 and name length 8, low byte first, then the name without a terminator. The literal is
  // split because the C, D and a of the name would otherwise be taken as further hex digits of
  // \x00, and the length 14 is given because of the zero byte.
  ASSERT_EQ(file.str().substr(2, 14), std::string("\xFF\xFF\x58\x02\x08\x00"
                                                  "CDataTen",
                                                  14));

  ClassTagState written;
  EXPECT_EQ(Write(600, list, &written), file.str());
  EXPECT_EQ(written.ObjectIndex, 7u);

  ClassTagState read;
  EXPECT_EQ(ReadWhole(file, 600, &read), list);
  EXPECT_EQ(read.ObjectIndex, 7u);
  // The registry is indexed by entity kind and holds the number of the class itself, not that of
  // its first object.
  EXPECT_EQ(read.ClassRegistry[kPoint], 1u);
  EXPECT_EQ(read.ClassRegistry[kLine], 4u);
}

TEST(EntityStream, EveryKindRoundTripsInFileOrder) {
  // 419 and 420 lie on either side of the version at which the dimension record gains its
  // extension.
  for (std::int32_t version : {350, 419, 420, 600}) {
    SCOPED_TRACE(version);
    test::Bytes file;
    test::EntityBytes e(file, version);
    file.count(12);
    e.tag("CDataSen").line(Line(1.0));
    e.tag("CDataTen").point(Point(2.0));
    e.tag("CDataSen").line(Line(3.0));
    e.tag("CDataEnko").arc(Arc(4.0));
    e.tag("CDataTen").point(Point(5.0, 0));
    e.tag("CDataMoji").text(Text("abc", "def"));
    e.tag("CDataSolid").solid(Solid(10, 0x00FF8040));
    e.tag("CDataSunpou").dimension(Dimension());
    e.tag("CDataBlock").block(Block(1));
    e.tag("CDataSolid").solid(Solid(3, 0));
    // A wide string of no characters, which must stay wide, and one of two characters at two bytes
    // each. The length 4 is given because the literal holds zero bytes.
    e.tag("CDataMoji")
        .text(Text(ArchiveString("", true), ArchiveString(std::string("A\0B\0", 4), true)));
    e.tag("CDataEnko").arc(Arc(6.0));

    const EntityList list = ReadWhole(file, version);
    // Each kind has its own vector, so only EntityOrder keeps how the kinds were mixed. An entry
    // is a kind and an index into that kind's vector: the third object of the file is the second
    // line, {kLine, 1}.
    const std::vector<TEntRef> order = {{kLine, 0},  {kPoint, 0}, {kLine, 1},  {kArc, 0},
                                        {kPoint, 1}, {kText, 0},  {kSolid, 0}, {kDimension, 0},
                                        {kBlock, 0}, {kSolid, 1}, {kText, 1},  {kArc, 1}};
    EXPECT_EQ(list.EntityOrder, order);
    // ASSERT on the sizes, since the elements are indexed next and a short vector would be read
    // past its end.
    ASSERT_EQ(list.Points.size(), 2u);
    EXPECT_EQ(list.Points[1], Point(5.0, 0));
    ASSERT_EQ(list.Solids.size(), 2u);
    EXPECT_EQ(list.Solids[0].SolidColor, 0x00FF8040);
    ASSERT_EQ(list.Texts.size(), 2u);
    EXPECT_TRUE(list.Texts[1].String2.Wide);
    EXPECT_EQ(list.Texts[1].String2.Bytes, std::string("A\0B\0", 4));
    ASSERT_EQ(list.Dimensions.size(), 1u);
    EXPECT_EQ(list.Dimensions[0].DimText.String2, ArchiveString("1500"));

    EXPECT_EQ(Write(version, list), file.str());
  }
}

// Without objects no tag is written, so the counter is still at its first value 1 after reading.
TEST(EntityStream, AnEmptyListIsItsCountAlone) {
  EXPECT_EQ(Write(600, EntityList{}), std::string("\x00\x00", 2));
  ClassTagState tags;
  EXPECT_EQ(ReadWhole(std::string("\x00\x00", 2), 600, &tags), EntityList{});
  EXPECT_EQ(tags.ObjectIndex, 1u);
}

// 0xFFFF in the 16-bit count announces a 32-bit one, so 65535 itself already needs the long form.
// 70000 is 0x00011170, stored after the mark as 70 11 01 00.
TEST(EntityStream, LargeCountsUseTheLongForm) {
  const struct {
    std::int32_t count;
    std::string prefix;
  } cases[] = {
      {65534, std::string("\xFE\xFF", 2)},
      {65535, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
      {70000, std::string("\xFF\xFF\x70\x11\x01\x00", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EntityList list;
    test::Bytes file;
    test::EntityBytes e(file, 600);
    file.raw(c.prefix);
    for (std::int32_t i = 0; i < c.count; ++i) {
      Add(list, list.Points, kPoint, Point(i));
      e.tag("CDataTen").point(Point(i));
    }
    EXPECT_EQ(Write(600, list), file.str());
    EXPECT_EQ(ReadWhole(file, 600), list);
  }
}

// A short reference is 0x8000 plus the class number. For 32767 that would be 0xFFFF, the mark of a
// new class, so from there on 0x7FFF is written, followed by the number in 32 bits with bit 31
// set. 70002 is 0x00011172 and becomes 72 11 01 80.
TEST(EntityStream, ClassIndexesFrom32767OnUseTheLongReference) {
  // n points first: the point class takes 1 and the line class then takes
  // n + 2; the second line refers back to it.
  const struct {
    std::int32_t points;
    std::string secondLineTag;
  } cases[] = {
      {32764, std::string("\xFE\xFF", 2)},                  // 32766 = 0x7FFE
      {32765, std::string("\xFF\x7F\xFF\x7F\x00\x80", 6)},  // 32767
      {32766, std::string("\xFF\x7F\x00\x80\x00\x80", 6)},  // 32768
      {70000, std::string("\xFF\x7F\x72\x11\x01\x80", 6)},  // 70002
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    EntityList list;
    test::Bytes file;
    test::EntityBytes e(file, 600);
    file.count(c.points + 2);
    for (std::int32_t i = 0; i < c.points; ++i) {
      Add(list, list.Points, kPoint, Point(i));
      e.tag("CDataTen").point(Point(i));
    }
    Add(list, list.Lines, kLine, Line(1.0));
    e.tag("CDataSen").line(Line(1.0));
    Add(list, list.Lines, kLine, Line(2.0));
    // Spelled out by hand in place of e.tag, so that the expected form of the reference is the one
    // in the table.
    file.raw(c.secondLineTag);
    test::EntityBytes(file, 600).line(Line(2.0));

    EXPECT_EQ(Write(600, list), file.str());
    ClassTagState tags;
    EXPECT_EQ(ReadWhole(file, 600, &tags), list);
    // One number for the point class and one for each point come first, so with 32764 points the
    // line class takes 32766.
    EXPECT_EQ(tags.ClassRegistry[kLine], static_cast<std::uint32_t>(c.points + 2));
  }
}

TEST(EntityStream, ReadsALongReferenceWithOrWithoutBit31) {
  for (std::uint32_t value : {0x80000001u, 0x00000001u}) {
    test::Bytes file;
    test::EntityBytes e(file, 600);
    file.count(2);
    e.tag("CDataTen").point(Point(1.0));
    // Class 1 would fit the short form. The reader accepts the long form for small numbers too.
    file.u16(0x7FFF).u32(value);
    e.point(Point(2.0));
    EXPECT_EQ(ReadWhole(file, 600).Points.size(), 2u) << value;
  }
}

TEST(EntityStream, SchemaNumberIsNotCheckedAndIsWrittenAsTheVersion) {
  test::Bytes file;
  test::EntityBytes e(file, 600);
  file.count(1);
  e.newClass(1234, "CDataTen").point(Point(1.0));
  EntityList list = ReadWhole(file, 600);
  ASSERT_EQ(list.Points.size(), 1u);
  // The schema 1234 from the file is not kept: the new-class tag gets the version passed to the
  // writer, 351 = 0x015F.
  const std::string written = Write(351, list);
  EXPECT_EQ(written.substr(2, 4), std::string("\xFF\xFF\x5F\x01", 4));  // 351
}

// Whether the four bytes of the colour are present depends on the pen colour and not on the value,
// so a colour of 0 with pen colour 10 is still written. The size without it is 2 + 16 + 15 + 64 =
// 97 bytes, where the 16 are mark, schema, name length and the ten letters of CDataSolid.
TEST(EntityStream, SolidColourIsStoredOnlyWithPenColor10) {
  const struct {
    std::uint16_t penColor;
    std::int32_t solidColor;
    bool inFile;
  } cases[] = {{10, 0x123456, true}, {10, 0, true}, {3, 0x123456, false}, {0, 0x123456, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.penColor);
    EntityList list;
    Add(list, list.Solids, kSolid, Solid(c.penColor, c.solidColor));
    const std::string written = Write(600, list);
    const std::size_t plainSize = 2 + 16 + 15 + 64;  // count, tag, attributes, R1-R8
    EXPECT_EQ(written.size(), plainSize + (c.inFile ? 4 : 0));
    const EntityList back = ReadWhole(written, 600);
    ASSERT_EQ(back.Solids.size(), 1u);
    // A colour that is not in the file reads as 0, so 0x123456 is lost with pen colour 3 or 0.
    EXPECT_EQ(back.Solids[0].SolidColor, c.inFile ? c.solidColor : 0);
  }
}

// Cleaning takes out control characters and the lower-case pair ^m. A string that had content but
// loses all of it becomes one blank, while an empty one stays empty. In the double-byte case 0x5E
// is '^' and 0x01 a control code, but each is the second byte of a character and must not be
// judged alone.
TEST(EntityStream, TextStringsAreCleanedOnWriting) {
  const struct {
    ArchiveString stored;
    ArchiveString written;
  } cases[] = {
      {"A^mB", "AB"},
      {"A^MB", "A^MB"},
      {"one\r\ntwo", "onetwo"},
      {"\r\n", " "},
      {"^m", " "},
      {"", ""},
      {"\x83\x5E\x83\x01", "\x83\x5E\x83\x01"},  // double-byte characters stay whole
      {ArchiveString(std::string("A\0^\0m\0\r\0B\0", 10), true),
       ArchiveString(std::string("A\0B\0", 4), true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.Bytes);
    EntityList list;
    Add(list, list.Texts, kText, Text(c.stored, c.stored));
    test::Bytes want;
    test::EntityBytes(want, 600).tag("CDataMoji").text(Text(c.written, c.written));
    EXPECT_EQ(Write(600, list).substr(2), want.str());
    // The cleaning works on what is written; the list in memory keeps the stored text.
    EXPECT_EQ(list.Texts[0].String2, c.stored);
  }
}

// The rule needs the string to begin with exactly ^@BM%temp%, in this case and complete, and
// removes the six characters of %temp%. Cleaning runs before it, so a trailing \r is gone by then.
// In the wide case 22 bytes become 10.
TEST(EntityStream, TempFolderRuleTakesOutPercentTempOfEntityTexts) {
  const struct {
    ArchiveString stored;
    ArchiveString written;
  } cases[] = {
      {"^@BM%temp%", "^@BM"},
      {"^@BM%temp%plan.bmp,100,50", "^@BMplan.bmp,100,50"},
      {"^@BM%temp%\r", "^@BM"},  // cleaned first
      {"^@BMplan.bmp", "^@BMplan.bmp"},
      {"^@BM%TEMP%a", "^@BM%TEMP%a"},
      {"x^@BM%temp%", "x^@BM%temp%"},
      {"^@BM%tem", "^@BM%tem"},
      {ArchiveString(std::string("^\0@\0B\0M\0%\0t\0e\0m\0p\0%\0a\0", 22), true),
       ArchiveString(std::string("^\0@\0B\0M\0a\0", 10), true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.Bytes);
    EntityList list;
    Add(list, list.Texts, kText, Text(c.stored, c.stored));
    TEntSunpo d = Dimension();
    d.DimText = Text(c.stored, c.stored);
    Add(list, list.Dimensions, kDimension, d);

    // String2 of an entity text only; String1 and the dimension's text are
    // only cleaned.
    const ArchiveString cleaned = CleanStoredText(c.stored);
    TEntSunpo wantDimension = d;
    wantDimension.DimText = Text(cleaned, cleaned);
    test::Bytes want;
    want.count(2);
    test::EntityBytes e(want, 600);
    e.tag("CDataMoji").text(Text(cleaned, c.written));
    e.tag("CDataSunpou").dimension(wantDimension);

    StreamOptions jws;
    jws.StripTempFromText = true;
    EXPECT_EQ(Write(600, list, nullptr, jws), want.str());

    // With the default options the text is cleaned but %temp% stays in it.
    test::Bytes plain;
    plain.count(2);
    test::EntityBytes p(plain, 600);
    p.tag("CDataMoji").text(Text(cleaned, cleaned));
    p.tag("CDataSunpou").dimension(wantDimension);
    EXPECT_EQ(Write(600, list), plain.str());
  }
}

// Entries naming no record write nothing and are not counted either: a
// count of objects that are not there would make the file unreadable.
TEST(EntityStream, EntriesNamingNoRecordWriteNothing) {
  EntityList list;
  // Three ways to name nothing: a kind outside the known ones, an index past the end of an empty
  // vector and a negative index.
  list.EntityOrder.push_back({9, 0});
  list.EntityOrder.push_back({kLine, 5});
  list.EntityOrder.push_back({kPoint, -1});
  Add(list, list.Points, kPoint, Point(1.0));

  // The count is 1 although EntityOrder has four entries.
  test::Bytes want;
  want.count(1);
  test::EntityBytes(want, 600).tag("CDataTen").point(Point(1.0));
  EXPECT_EQ(Write(600, list), want.str());

  // The same in a block definition.
  TEntBlockDef def;
  def.Entities = list;
  std::vector<TEntBlockDef> defs{def};
  ByteWriter out;
  ClassTagState tags;
  WriteBlockDefs(out, 600, defs, tags);
  const std::string written = out.Take();
  ByteCursor in(written);
  std::vector<TEntBlockDef> read;
  ClassTagState readTags;
  ASSERT_TRUE(ReadBlockDefs(in, 600, read, readTags)) << in.Error().Message();
  ASSERT_EQ(read.size(), 1u);
  // Only the points are compared, because the stored EntityOrder still holds the three entries
  // that were skipped on writing.
  EXPECT_EQ(read[0].Entities.Points, list.Points);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(EntityStream, UnreadableObjectsFailTheRead) {
  // Each stream starts with the entity count 3 and one good point.
  auto start = [](test::Bytes& b) {
    b.count(3);
    // The class takes number 1 and the point 2. The cases below build on this: 0x8002 names the
    // point, and 0x8009 a number nobody has yet.
    test::EntityBytes(b, 600).newClass(600, "CDataTen").point(Point(1.0));
  };
  const struct {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing and convert
    // to it.
    void (*tail)(test::Bytes&);
    const char* what;
  } cases[] = {
      {"unknown class name", [](test::Bytes& b) { b.u16(0xFFFF).u16(600).u16(8).raw("CDataXyz"); },
       "unknown class"},
      {"class names are compared with their case",
       [](test::Bytes& b) { b.u16(0xFFFF).u16(600).u16(8).raw("cdatasen"); }, "unknown class"},
      {"back-reference to index 0", [](test::Bytes& b) { b.u16(0x8000); }, "no entity class"},
      {"back-reference to an object, not a class", [](test::Bytes& b) { b.u16(0x8002); },
       "no entity class"},
      {"back-reference to a number not yet given", [](test::Bytes& b) { b.u16(0x8009); },
       "no entity class"},
      {"long back-reference to no class", [](test::Bytes& b) { b.u16(0x7FFF).u32(0x80000000u); },
       "no entity class"},
      {"tag below 0x8000", [](test::Bytes& b) { b.u16(0x0001); }, "no entity class"},
      {"class name longer than 2048 bytes",
       [](test::Bytes& b) { b.u16(0xFFFF).u16(600).u16(2049).fill(2049, 'C'); }, "name buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Bytes file;
    start(file);
    const std::size_t failAt = file.size();
    c.tail(file);
    // Two more records and some zeros follow the bad tag, so that the read fails on the tag and
    // not on the entity count or the end of the data.
    test::EntityBytes(file, 600).point(Point(2.0)).point(Point(3.0));
    file.fill(64, 0);
    ByteCursor in(file);
    EntityList list;
    ClassTagState tags;
    EXPECT_FALSE(ReadEntityList(in, 600, list, tags));
    EXPECT_FALSE(in.Ok());
    // The message and the offset show that the intended check stopped the read, and that the count
    // and the first point had passed.
    EXPECT_NE(in.Error().What.find(c.what), std::string::npos) << in.Error().What;
    EXPECT_GE(in.Error().Offset, failAt);
    // What was read before the failure stays.
    EXPECT_EQ(list.Points.size(), 1u);
  }
}

// The limit is inclusive: 2048 bytes fit a limit of 2048 and 2049 do not. The read fails either
// way, since no class has such a name, so the message has to tell the two apart.
TEST(EntityStream, ClassNameLimitIsTheCallers) {
  const struct {
    std::size_t limit;
    std::uint16_t length;
    bool nameTooLong;
  } cases[] = {{2048, 2048, false}, {2048, 2049, true}, {200, 200, false}, {200, 201, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " of " << c.limit);
    test::Bytes file;
    file.count(1).u16(0xFFFF).u16(600).u16(c.length).fill(c.length, 'X');
    ByteCursor in(file);
    EntityList list;
    ClassTagState tags;
    StreamOptions options;
    options.ClassNameLimit = c.limit;
    EXPECT_FALSE(ReadEntityList(in, 600, list, tags, options));
    // A name that fits is taken and then found unknown.
    EXPECT_EQ(in.Error().What.find("name buffer") != std::string::npos, c.nameTooLong)
        << in.Error().What;
  }
}

// The count is held against the bytes that are left. Three plain points with short tags take 3 *
// 37 = 111 bytes, 2 for the tag and 35 for the record, and only 110 follow. 0xFFFFFFF0 would be
// -16 as a signed number, so it must not slip through a signed comparison.
TEST(EntityStream, ImpossibleCountsFailBeforeAnythingIsSized) {
  const struct {
    const char* name;
    test::Bytes file;
  } cases[] = {
      {"four billion", test::Bytes().u16(0xFFFF).u32(0xFFFFFFF0u)},
      {"two billion", test::Bytes().u16(0xFFFF).i32(0x7FFFFFFF).fill(100, 0)},
      {"more points than bytes", test::Bytes().count(3).fill(3 * 37 - 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteCursor in(c.file);
    EntityList list;
    ClassTagState tags;
    EXPECT_FALSE(ReadEntityList(in, 600, list, tags));
    EXPECT_NE(in.Error().What.find("entity count"), std::string::npos) << in.Error().What;
    // Capacity and not size, because a reserve for the claimed count would leave the size at 0.
    EXPECT_EQ(list.EntityOrder.capacity(), 0u);
  }
}

TEST(EntityStream, EveryShortPrefixFailsTheRead) {
  for (std::int32_t version : {350, 600}) {
    SCOPED_TRACE(version);
    // Pen style 100 adds the marker fields to the point, so the prefixes also end inside those.
    TEntTen marker = Point(1.0);
    marker.Attr.PenStyle = 100;
    marker.MarkerCode = 2;
    test::Bytes file;
    test::EntityBytes e(file, version);
    file.count(7);
    e.tag("CDataTen").point(marker);
    e.tag("CDataSen").line(Line(2.0));
    // 300 characters are too many for a one-byte length, so cuts fall within a longer length field
    // as well.
    e.tag("CDataMoji").text(Text("s", std::string(300, 'x')));
    e.tag("CDataSolid").solid(Solid(10, 5));
    e.tag("CDataSunpou").dimension(Dimension());
    e.tag("CDataBlock").block(Block(1));
    e.tag("CDataTen").point(Point(3.0));
    file.count(1);
    // The same builder goes on after the entities, so the definition's class and the arc inside it
    // take the next numbers of the one sequence.
    e.tag("CDataList").blockDef(MakeAttr(0, 0), 0, 0, 0x80000000u, "b", 1, "12345678");
    e.tag("CDataEnko").arc(Arc(1.0));

    auto readAll = [&](std::string_view bytes) {
      ByteCursor in(bytes);
      EntityList list;
      std::vector<TEntBlockDef> defs;
      ClassTagState tags;
      // Both readers share `tags`, and the second does not run once the first has failed. The
      // returned value must agree with the state of the cursor.
      const bool ok =
          ReadEntityList(in, version, list, tags) && ReadBlockDefs(in, version, defs, tags);
      EXPECT_EQ(ok, in.Ok());
      return ok;
    };
    for (std::size_t n = 0; n < file.size(); ++n) {
      EXPECT_FALSE(readAll(std::string_view(file).substr(0, n))) << n;
    }
    // The full stream reads well, so the prefixes above fail for their length alone.
    EXPECT_TRUE(readAll(file));
  }
}

}  // namespace
}  // namespace sarumo
