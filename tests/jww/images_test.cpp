#include "jww/images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_builder.h"
#include "drawing_fixture.h"
#include "jww_builder.h"

namespace sarumo {
namespace {

using test::WideString;

TEST(BoundImageNames, PlainFileNames) {
  const struct {
    ArchiveString name;
    bool plain;
  } cases[] = {
      {"a.bmp", true},
      {"", false},
      {".", false},
      {"..", false},
      {"...", true},
      {"a\\b.bmp", false},
      {"a/b.bmp", false},
      {"c:x.bmp", false},
      {"x.bmp:stream", false},
      {"\x95\x5C.bmp", true},      // 表.bmp: its 0x5C is the character's second byte
      {"\x95\x5C\\x.bmp", false},  // the next 0x5C stands alone
      {"ab\\", false},
      {"\x81:", false},   // ":" counts anywhere
      {"\x81/x", false},  // so does "/"
      {"x\x95", true},    // a lead byte at the end
      {WideString(u"画像.bmp"), true},
      {WideString(u"表"), true},
      {WideString(u"a\\b"), false},
      {WideString(u"a/b"), false},
      {WideString(u"C:x"), false},
      {WideString(u"."), false},
      {WideString(u".."), false},
      {ArchiveString("", true), false},
      {ArchiveString(std::string("a\0b", 3)), false},  // the file system would stop at the zero
      {ArchiveString(std::string("a\0\0\0", 4), true), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << testing::PrintToString(c.name.Bytes);
  }
}

class BoundImagesTest : public testing::Test {
 protected:
  BoundImageList images_;
};

// Each entry keeps its own bytes, even when another has the same name; only
// entries that can be written back (plain name, size above 0) keep any.
TEST_F(BoundImagesTest, ReadingKeepsEachImagesOwnBytes) {
  test::Bytes b;
  b.i32(8);
  b.str("a.bmp").i32(3).raw("AAA");
  b.str("zero.bmp").i32(0);               // no bytes
  b.str("").i32(5);                       // empty name: none of its bytes are read
  b.str("..\\up.bmp").i32(2).raw("UU");   // not plain: bytes skipped
  b.str("neg.bmp").i32(-4);               // no bytes
  b.str("a.bmp").i32(2).raw("BB");        // same name, bytes of its own
  b.str("\x95\x5C.bmp").i32(1).raw("C");  // 表.bmp
  AppendStoredString(b, WideString(u"画像.png"));
  b.i32(2).raw("DD");
  b.raw("tail");

  ByteCursor in(b);
  ASSERT_TRUE(ReadBoundImages(in, images_)) << in.Error().Message();
  EXPECT_EQ(in.Remaining(), 4u);
  ASSERT_EQ(images_.BoundImageCount(), 8);
  EXPECT_EQ(images_.BoundImages[2].Size, 5);
  EXPECT_EQ(images_.BoundImages[4].Size, -4);
  EXPECT_TRUE(images_.BoundImages[7].Name.Wide);
  std::vector<std::string> bytes;
  for (const TBindImageType& e : images_.BoundImages) bytes.push_back(e.Bytes);
  EXPECT_EQ(bytes, (std::vector<std::string>{"AAA", "", "", "", "", "BB", "C", "DD"}));
}

TEST_F(BoundImagesTest, ACountOfZeroOrLessHasNoEntries) {
  for (std::int32_t count : {0, -1, -2147483647 - 1}) {
    images_.BoundImages.push_back({"old.bmp", 1, false, "o"});
    test::Bytes b;
    b.i32(count).str("x.bmp").i32(1).raw("X");
    ByteCursor in(b);
    EXPECT_TRUE(ReadBoundImages(in, images_));
    EXPECT_EQ(in.Offset(), 4u);
    EXPECT_EQ(images_.BoundImageCount(), 0) << count;
  }
}

TEST_F(BoundImagesTest, ATruncatedSectionFails) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"image bytes cut short", test::Bytes().i32(1).str("a.bmp").i32(10).raw("12345").str()},
      {"size larger than the file", test::Bytes().i32(1).str("a.bmp").i32(2147483647).str()},
      {"non-plain name, bytes cut short", test::Bytes().i32(1).str("a/b").i32(3).raw("1").str()},
      {"count larger than the entries", test::Bytes().i32(3).str("a.bmp").i32(0).str()},
      {"huge count", test::Bytes().i32(2147483647).str("a.bmp").i32(0).str()},
      {"cut inside a size", test::Bytes().i32(1).str("a.bmp").u16(1).str()},
  };
  for (const auto& c : cases) {
    ByteCursor in(c.bytes);
    EXPECT_FALSE(ReadBoundImages(in, images_)) << c.what;
    EXPECT_FALSE(in.Ok()) << c.what;
  }
}

