#include "listing/list_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_builder.h"
#include "listing/point_columns.h"
#include "samples.h"
#include "tests/legacy/legacy_fixture.h"
#include "util/file_io.h"

namespace sarumo {
namespace {

using test::Bytes;
using test::JwcHeaderBytes;
using test::JwkHeaderBytes;
using test::LegacyLine1;
using test::TempFolder;

// A JWW header from the signature up to the end of the version-dependent
// block (what the list read takes), every string but the memo empty.
std::string JwwListHeader(std::int32_t version, const Bytes& memo,
                          std::string_view signature = "JwwData.") {
  Bytes b;
  b.raw(signature).i32(version).raw(memo);
  b.i32(0).i32(0);  // N1, N2
  for (int g = 0; g < 16; ++g) {
    b.i32(0).i32(0).f64(1.0).i32(0);               // layer group N1, N2, GroupReal, N3
    for (int k = 0; k < 16; ++k) b.i32(0).i32(0);  // its layers' N1, N2
  }
  b.fill(56, '\0');                                  // N3 to N16
  b.fill(28, '\0');                                  // N17 to N23
  b.f64(0).f64(0).f64(1).i32(0).i32(0).fill(40, 0);  // R1 to R3, N24, N25, R4 to R8
  for (int i = 0; i < 256 + 16; ++i) b.str("");      // layer names, layer group names
  b.f64(0).f64(0).i32(0).f64(0);                     // R9, R10, N26, R11
  if (version > 230) b.f64(0).f64(0);                // R12, R13
  b.i32(0).fill(48, '\0');                           // N27, R14 to R19
  b.fill(version <= 230 ? 96 : 280, '\0');           // TableA and what follows it
  b.fill(168 + 160 + 128 + 164, '\0');               // R26 to R36, TableB to TableE
  b.fill(40, '\0').i32(25);                          // N30 to N39, SplitValue
  if (version >= 223) b.fill(60, '\0');              // N40 to N44, R37 to R41
  if (version >= 225) b.fill(32, '\0');              // R42 to R45
  if (version >= 230) b.i32(0).i32(0);               // N45, N46
  return b.str();
}

std::string JwwListHeader(std::int32_t version, std::string_view memo,
                          std::string_view signature = "JwwData.") {
  Bytes m;
  m.str(memo);
  return JwwListHeader(version, m, signature);
}

// A JWS header: signature, 193 filler bytes, version, R1 and R2, then the
// rest of the fixed header.
std::string JwsHeader(std::int32_t version, std::string_view signature = "JwsData") {
  Bytes b;
  b.raw(signature).fill(193, '.').i32(version).f64(0.5).f64(2.0);
  b.fill(452 - 220, '\0').u16(0).u16(0);  // group reals and values; no entities, no blocks
  return b.str();
}

TEST(ListFixtures, JwwListHeaderSizes) {
  // The whole header with empty strings is 4,037 / 4,137 / 4,337 bytes for
  // versions 220 / 230 / 300; its last two items take 380 of them.
  EXPECT_EQ(JwwListHeader(220, "").size(), 4037u - 380u);
  EXPECT_EQ(JwwListHeader(230, "").size(), 4137u - 380u);
  EXPECT_EQ(JwwListHeader(600, "").size(), 4337u - 380u);
  EXPECT_EQ(JwsHeader(351).size(), 456u);
}

// Whatever order they come in, names sort by what they say: width and case
// of letters and katakana or hiragana only after that, numbers by value.
// UTF-8 byte order would put "Ａ" after "平" and UTF-16 order after "𠮷".
TEST(NameOrder, NamesSortAsReadWhateverTheirBytes) {
  const std::vector<std::string> ordered = {
      "_a.jww", "Ａマンション.jww", "b.jww",      "B.jww",      "ｂ.jww",     "あ.jww", "ウ.jww",
      "か.jww", "図面2.jww",        "図面02.jww", "図面10.jww", "平面図.jww", "𠮷.jww", "\xff.jww"};
  std::vector<FileListRow> rows;
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
    rows.emplace_back();
    rows.back().Name = *it;
  }
  std::swap(rows[2], rows[7]);
  SortRowsByName(rows);
  std::vector<std::string> names;
  for (const FileListRow& row : rows) names.push_back(row.Name);
  EXPECT_EQ(names, ordered);
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(NameComesBefore(ordered[i], ordered[i + 1])) << ordered[i];
    EXPECT_FALSE(NameComesBefore(ordered[i + 1], ordered[i])) << ordered[i];
  }
  EXPECT_FALSE(NameComesBefore("a.jww", "a.jww"));
}

