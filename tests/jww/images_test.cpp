#include "jww/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "drawing_fixture.h"
#include "jww_builder.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::WideString;

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    images_.ImageTempFolder = scratch_.Sub("TEMP") / "";
  }

  fs::path Temp(const std::string& name) const { return images_.ImageTempFolder / name; }

  test::ScratchDir scratch_;
  BoundImageList images_;
};

TEST_F(BoundImagesTest, ReadingMakesATemporaryFileForEachImageWithBytes) {
  test::Bytes b;
  b.i32(8);
  b.str("a.bmp").i32(3).raw("AAA");
  b.str("zero.bmp").i32(0);               // no bytes, no file
  b.str("").i32(5);                       // empty name: none of its bytes are read
  b.str("..\\up.bmp").i32(2).raw("UU");   // not plain: bytes skipped, no file
  b.str("neg.bmp").i32(-4);               // no bytes; an empty file
  b.str("a.bmp").i32(2).raw("BB");        // same name: the later bytes win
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

  EXPECT_EQ(FilesIn(images_.ImageTempFolder),
            (std::vector<std::string>{"a.bmp", "neg.bmp", "\x95\x5C.bmp", "画像.png"}));
  EXPECT_EQ(test::ReadFileBytes(Temp("a.bmp")), "BB");
  EXPECT_EQ(test::ReadFileBytes(Temp("neg.bmp")), "");
  EXPECT_EQ(test::ReadFileBytes(Temp("\x95\x5C.bmp")), "C");
  EXPECT_EQ(test::ReadFileBytes(Temp("画像.png")), "DD");
  EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"TEMP"}));
}

TEST_F(BoundImagesTest, ACountOfZeroOrLessHasNoEntries) {
  for (std::int32_t count : {0, -1, -2147483647 - 1}) {
    images_.BoundImages.push_back({"old.bmp", 1, false});
    test::Bytes b;
    b.i32(count).str("x.bmp").i32(1).raw("X");
    ByteCursor in(b);
    EXPECT_TRUE(ReadBoundImages(in, images_));
    EXPECT_EQ(in.Offset(), 4u);
    EXPECT_EQ(images_.BoundImageCount(), 0) << count;
  }
  EXPECT_TRUE(FilesIn(images_.ImageTempFolder).empty());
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
  EXPECT_TRUE(FilesIn(images_.ImageTempFolder).empty());
}

TEST_F(BoundImagesTest, AFolderThatCannotTakeFilesDoesNotFailTheRead) {
  images_.ImageTempFolder = scratch_.path() / "missing" / "";
  test::Bytes b;
  b.i32(2).str("a.bmp").i32(2).raw("AA").str("b.bmp").i32(1).raw("B");
  ByteCursor in(b);
  EXPECT_TRUE(ReadBoundImages(in, images_));
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(images_.BoundImageCount(), 2);
  EXPECT_FALSE(fs::exists(scratch_.path() / "missing"));
}

TEST_F(BoundImagesTest, DeletingRemovesOnlyTheEntriesTemporaryFiles) {
  test::WriteFileBytes(Temp("a.bmp"), "A");
  test::WriteFileBytes(Temp("other.bmp"), "O");
  test::WriteFileBytes(scratch_.path() / "outside.bmp", "X");
  images_.BoundImages = {
      {"a.bmp", 1, false}, {"missing.bmp", 1, false}, {"../outside.bmp", 1, false}};
  DeleteImageTempFiles(images_);
  EXPECT_EQ(FilesIn(images_.ImageTempFolder), (std::vector<std::string>{"other.bmp"}));
  EXPECT_TRUE(fs::exists(scratch_.path() / "outside.bmp"));
  EXPECT_EQ(images_.BoundImageCount(), 3);  // the list stays
  ClearBoundImages(images_);
  EXPECT_EQ(images_.BoundImageCount(), 0);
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
  // Entries with temporary files holding their own name as bytes.
  void Images(const std::vector<ArchiveString>& names) {
    images_.BoundImages.clear();
    for (const ArchiveString& name : names) {
      images_.BoundImages.push_back({name, 1, false});
      if (IsPlainFileName(name)) {
        const std::string file = name.Wide ? ArchiveStringToUtf8(name) : name.Bytes;
        test::WriteFileBytes(Temp(file), "bytes of " + file);
      }
    }
  }
  std::string Write(const JwwDocument& doc) {
    ByteWriter out;
    WriteBoundImages(out, doc, images_);
    return out.Take();
  }
  // The section holding the given entries, each with its temporary file's bytes.
  static std::string Section(const std::vector<ArchiveString>& names) {
    test::Bytes b;
    b.i32(static_cast<std::int32_t>(names.size()));
    for (const ArchiveString& name : names) {
      const std::string bytes = "bytes of " + (name.Wide ? ArchiveStringToUtf8(name) : name.Bytes);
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
    for (const auto& f : FilesIn(images_.ImageTempFolder)) fs::remove(Temp(f));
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

TEST_F(WriteBoundImagesTest, ImagesWithoutAReadableTemporaryFileAreLeftOutOfTheCount) {
  Images({"gone.bmp", "dir.bmp", "kept.bmp"});
  fs::remove(Temp("gone.bmp"));
  fs::remove(Temp("dir.bmp"));
  fs::create_directory(Temp("dir.bmp"));  // exists, but cannot be read as a file
  const JwwDocument doc =
      DocWithTexts({"^@BM%temp%gone.bmp,", "^@BM%temp%dir.bmp,", "^@BM%temp%kept.bmp,"});
  EXPECT_EQ(test::ByteDifference(Write(doc), Section({"kept.bmp"})), "");
  EXPECT_FALSE(images_.BoundImages[0].Referenced);
  EXPECT_FALSE(images_.BoundImages[1].Referenced);
  EXPECT_TRUE(images_.BoundImages[2].Referenced);
}

TEST_F(WriteBoundImagesTest, NamesAreWrittenAsStoredAndSizesFromTheFile) {
  images_.BoundImages = {{"ctl\x01.bmp", 999, false}};
  test::WriteFileBytes(Temp("ctl\x01.bmp"), std::string(5000, 'z'));
  const std::string out = Write(DocWithTexts({"^@BM%temp%ctl\x01.bmp,"}));
  test::Bytes want;
  want.i32(1).str("ctl\x01.bmp").i32(5000).fill(5000, 'z');
  EXPECT_EQ(test::ByteDifference(out, want), "");
}

}  // namespace
}  // namespace sarumo