// A document whose entity list holds one text per given String2.
JwwDocument DocWithTexts(const std::vector<ArchiveString>& texts) {
  JwwDocument doc;
  ClearJwwDocument(doc);
  for (const ArchiveString& s : texts) {
    doc.Entities.EntityOrder.push_back(
        {kText, static_cast<std::int32_t>(doc.Entities.Texts.size())});
    doc.Entities.Texts.push_back(test::Text(0, 0, s));
  }
  return doc;
}

class WriteBoundImagesTest : public BoundImagesTest {
 protected:
  // Entries as the reader makes them, each holding "bytes of NAME".
  void Images(const std::vector<ArchiveString>& names) {
    images_.BoundImages.clear();
    for (const ArchiveString& name : names) {
      const std::string file = name.Wide ? ArchiveStringToUtf8(name) : name.Bytes;
      images_.BoundImages.push_back(
          {name, 1, false, IsPlainFileName(name) ? "bytes of " + file : std::string()});
    }
  }
  std::string Write(const JwwDocument& doc) {
    ByteWriter out;
    WriteBoundImages(out, doc, images_);
    return out.Take();
  }
  // The section holding the given entries, each with "bytes of NAME" or
  // the given bytes.
  static std::string Section(const std::vector<ArchiveString>& names,
                             const std::vector<std::string>& contents = {}) {
    test::Bytes b;
    b.i32(static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const ArchiveString& name = names[i];
      const std::string bytes = i < contents.size()
                                    ? contents[i]
                                    : "bytes of " + (name.Wide ? ArchiveStringToUtf8(name) : name.Bytes);
      test::AppendStoredString(b, name);
      b.i32(static_cast<std::int32_t>(bytes.size())).raw(bytes);
    }
    return b.str();
  }
};

TEST_F(WriteBoundImagesTest, WritesOnlyTheImagesTextsReferTo) {
  const struct {
    const char* what;
    std::vector<ArchiveString> images;
    std::vector<ArchiveString> texts;
    std::vector<ArchiveString> written;
  } cases[] = {
      {"one of two referred to", {"PIC.BMP", "other.bmp"}, {"^@BM%temp%PIC.BMP,1,2"}, {"PIC.BMP"}},
      {"case of ASCII letters ignored, name's beginning",
       {"PIC.BMP"},
       {"^@BM%temp%pic,1"},
       {"PIC.BMP"}},
      {"first in list order wins",
       {"PICTURE.BMP", "PIC.BMP"},
       {"^@BM%temp%pic,1"},
       {"PICTURE.BMP"}},
      {"two texts, two images, list order kept",
       {"a.bmp", "b.bmp", "c.bmp"},
       {"^@BM%temp%c.bmp,", "^@BM%temp%a.bmp,"},
       {"a.bmp", "c.bmp"}},
      {"prefix alone", {"PIC.BMP"}, {"^@BM%temp%"}, {}},
      {"no comma", {"PIC.BMP"}, {"^@BM%temp%PIC.BMP"}, {}},
      {"comma right after the prefix", {"PIC.BMP"}, {"^@BM%temp%,PIC.BMP"}, {}},
      {"prefix in other case", {"PIC.BMP"}, {"^@bm%TEMP%PIC.BMP,1"}, {}},
      {"name longer than the image's", {"PIC.BMP"}, {"^@BM%temp%PIC.BMPX,1"}, {}},
      {"no text", {"PIC.BMP"}, {}, {}},
      {"second bytes in a to z are upper-cased like letters",
       {"\x83\x53.bmp"},
       {"^@BM%temp%\x83\x73,"},
       {"\x83\x53.bmp"}},
      {"wide text and name",
       {WideString(u"写真.JPG")},
       {WideString(u"^@BM%temp%写真.jpg,1")},
       {WideString(u"写真.JPG")}},
      {"wide text, narrow name", {"photo.jpg"}, {WideString(u"^@BM%temp%PHOTO,1")}, {"photo.jpg"}},
      {"referred image whose name is not plain", {"a/b.bmp"}, {"^@BM%temp%a/b.bmp,"}, {}},
  };
  for (const auto& c : cases) {
    Images(c.images);
    EXPECT_EQ(test::ByteDifference(Write(DocWithTexts(c.texts)), Section(c.written)), "") << c.what;
    for (const TBindImageType& e : images_.BoundImages) {
      bool written = false;
      for (const ArchiveString& w : c.written) written = written || w == e.Name;
      EXPECT_EQ(e.Referenced, written) << c.what;
    }
  }
}