TEST(FileTypeText, UpperCaseExtensionFromTheLastDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.jww", ".JWW"}, {"plan.v2.bak", ".BAK"}, {"x.Jw$", ".JW$"},    {"noext", ""},
      {"a.", "."},       {"a.bk1", ".BK1"},       {"図面.jwc", ".JWC"},
  };
  for (auto [name, want] : cases) EXPECT_EQ(FileTypeText(name), want) << name;
}

TEST(FileTypeFilter, ItemsAndPatternsByIndex) {
  EXPECT_EQ(kFileTypeFilterItems[0], "全てのファイル(*.*)");
  EXPECT_EQ(kFileTypeFilterItems[1], "*.JW?");
  EXPECT_EQ(kFileTypeFilterItems[2], "*.JWW");
  EXPECT_EQ(kFileTypeFilterItems[3], "*.JWS");
  const std::pair<int, const char*> cases[] = {{0, "*.*"},   {1, "*.jw?"}, {2, "*.jww"},
                                               {3, "*.jws"}, {-1, "*.*"},  {4, "*.*"}};
  for (auto [index, want] : cases) EXPECT_EQ(FileTypePattern(index), want) << index;
}

TEST(FileTypeFilter, MatchesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"a.jww", "*.jw?", true},   {"b.jws", "*.jw?", true},  {"c.jwc", "*.jw?", true},
      {"d.jwk", "*.jw?", true},   {"e.jw$", "*.jw?", true},  {"f.bak", "*.jw?", false},
      {"G.JWW", "*.jw?", true},   {"a.jw", "*.jw?", false},  {"a.jwwx", "*.jw?", false},
      {"A.JWW", "*.jww", true},   {"a.JwW", "*.jww", true},  {"a.jww.bak", "*.jww", false},
      {"a.jwwx", "*.jww", false}, {"jww", "*.jww", false},   {"b.JWS", "*.jws", true},
      {"b.jwk", "*.jws", false},  {"noext", "*.*", true},    {".jww", "*.jww", true},
      {"a.b.jws", "*.jws", true}, {"anything", "*.*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFileTypePattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

TEST(SizeText, RightAlignedInTheField) {
  EXPECT_EQ(SizeFieldWidth(64), 8);
  EXPECT_EQ(SizeFieldWidth(23), 3);  // 2 characters would fit: at least 3
  EXPECT_EQ(SizeFieldWidth(0), 3);
  EXPECT_EQ(SizeFieldWidth(100, 7), 14);
  EXPECT_EQ(SizeFieldWidth(100, 2), 33);  // the character width counts as at least 3
  EXPECT_EQ(SizeFieldWidth(100, 0), 33);

  EXPECT_EQ(SizeText(1234, 8), "    1234");
  EXPECT_EQ(SizeText(0, 3), "  0");
  EXPECT_EQ(SizeText(123456, 3), "123456");  // never cut
  EXPECT_EQ(SizeText(5000000000u, 12), "  5000000000");
}

TEST(SizeText, RepadFollowsTheColumnWidth) {
  struct Case {
    const char* cell;
    int width;
    const char* want;
  };
  const Case cases[] = {
      {"    1234", 6, "  1234"},
      {"1234", 10, "      1234"},
      {"      1234", 3, "1234"},
      {"", 6, ""},
      {"abc", 4, "   0"},
      {"12 ", 4, "   0"},  // IntOrZero: nothing may follow the digits
      // Sizes beyond 32 bits keep their value.
      {" 3000000000", 12, "  3000000000"},
      {"18446744073709551615", 3, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepadSizeText(c.cell, c.width), c.want) << '"' << c.cell << '"';
  }
}

// DateTimeText in a time zone of its own is in the POSIX tests: only there
// can a test set the zone of its own process.

TEST(AttributeText, ArchiveThenReadOnly) {
  EXPECT_EQ(AttributeText(false, false), "");
  EXPECT_EQ(AttributeText(true, false), "A ");
  EXPECT_EQ(AttributeText(false, true), "R ");
  EXPECT_EQ(AttributeText(true, true), "A R ");
}

std::string Utf16(std::u16string_view w) {
  std::string s;
  for (char16_t c : w) {
    s.push_back(static_cast<char>(c & 0xFF));
    s.push_back(static_cast<char>(c >> 8));
  }
  return s;
}

TEST(DrawingTexts, VersionAndMemoByExtensionAndContent) {
  const std::string jww600 = JwwListHeader(600, "A\x81\x0A\r\nB");  // 0x81 0x0A is one character
  const std::string jwc = JwcHeaderBytes("ABC", "XYZ");
  const std::string jwcZero = JwcHeaderBytes("ABC", "XYZ", '\0');
  const std::string jwcMemo = "ABC" + std::string(29, ' ') + " XYZ" + std::string(29, ' ');
  struct Case {
    const char* name;
    std::string bytes;
    const char* version;
    std::string memo;
  };
  const Case cases[] = {
      {"a.jww", jww600, "600",
       "A\x81\x0A"
       "B"},
      {"a.JW$", JwwListHeader(420, "memo"), "420", "memo"},
      {"v220.jww", JwwListHeader(220, "old"), "220", "old"},
      {"v230.JWW", JwwListHeader(230, "\x90\x7D\x96\xCA"), "230", "\x90\x7D\x96\xCA"},
      {"short.jww", jww600.substr(0, jww600.size() - 1), "", ""},
      // .JWW is read without the signature test.
      {"other.jww", JwwListHeader(123, "not a drawing", "XXXXXXXX"), "123", "not a drawing"},
      {"p.jws", JwsHeader(351), "351", ""},
      {"p2.JWS", JwsHeader(351, "JwwData"), "", ""},
      {"p3.jws", JwsHeader(351).substr(0, 215), "", ""},
      {"c.jwc", jwc, "---", jwcMemo},
      {"cz.jwc", jwcZero, "---", "ABC XYZ"},
      {"c799.jwc", jwc.substr(0, 799), "---", ""},
      // .JWC is not tested for the signature.
      {"nosig.JWC", JwcHeaderBytes("ABC", "XYZ", '\0', "JwwData."), "---", "ABC XYZ"},
      {"k.jwk", JwkHeaderBytes("ABC", "XYZ", '\0'), "---", "ABC XYZ"},
      {"ks.JWK", JwkHeaderBytes("ABC", "XYZ"), "---", jwcMemo},
      {"k399.jwk", JwkHeaderBytes("ABC", "XYZ").substr(0, 399), "---", ""},
      // Backups are recognised by their content.
      {"y.BAK", jww600, "600",
       "A\x81\x0A"
       "B"},
      {"y2.bak", jwcZero, "---", "ABC XYZ"},
      {"y3.bk1", JwsHeader(600), "", ""},
      {"y4.BKP", jwc.substr(0, 799), "", ""},
      {"y5.Bk", jwc, "---", jwcMemo},
      {"y6.bak", JwwListHeader(600, "m").substr(0, 100), "", ""},
      {"y7.bak", JwwListHeader(600, "m", "XXXXXXXX"), "", ""},
      {"y8.bak", JwkHeaderBytes("ABC", "XYZ"), "", ""},
      {"y9.ba", jwc, "", ""},
      {"x.txt", jww600, "", ""},
      {"noext", jww600, "", ""},
  };
  TempFolder dir;
  DrawingInfoReader reader;
  for (const Case& c : cases) {
    const auto path = dir.Write(c.name, c.bytes);
    EXPECT_EQ(DrawingVersionText(path), c.version) << c.name;
    const ArchiveString memo = DrawingMemoText(path);
    EXPECT_EQ(memo, ArchiveString(c.memo)) << c.name;
    const DrawingTexts both = reader.Texts(path);
    EXPECT_EQ(both.Version, c.version) << c.name;
    EXPECT_EQ(both.Memo, ArchiveString(c.memo)) << c.name;
  }
}

TEST(DrawingTexts, LegacyVersionWithoutReadingTheFile) {
  TempFolder dir;
  EXPECT_EQ(DrawingVersionText(dir.Path() / "gone.jwc"), "---");
  EXPECT_EQ(DrawingVersionText(dir.Path() / "gone.JWK"), "---");
  EXPECT_EQ(DrawingMemoText(dir.Path() / "gone.jwc"), ArchiveString());
  EXPECT_EQ(DrawingVersionText(dir.Path() / "gone.jww"), "");
  EXPECT_EQ(DrawingVersionText(dir.Path() / "gone.bak"), "");
}

TEST(DrawingTexts, WideMemoStaysUtf16AndDecodes) {
  Bytes memo;
  memo.wstr(u"図面\r\nメモ");
  TempFolder dir;
  const auto path = dir.Write("w.jww", JwwListHeader(700, memo));
  EXPECT_EQ(DrawingVersionText(path), "700");
  EXPECT_EQ(DrawingMemoText(path), ArchiveString(Utf16(u"図面メモ"), true));
  EXPECT_EQ(DrawingMemoTextUtf8(path), "図面メモ");
}

TEST(DrawingTexts, ShiftJisMemoDecodesForDisplay) {
  TempFolder dir;
  const auto path = dir.Write("s.jww", JwwListHeader(600, "\x90\x7D\x96\xCA\r\n"));
  EXPECT_EQ(DrawingMemoTextUtf8(path), "図面");
}

// Real drawings: the version cell shows the stored version, and a copy with a
// backup extension is recognised by its content and shows the same texts.
TEST(DrawingTexts, RealDrawingsAndTheirBackups) {
  const auto files = test::SampleJwwFiles();
  SARUMO_REQUIRE_SAMPLES(files);
  TempFolder dir;
  DrawingInfoReader reader;
  for (const auto& file : files) {
    const bool unicode = file.parent_path().filename() == "blocks";
    const DrawingTexts texts = reader.Texts(file);
    EXPECT_EQ(texts.Version, unicode ? "700" : "600") << file;
    EXPECT_EQ(texts.Memo.Wide, unicode) << file;

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    for (const char* backup : {"copy.BAK", "copy.bk3"}) {
      const DrawingTexts fromBackup = reader.Texts(dir.Write(backup, bytes));
      EXPECT_EQ(fromBackup.Version, texts.Version) << file << " as " << backup;
      EXPECT_EQ(fromBackup.Memo, texts.Memo) << file << " as " << backup;
    }
  }
}

std::vector<std::string> Names(const FolderListing& listing) {
  std::vector<std::string> names;
  for (const auto& row : listing.Rows) names.push_back(row.Name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListDrawingFolder, FilterLeavesOutFoldersAndHiddenFiles) {
  TempFolder dir;
  for (const char* name :
       {"a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$", "f.bak", "G.JWW", "noext", ".hidden.jww"}) {
    dir.Write(name, "x");
  }
  std::filesystem::create_directory(dir.Path() / "sub.jww");

  using V = std::vector<std::string>;
  const std::pair<int, V> cases[] = {
      {0, V{"G.JWW", "a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$", "f.bak", "noext"}},
      {1, V{"G.JWW", "a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$"}},
      {2, V{"G.JWW", "a.jww"}},
      {3, V{"b.jws"}},
      {-1, V{"G.JWW", "a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$", "f.bak", "noext"}},
  };
  for (const auto& [index, want] : cases) {
    const FolderListing listing = ListDrawingFolder(dir.Path(), index, 8);
    EXPECT_TRUE(listing.Opened);
    EXPECT_TRUE(listing.Completed);
    EXPECT_EQ(Names(listing), want) << "filter " << index;
    for (std::size_t i = 0; i < listing.Rows.size(); ++i) {
      EXPECT_EQ(listing.Rows[i].ListingOrder, i);
    }
  }
}

TEST(ListDrawingFolder, RowHoldsTheSevenTextsAndSortKeys) {
  TempFolder dir;
  const std::string bytes = JwwListHeader(600, "\x90\x7D\x96\xCA");
  const auto path = dir.Write("plan.jww", bytes);
  // 2021-06-15 03:04:05 UTC, at the odd second.
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::from_sys(
                                       std::chrono::sys_seconds(std::chrono::seconds(1623726245))));

  const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 9);
  ASSERT_EQ(listing.Rows.size(), 1u);
  const FileListRow& row = listing.Rows[0];
  EXPECT_EQ(row.Name, "plan.jww");
  EXPECT_EQ(row.Size, bytes.size());
  EXPECT_EQ(row.SizeText, "     3961");
  EXPECT_EQ(row.TypeText, ".JWW");
  EXPECT_EQ(row.VersionText, "600");
  EXPECT_EQ(row.Memo, ArchiveString("\x90\x7D\x96\xCA"));
  EXPECT_EQ(row.MemoUtf8, "図面");
  EXPECT_EQ(row.ModifiedTime, 1623726245);
  EXPECT_EQ(row.DateText, DateTimeText(1623726244));
  // The attributes are the system's: see the POSIX and Windows tests.

  const char* columns[] = {"plan.jww",
                           "     3961",
                           ".JWW",
                           "600",
                           "図面",
                           row.DateText.c_str(),
                           row.AttributeText.c_str()};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(ColumnText(row, c), columns[c]) << c;
  EXPECT_EQ(ColumnText(row, 7), "");
}

