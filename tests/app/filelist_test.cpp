// Listing the files of a folder: filters, columns, sorting, re-padding,
// double click.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>

#include "app_fixture.h"
#include "util/encoding.h"
#include "util/os.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A folder with drawings of every listed kind and two files that are none.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Sub("drawings");
    FixtureDrawing jww;
    jww.Version = 600;
    jww.Memo = ArchiveString("\x90\x7D\x96\xCA\r\n\x83\x81\x83\x82");  // 図面, a line break, メモ
    jww.Points = {Pt(1, 2, 1)};
    WriteFileBytes(root_ / "a.jww", FixtureJww(jww));
    FixtureDrawing jws;
    jws.Version = 351;
    WriteFileBytes(root_ / "b.jws", FixtureJws(jws));
    WriteFileBytes(root_ / "c.jwc", std::string(10, 'c'));
    WriteFileBytes(root_ / "d.jwk", std::string(3, 'd'));
    WriteFileBytes(root_ / "e.jw$", std::string(1500, 'e'));
    WriteFileBytes(root_ / "f.bak", std::string(20, 'f'));
    WriteFileBytes(root_ / "g.txt", std::string(12345, 'g'));
    fs::create_directory(root_ / "sub.jww");  // folders are not listed
    WriteFileBytes(root_ / ".hidden.jww", "h");

    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
    app_->ScanFolder(root_);
    app_->ClickNode(0);
    app_->prompts.Take();
  }

  // Clicks the header of `column` as the user would.
  void ClickHeader(int column) {
    QHeaderView* header = app_->Grid()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }

  // The names in the order of their sizes.
  Names NamesBySize(bool descending) const {
    Names names = Sorted(app_->ColumnTexts(0));
    std::stable_sort(names.begin(), names.end(), [&](const std::string& x, const std::string& y) {
      auto sx = fs::file_size(root_ / x), sy = fs::file_size(root_ / y);
      return descending ? sx > sy : sx < sy;
    });
    return names;
  }

  ScratchDir dir_;
  fs::path root_;
  std::unique_ptr<AppUnderTest> app_;
};

TEST_F(FileListTest, EachFilterListsItsFiles) {
  struct Case {
    int index;
    Names names;
  };
  const Case cases[] = {
      {0, {"a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$", "f.bak", "g.txt"}},
      {1, {"a.jww", "b.jws", "c.jwc", "d.jwk", "e.jw$"}},
      {2, {"a.jww"}},
      {3, {"b.jws"}},
  };
  for (const Case& c : cases) {
    app_->Menu(("MnuFileType" + std::to_string(c.index)).c_str())->trigger();
    EXPECT_EQ(app_->Control<QComboBox>("ComboBox1")->currentIndex(), c.index);
    EXPECT_EQ(Sorted(app_->ColumnTexts(0)), c.names) << c.index;
    EXPECT_TRUE(app_->window->listShown());
    EXPECT_EQ(app_->Status(),
              std::to_string(c.names.size()) + " Files  パス名「" + ShownFolder(root_) + "」");
  }
  // The box lists again with what the user picks.
  QComboBox* box = app_->Control<QComboBox>("ComboBox1");
  box->setCurrentIndex(2);
  emit box->activated(2);
  EXPECT_EQ(app_->ColumnTexts(0), Names{"a.jww"});
}

// Whatever order the file system gives: letters by the alphabet before their
// case, kana in the order of the syllabary, numbers by value.
TEST_F(FileListTest, AFolderIsListedInNameOrder) {
  const fs::path folder = root_ / "names";
  fs::create_directory(folder);
  for (const char* name :
       {"図面10.jww", "ウ.jww", "B.jww", "図面2.jww", "か.jww", "c.jww", "a.jww", "あ.jww"}) {
    WriteFileBytes(folder / PathFromText(name), "x");
  }
  const Names ordered = {"a.jww",  "B.jww",  "c.jww",     "あ.jww",
                         "ウ.jww", "か.jww", "図面2.jww", "図面10.jww"};
  app_->window->listFolder(Folder(folder));
  EXPECT_EQ(app_->ColumnTexts(0), ordered);
  // A header click sorts as before; "属性" lists in name order again.
  ClickHeader(0);  // upper-cased, by bytes: "10" before "2"
  EXPECT_EQ(app_->ColumnTexts(0).back(), "図面2.jww");
  ClickHeader(6);
  EXPECT_EQ(app_->ColumnTexts(0), ordered);
}

