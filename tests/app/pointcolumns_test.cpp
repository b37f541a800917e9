// The point columns of the file list: counted after the listing, sorted by
// number, their widths kept in sarumo.ini, and the menu command that selects
// the drawings the settings would change.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QTest>

#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr int kTemporaryColumn = 7, kRealColumn = 8, kMarkerColumn = 9;

class PointColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Sub("drawings");
    auto jww = [this](const char* name, std::vector<TEntTen> points, std::int32_t version = 600) {
      FixtureDrawing d;
      d.Version = version;
      d.Points = std::move(points);
      WriteFileBytes(root_ / name, FixtureJww(d));
    };
    std::vector<TEntTen> ten(10, Pt(0, 0, 1));
    jww("a.jww", {Pt(0, 0, 1), Pt(1, 1, 1), Pt(2, 2, 0)});   // 2 temporary, 1 real
    jww("b.jww", {Pt(0, 0, 0), Marker(1, 1, 0, -2, 0, 1)});  // real, a shape marker
    FixtureDrawing part;
    part.Version = 351;
    part.Points = ten;  // 10 temporary: sorts after 2 by number, before it by text
    WriteFileBytes(root_ / "c.jws", FixtureJws(part));
    WriteFileBytes(root_ / "d.jww", "JwwData. and nothing more");  // cannot be read
    WriteFileBytes(root_ / "e.txt", "text");
    jww("f.jww", {});                          // no points
    jww("g.jww", {Marker(0, 0, 0, 3, 0, 1)});  // an end marker only
    FixtureDrawing dims;
    dims.Version = 600;
    dims.BlockDefs = {FixtureBlockDef{ArchiveString("def"), {Pt(0, 0, 1)}, {}}};
    WriteFileBytes(root_ / "h.jww", FixtureJww(dims));  // a temporary point in a definition

    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
    app_->ScanFolder(root_);
    app_->prompts.Take();
  }

  void List() {
    app_->ClickNode(0);
    app_->prompts.Take();
  }
  void WaitForCounts() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !app_->window->pointCountRunning(); }, 60000))
        << "the count has not ended";
  }
  // name: "temporary,real,markers" of every row.
  std::map<std::string, std::string> Counts() const {
    std::map<std::string, std::string> counts;
    const Names names = app_->ColumnTexts(0);
    for (std::size_t r = 0; r < names.size(); ++r) {
      counts[names[r]] = app_->ColumnTexts(kTemporaryColumn)[r] + "," +
                         app_->ColumnTexts(kRealColumn)[r] + "," +
                         app_->ColumnTexts(kMarkerColumn)[r];
    }
    return counts;
  }
  void ClickHeader(int column) {
    QHeaderView* header = app_->Grid()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  // The names of the selected rows, top to bottom.
  Names Selected() const {
    Names names;
    for (int r = 0; r < app_->Grid()->rowCount(); ++r) {
      if (app_->Grid()->item(r, 0)->isSelected()) names.push_back(app_->ColumnTexts(0)[r]);
    }
    return names;
  }

  ScratchDir dir_;
  fs::path root_;
  std::unique_ptr<AppUnderTest> app_;
};

const std::map<std::string, std::string> kCounts = {
    {"a.jww", "2,1,0"}, {"b.jww", "0,2,1"}, {"c.jws", "10,0,0"}, {"d.jww", ",,"},
    {"e.txt", ",,"},    {"f.jww", "0,0,0"}, {"g.jww", "0,1,1"},  {"h.jww", "1,0,0"},
};

TEST_F(PointColumnsTest, CountsFillInAfterTheListingAndFollowTheirRowsThroughASort) {
  List();
  // The list is there at once, in name order, whether or not counts have come.
  EXPECT_EQ(app_->ColumnTexts(0),
            (Names{"a.jww", "b.jww", "c.jws", "d.jww", "e.txt", "f.jww", "g.jww", "h.jww"}));
  ClickHeader(1);  // a sort while the counts come
  WaitForCounts();
  EXPECT_EQ(Counts(), kCounts);
  // A new listing counts again, with only its own counts.
  app_->Menu("MnuFileType3")->trigger();
  WaitForCounts();
  EXPECT_EQ(Counts(), (std::map<std::string, std::string>{{"c.jws", "10,0,0"}}));
}

