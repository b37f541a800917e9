/*
 * Checks how JWW drawings are recognised, listed, loaded, visited and saved, by path and from
 * bytes in memory. The tests compose a drawing from a built header and a body of records, read it
 * into a document and an image list, and often save it again to compare the result with the input
 * byte by byte. The input is mostly chosen so that the writer leaves it alone; where it does not,
 * the expected bytes are the input with the changed fields patched. Other tests cut or patch a
 * good drawing and check the reported error. From version 700 on, a body must end with an image
 * section, even an empty one.
 */
#include "jww/jww_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "drawing_fixture.h"
#include "entity_builder.h"
#include "jww_builder.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::JwwBuilder;

// Values the writer keeps as they are (pen style 1, colour 1).
TEntTen Point(double x, std::int32_t temporary) {
  // Y is fixed, so the tests tell points apart by X: 1 and 3 in the entity list, 9 in the block
  // definition.
  return test::Pt(x, 2.0, temporary);
}

// Entity list and block definitions: point, line, point, text; one
// definition holding a point.
std::string SmallStream(std::int32_t version, const ArchiveString& text = "note") {
  test::Bytes b;
  // One EntityBytes serves the entity list and the definitions, because class tags in an MFC
  // archive refer back to classes introduced anywhere earlier in the stream.
  test::EntityBytes e(b, version);
  // The count must equal the number of records tagged below it, here 4. In the same way the last
  // argument of blockDef is the number of records that follow inside that definition.
  b.count(4);
  e.tag("CDataTen").point(Point(1, 1));
  e.tag("CDataSen").line(test::Line(0, 0, 5, 5));
  e.tag("CDataTen").point(Point(3, 0));
  e.tag("CDataMoji").text(test::Text(1, 1, text));
  b.count(1);
  e.tag("CDataList").blockDef(test::MakeAttr(0, 0), 0, 0, 0, "def", 1);
  e.tag("CDataTen").point(Point(9, 1));
  return b.str();
}

// A drawing the writer gives back byte for byte (see drawing_fixture.h for
// the header values it keeps).
std::string KeptDrawing(std::int32_t version) {
  // SplitValue has to be one the writer keeps, and that depends on the version: at 600, for
  // instance, a 3 is saved as 13.
  JwwBuilder b(version);
  b.Memo("plan").Split(version >= 600 ? 15 : 5).Body(SmallStream(version));
  // An image count of 0. Version 700 reads this section, so a drawing without it would end too
  // early; at 600 the same four bytes would be trailing data and be lost on saving.
  if (version >= 700) b.Body(test::Bytes().i32(0).str());
  return b.Build();
}

// GoogleTest makes a new fixture for each test, but within one test doc_ and images_ carry over
// from load to load. Tests that loop over versions therefore also check that a load replaces the
// drawing held before instead of adding to it.
class JwwFileTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty path, the names joined to
  // it would be relative and the files would land in the current directory.
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
  // Loops pass the same name again and again, so the bytes of a later call have to replace those
  // of an earlier one.
  fs::path File(const std::string& name, const std::string& bytes) const {
    const fs::path path = scratch_ / name;
    test::WriteFileBytes(path, bytes);
    return path;
  }
  // Name and bytes of each image held.
  std::vector<std::string> Images() const {
    // Gives "NAME=BYTES" in list order, so one comparison covers number, order, names and
    // contents. The name is taken as stored, without its Wide flag.
    std::vector<std::string> held;
    for (const auto& image : images_.BoundImages)
      held.push_back(image.Name.Bytes + "=" + image.Bytes);
    return held;
  }

  test::ScratchDir scratch_;
  BoundImageList images_;
  JwwDocument doc_;
};