// The order `sarumo-cli list` gives too (tests/cli): full-width letters with
// the others, characters beyond the Basic Multilingual Plane last.
TEST_F(FileListTest, NamesOfEveryWidthAndPlaneAreInTheCommandLinesOrder) {
  const fs::path folder = root_ / "widths";
  fs::create_directory(folder);
  Names ordered = {"Ａマンション.jww", "b.jww", "B.jww", "平面図.jww", "𠮷.jww"};
  // Where the folder ignores case (Windows), b.jww and B.jww are one file.
  if (os::FolderIgnoresCase(folder)) ordered.erase(ordered.begin() + 2);
  for (const std::string& name : ordered) WriteFileBytes(folder / PathFromText(name), "x");
  app_->window->listFolder(Folder(folder));
  EXPECT_EQ(app_->ColumnTexts(0), ordered);
}

TEST_F(FileListTest, ColumnsShowSizeTypeVersionMemoDateAndAttributes) {
  app_->Menu("MnuFileType2")->trigger();
  ASSERT_EQ(app_->Grid()->rowCount(), 1);
  const std::string size = std::to_string(fs::file_size(root_ / "a.jww"));
  EXPECT_EQ(app_->ColumnTexts(1)[0].find_first_not_of(' '),
            app_->ColumnTexts(1)[0].size() - size.size());
  EXPECT_EQ(app_->ColumnTexts(1)[0].substr(app_->ColumnTexts(1)[0].size() - size.size()), size);
  EXPECT_EQ(app_->ColumnTexts(2), Names{".JWW"});
  EXPECT_EQ(app_->ColumnTexts(3), Names{"600"});
  EXPECT_EQ(app_->ColumnTexts(4), Names{"図面メモ"});
  EXPECT_EQ(app_->ColumnTexts(5)[0].size(), std::string("yyyy/mm/dd hh:mm:ss").size());
  // Only the attributes the file has: Windows gives each file it writes
  // the archive attribute, other systems have none.
  os::FileInfo info;
  ASSERT_TRUE(os::RegularFileInfo(root_ / "a.jww", info));
  EXPECT_FALSE(info.ReadOnly);
  EXPECT_EQ(app_->ColumnTexts(6), Names{info.Archive ? "A " : ""});
}

TEST_F(FileListTest, EmptyFolderShowsOneEmptyRowAndNoList) {
  const fs::path empty = root_ / "empty";
  fs::create_directory(empty);
  app_->window->listFolder(Folder(empty));
  EXPECT_EQ(app_->Grid()->rowCount(), 1);
  EXPECT_EQ(app_->ColumnTexts(0), Names{""});
  EXPECT_FALSE(app_->window->listShown());
  EXPECT_EQ(app_->Status(), "0 Files  パス名「" + ShownFolder(empty) + "」");
}

