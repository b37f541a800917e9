/*
 * Tests for recognising, listing, loading and saving JWS part files. Each test builds its bytes
 * from a test::JwsHeader and, mostly, a stream made with EntityBytes, hands them over as a string
 * or as a file in a scratch folder, and compares the document, error or saved bytes. A file is a
 * 452-byte header, an entity list and a list of block definitions, and the calls read it to
 * different depths: IsJwsFile needs the signature, ReadJwsListInfo the first 220 bytes, a load the
 * whole stream. Saved output is compared with Rewritten, since a save changes the header's unused
 * bytes and sometimes its version.
 */
#include "jws/jws_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "byte_builder.h"
#include "entity_builder.h"
#include "jws_builder.h"
#include "scratch_dir.h"
#include "tests/jww/record_fixtures.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::MakeAttr;

using TempFolder = test::ScratchDir;

// Binary mode keeps the bytes as they are on platforms that translate line ends. Opening
// truncates, so a test can write the same path again for each of its cases.
void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header as the writer gives it back: the unused bytes become dots.
test::JwsHeader Rewritten(test::JwsHeader h, std::int32_t version) {
  // The 193 bytes lie between the seven-byte signature and the version: 7 + 193 = 200, the offset
  // at which a refused version is reported further down.
  h.Unused = std::string(193, '.');
  h.Version = version;
  return h;
}

// A point, a line and no block definitions, at `version`.
std::string SmallStream(std::int32_t version) {
  // The stream must be built for the same version as the header in front of it, because the
  // attribute block of each entity has PenWidth only from 351 on. The counts are part of the
  // stream: 2 announces the entities that follow, and 0 is the whole block definition section.
  test::Bytes b;
  test::EntityBytes e(b, version);
  b.count(2);
  e.tag("CDataTen").point(test::Point(1.0));
  e.tag("CDataSen").line(test::Line(2.0));
  b.count(0);
  return b.str();
}

TEST(JwsSignature, OnlyJwsDataAtTheStartCounts) {
  const std::string header = test::JwsHeader().Build().str();
  const struct {
    const char* name;
    std::string bytes;
    // isJws depends on the first seven bytes alone, so the bare signature passes. listInfo also
    // needs everything up to the end of R2: the version at 200 takes 4 bytes and R1 and R2 take 8
    // each, 200 + 4 + 8 + 8 = 220, so 219 bytes are one too few.
    bool isJws;
    bool listInfo;
  } cases[] = {
      {"JWS header", header + SmallStream(600), true, true},
      {"header alone", header, true, true},
      {"up to R2 only", header.substr(0, 220), true, true},
      {"one byte short of R2", header.substr(0, 219), true, false},
      {"signature alone", "JwsData", true, false},
      {"JWW signature", "JwwData." + header.substr(8), false, false},
      {"six bytes", "JwsDat", false, false},
      {"zero byte inside", std::string("Jws\0ata", 7) + header.substr(7), false, false},
      {"lower case", "jwsdata" + header.substr(7), false, false},
      {"empty file", "", false, false},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "part.jws";
    WriteFile(path, c.bytes);
    EXPECT_EQ(IsJwsFile(path), c.isJws);
    JwsDocument doc;
    EXPECT_EQ(ReadJwsListInfo(path, doc), c.listInfo);
    if (c.listInfo) {
      EXPECT_EQ(doc.Version, 600);
    }
  }
  // A path that does not exist and a path that is a folder both have to give false from all three
  // functions.
  JwsDocument doc;
  for (const fs::path& path : {dir / "missing.jws", dir.path()}) {
    EXPECT_FALSE(IsJwsFile(path)) << path;
    EXPECT_FALSE(ReadJwsListInfo(path, doc)) << path;
    EXPECT_FALSE(LoadJws(path, doc)) << path;
  }
}