TEST_F(JwwFileTest, SignatureTest) {
  const struct {
    const char* what;
    // The cases with a zero byte give the length 8, because a std::string made from a plain
    // literal ends at the first zero: "JwwData\0" would shrink to the seven-byte case.
    std::string bytes;
    bool jww;
  } cases[] = {
      {"signature and more", "JwwData.\x58\x02\x00\x00rest", true},
      {"signature alone", "JwwData.", true},
      {"seven bytes", "JwwData", false},
      {"upper case", "JWWDATA.", false},
      {"zero byte for the dot", std::string("JwwData\0", 8), false},
      {"zero byte inside", std::string("Jww\0ata.", 8), false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJwwFile(File("s.jww", c.bytes)), c.jww) << c.what;
  // A path that cannot be read as a file, whether missing or a directory, is simply not a drawing.
  EXPECT_FALSE(IsJwwFile(scratch_ / "missing.jww"));
  EXPECT_FALSE(IsJwwFile(scratch_.path()));
}

TEST_F(JwwFileTest, ListInfoReadsVersionAndMemoOfAnyVersion) {
  // The list shows the version of every drawing, also of one the load refuses.
  for (std::int32_t version : {100, 219, 226, 600, 700, 701, 800}) {
    JwwBuilder b(version);
    b.Memo("memo of " + std::to_string(version));
    b.Values.Layers[0].Name = "kept out of the document";
    // The file holds a header and no body, so the list read must succeed without reaching any
    // entity. The layer name set above is in the header but must not arrive in the document.
    ASSERT_TRUE(ReadJwwListInfo(File("l.jww", b.Header()), doc_)) << version;
    EXPECT_EQ(doc_.Header.Version, version);
    EXPECT_EQ(doc_.Header.Memo.Bytes, "memo of " + std::to_string(version));
    EXPECT_EQ(doc_.Header.Signature, "JwwData.");
    EXPECT_TRUE(doc_.Layers[0].Name.Empty());
  }
  EXPECT_FALSE(ReadJwwListInfo(scratch_ / "missing.jww", doc_));
}

// The list read goes as far as N45, N46 and no further; below version 220 it
// stops before the block that holds SplitValue.
TEST_F(JwwFileTest, ListInfoNeedsTheHeaderUpToTheVersionBlock) {
  // Each row adds the sizes of the fields its version brings: SplitValue is 4 bytes; five int32
  // and five doubles add 20 + 40 to make 64; four doubles add 32 to make 96; two int32 add 8 to
  // make 104.
  const struct {
    std::int32_t version;
    std::size_t needed;  // bytes needed from the SplitValue offset on
  } cases[] = {
      {219, 0},    // N30-N39 and SplitValue are not read: need up to N29's tables only
      {220, 4},    // up to SplitValue
      {223, 64},   // N40-N44, R37-R41 too
      {225, 96},   // R42-R45 too
      {600, 104},  // N45, N46 too
  };
  for (const auto& c : cases) {
    JwwBuilder b(c.version);
    b.Memo("m");
    const std::string header = b.Header();
    std::size_t end = b.Offsets().SplitValue + c.needed;
    // Ten int32 values, 40 bytes, lie directly before SplitValue, so the part needed below version
    // 220 ends that much earlier.
    if (c.version < 220) end -= 40;  // N30-N39 are part of the block too
    EXPECT_TRUE(ReadJwwListInfoFromBytes(std::string_view(header).substr(0, end), doc_))
        << c.version;
    EXPECT_EQ(doc_.Header.Memo.Bytes, "m");
    // Success at end and failure one byte earlier pin the exact length; a read that went too far
    // would fail the first check, one that stopped too soon would pass this one.
    EXPECT_FALSE(ReadJwwListInfoFromBytes(std::string_view(header).substr(0, end - 1), doc_))
        << c.version;
    EXPECT_TRUE(ReadJwwListInfo(File("cut.jww", header.substr(0, end)), doc_)) << c.version;
  }
  // A file that ends inside the layer tables.
  const std::string header = JwwBuilder(600).Header();
  EXPECT_FALSE(ReadJwwListInfo(File("short.jww", header.substr(0, 1000)), doc_));
  EXPECT_EQ(doc_.Header.Version, 600);  // what was read stays
}

TEST_F(JwwFileTest, ListInfoReadsHeadersLongerThanItsFirstPrefix) {
  JwwBuilder b(600);
  b.Memo("long");
  // Five names of 60,000 bytes push the header past 300,000 bytes, so the list read has to fetch
  // more of the file than it first took. The cut at 250,000 cannot hold the names and must fail,
  // however much is fetched.
  for (int i = 0; i < 5; ++i)
    b.Values.Layers[static_cast<std::size_t>(i)].Name = std::string(60000, 'n');
  const std::string header = b.Header();
  ASSERT_GT(header.size(), 300000u);
  EXPECT_TRUE(ReadJwwListInfo(File("long.jww", header), doc_));
  EXPECT_EQ(doc_.Header.Memo.Bytes, "long");
  EXPECT_FALSE(ReadJwwListInfo(File("cut.jww", header.substr(0, 250000)), doc_));
}

TEST_F(JwwFileTest, ListInfoDiscardsTheDrawingHeldBefore) {
  ASSERT_TRUE(LoadJww(File("a.jww", KeptDrawing(600)), doc_, images_));
  ASSERT_FALSE(doc_.Entities.Points.empty());
  // This file has only a header, so any entity or definition still found afterwards would be left
  // over from a.jww.
  ASSERT_TRUE(ReadJwwListInfo(File("b.jww", JwwBuilder(351).Header()), doc_));
  EXPECT_TRUE(doc_.Entities.EntityOrder.empty());
  EXPECT_TRUE(doc_.Entities.Points.empty());
  EXPECT_TRUE(doc_.BlockDefs.empty());
  EXPECT_EQ(doc_.Header.R[3], 1.0);
}

TEST_F(JwwFileTest, LoadAndSaveGiveBackAKeptDrawingByteForByte) {
  for (std::int32_t version : {230, 351, 420, 600, 700}) {
    const std::string file = KeptDrawing(version);
    FormatError error;
    ASSERT_TRUE(LoadJww(File("k.jww", file), doc_, images_, &error))
        << version << ": " << error.Message();
    // EntityCount covers all kinds in the entity list: two points, a line and a text. The
    // definition's point is held in its own Entities, which is why Points has 2 and not 3.
    EXPECT_EQ(doc_.Entities.EntityCount(), 4);
    EXPECT_EQ(doc_.Entities.Points.size(), 2u);
    EXPECT_EQ(doc_.Entities.Points[1].X, 3.0);
    ASSERT_EQ(doc_.BlockDefCount(), 1);
    EXPECT_EQ(doc_.BlockDefs[0].Entities.Points[0].X, 9.0);
    EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(version, doc_, images_), file), "") << version;

    const fs::path out = scratch_ / "out.jww";
    ASSERT_TRUE(SaveJww(out, version, doc_, images_));
    EXPECT_EQ(test::ByteDifference(test::ReadFileBytes(out), file), "") << version;
  }
}