TEST_F(FileListTest, EscapeStopsTheListingAndKeepsTheRowsSoFar) {
  QCoreApplication::postEvent(app_->window.get(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  app_->window->listFolder(Folder(root_));
  EXPECT_EQ(app_->Status(), "検索を中断しました。");
  EXPECT_LT(Sorted(app_->ColumnTexts(0)).size(), 7u);
}

TEST_F(FileListTest, HeaderClicksSortUpAndDownAndAttributesRestoreTheListingOrder) {
  const Names listed = app_->ColumnTexts(0);
  std::map<std::string, std::string> sizeOf;
  for (std::size_t r = 0; r < listed.size(); ++r) sizeOf[listed[r]] = app_->ColumnTexts(1)[r];
  ClickHeader(1);  // "Bytes"
  EXPECT_EQ(app_->ColumnTexts(0), NamesBySize(false));
  EXPECT_TRUE(app_->window->sortDescending());
  ClickHeader(1);
  EXPECT_EQ(app_->ColumnTexts(0), NamesBySize(true));
  EXPECT_FALSE(app_->window->sortDescending());
  // Every cell of a row moves with it.
  for (int r = 0; r < app_->Grid()->rowCount(); ++r) {
    EXPECT_EQ(app_->ColumnTexts(1)[static_cast<std::size_t>(r)],
              sizeOf[app_->ColumnTexts(0)[static_cast<std::size_t>(r)]]);
  }
  ClickHeader(0);  // the direction alternates whatever the column: ascending again
  EXPECT_EQ(app_->ColumnTexts(0), Sorted(listed));
  ClickHeader(6);  // "属性"
  EXPECT_EQ(app_->ColumnTexts(0), listed);
  EXPECT_TRUE(app_->window->sortDescending());  // untouched by "属性"
}

TEST_F(FileListTest, SortIgnoresTheCaseOfLetters) {
  WriteFileBytes(root_ / "B.JWW", "x");
  WriteFileBytes(root_ / "A.txt", "x");
  app_->ClickNode(0);
  ClickHeader(0);
  // Compared as "A.JWW", "A.TXT", "B.JWS", "B.JWW", ...
  EXPECT_EQ(app_->ColumnTexts(0), (Names{"a.jww", "A.txt", "b.jws", "B.JWW", "c.jwc", "d.jwk",
                                         "e.jw$", "f.bak", "g.txt"}));
}

TEST_F(FileListTest, HeaderClickWithoutAListDoesNothing) {
  app_->window->listFolder(Folder(root_ / "sub.jww"));
  ClickHeader(1);
  EXPECT_FALSE(app_->window->sortDescending());
}

TEST_F(FileListTest, WideningTheSizeColumnPadsTheSizesToItsWidth) {
  const int digit = QFontMetrics(app_->Grid()->font()).horizontalAdvance(QLatin1Char('0'));
  for (int width : {200, 30}) {
    app_->Grid()->horizontalHeader()->resizeSection(1, width);
    const std::size_t field = static_cast<std::size_t>(std::max(3, width / std::max(3, digit)));
    for (const std::string& cell : app_->ColumnTexts(1)) {
      const std::string digits = cell.substr(cell.find_first_not_of(' '));
      EXPECT_EQ(cell.size(), std::max(field, digits.size())) << width << " [" << cell << "]";
    }
  }
}

TEST_F(FileListTest, DoubleClickOpensTheFileOfTheCurrentRow) {
  app_->Menu("MnuFileType3")->trigger();
  QTableWidget* grid = app_->Grid();
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                     grid->visualItemRect(grid->item(0, 0)).center());
  EXPECT_EQ(app_->prompts.Take(), Names{"shell: " + Held(root_ / "b.jws")});
}

TEST_F(FileListTest, DoubleClickWithoutAListOrTreeIsRefused) {
  app_->window->listFolder(Folder(root_ / "sub.jww"));
  app_->window->openCurrentFile();
  EXPECT_EQ(app_->prompts.Take(), Names{"beep"});
  EXPECT_EQ(app_->Status(), "図面の格納されているフォルダを指定して下さい。");

  AppUnderTest fresh(dir_.Sub("other"));
  fresh.Start();
  fresh.window->openCurrentFile();
  EXPECT_EQ(fresh.prompts.Take(), (Names{"beep", "エラー: 検索フォルダを指定して下さい。"}));
}

// Column widths: those the user set (by hand, or kept in sarumo.ini) stay; a
// column without one takes the width of what each listing shows in it.
class ColumnWidthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.Sub("drawings");
    FixtureDrawing jww;
    jww.Version = 600;
    jww.Memo = ArchiveString(Utf8ToSjis(kMemo));
    WriteFileBytes(folder_ / PathFromText(kLongName), FixtureJww(jww));
    WriteFileBytes(folder_ / "a.jww", FixtureJww(jww));
  }

  // Starts over sarumo.ini (none when empty) and lists the folder.
  std::unique_ptr<AppUnderTest> StartAndList(const std::string& ini, int userWidth0 = -1) {
    if (!ini.empty()) WriteFileBytes(dir_ / "sarumo.ini", ini);
    auto app = std::make_unique<AppUnderTest>(dir_.path());
    app->Start();
    if (userWidth0 >= 0) app->Grid()->horizontalHeader()->resizeSection(0, userWidth0);
    app->ScanFolder(folder_);
    app->ClickNode(0);
    app->prompts.Take();
    return app;
  }

  // The widest text of `column`, the header's included, in the grid's font.
  static int TextWidth(const AppUnderTest& app, int column) {
    const QFontMetrics cells(app.Grid()->font());
    int widest = app.Grid()->horizontalHeader()->fontMetrics().horizontalAdvance(
        app.Grid()->horizontalHeaderItem(column)->text());
    for (const std::string& text : app.ColumnTexts(column)) {
      const QString shown = QString::fromStdString(text).trimmed();  // sizes without their padding
      widest = std::max(widest, cells.horizontalAdvance(shown));
    }
    return widest;
  }

  // Wide enough for its text, and not much more than the cell's margins.
  static void ExpectFits(const AppUnderTest& app, int column) {
    const int width = app.Grid()->columnWidth(column);
    EXPECT_GE(width, TextWidth(app, column)) << column;
    EXPECT_LE(width, std::max(64, TextWidth(app, column) + 24)) << column;
  }

  static constexpr const char* kLongName = "Ａマンション２階平面図（変更案）.jww";
  static constexpr const char* kMemo = "Ａマンション　２階平面図　変更案（北側の住戸）";
  ScratchDir dir_;
  fs::path folder_;
};