TEST(JwsListInfo, ReadsVersionR1AndR2AndLeavesTheRest) {
  TempFolder dir;
  test::JwsHeader h;
  h.Version = 420;
  WriteFile(dir / "a.jws", h.Build().str() + SmallStream(420));

  JwsDocument doc;
  // Values set before the call and found unchanged after it: the function does not reset the
  // document, so a caller that wants no old values in it has to pass a new one.
  doc.N[1] = 77;
  doc.GroupReal[3] = 9.0;
  doc.Entities.Points.push_back(test::Point(5.0));
  ASSERT_TRUE(ReadJwsListInfo(dir / "a.jws", doc));
  EXPECT_EQ(doc.Version, 420);
  EXPECT_EQ(doc.R1, h.R1);
  EXPECT_EQ(doc.R2, h.R2);
  EXPECT_EQ(doc.N[1], 77);
  EXPECT_EQ(doc.GroupReal[3], 9.0);
  EXPECT_EQ(doc.Entities.Points.size(), 1u);
}

TEST(JwsLoad, ReadsTheHeaderAndStreamAndSavesThemBack) {
  test::JwsHeader h;
  h.Version = 700;
  TEntTen marker = test::Point(3.0);
  // PenStyle 100 is what puts the code, angle and scale into a point's record. With another style
  // the marker values set here would not be in the stream, and the comparison with marker below
  // would fail.
  marker.Attr.PenStyle = 100;
  marker.MarkerCode = -2;
  marker.MarkerScale = 1.5;

  test::Bytes stream;
  test::EntityBytes e(stream, 700);
  stream.count(3);
  e.tag("CDataTen").point(marker);
  e.tag("CDataMoji").text(test::Text("s1", "s2"));
  e.tag("CDataSunpou").dimension(test::Dimension());
  stream.count(1);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 1, 2, 3, "blk", 1);
  e.tag("CDataTen").point(test::Point(4.0));
  // A JWS file ends after its block definitions, whatever its version:
  // whatever follows is not read.
  const std::string trailing("\x02\x00\x00\x00", 4);

  JwsDocument doc;
  FormatError error;
  // Starts at a value this load cannot give, so the 4 checked below must have been stored by the
  // call.
  std::size_t trailingBytes = 99;
  ASSERT_TRUE(
      LoadJwsFromBytes(h.Build().str() + stream.str() + trailing, doc, &error, &trailingBytes))
      << error.Message();
  EXPECT_EQ(trailingBytes, 4u);  // counted for the caller, not kept
  EXPECT_EQ(doc.Signature, "JwsData");
  EXPECT_EQ(doc.Version, 700);
  EXPECT_EQ(doc.R1, h.R1);
  EXPECT_EQ(doc.R2, h.R2);
  for (std::size_t g = 0; g < 16; ++g) EXPECT_EQ(doc.GroupReal[g], h.GroupReal[g]) << g;
  // The document uses the numbers of the fields as indices, N from 1 and R from 3, while the
  // header builder counts both from 0: N[1] is h.N[0] and R[12] is h.R[9].
  for (std::size_t n = 1; n <= 6; ++n) EXPECT_EQ(doc.N[n], h.N[n - 1]) << n;
  for (std::size_t r = 3; r <= 12; ++r) EXPECT_EQ(doc.R[r], h.R[r - 3]) << r;
  ASSERT_EQ(doc.Entities.Points.size(), 1u);
  EXPECT_EQ(doc.Entities.Points[0], marker);
  ASSERT_EQ(doc.BlockDefCount(), 1);
  EXPECT_EQ(doc.BlockDefs[0].Entities.Points.size(), 1u);

  // The trailing bytes are not in the expected output, so a load followed by a save drops them.
  // Apart from the unused header bytes, the rest comes back the same.
  EXPECT_EQ(SaveJwsToBytes(doc.Version, doc), Rewritten(h, 700).Build().str() + stream.str());
}