// Texts of 65,534 bytes and more take the uint32 length form and are kept
// whole through a load and a save.
TEST_F(JwwFileTest, LongTextsAreWrittenWhole) {
  JwwBuilder b(600);
  b.Memo(std::string(70000, 'm')).Split(15);
  b.Values.Layers[3].Name = test::WideString(std::u16string(70000, u'n'));
  b.Body(SmallStream(600, std::string(65534, 't')));
  const std::string file = b.Build();
  // The length 70,000 is expected as the byte FF, then FFFF, then the uint32: FF FF FF 70 11 01
  // 00. The two first parts are escapes that send the reader on to the next wider form. Looking
  // for it in the input proves that the test really covers the long form.
  ASSERT_NE(file.find(test::Bytes().u8(0xFF).u16(0xFFFF).u32(70000).raw("mmm").str()),
            std::string::npos);
  FormatError error;
  ASSERT_TRUE(LoadJwwFromBytes(file, doc_, images_, &error)) << error.Message();
  EXPECT_EQ(doc_.Header.Memo.Bytes.size(), 70000u);
  // Bytes.size() counts bytes, so 70,000 UTF-16 units give 140,000.
  EXPECT_EQ(doc_.Layers[3].Name.Bytes.size(), 140000u);
  EXPECT_EQ(doc_.Entities.Texts[0].String2.Bytes.size(), 65534u);
  std::string saveError;
  EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(600, doc_, images_, 0, &saveError), file), "");
  EXPECT_EQ(saveError, "");
}