// A file that is only in the cloud is listed from what the folder tells of
// it, without a byte of it read: reading would download it. The seam says
// which files are online-only, as Windows' attributes would.
TEST(ListDrawingFolder, OnlineOnlyFilesAreListedUnread) {
  TempFolder dir;
  const std::string header = JwwListHeader(600, "memo");
  dir.Write("here.jww", header);
  dir.Write("cloud.jww", header);
  dir.Write("cloud.jws", JwsHeader(351));
  dir.Write("cloud.jwc", LegacyLine1("JwcData.", "m1", "m2"));
  os::FolderSeam seam;
  seam.Examined = [](const std::string& name, os::FileInfo& info) {
    info.OnlineOnly = name.rfind("cloud", 0) == 0;
  };
  FolderListing listing = ListDrawingFolder(dir.Path(), 0, 8, {}, &seam);
  SortRowsByName(listing.Rows);
  struct Want {
    const char* name;
    bool onlineOnly;
    const char* version;
    const char* memo;
  };
  const Want wants[] = {{"cloud.jwc", true, "---", ""},
                        {"cloud.jws", true, "", ""},
                        {"cloud.jww", true, "", ""},
                        {"here.jww", false, "600", "memo"}};
  ASSERT_EQ(listing.Rows.size(), std::size(wants));
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    const FileListRow& row = listing.Rows[i];
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Name, wants[i].name);
    EXPECT_EQ(row.OnlineOnly, wants[i].onlineOnly);
    EXPECT_EQ(row.VersionText, wants[i].version);
    EXPECT_EQ(row.MemoUtf8, wants[i].memo);
    EXPECT_EQ(row.Size, std::filesystem::file_size(dir.Path() / row.Name));
    // Nor are its points counted.
    EXPECT_EQ(PointCountName(row), row.OnlineOnly ? "" : row.Name);
  }
}