// A new search folder empties the list while its count may still run: the
// counts that come after are not shown anywhere.
TEST_F(PointColumnsTest, ANewSearchFolderEndsTheCountOfTheList) {
  for (int i = 0; i < 200; ++i) {
    WriteFileBytes(root_ / ("many" + std::to_string(i) + ".jww"), ReadFileBytes(root_ / "c.jws"));
  }
  List();
  app_->ScanFolder(dir_.Sub("other"));
  EXPECT_FALSE(app_->window->pointCountRunning());
  QTest::qWait(100);
  EXPECT_EQ(app_->ColumnTexts(kTemporaryColumn), Names{""});
  List();
  WaitForCounts();
  EXPECT_EQ(Counts(), (std::map<std::string, std::string>{{"", ",,"}}));
}

TEST_F(PointColumnsTest, PointColumnsSortByNumberWithEmptyCellsFirst) {
  List();
  WaitForCounts();
  ClickHeader(kTemporaryColumn);
  const Names up = app_->ColumnTexts(0);
  // d and e have no counts; then 0, 0, 0, 1, 2, 10 (rows with equal counts
  // in the order the selection sort leaves them).
  EXPECT_EQ(Names(up.begin(), up.begin() + 2), (Names{"d.jww", "e.txt"}));
  EXPECT_EQ(app_->ColumnTexts(kTemporaryColumn), (Names{"", "", "0", "0", "0", "1", "2", "10"}));
  ClickHeader(kTemporaryColumn);
  EXPECT_EQ(app_->ColumnTexts(kTemporaryColumn), (Names{"10", "2", "1", "0", "0", "0", "", ""}));
  EXPECT_EQ(app_->ColumnTexts(0).front(), "c.jws");
  EXPECT_EQ(Counts(), kCounts);  // every cell moved with its row
}

TEST_F(PointColumnsTest, TheMenuSelectsTheDrawingsTheSettingsWouldChange) {
  struct Case {
    const char* Name;
    int Direction, Blocks, ReverseMarkers, ReverseEndMarkers;
    Names Selected;
  };
  const Case cases[] = {
      {"forward", 0, 1, 0, 0, {"a.jww", "c.jws", "h.jww"}},
      {"forward without blocks", 0, 0, 0, 0, {"a.jww", "c.jws"}},
      {"back", 1, 1, 0, 0, {"a.jww", "b.jww"}},
      {"back with end markers", 1, 1, 0, 1, {"a.jww", "b.jww", "g.jww"}},
  };
  List();
  const Names listed = app_->ColumnTexts(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    List();  // the command comes before the counts have all come: it waits for them
    app_->settings.Direction = c.Direction;
    app_->settings.IncludeBlocks = c.Blocks;
    app_->settings.ReverseMarkers = c.ReverseMarkers;
    app_->settings.ReverseEndMarkers = c.ReverseEndMarkers;
    app_->Menu("MnuFileSelectToConvert")->trigger();
    EXPECT_FALSE(app_->window->pointCountRunning());
    // Selected where they stand; the list keeps its order.
    EXPECT_EQ(app_->ColumnTexts(0), listed);
    EXPECT_EQ(Selected(), c.Selected);
    EXPECT_EQ(app_->Status(),
              "変換が必要な図面を " + std::to_string(c.Selected.size()) + " 件選択しました。");
    EXPECT_EQ(Counts(), kCounts);
  }
  // Nothing to change: the list stays as it is.
  app_->Menu("MnuFileType3")->trigger();
  app_->settings.Direction = 1;
  app_->Menu("MnuFileSelectToConvert")->trigger();
  EXPECT_EQ(app_->Status(), "変換が必要な図面はありません。");
  // Without a list the command is refused.
  app_->window->listFolder(Folder(root_ / "none"));
  app_->Menu("MnuFileSelectToConvert")->trigger();
  EXPECT_EQ(app_->prompts.Take(), Names{"beep"});
}