TEST_F(JwwFileTest, HeaderChangesOfTheWriterShowInTheSavedDrawing) {
  JwwBuilder b(600);
  b.N(3, 7).N(16, 9).N(22, 5).N(23, -150).Split(3).Body(SmallStream(600));
  const std::string file = b.Build();
  ASSERT_TRUE(LoadJwwFromBytes(file, doc_, images_));
  // Starts from the input and replaces fields by others of equal length, so the offsets stay valid
  // and a change by the writer to any other byte fails the comparison.
  std::string want = file;
  const test::JwwHeaderOffsets at = b.Offsets();
  want.replace(at.Item6, 56, std::string(56, '\0'));
  want.replace(at.N22, 4, std::string(4, '\0'));
  want.replace(at.SplitValue, 4, test::Bytes().i32(13).str());  // N23 stays above 420
  EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(600, doc_, images_), want), "");
}

TEST_F(JwwFileTest, LoadRefusesVersionsOutsideTheKnownLayouts) {
  const struct {
    std::int32_t version;
    const char* reason;  // nullptr: loads
  } cases[] = {
      {0, "is not read"},
      {219, "is not read"},
      {220, nullptr},
      {221, "is not read"},
      {222, "is not read"},
      {223, nullptr},
      {224, "is not read"},
      {225, nullptr},
      {226, "is not read"},
      {229, "is not read"},
      {230, nullptr},
      {231, "is not read"},
      {250, "is not read"},
      {299, "is not read"},
      {300, nullptr},
      {699, nullptr},
      {700, nullptr},
      {701, "is newer than any this program reads"},
      {800, "is newer than any this program reads"},
      {100000, "is newer than any this program reads"},
  };
  for (const auto& c : cases) {
    JwwBuilder b(c.version);
    b.EmptyBody();
    if (c.version >= 700) b.Body(test::Bytes().i32(0).str());  // no images
    FormatError error;
    const bool loaded = LoadJww(File("v.jww", b.Build()), doc_, images_, &error);
    EXPECT_EQ(loaded, c.reason == nullptr) << c.version << ": " << error.Message();
    // The version is stored even when the load refuses it, so a caller can still tell which
    // version the drawing has.
    EXPECT_EQ(doc_.Header.Version, c.version);
    if (c.reason != nullptr) {
      EXPECT_EQ(error.What, "format version " + std::to_string(c.version) + " " + c.reason);
      // The version follows the eight bytes of the signature, so the error points at offset 8.
      EXPECT_EQ(error.Offset, 8u);
      EXPECT_EQ(error.Version, c.version);
      EXPECT_EQ(error.Place.Section, FormatSection::kHeader);
    }
  }
}

TEST_F(JwwFileTest, LoadFailsOnAFileCutShort) {
  const std::string file = KeptDrawing(600);
  // The memo must be the one KeptDrawing uses, since its length moves the end of the header.
  // SplitValue takes four bytes whatever its value, so it need not be set here.
  const std::size_t header = JwwBuilder(600).Memo("plan").Header().size();
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{7}, header - 1, header + 1, header + 40, file.size() - 1}) {
    FormatError error;
    EXPECT_FALSE(LoadJwwFromBytes(std::string_view(file).substr(0, cut), doc_, images_, &error))
        << cut;
    EXPECT_LE(error.Offset, cut) << cut;
    EXPECT_FALSE(error.What.empty()) << cut;
    // A load that fails late can leave part of the drawing in doc_; freeing has to work on such a
    // partly filled document too.
    FreeJwwDocument(doc_);
    EXPECT_TRUE(doc_.Entities.Points.empty());
  }
  EXPECT_FALSE(LoadJww(scratch_ / "missing.jww", doc_, images_));
}