TEST(ListDrawingFolder, StopKeepsTheRowsSoFar) {
  TempFolder dir;
  for (const char* name : {"a.jww", "b.jww", "c.jww", "d.jww"}) dir.Write(name, "x");
  int asked = 0;
  const FolderListing listing = ListDrawingFolder(dir.Path(), 0, 8, [&] { return ++asked > 2; });
  EXPECT_TRUE(listing.Opened);
  EXPECT_FALSE(listing.Completed);
  EXPECT_EQ(listing.Rows.size(), 2u);
  EXPECT_EQ(asked, 3);
}

// A folder of many files is listed by more than one thread: the rows still
// come in the folder's own order, each with its own texts, and a stop keeps
// exactly the rows before it.
TEST(ListDrawingFolder, ManyFilesInTheFoldersOrder) {
  TempFolder dir;
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    if (i % 7 == 3) {
      dir.Write(n + ".txt", n);
    } else {
      dir.Write(n + ".jww", JwwListHeader(600, "memo " + n));
    }
  }
  std::filesystem::create_directory(dir.Path() / "sub.jww");
  std::vector<std::string> order;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.is_regular_file()) order.push_back(PathText(entry.path().filename()));
  }

  const FolderListing all = ListDrawingFolder(dir.Path(), 0, 8);
  EXPECT_TRUE(all.Completed);
  ASSERT_EQ(all.Rows.size(), order.size());
  for (std::size_t i = 0; i < all.Rows.size(); ++i) {
    const FileListRow& row = all.Rows[i];
    EXPECT_EQ(row.Name, order[i]);
    EXPECT_EQ(row.ListingOrder, i);
    const std::string n = row.Name.substr(0, row.Name.find('.'));
    const bool drawing = row.TypeText == ".JWW";
    EXPECT_EQ(row.VersionText, drawing ? "600" : "") << row.Name;
    EXPECT_EQ(row.MemoUtf8, drawing ? "memo " + n : "") << row.Name;
    EXPECT_EQ(row.Size, drawing ? JwwListHeader(600, "memo " + n).size() : n.size()) << row.Name;
  }

  for (const std::size_t stopAt :
       {std::size_t{0}, std::size_t{33}, std::size_t{400}, order.size() - 1}) {
    std::size_t asked = 0;
    const FolderListing part =
        ListDrawingFolder(dir.Path(), 0, 8, [&] { return asked++ == stopAt; });
    EXPECT_FALSE(part.Completed);
    EXPECT_EQ(asked, stopAt + 1);
    ASSERT_EQ(part.Rows.size(), stopAt);
    for (std::size_t i = 0; i < stopAt; ++i) {
      EXPECT_EQ(part.Rows[i].Name, order[i]);
      EXPECT_EQ(part.Rows[i].ListingOrder, i);
    }
  }
}

TEST(ListDrawingFolder, EmptyAndMissingFolders) {
  TempFolder dir;
  const FolderListing empty = ListDrawingFolder(dir.Path(), 0, 8);
  EXPECT_TRUE(empty.Opened);
  EXPECT_TRUE(empty.Completed);
  EXPECT_TRUE(empty.Rows.empty());

  const FolderListing missing = ListDrawingFolder(dir.Path() / "gone", 0, 8);
  EXPECT_FALSE(missing.Opened);
  EXPECT_TRUE(missing.Rows.empty());
}

TEST(ListingStatusTexts, ProgressResultAndStop) {
  EXPECT_EQ(ListingProgressText("/data/plans/"), "フォルダ「/data/plans/」を検索中(ESC:中断)");
  EXPECT_EQ(ListingResultText(0, "/data/plans/", true), "0 Files  パス名「/data/plans/」");
  EXPECT_EQ(ListingResultText(12, "/data/", true), "12 Files  パス名「/data/」");
  EXPECT_EQ(ListingResultText(12, "/data/", false), "検索を中断しました。");
}

}  // namespace
}  // namespace sarumo