TEST_F(PointColumnsTest, TheConvertCommandTakesWhatTheMenuSelected) {
  const fs::path out = dir_.Sub("out");
  app_->prompts.Choices.push_back(Folder(out));
  app_->Menu("MnuFileSave")->trigger();
  List();
  app_->Menu("MnuFileSelectToConvert")->trigger();
  app_->prompts.Answers.push_back(true);
  app_->window->convertSelected();
  app_->WaitForBatch();
  EXPECT_EQ(FolderContents(out).size(), 3u);
  for (const char* name : {"a.jww", "c.jws", "h.jww"}) EXPECT_TRUE(fs::exists(out / name)) << name;
}

// Files only in the cloud (online-only) are listed without being read,
// since reading would download them: no counts, a note in their cells, and
// the menu leaves them alone. Converting one reads it, the user asked for it.
TEST_F(PointColumnsTest, FilesOnlyInTheCloudAreListedButNotRead) {
  os::FolderSeam seam;
  seam.Examined = [](const std::string& name, os::FileInfo& info) {
    info.OnlineOnly = name == "a.jww" || name == "c.jws";
  };
  app_->window->setFolderSeam(&seam);
  const fs::path out = dir_.Sub("out");
  app_->prompts.Choices.push_back(Folder(out));
  app_->Menu("MnuFileSave")->trigger();
  List();
  WaitForCounts();
  std::map<std::string, std::string> counts = kCounts;
  counts["a.jww"] = counts["c.jws"] = "オンライン,,";
  EXPECT_EQ(Counts(), counts);
  const int a = 0;
  ASSERT_EQ(app_->ColumnTexts(0)[a], "a.jww");
  EXPECT_EQ(app_->ColumnTexts(3)[a], "");  // Ver, not read
  EXPECT_EQ(app_->ColumnTexts(3)[1], "600");
  for (int column : {0, kTemporaryColumn, kRealColumn, kMarkerColumn}) {
    EXPECT_NE(app_->Grid()->item(a, column)->toolTip().toStdString().find("クラウド"),
              std::string::npos)
        << column;
  }
  EXPECT_TRUE(app_->Grid()->item(1, 0)->toolTip().isEmpty());

  app_->Menu("MnuFileSelectToConvert")->trigger();
  EXPECT_EQ(Selected(), Names{"h.jww"});

  app_->SelectRows(a, a);
  app_->prompts.Answers.push_back(true);
  app_->window->convertSelected();
  app_->WaitForBatch();
  EXPECT_EQ(ReadFileBytes(out / "a.jww").substr(0, 8), "JwwData.");
}

// A state file without the keys (of an earlier version) keeps working: see
// mainwindow_test.cpp. A column without a key is fitted and gets none.
TEST_F(PointColumnsTest, WidthsAreKeptInTheStateFile) {
  app_.reset();
  WriteFileBytes(dir_ / "sarumo.ini", "[Comp]\r\nF1S6=50\r\nF1S7=33\r\nF1S9=55\r\n");
  app_ = std::make_unique<AppUnderTest>(dir_.path());
  app_->Start();
  app_->ScanFolder(root_);
  List();
  WaitForCounts();
  const int widths[] = {33, 64, 55};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app_->Grid()->columnWidth(7 + i), widths[i]) << i;
  app_->Grid()->horizontalHeader()->resizeSection(kMarkerColumn, 77);
  app_->Close();
  const std::string ini = ReadFileBytes(dir_ / "sarumo.ini");
  for (const char* key : {"F1S6=50\r\n", "F1S7=33\r\n", "F1S9=77\r\n"}) {
    EXPECT_NE(ini.find(key), std::string::npos) << key << ini;
  }
  EXPECT_EQ(ini.find("F1S8"), std::string::npos) << ini;
}

}  // namespace
}  // namespace sarumo::test