// Bytes after the last section are not kept, but counted for the caller:
// after the block definitions before 7.00, after the images from 7.00 on.
TEST_F(JwwFileTest, BytesAfterTheLastSectionAreCountedAndDropped) {
  for (std::int32_t version : {600, 700}) {
    const std::string file = KeptDrawing(version);
    for (const std::string& after : {std::string(), std::string("trailing bytes")}) {
      // 99 is a value no case expects, so a load that forgot to set the count would show, also
      // where the right answer is 0.
      std::size_t trailing = 99;
      ASSERT_TRUE(LoadJwwFromBytes(file + after, doc_, images_, nullptr, &trailing)) << version;
      EXPECT_EQ(trailing, after.size()) << version;
      EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(version, doc_, images_), file), "") << version;
      trailing = 99;
      ASSERT_TRUE(LoadJww(File("t.jww", file + after), doc_, images_, nullptr, &trailing));
      EXPECT_EQ(trailing, after.size()) << version;
    }
  }
  std::size_t trailing = 99;
  EXPECT_FALSE(
      LoadJwwFromBytes(KeptDrawing(600).substr(0, 5000), doc_, images_, nullptr, &trailing));
  // A failed load sets the count to 0 too, whether the bytes end early or the file is missing.
  EXPECT_EQ(trailing, 0u);
  trailing = 99;
  EXPECT_FALSE(LoadJww(scratch_ / "missing.jww", doc_, images_, nullptr, &trailing));
  EXPECT_EQ(trailing, 0u);
}

// A version-600 drawing has no image section: bytes that would make one are
// not read, and the image list is left as it was.
TEST_F(JwwFileTest, ImagesOnlyFromVersion700) {
  TBindImageType kept;
  kept.Name = "x.bmp";
  kept.Size = 1;
  kept.Bytes = "X";
  images_.BoundImages = {kept};
  const std::string section = test::Bytes().i32(1).str("y.bmp").i32(1).raw("Y").str();
  JwwBuilder b(600);
  // The text refers to x.bmp, which images_ holds, so a save that wrote images at version 600
  // would show up as extra bytes.
  b.Split(15).Body(SmallStream(600, "^@BM%temp%x.bmp,1")).Body(section);
  ASSERT_TRUE(LoadJwwFromBytes(b.Build(), doc_, images_));
  EXPECT_EQ(Images(), (std::vector<std::string>{"x.bmp=X"}));
  const std::string file = b.Build();
  // The 15 bytes of the section (count 4, name 6, size 4, contents 1) are trailing data at this
  // version and are missing from the saved file.
  EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(600, doc_, images_),
                                 file.substr(0, file.size() - section.size())),
            "");
}

TEST_F(JwwFileTest, Version700KeepsTheImagesItsTextsReferTo) {
  JwwBuilder b(700);
  b.Split(15).Body(SmallStream(700, "^@BM%temp%PIC.BMP,100,200"));
  // Only the common beginning of input and expected output: at version 700 it needs an image
  // section after it to load.
  const std::string stream = b.Build();
  const std::string withImages = stream + test::Bytes()
                                              .i32(2)
                                              .str("pic.bmp")
                                              .i32(3)
                                              .raw("PIC")
                                              .str("unused.bmp")
                                              .i32(2)
                                              .raw("UU")
                                              .str();
  ASSERT_TRUE(LoadJwwFromBytes(withImages, doc_, images_));
  EXPECT_EQ(Images(), (std::vector<std::string>{"pic.bmp=PIC", "unused.bmp=UU"}));
  // The text's PIC.BMP matches pic.bmp because the case of ASCII letters is ignored, and the name
  // is written as stored. unused.bmp is loaded but no text refers to it, so the count falls from 2
  // to 1.
  const std::string want = stream + test::Bytes().i32(1).str("pic.bmp").i32(3).raw("PIC").str();
  EXPECT_EQ(test::ByteDifference(SaveJwwToBytes(700, doc_, images_), want), "");
}

TEST_F(JwwFileTest, ALoadEndingInsideAnImageFails) {
  JwwBuilder b(700);
  b.Body(SmallStream(700, "^@BM%temp%a.bmp,"));
  // a.bmp is complete; b.bmp announces 10 bytes and has 2, so the load fails in the contents of
  // the second image.
  b.Body(test::Bytes().i32(2).str("a.bmp").i32(3).raw("AAA").str("b.bmp").i32(10).raw("BB").str());
  FormatError error;
  EXPECT_FALSE(LoadJww(File("cut.jww", b.Build()), doc_, images_, &error));
  EXPECT_EQ(error.What, "image bytes");
}