TEST_F(ColumnWidthTest, FirstStartFitsEveryColumnToItsContentAndEveryStartFitsThemAgain) {
  std::vector<int> widths;
  {
    auto app = StartAndList("");
    ASSERT_EQ(app->ColumnTexts(0), (Names{"a.jww", kLongName}));
    EXPECT_GT(app->Grid()->columnWidth(0), 64);
    EXPECT_GT(app->Grid()->columnWidth(4), 64);
    for (int c = 0; c < 7; ++c) {
      EXPECT_GE(app->Grid()->columnWidth(c), 64) << c;  // never below the grid's default
      ExpectFits(*app, c);
      widths.push_back(app->Grid()->columnWidth(c));
    }
    // Text that does not fit a narrowed column ends in "…".
    EXPECT_EQ(app->Grid()->textElideMode(), Qt::ElideRight);
    app->Close();
  }
  // The user has set no width, so sarumo.ini keeps none.
  EXPECT_EQ(ReadFileBytes(dir_ / "sarumo.ini").find("F1S"), std::string::npos);
  // The next start fits the columns to what it lists.
  WriteFileBytes(folder_ / PathFromText("Ａマンション２階平面図（変更案）のさらに長い別案.jww"),
                 "x");
  auto again = StartAndList("");
  EXPECT_GT(again->Grid()->columnWidth(0), widths[0]);
  for (int c = 0; c < 7; ++c) ExpectFits(*again, c);
}

TEST_F(ColumnWidthTest, WidthsFromTheStateFileOrTheUserAreKeptAndOnlyTheOthersFit) {
  // No width for columns 0 and 4; the user sets column 0 before the listing.
  auto app = StartAndList("[Comp]\r\nF1S1=50\r\nF1S2=40\r\nF1S3=30\r\nF1S5=70\r\nF1S6=0\r\n", 55);
  const int kept[] = {55, 50, 40, 30, -1, 70, 0};
  for (int c = 0; c < 7; ++c) {
    if (kept[c] >= 0) {
      EXPECT_EQ(app->Grid()->columnWidth(c), kept[c]) << c;
    }
  }
  ExpectFits(*app, 4);
  // A width the user sets between listings stays at the next one.
  app->Grid()->horizontalHeader()->resizeSection(4, 66);
  app->ClickNode(0);
  EXPECT_EQ(app->Grid()->columnWidth(4), 66);
}

TEST_F(ColumnWidthTest, DoubleClickOnADividerFitsTheColumn) {
  auto app = StartAndList(
      "[Comp]\r\nF1S0=20\r\nF1S1=300\r\nF1S2=20\r\nF1S3=20\r\nF1S4=20\r\n"
      "F1S5=20\r\nF1S6=20\r\n");
  QHeaderView* header = app->Grid()->horizontalHeader();
  for (int column : {0, 1, 4, 5}) {
    const QPoint divider(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                         header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
    ExpectFits(*app, column);
  }
  // The sizes fit their digits, not the blanks that padded them to 300 pixels.
  EXPECT_LT(app->Grid()->columnWidth(1), 100);
  EXPECT_FALSE(app->window->sortDescending());  // a divider is no header click
}

// A folder of parts without memos first leaves 図面メモ narrow only until a
// folder with memos is listed; only the widths the user set are written, and
// a key without a width goes.
TEST_F(ColumnWidthTest, ColumnsTheUserHasNotSetFitEachListing) {
  const fs::path parts = folder_ / "parts";
  fs::create_directory(parts);
  FixtureDrawing door;
  door.Version = 351;
  WriteFileBytes(parts / "door.jws", FixtureJws(door));
  auto app = StartAndList("[Comp]\r\nF1S1=\r\nF1S3=30\r\n");
  ASSERT_EQ(app->window->nodePath(1).toStdString(), HeldFolder(parts));
  app->ClickNode(1);
  EXPECT_EQ(app->Grid()->columnWidth(4), 64);
  app->ClickNode(0);
  EXPECT_GT(app->Grid()->columnWidth(4), 64);
  for (int c : {0, 1, 4}) ExpectFits(*app, c);
  EXPECT_EQ(app->Grid()->columnWidth(3), 30);
  app->ClickNode(1);
  EXPECT_EQ(app->Grid()->columnWidth(4), 64);

  // Set by the user, the memo column stays as set.
  QHeaderView* header = app->Grid()->horizontalHeader();
  const QPoint divider(header->sectionViewportPosition(4) + header->sectionSize(4) - 1,
                       header->height() / 2);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
  const int memoWidth = app->Grid()->columnWidth(4);
  app->ClickNode(0);
  EXPECT_EQ(app->Grid()->columnWidth(4), memoWidth);
  app->Close();
  const std::string ini = ReadFileBytes(dir_ / "sarumo.ini");
  EXPECT_NE(
      ini.find("[Comp]\r\nF1S3=30\r\nF1P1=160\r\nF1S4=" + std::to_string(memoWidth) + "\r\n[Form]"),
      std::string::npos)
      << ini;
}

}  // namespace
}  // namespace sarumo::test
