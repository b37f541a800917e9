/*
 * Checks that a drawing's header is read and written in the layout of its version, for the layouts
 * from 220 to 700. JwwBuilder makes the header bytes and knows the offsets of single fields, and
 * the tests compare them with what ReadJwwHeader and WriteJwwHeader do. A document goes through
 * ClearJwwDocument before it is read into, because fields that a version lacks are left as they
 * were. Writing is not a plain copy: some numbers are zeroed, limited or rebuilt and names are
 * cleaned, so the expected bytes are patched at those places before the comparison.
 */
#include "jww/header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "byte_builder.h"
#include "jww_builder.h"

namespace sarumo {
namespace {

using test::JwwBuilder;

// The state to read into. It is not all zero: six of the R values and R1 of table A start at 1.0,
// and N1 of table A at -1.
JwwDocument Cleared() {
  JwwDocument doc;
  ClearJwwDocument(doc);
  return doc;
}

// The layout and the version number in the output follow `version`, not doc.Header.Version.
std::string WriteHeader(const JwwDocument& doc, std::int32_t version) {
  ByteWriter out;
  WriteJwwHeader(out, doc, version);
  return out.Take();
}

// Puts the number together from its highest byte down, since the lowest comes first in the file.
// The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the others; 9B
// FF FF FF gives -101.
std::int32_t I32At(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

// Replaces four bytes by four, so offsets taken earlier remain right.
void PutI32(std::string& bytes, std::size_t at, std::int32_t value) {
  test::Bytes b;
  b.i32(value);
  bytes.replace(at, 4, b.str());
}

// The size changes at the versions where fields are added: 300 to 419 share one layout, and 420
// brings in the colour and line-type tables.
TEST(JwwHeader, SizeOfEachLayoutWithEmptyStrings) {
  const struct {
    std::int32_t version;
    std::size_t size;
  } cases[] = {
      {220, 4037}, {223, 4097}, {225, 4129},  {230, 4137},  {300, 4337},
      {351, 4337}, {419, 4337}, {420, 14095}, {600, 14095}, {700, 14095},
  };
  for (const auto& c : cases) {
    const std::string header = JwwBuilder(c.version).Header();
    ASSERT_EQ(header.size(), c.size) << c.version;

    JwwDocument doc = Cleared();
    ByteCursor in(header);
    ASSERT_TRUE(ReadJwwHeader(in, doc)) << c.version << ": " << in.Error().Message();
    // The cursor must stop right at the end of the header, where the next part of the file would
    // start.
    EXPECT_EQ(in.Offset(), c.size) << c.version;
    EXPECT_EQ(doc.Header.Version, c.version);
    // Nothing in an all-zero header is changed on writing except SplitValue
    // from version 600 on (0 becomes 10).
    std::string expected = header;
    if (c.version >= 600) PutI32(expected, JwwBuilder(c.version).Offsets().SplitValue, 10);
    EXPECT_EQ(test::ByteDifference(WriteHeader(doc, c.version), expected), "") << c.version;
  }
}

// Every number of a version-600 header lands in its own field.
TEST(JwwHeader, ReadsEveryValueIntoItsField) {
  // With a different number in each field, two fields read in the wrong order would show up.
  // Split(37) is read as tens 3 and units 7.
  JwwBuilder b(600);
  b.DistinctValues().Split(37).Memo("memo");
  // Layer 17 is layer 1 of group 1, as 1 * 16 + 1 = 17. The other names sit in the last entry of
  // their tables, which a loop that ends too early would miss.
  b.Values.Layers[17].Name = "layer 1-1";
  b.Values.LayerGroups[15].Name = "group F";
  b.Values.ColorTable[256].Name = "colour 256";
  b.Values.LineTypeTable[32].Name = "line type 32";
  JwwDocument want = b.FileValues();
  want.Header.Signature = "JwwData.";
  want.Header.Version = 600;
  want.Header.SplitTens = 3;
  want.Header.SplitUnits = 7;

  JwwDocument doc = Cleared();
  const std::string file = b.Build();
  ByteCursor in(file);
  ASSERT_TRUE(ReadJwwHeader(in, doc)) << in.Error().Message();
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(doc.Header == want.Header);
  EXPECT_TRUE(doc.LayerGroups == want.LayerGroups);
  EXPECT_TRUE(doc.Layers == want.Layers);
  EXPECT_TRUE(doc.TableB == want.TableB);
  EXPECT_TRUE(doc.TableC == want.TableC);
  EXPECT_TRUE(doc.TableD == want.TableD);
  EXPECT_TRUE(doc.TableE == want.TableE);
  EXPECT_TRUE(doc.ColorTable == want.ColorTable);
  EXPECT_TRUE(doc.LineTypeTable == want.LineTypeTable);
  EXPECT_TRUE(doc.TableF == want.TableF);
  // Spot checks against the builder's numbering: the first value of the file
  // is N1, the last one R56.
  EXPECT_EQ(doc.Header.N[1], 1000);
  EXPECT_EQ(doc.Header.R[56], want.Header.R[56]);
  EXPECT_GT(doc.Header.R[56], doc.Header.R[51]);
}

TEST(JwwHeader, ValuesAVersionLacksKeepTheirInitialValues) {
  // 230: only R1-R3 of table A entries 0-3, no R12/R13, N45/N46 present.
  {
    JwwBuilder b(230);
    b.DistinctValues();
    const JwwDocument file = b.FileValues();
    JwwDocument doc = Cleared();
    const std::string bytes = b.Header();
    ByteCursor in(bytes);
    ASSERT_TRUE(ReadJwwHeader(in, doc));
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(doc.Header.TableA[i].R1, file.Header.TableA[i].R1);
      EXPECT_EQ(doc.Header.TableA[i].R3, file.Header.TableA[i].R3);
      // -1 is the initial value from the clear. A 0 or a number from the file would mean that the
      // reader had touched a field this version lacks.
      EXPECT_EQ(doc.Header.TableA[i].N1, -1) << i;
    }
    for (std::size_t i = 4; i < 8; ++i)
      EXPECT_TRUE(doc.Header.TableA[i] == (TTableAF{1.0, 0.0, 0.0, -1}));
    EXPECT_EQ(doc.Header.R[12], 0.0);
    EXPECT_EQ(doc.Header.R[13], 0.0);
    EXPECT_EQ(doc.Header.N[45], file.Header.N[45]);
    EXPECT_EQ(doc.Header.N[28], 0);
    EXPECT_EQ(doc.Header.R[20], 0.0);
    // Written back as 230, entries 4-7 and the N1 values stay out of the file.
    EXPECT_EQ(WriteHeader(doc, 230).size(), bytes.size());
  }
  // 220: the 44-byte version block only.
  {
    JwwBuilder b(220);
    b.DistinctValues();
    JwwDocument doc = Cleared();
    const std::string bytes = b.Header();
    ByteCursor in(bytes);
    ASSERT_TRUE(ReadJwwHeader(in, doc));
    EXPECT_EQ(doc.Header.N[39], b.FileValues().Header.N[39]);
    // These belong to later layouts. Anything but the initial value would mean that bytes of
    // another field had been taken for them.
    for (int i : {40, 44, 45, 46}) EXPECT_EQ(doc.Header.N[static_cast<std::size_t>(i)], 0) << i;
    for (int i : {37, 41, 42, 45}) EXPECT_EQ(doc.Header.R[static_cast<std::size_t>(i)], 0.0) << i;
  }
  // 419: no colour or line-type tables; 420 has all 257 and 33 entries.
  {
    JwwBuilder b(419);
    b.DistinctValues();
    JwwDocument doc = Cleared();
    const std::string bytes = b.Header();
    ByteCursor in(bytes);
    ASSERT_TRUE(ReadJwwHeader(in, doc));
    EXPECT_TRUE(doc.ColorTable == Cleared().ColorTable);
    EXPECT_TRUE(doc.LineTypeTable == Cleared().LineTypeTable);
  }
  {
    JwwBuilder b(420);
    b.DistinctValues();
    JwwDocument doc = Cleared();
    const std::string bytes = b.Header();
    ByteCursor in(bytes);
    ASSERT_TRUE(ReadJwwHeader(in, doc));
    EXPECT_TRUE(doc.ColorTable == b.FileValues().ColorTable);
    EXPECT_TRUE(doc.LineTypeTable == b.FileValues().LineTypeTable);
    // The last entry holds a value other than zero, so the comparison above was not one of two
    // empty tables.
    EXPECT_NE(doc.LineTypeTable[32].R[9], 0.0);
  }
}

// Read and written back, a header differs from its file only in the writer's
// changes: N3-N16 zero, N22 zero, SplitValue rebuilt, names cleaned.
TEST(JwwHeader, WritesBackWithExactlyTheWritersChanges) {
  JwwBuilder b(600);
  b.DistinctValues().Split(7).Memo(ArchiveString("a\r\nmemo^m", false));
  b.Values.Layers[0].Name = "\x01\x02";
  b.Values.Layers[1].Name = "wall^m\r";
  b.Values.Layers[255].Name = "\x95\x5C";  // 表: its second byte is no control character
  b.Values.LayerGroups[3].Name = "\t";
  b.Values.ColorTable[100].Name = "red\n";
  b.Values.LineTypeTable[5].Name = "^m";
  const std::string file = b.Build();

  // Only the names differ in the copy. The memo keeps its line break and its ^m, as the writer
  // does not clean it.
  JwwBuilder want = b;
  want.Values.Layers[0].Name = " ";
  want.Values.Layers[1].Name = "wall";
  want.Values.LayerGroups[3].Name = " ";
  want.Values.ColorTable[100].Name = "red";
  want.Values.LineTypeTable[5].Name = " ";
  std::string expected = want.Build();
  // Taken from `want` and not from `b`, because cleaned names are shorter and move the fields
  // behind them.
  const test::JwwHeaderOffsets at = want.Offsets();
  // N3 to N16 are 14 numbers of four bytes each, 56 bytes in all.
  expected.replace(at.Item6, 56, std::string(56, '\0'));
  PutI32(expected, at.N22, 0);
  // 7 is read as tens 0 and units 7. Version 600 writes at least one ten, hence 17.
  PutI32(expected, at.SplitValue, 17);

  JwwDocument doc = Cleared();
  ByteCursor in(file);
  ASSERT_TRUE(ReadJwwHeader(in, doc));
  EXPECT_EQ(doc.Layers[0].Name.Bytes, "\x01\x02");  // reading keeps every byte
  // N22 is read as it stands in the file and becomes 0 only on writing.
  EXPECT_EQ(doc.Header.N[22], b.FileValues().Header.N[22]);
  EXPECT_EQ(test::ByteDifference(WriteHeader(doc, 600), expected), "");
}

// Up to and including version 420 a value below -101 is written as -101, and from 421 on as it is
// stored: -150 becomes -101 at 420 and stays -150 at 421. The smallest 32-bit number is given as a
// difference because 2147483648 does not fit an int.
TEST(JwwHeader, N23IsLimitedUpToVersion420) {
  const struct {
    std::int32_t version, stored, written;
  } cases[] = {
      {420, -150, -101}, {421, -150, -150}, {300, -102, -101}, {420, -101, -101},
      {420, -100, -100}, {420, 5, 5},       {600, -150, -150}, {230, -2147483647 - 1, -101},
  };
  for (const auto& c : cases) {
    JwwDocument doc = Cleared();
    doc.Header.N[23] = c.stored;
    const std::string out = WriteHeader(doc, c.version);
    EXPECT_EQ(I32At(out, JwwBuilder(c.version).Offsets().N23), c.written)
        << c.version << " " << c.stored;
  }
}

// Tens and units are the quotient and remainder of a division by 10 that rounds towards zero, so
// -15 gives -1 and -5. Before version 600 only the units are written, so 25 becomes 5. From 600 on
// it is tens * 10 + units with the tens raised to at least 1: 5 becomes 15, and -15 becomes 10 - 5
// = 5.
TEST(JwwHeader, SplitValueIsReadAsTensAndUnitsAndRebuiltByVersion) {
  const struct {
    std::int32_t version, inFile, tens, units, written;
  } cases[] = {
      {599, 25, 2, 5, 5},    {600, 25, 2, 5, 25},    {599, 5, 0, 5, 5},  {600, 5, 0, 5, 15},
      {600, -15, -1, -5, 5}, {300, 10, 1, 0, 0},     {600, 0, 0, 0, 10}, {600, 9, 0, 9, 19},
      {600, 10, 1, 0, 10},   {700, 123, 12, 3, 123}, {220, 37, 3, 7, 7}, {230, -7, 0, -7, -7},
  };
  for (const auto& c : cases) {
    JwwBuilder b(c.version);
    b.Split(c.inFile);
    const std::string header = b.Header();
    JwwDocument doc = Cleared();
    ByteCursor in(header);
    ASSERT_TRUE(ReadJwwHeader(in, doc)) << c.version;
    EXPECT_EQ(doc.Header.SplitTens, c.tens) << c.version << " " << c.inFile;
    EXPECT_EQ(doc.Header.SplitUnits, c.units) << c.version << " " << c.inFile;
    const std::string out = WriteHeader(doc, c.version);
    ASSERT_EQ(out.size(), header.size());
    EXPECT_EQ(I32At(out, b.Offsets().SplitValue), c.written) << c.version << " " << c.inFile;
  }
}

TEST(JwwHeader, NamesAreCleanedAndTheMemoIsNot) {
  const struct {
    const char* stored;
    const char* written;  // as the stored string bytes
  } cases[] = {
      {"", ""},       // empty stays empty: the single byte 0x00
      {"\r\n", " "},  // control characters only: one blank
      {"^m", " "},
      {"A^mB\x1f", "AB"},
      {"A^MB", "A^MB"},          // only the lower-case pair is dropped
      {"\x83\x0a", "\x83\x0a"},  // a double-byte character stays whole
  };
  for (const auto& c : cases) {
    JwwDocument doc = Cleared();
    doc.Header.Signature = "JwwData.";
    doc.Header.Memo = c.stored;
    doc.Layers[0].Name = c.stored;
    doc.LayerGroups[0].Name = c.stored;
    doc.ColorTable[0].Name = c.stored;
    doc.LineTypeTable[0].Name = c.stored;
    // 420 is the first version that also stores the names of colours and line types, so one header
    // covers all four kinds of name.
    const std::string out = WriteHeader(doc, 420);

    JwwBuilder b(420);
    b.Memo(c.stored);
    b.Values.Layers[0].Name = c.written;
    b.Values.LayerGroups[0].Name = c.written;
    b.Values.ColorTable[0].Name = c.written;
    b.Values.LineTypeTable[0].Name = c.written;
    // The document was cleared and not read from a file, so it carries initial values where the
    // builder has zeros. Table A and the six R values are brought into line here, which leaves the
    // strings as the only thing under test.
    b.Values.Header.TableA = doc.Header.TableA;
    for (int i : {3, 4, 5, 6, 14, 17}) b.R(i, 1.0);
    std::string expected = b.Header();
    EXPECT_EQ(test::ByteDifference(out, expected), "")
        << "stored " << testing::PrintToString(std::string(c.stored));
  }
}

// Empty strings are stored in the wide form too, so the Wide flag has to survive on a string
// without characters; otherwise the bytes written back would differ. The memo keeps its \r here as
// well.
TEST(JwwHeader, WideStringsKeepTheirFormAndWideNamesAreCleaned) {
  JwwBuilder b(700);
  b.AllWide = true;
  b.Memo(test::WideString(u"メモ\r"));
  b.Values.Layers[2].Name = test::WideString(u"壁\t");
  // 12 already has a ten, so version 700 writes it back unchanged.
  b.Split(12);
  const std::string file = b.Build();

  JwwDocument doc = Cleared();
  ByteCursor in(file);
  ASSERT_TRUE(ReadJwwHeader(in, doc));
  EXPECT_TRUE(doc.Header.Memo.Wide);
  EXPECT_TRUE(doc.Layers[0].Name.Wide);
  EXPECT_TRUE(doc.Layers[0].Name.Empty());

  JwwBuilder want = b;
  want.Values.Layers[2].Name = test::WideString(u"壁");
  EXPECT_EQ(test::ByteDifference(WriteHeader(doc, 700), want.Header()), "");
}

// Every tested version from 300 to 700 is accepted, and below that 220, 223, 225 and 230.
// Neighbours such as 224 are refused and not read with the nearest layout.
TEST(JwwHeader, RefusesVersionsWhoseLayoutIsUncertainOrUnknown) {
  const struct {
    std::int32_t version;
    bool readable;
  } cases[] = {
      {-1, false},  {0, false},   {219, false},   {220, true},        {221, false}, {222, false},
      {223, true},  {224, false}, {225, true},    {226, false},       {229, false}, {230, true},
      {231, false}, {299, false}, {300, true},    {351, true},        {699, true},  {700, true},
      {701, false}, {800, false}, {10000, false}, {INT32_MAX, false},
  };
  for (const auto& c : cases) {
    test::Bytes file;
    // 20000 zero bytes are more than the longest header needs, so an accepted version cannot fail
    // for lack of data.
    file.raw("JwwData.").i32(c.version).str("memo").fill(20000, '\0');
    JwwDocument doc = Cleared();
    ByteCursor in(file);
    EXPECT_EQ(ReadJwwHeader(in, doc), c.readable) << c.version;
    // The version is stored even when it is refused, so the caller can name it in a message.
    EXPECT_EQ(doc.Header.Version, c.version);
    EXPECT_EQ(IsReadableJwwVersion(c.version), c.readable);
    if (!c.readable) {
      EXPECT_EQ(in.Offset(), 12u) << c.version;  // signature and version only
      EXPECT_TRUE(doc.Header.Memo.Empty());
    }
    // A version above 700 gets a wording of its own, a readable one gives an empty reason, and the
    // rest are reported as not read.
    const std::string why = c.version > 700 ? " is newer than any this program reads"
                            : c.readable    ? ""
                                            : " is not read";
    EXPECT_EQ(UnreadableVersionReason(c.version),
              why.empty() ? "" : "format version " + std::to_string(c.version) + why);
  }
}

TEST(JwwHeader, DataEndingInsideTheHeaderFails) {
  JwwBuilder b(600);
  b.Memo("memo");
  const std::string header = b.Header();
  const test::JwwHeaderOffsets at = b.Offsets();
  // The cuts fall inside the signature, inside the memo that starts at byte 12, inside a number,
  // among the layer names, inside SplitValue and just before the last byte.
  for (std::size_t cut : {std::size_t{5}, std::size_t{13}, at.Item6 + 3, at.LayerNames + 100,
                          at.SplitValue + 2, header.size() - 1}) {
    JwwDocument doc = Cleared();
    ByteCursor in(std::string_view(header).substr(0, cut));
    EXPECT_FALSE(ReadJwwHeader(in, doc)) << cut;
    EXPECT_FALSE(in.Ok()) << cut;
  }
}

TEST(JwwHeader, SignatureIsKeptAsReadAndNotTested) {
  JwwBuilder b(600);
  // The length 8 is given because of the zero byte in the middle. The signature is eight bytes of
  // data and does not end at a zero.
  b.Signature = std::string("jww\0DATA", 8);
  const std::string header = b.Header();
  JwwDocument doc = Cleared();
  ByteCursor in(header);
  ASSERT_TRUE(ReadJwwHeader(in, doc));
  EXPECT_EQ(doc.Header.Signature, std::string("jww\0DATA", 8));
  EXPECT_EQ(WriteHeader(doc, 600).substr(0, 8), std::string("jww\0DATA", 8));
}

TEST(JwwHeader, WrittenVersionIsTheOneGiven) {
  JwwBuilder b(600);
  const std::string header = b.Header();
  JwwDocument doc = Cleared();
  ByteCursor in(header);
  ASSERT_TRUE(ReadJwwHeader(in, doc));
  // A document read as 600 is written in the 300 layout: the number after the eight-byte signature
  // is 300, and the size is that of a 300 header.
  const std::string out = WriteHeader(doc, 300);
  EXPECT_EQ(I32At(out, 8), 300);
  EXPECT_EQ(out.size(), 4337u);
}

TEST(JwwDocumentStore, ClearSetsTheInitialValues) {
  JwwDocument doc;
  doc.Header.N[1] = 5;
  doc.Header.R[2] = 3.0;
  doc.Header.Memo = "m";
  doc.Layers[4].Name = "x";
  doc.Entities.Points.push_back({});
  for (int round = 0; round < 2; ++round) {  // repeating it is harmless
    ClearJwwDocument(doc);
    for (int i = 1; i <= 56; ++i) {
      // These six start at 1.0, the same ones the test of cleaned names sets in its builder.
      const bool one = i == 3 || i == 4 || i == 5 || i == 6 || i == 14 || i == 17;
      EXPECT_EQ(doc.Header.R[static_cast<std::size_t>(i)], one ? 1.0 : 0.0) << "R" << i;
    }
    for (int i = 1; i <= 49; ++i)
      EXPECT_EQ(doc.Header.N[static_cast<std::size_t>(i)], 0) << "N" << i;
    for (const auto& e : doc.Header.TableA) EXPECT_TRUE(e == (TTableAF{1.0, 0.0, 0.0, -1}));
    EXPECT_EQ(doc.Header.Version, 0);
    EXPECT_TRUE(doc.Header.Signature.empty());
    EXPECT_TRUE(doc.Header.Memo.Empty());
    EXPECT_TRUE(doc.Layers[4].Name.Empty());
    EXPECT_EQ(doc.Header.SplitTens, 0);
    EXPECT_TRUE(doc.Entities.Points.empty());
  }
}

}  // namespace
}  // namespace sarumo