// Every version up to 7.00 is read, the smallest included; a newer one is
// refused, as for JWW drawings. The file list still shows it.
TEST(JwsLoad, VersionsNewerThan700AreRefused) {
  // 699, 700 and 701 pin the limit from both sides. The int32 extremes show that the comparison is
  // signed: INT32_MIN counts as old, not as huge.
  const struct {
    std::int32_t version;
    bool loads;
  } cases[] = {
      {INT32_MIN, true}, {0, true},    {230, true},  {699, true},
      {700, true},       {701, false}, {800, false}, {INT32_MAX, false},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    test::JwsHeader h;
    h.Version = c.version;
    const std::string file = h.Build().str() + SmallStream(c.version);
    JwsDocument doc;
    FormatError error;
    EXPECT_EQ(LoadJwsFromBytes(file, doc, &error), c.loads);
    // The version is stored in the document even when it is refused, so the caller can still tell
    // what the file was.
    EXPECT_EQ(doc.Version, c.version);
    if (!c.loads) {
      EXPECT_EQ(error.What, "format version " + std::to_string(c.version) +
                                " is newer than any this program reads");
      EXPECT_EQ(error.Offset, 200u);
      EXPECT_EQ(error.Version, c.version);
      EXPECT_EQ(error.Place.Section, FormatSection::kHeader);
      // The refusal comes before the entity list, so none of its records reach the document.
      EXPECT_TRUE(doc.Entities.Points.empty());
    }
    WriteFile(dir / "v.jws", file);
    EXPECT_EQ(LoadJws(dir / "v.jws", doc), c.loads);
    JwsDocument listed;
    ASSERT_TRUE(ReadJwsListInfo(dir / "v.jws", listed));
    EXPECT_EQ(listed.Version, c.version);
  }
}