TEST_F(WriteBoundImagesTest, TextsInBlockDefinitionsCountAndDimensionTextsDoNot) {
  Images({"inblock.bmp", "indim.bmp"});
  JwwDocument doc = DocWithTexts({});
  TEntSunpo dim = test::Dim(0, {});
  dim.DimText.String2 = "^@BM%temp%indim.bmp,1";
  doc.Entities.Dimensions.push_back(dim);
  doc.Entities.EntityOrder.push_back({kDimension, 0});
  TEntBlockDef def;
  def.Entities.Texts.push_back(test::Text(0, 0, "^@BM%temp%inblock.bmp,1"));
  def.Entities.EntityOrder.push_back({kText, 0});
  doc.BlockDefs.push_back(def);
  EXPECT_EQ(test::ByteDifference(Write(doc), Section({"inblock.bmp"})), "");
}

// Two entries with one name: the first, which the text refers to, is
// written with its own bytes, not with those of the second.
TEST_F(WriteBoundImagesTest, AnEntryIsWrittenWithItsOwnBytes) {
  test::Bytes section;
  section.i32(2).str("a.bmp").i32(5).raw("first").str("A.BMP").i32(6).raw("second");
  ByteCursor in(section);
  ASSERT_TRUE(ReadBoundImages(in, images_));
  test::Bytes want;
  want.i32(1).str("a.bmp").i32(5).raw("first");
  EXPECT_EQ(test::ByteDifference(Write(DocWithTexts({"^@BM%temp%A.bmp,1"})), want), "");
}

// Written back only with a plain name and a size other than 0; a negative
// size is written back as 0 with no bytes. A text that refers to an image
// left out for its name is counted, so that the loss can be reported.
TEST_F(WriteBoundImagesTest, ImagesThatCannotBeWrittenBack) {
  images_.BoundImages = {{"a/b.bmp", 3, false, ""},   {"empty.bmp", 0, false, ""},
                         {"neg.bmp", -1, false, ""},  {"neg\\x.bmp", -2, false, ""},
                         {"kept.bmp", 1, false, "K"}, {"c:d.bmp", 2, false, ""}};
  const JwwDocument doc =
      DocWithTexts({"^@BM%temp%a/b.bmp,", "^@BM%temp%empty.bmp,", "^@BM%temp%neg.bmp,",
                    "^@BM%temp%neg\\x.bmp,", "^@BM%temp%kept.bmp,"});
  EXPECT_EQ(test::ByteDifference(Write(doc), Section({"neg.bmp", "kept.bmp"}, {"", "K"})), "");
  // a/b.bmp and neg\x.bmp; c:d.bmp is not referred to, empty.bmp has nothing to lose.
  EXPECT_EQ(ReferencedImagesLeftOut(doc, images_), 2u);
}

// Read and written back: a referred entry of negative size comes out with
// size 0 and no bytes, one of size 0 not at all.
TEST_F(WriteBoundImagesTest, ANegativeSizeIsWrittenBackAsZero) {
  test::Bytes section;
  section.i32(3).str("neg.bmp").i32(-4).str("zero.bmp").i32(0).str("x.bmp").i32(1).raw("X");
  ByteCursor in(section);
  ASSERT_TRUE(ReadBoundImages(in, images_));
  test::Bytes want;
  want.i32(1).str("neg.bmp").i32(0);
  EXPECT_EQ(test::ByteDifference(
                Write(DocWithTexts({"^@BM%temp%neg.bmp,1", "^@BM%temp%zero.bmp,1"})), want),
            "");
  EXPECT_EQ(ReferencedImagesLeftOut(DocWithTexts({"^@BM%temp%neg.bmp,1"}), images_), 0u);
}

TEST_F(WriteBoundImagesTest, NamesAreWrittenAsStoredAndSizesFromTheBytes) {
  images_.BoundImages = {{"ctl\x01.bmp", 999, false, std::string(5000, 'z')}};
  const std::string out = Write(DocWithTexts({"^@BM%temp%ctl\x01.bmp,"}));
  test::Bytes want;
  want.i32(1).str("ctl\x01.bmp").i32(5000).fill(5000, 'z');
  EXPECT_EQ(test::ByteDifference(out, want), "");
}

}  // namespace
}  // namespace sarumo