// Passes over every record, for the load that keeps none.
class NoVisitor : public RecordVisitor {
 public:
  void Record(const TEntSen&) override {}
  void Record(const TEntEnko&) override {}
  void Record(const TEntTen&) override {}
  void Record(const TEntMoji&) override {}
  void Record(const TEntSunpo&) override {}
  void Record(const TEntSolid&) override {}
  void Record(const TEntBlock&) override {}
  void BlockDef(const TEntBlockDef&) override {}
};

// Puts the place into one string, so that a failed comparison prints all four parts. A definition,
// record or kind of 0 means that the failure lies outside one or before it was known.
std::string PlaceOf(const FormatError& error) {
  const FormatPlace& p = error.Place;
  return "section " + std::to_string(static_cast<int>(p.Section)) + ", definition " +
         std::to_string(p.BlockDef) + ", record " + std::to_string(p.Record) + ", kind " +
         std::to_string(p.RecordKind);
}

// A failed load says where in the drawing it failed, as the readers around
// the failing read place it: the section, the block definition and the
// record (counted from 1 in their lists) with its kind. The load that keeps
// nothing (the point count's) says the same.
TEST_F(JwwFileTest, AFailedLoadSaysWhereInTheDrawing) {
  // Line, text, point, dimension; two block definitions, the second holding
  // a point and a text; two images.
  const std::int32_t version = 700;
  test::Bytes b;
  test::EntityBytes e(b, version);
  b.count(4);
  e.tag("CDataSen").line(test::Line(0, 0, 5, 5));
  e.tag("CDataMoji").text(test::Text(1, 1, "^@BM%temp%a.bmp,"));
  // The offsets noted here count from the start of the body and point at a class tag, or at a
  // section's or image's first byte; the cases add the header's size to get a position in the
  // file.
  const std::size_t third = b.size();
  e.tag("CDataTen").point(Point(1, 1));
  e.tag("CDataSunpou").dimension(test::Dim(0, {}));
  b.count(2);
  e.tag("CDataList").blockDef(test::MakeAttr(0, 0), 0, 0, 0, "first", 1);
  e.tag("CDataTen").point(Point(2, 0));
  const std::size_t secondDef = b.size();
  e.tag("CDataList").blockDef(test::MakeAttr(0, 0), 0, 0, 0, "second", 2);
  e.tag("CDataTen").point(Point(3, 0));
  const std::size_t secondDefText = b.size();
  e.tag("CDataMoji").text(test::Text(1, 1, "note"));
  const std::size_t images = b.size();
  b.i32(2).str("a.bmp").i32(3).raw("AAA");
  const std::size_t secondImage = b.size();
  b.str("b.bmp").i32(4).raw("BBBB");
  JwwBuilder builder(version);
  builder.Split(15).Body(b);
  const std::string file = builder.Build();
  const std::size_t header = builder.Header().size();
  // The whole drawing must load, so that each failure below comes from its own cut or patch.
  ASSERT_TRUE(LoadJwwFromBytes(file, doc_, images_));

  // Overwrites two bytes, low byte first, in a copy of the file; the length stays the same and
  // nothing after them shifts. A new class is written as three 16-bit values and then its name, so
  // third + 6 hits the name and makes CDataTen into XXataTen. At secondDefText the class is
  // already known and its tag is just two bytes, which become a reference to number 999.
  auto patched = [&](std::size_t at, std::uint16_t value) {
    std::string bytes = file;
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
    FormatSection section;
    std::uint32_t blockDef, record;
    // Stays 0 until the class tag has been read: a cut one byte into the third record's tag gives
    // record 3 with kind 0, a cut 20 bytes in gives kPoint.
    std::int32_t kind;
    bool cut;
  } cases[] = {
      {"cut in the header", file.substr(0, header - 10), FormatSection::kHeader, 0, 0, 0, true},
      {"cut in the entity count", file.substr(0, header + 1), FormatSection::kEntityList, 0, 0, 0,
       true},
      {"cut inside the 3rd record", file.substr(0, header + third + 20), FormatSection::kEntityList,
       0, 3, kPoint, true},
      {"cut in the 3rd record's class tag", file.substr(0, header + third + 1),
       FormatSection::kEntityList, 0, 3, 0, true},
      {"cut in a definition's own fields", file.substr(0, header + secondDef + 9),
       FormatSection::kBlockDefs, 2, 0, 0, true},
      {"cut inside a definition's second record", file.substr(0, header + secondDefText + 60),
       FormatSection::kBlockDefs, 2, 2, kText, true},
      {"a class tag referring to no class in a definition",
       patched(header + secondDefText, 0x8000 + 999), FormatSection::kBlockDefs, 2, 2, 0, false},
      {"an unknown class in the entity list", patched(header + third + 6, 'X' | 'X' << 8),
       FormatSection::kEntityList, 0, 3, 0, false},
      {"cut in the image count", file.substr(0, header + images + 2), FormatSection::kBoundImages,
       0, 0, 0, true},
      {"cut inside the second image", file.substr(0, file.size() - 1), FormatSection::kBoundImages,
       0, 2, 0, true},
      {"cut in the second image's name", file.substr(0, header + secondImage + 2),
       FormatSection::kBoundImages, 0, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string want =
        PlaceOf(FormatError{"", 0, 0, FormatProblem::kDamaged, 0, 0,
                            FormatPlace{c.section, c.blockDef, c.record, c.kind}});
    FormatError error;
    ASSERT_FALSE(LoadJwwFromBytes(c.bytes, doc_, images_, &error));
    EXPECT_EQ(PlaceOf(error), want) << error.Message();
    // Need is above 0 only when the input ended too early; a bad class tag or name is damage that
    // more bytes would not cure.
    EXPECT_EQ(error.Need > 0, c.cut) << error.Message();
    if (c.cut) {
      EXPECT_EQ(error.Size, c.bytes.size());
    }
    NoVisitor visitor;
    FormatError visited;
    JwwDocument visitedHeader;
    // The visit is given no image list, yet the cuts in the image section must fail here as well,
    // so it has to read through that section too.
    ASSERT_FALSE(VisitJwwFromBytes(c.bytes, visitedHeader, visitor, &visited));
    EXPECT_EQ(PlaceOf(visited), want) << visited.Message();
    EXPECT_EQ(visited.Message(), error.Message());
  }
}

TEST_F(JwwFileTest, SaveReplacesAFileAndFailsWithoutLeavingOne) {
  ASSERT_TRUE(LoadJwwFromBytes(KeptDrawing(600), doc_, images_));
  const fs::path path = File("dest.jww", "old contents");
  ASSERT_TRUE(SaveJww(path, 600, doc_, images_));
  EXPECT_EQ(test::ReadFileBytes(path), KeptDrawing(600));

  EXPECT_FALSE(SaveJww(scratch_ / "no-such-folder" / "x.jww", 600, doc_, images_));

  // The drawing is longer than 1,000 bytes, so both saves with this writer fail part of the way
  // through.
  const FileWriter failing(1000);  // as a disk that fills up after 1,000 bytes
  const fs::path fresh = scratch_ / "fresh.jww";
  EXPECT_FALSE(SaveJww(fresh, 600, doc_, images_, failing));
  EXPECT_FALSE(fs::exists(fresh));
  File("kept.jww", "old contents");
  EXPECT_FALSE(SaveJww(scratch_ / "kept.jww", 600, doc_, images_, failing));
  // The old file survives a failed save, so the destination may be replaced only once the new
  // contents are complete.
  EXPECT_EQ(test::ReadFileBytes(scratch_ / "kept.jww"), "old contents");
  // Runs after successful and failed saves alike: neither may leave a file with ".sarumo-" in its
  // name in the folder.
  for (const auto& e : fs::directory_iterator(scratch_.path())) {
    EXPECT_EQ(PathText(e.path().filename()).find(".sarumo-"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace sarumo