TEST(JwsSave, VersionRule) {
  // A save lifts 0 and 200 to 230 and turns 300 into 351. The other versions listed stay as they
  // are, 301 included, so 300 is an exception of its own and not the start of a range.
  const struct {
    std::int32_t read;
    std::int32_t written;
  } cases[] = {
      {0, 230},   {200, 230}, {230, 230}, {231, 231}, {299, 299},
      {300, 351}, {301, 301}, {351, 351}, {420, 420}, {700, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(JwsWriteVersion(c.read), c.written);
    test::JwsHeader h;
    h.Version = c.read;
    const std::string file = h.Build().str() + SmallStream(c.read);
    JwsDocument doc;
    ASSERT_TRUE(LoadJwsFromBytes(file, doc));
    const std::string saved = SaveJwsToBytes(doc.Version, doc);
    // Header, new-class tags and attribute blocks all follow the new version.
    EXPECT_EQ(saved, Rewritten(h, c.written).Build().str() + SmallStream(c.written));
    // The new version goes into the bytes and not into the document, which still holds the version
    // that was read.
    EXPECT_EQ(doc.Version, c.read);
  }
  // 300 to 351: two attribute blocks gain PenWidth.
  test::JwsHeader h;
  h.Version = 300;
  JwsDocument doc;
  ASSERT_TRUE(LoadJwsFromBytes(h.Build().str() + SmallStream(300), doc));
  // Version 300 blocks have no PenWidth and 351 blocks have two bytes for it, so the point and the
  // line add 2 * 2 = 4 bytes to the 452-byte header and the old stream.
  EXPECT_EQ(SaveJwsToBytes(300, doc).size(), 452 + SmallStream(300).size() + 2 * 2);
}

TEST(JwsSave, TempFolderIsTakenOutOfTextsButNotOfDimensions) {
  const ArchiveString stored = "^@BM%temp%plan.bmp,100,50";
  const ArchiveString written = "^@BMplan.bmp,100,50";
  TEntSunpo dimension = test::Dimension();
  dimension.DimText = test::Text(stored, stored);

  // Builds the input and the expected output alike. The first string of each text is stored in
  // both, and so are the two strings of the dimension, so the removal applies to the second string
  // of a text and must not be spread to other strings.
  auto file = [&](const ArchiveString& text2, const ArchiveString& defText2) {
    test::Bytes b;
    test::EntityBytes e(b, 600);
    b.count(2);
    e.tag("CDataMoji").text(test::Text(stored, text2));
    e.tag("CDataSunpou").dimension(dimension);
    b.count(1);
    e.tag("CDataList").blockDef(MakeAttr(0, 0), 0, 0, 0, "b", 1);
    e.tag("CDataMoji").text(test::Text(stored, defText2));
    return b.str();
  };
  test::JwsHeader h;
  JwsDocument doc;
  ASSERT_TRUE(LoadJwsFromBytes(h.Build().str() + file(stored, stored), doc));
  EXPECT_EQ(doc.Entities.Texts[0].String2, stored);  // kept as read
  EXPECT_EQ(SaveJwsToBytes(600, doc), Rewritten(h, 600).Build().str() + file(written, written));
}

// A text of 65,534 bytes or more takes the uint32 length form and is kept
// whole through a load and a save.
TEST(JwsSave, LongTextsAreWrittenWhole) {
  test::Bytes stream;
  test::EntityBytes e(stream, 600);
  stream.count(1);
  // 65,534 is the smallest length of the uint32 form, since 0xFFFE in the uint16 place announces a
  // wide string; 70,000 lies well inside it.
  e.tag("CDataMoji").text(test::Text(std::string(70000, 'f'), std::string(65534, 't')));
  stream.count(0);
  // Checks the test's own input: unless the builder really used the long form, the round trip
  // would prove nothing about it.
  ASSERT_NE(stream.str().find(test::Bytes().u8(0xFF).u16(0xFFFF).u32(65534).raw("ttt").str()),
            std::string::npos);
  test::JwsHeader h;
  JwsDocument doc;
  ASSERT_TRUE(LoadJwsFromBytes(h.Build().str() + stream.str(), doc));
  ASSERT_EQ(doc.Entities.Texts.size(), 1u);
  EXPECT_EQ(doc.Entities.Texts[0].String1.Bytes.size(), 70000u);
  std::string error;
  EXPECT_EQ(SaveJwsToBytes(600, doc, 0, &error), Rewritten(h, 600).Build().str() + stream.str());
  EXPECT_EQ(error, "");
}

TEST(JwsLoad, FilesShorterThanTheirContentsFail) {
  const std::string header = test::JwsHeader().Build().str();
  // Signature, unused bytes, version, R1 and R2 make 220 bytes. The 16 group reals add 128, the
  // six N 24 and the ten R 80, which gives 452.
  ASSERT_EQ(header.size(), 452u);
  JwsDocument doc;
  std::size_t trailingBytes = 99;
  // Two zero bytes are an empty entity list with no definition count after it, so the load fails.
  // Four are both counts, the smallest stream that loads. The failed load also sets trailingBytes
  // from 99 to 0.
  EXPECT_FALSE(LoadJwsFromBytes(header + std::string("\x00\x00", 2), doc, nullptr, &trailingBytes));
  EXPECT_EQ(trailingBytes, 0u);
  EXPECT_TRUE(
      LoadJwsFromBytes(header + std::string("\x00\x00\x00\x00", 4), doc, nullptr, &trailingBytes));
  EXPECT_EQ(trailingBytes, 0u);
  EXPECT_EQ(doc.Entities.EntityCount(), 0);
  EXPECT_EQ(doc.BlockDefCount(), 0);

  const std::string whole = header + SmallStream(600);
  // Every proper prefix has to fail, also one that ends exactly between two records, because the
  // counts still promise more.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_FALSE(LoadJwsFromBytes(std::string_view(whole).substr(0, n), doc)) << n;
  }
}

// A failed load says where in the part file it failed: the header, or the
// block definition and the record (counted from 1) with its kind.
TEST(JwsLoad, AFailedLoadSaysWhereInThePart) {
  const std::string header = test::JwsHeader().Build().str();
  test::Bytes b;
  test::EntityBytes e(b, 600);
  b.count(3);
  e.tag("CDataTen").point(test::Point(1.0));
  e.tag("CDataSen").line(test::Line(2.0));
  // Offsets taken while the stream is built tie each cut to the start of a record, so a case still
  // hits its record when those before it change in size.
  const std::size_t third = header.size() + b.size();
  e.tag("CDataSen").line(test::Line(3.0));
  b.count(1);
  e.tag("CDataList").blockDef(MakeAttr(0, 0), 0, 0, 0, "def", 1);
  const std::size_t defText = header.size() + b.size();
  e.tag("CDataMoji").text(test::Text("", "inside"));
  const std::string file = header + b.str();
  JwsDocument doc;
  ASSERT_TRUE(LoadJwsFromBytes(file, doc));

  const struct {
    const char* name;
    std::size_t cut;
    // A 0 means that the failure lies outside any definition or record. The cut line in the list
    // is {kEntityList, 0, 3, kLine}; the text inside the first definition is {kBlockDefs, 1, 1,
    // kText}, its record number starting again within the definition.
    FormatPlace place;
  } cases[] = {
      {"cut in the header", 300, {FormatSection::kHeader, 0, 0, 0}},
      {"cut inside the 3rd record", third + 30, {FormatSection::kEntityList, 0, 3, kLine}},
      {"cut inside a definition's record", defText + 60, {FormatSection::kBlockDefs, 1, 1, kText}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatError error;
    EXPECT_FALSE(LoadJwsFromBytes(std::string_view(file).substr(0, c.cut), doc, &error));
    EXPECT_EQ(error.Place.Section, c.place.Section);
    EXPECT_EQ(error.Place.BlockDef, c.place.BlockDef);
    EXPECT_EQ(error.Place.Record, c.place.Record);
    EXPECT_EQ(error.Place.RecordKind, c.place.RecordKind);
    // Size is the length of the data as cut, not of the file it was taken from.
    EXPECT_EQ(error.Size, c.cut);
    EXPECT_GT(error.Need, 0u);
  }
}

TEST(JwsLoad, ClassNamesLongerThan200BytesFail) {
  const std::string header = test::JwsHeader().Build().str();
  for (std::uint16_t length : {std::uint16_t{200}, std::uint16_t{201}}) {
    SCOPED_TRACE(length);
    test::Bytes b;
    // A new class tag is 0xFFFF, the version, the name length and the name. The 100 zero bytes
    // behind it keep the data from running out, so the length of the name decides which error
    // comes. Both lengths fail, and the message tells them apart.
    b.count(1).u16(0xFFFF).u16(600).u16(length).fill(length, 'C').fill(100, 0);
    JwsDocument doc;
    FormatError error;
    EXPECT_FALSE(LoadJwsFromBytes(header + b.str(), doc, &error));
    // A name that fits is read and found unknown.
    EXPECT_EQ(error.What.find("name buffer") != std::string::npos, length > 200) << error.What;
  }
}

TEST(JwsSaveFile, WritesTheFileOrLeavesNothing) {
  TempFolder dir;
  test::JwsHeader h;
  WriteFile(dir / "in.jws", h.Build().str() + SmallStream(600));
  JwsDocument doc;
  ASSERT_TRUE(LoadJws(dir / "in.jws", doc));

  const std::string want = Rewritten(h, 600).Build().str() + SmallStream(600);
  ASSERT_TRUE(SaveJws(dir / "out.jws", doc.Version, doc));
  EXPECT_EQ(ReadFile(dir / "out.jws"), want);

  // A write that fails halfway leaves no file and no temporary behind.
  const FileWriter full(100);
  EXPECT_FALSE(SaveJws(dir / "failed.jws", doc.Version, doc, full));
  EXPECT_FALSE(fs::exists(dir / "failed.jws"));
  // The two entries are in.jws and out.jws. Counting the folder finds a temporary whatever its
  // name is, which looking for failed.jws alone would not.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  // The parent folder has to exist already, otherwise the save reports false.
  EXPECT_FALSE(SaveJws(dir / "no-such-folder" / "out.jws", doc.Version, doc));
}

TEST(JwsSave, ADocumentNeverLoadedGetsTheSignature) {
  const JwsDocument empty;
  // The expected header has zeros in the number fields, dots in the unused bytes and 230 for the
  // version 0 asked for. The signature stays as the builder sets it, so the save has to supply it.
  // The four zero bytes are the two empty counts.
  test::JwsHeader h;
  h.Unused = std::string(193, '.');
  h.Version = 230;
  h.R1 = h.R2 = 0.0;
  h.GroupReal = {};
  h.N = {};
  h.R = {};
  EXPECT_EQ(SaveJwsToBytes(0, empty), h.Build().str() + std::string(4, '\0'));
}

}  // namespace
}  // namespace sarumo
