// The preview below the file list: the counts line, 変換後 with the current
// settings, the reason for a drawing that cannot be read, 表示 → プレビュー,
// 画像として保存, and drawings loaded off the GUI thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "app/previewpane.h"
#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;

// Two temporary points and a real one.
FixtureDrawing ThreePoints() {
  FixtureDrawing d;
  d.Version = 600;
  d.Points = {Pt(0, 0, 1), Pt(10, 5, 1), Pt(20, 0, 0)};
  return d;
}

// `d` with lines added until it is too large to be loaded on the GUI thread.
std::string TooLargeForTheGuiThread(FixtureDrawing d) {
  std::string bytes = FixtureJww(d);
  while (bytes.size() <= PreviewPane::kLoadInBackgroundAbove) {
    for (int i = 0; i < 4000; ++i) d.Lines.push_back(Line(i, 0, i, 100));
    bytes = FixtureJww(d);
  }
  return bytes;
}

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// A listed folder of a.jww (three points), b.jww (not a drawing) and
// c.jww (one real point), rows in that order.
class PreviewPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Sub("drawings");
    WriteFileBytes(root_ / "a.jww", FixtureJww(ThreePoints()));
    WriteFileBytes(root_ / "b.jww", "not a drawing");
    FixtureDrawing c;
    c.Points = {Pt(1, 1, 0)};
    WriteFileBytes(root_ / "c.jww", FixtureJww(c));
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
    app_->ScanFolder(root_);
    app_->ClickNode(0);
    app_->prompts.Take();
    ASSERT_EQ(app_->ColumnTexts(0), (std::vector<std::string>{"a.jww", "b.jww", "c.jww"}));
  }

  PreviewPane* Pane() const {
    auto* pane = dynamic_cast<PreviewPane*>(app_->Control<QWidget>("PreviewPane"));
    EXPECT_NE(pane, nullptr);
    return pane;
  }
  void SelectRow(int row) { app_->Grid()->setCurrentCell(row, 0); }
  std::string Counts() const { return Pane()->countsText().toStdString(); }

  // Saves through 画像として保存 to `name` in the scratch folder and returns
  // what was written.
  std::string SaveAs(const std::string& name) {
    app_->prompts.Choices.push_back(Q(dir_ / name));
    QTest::mouseClick(app_->Control<QPushButton>("PreviewSave"), Qt::LeftButton);
    EXPECT_EQ(app_->prompts.Take(), (std::vector<std::string>{"save: 画像として保存"}));
    return ReadFileBytes(dir_ / name);
  }

  ScratchDir dir_;
  fs::path root_;
  std::unique_ptr<AppUnderTest> app_;
};

const char* const kCountsOfA = "仮点 2 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 3 / 点マーカー 0";
const char* const kCountsOfC = "仮点 0 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 1 / 点マーカー 0";

// The pane shows the file of the current row as soon as a folder is listed,
// and again after the list is sorted.
TEST_F(PreviewPaneTest, FollowsTheCurrentRowThroughListingAndSorting) {
  ASSERT_EQ(app_->Grid()->currentRow(), 0);
  EXPECT_EQ(Counts(), kCountsOfA);
  SelectRow(2);
  EXPECT_EQ(Counts(), kCountsOfC);

  app_->ClickNode(0);  // listed again: the current row is the first one again
  EXPECT_EQ(Counts(), kCountsOfA);
  app_->window->sortByColumn(0);
  app_->window->sortByColumn(0);  // by name, downwards
  const std::string current = app_->ColumnTexts(0).at(app_->Grid()->currentRow());
  ASSERT_NE(current, "b.jww");
  EXPECT_EQ(Counts(), current == "a.jww" ? kCountsOfA : kCountsOfC) << current;
}

TEST_F(PreviewPaneTest, CountsAndTheAfterStateFollowTheSettings) {
  EXPECT_EQ(Counts(), kCountsOfA);
  std::string svg = SaveAs("before.svg");
  EXPECT_TRUE(Has(svg, "class=\"point temporary\"")) << svg;
  EXPECT_FALSE(Has(svg, "class=\"marker\""));

  // Settings opened from a file: markers of shape △. The counts follow at
  // once; the picture once 変換後 is checked.
  WriteFileBytes(dir_ / "markers.set", "[JW]\r\nCH1=1\r\nCOD=5\r\nBAI=3\r\n");
  app_->prompts.Choices.push_back(Q(dir_ / "markers.set"));
  app_->Menu("MnuSetOpen")->trigger();
  app_->prompts.Take();
  EXPECT_EQ(Counts(), "仮点 2 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 1 / 点マーカー 2");

  QTest::mouseClick(app_->Control<QCheckBox>("PreviewAfter"), Qt::LeftButton);
  ASSERT_TRUE(Pane()->after());
  svg = SaveAs("after.svg");
  EXPECT_TRUE(Has(svg, "class=\"marker\" data-shape=\"△\"")) << svg;
  EXPECT_FALSE(Has(svg, "class=\"point temporary\""));
  EXPECT_EQ(app_->prompts.FileRequests.back().fileName.toStdString(), "a_変換後.png");
  EXPECT_EQ(SaveAs("after.png").substr(0, 4), "\x89PNG");

  // The after-state stays when another row is chosen.
  SelectRow(2);
  EXPECT_EQ(Counts(), kCountsOfC);
  EXPECT_TRUE(Has(SaveAs("c.svg"), "class=\"point real\""));

  // Unchecked, the drawing as it is again.
  QTest::mouseClick(app_->Control<QCheckBox>("PreviewAfter"), Qt::LeftButton);
  SelectRow(0);
  EXPECT_FALSE(Has(SaveAs("again.svg"), "class=\"marker\""));
}

TEST_F(PreviewPaneTest, ADrawingThatCannotBeReadShowsWhy) {
  SelectRow(1);
  EXPECT_EQ(Pane()->failureText().toStdString(), "図面を読み込めません: not a JWW or JWS drawing");
  EXPECT_EQ(Counts(), "");
  EXPECT_FALSE(app_->Control<QPushButton>("PreviewSave")->isEnabled());
  EXPECT_FALSE(Pane()->saveImage(Q(dir_ / "none.svg")));
  EXPECT_FALSE(fs::exists(dir_ / "none.svg"));

  // A readable one clears the reason.
  SelectRow(0);
  EXPECT_EQ(Pane()->failureText().toStdString(), "");
  EXPECT_TRUE(app_->Control<QPushButton>("PreviewSave")->isEnabled());
}

// The menu item hides and shows the pane; shown again it has the current
// row, and sarumo.ini keeps the choice.
TEST_F(PreviewPaneTest, ViewMenuHidesAndShowsThePane) {
  SelectRow(0);
  QAction* item = app_->Menu("MnuViewPreview");
  ASSERT_TRUE(item->isChecked());
  EXPECT_TRUE(Pane()->isVisible());

  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(Pane()->isVisible());
  SelectRow(2);
  item->trigger();
  EXPECT_TRUE(Pane()->isVisible());
  EXPECT_EQ(Counts(), kCountsOfC);

  item->trigger();
  app_->Close();
  EXPECT_TRUE(Has(ReadFileBytes(dir_ / "sarumo.ini"), "[Preview]\r\nShow=0\r\n"));
  AppUnderTest again(dir_.path());
  again.Start();
  EXPECT_FALSE(again.Menu("MnuViewPreview")->isChecked());
  EXPECT_FALSE(again.Control<QWidget>("PreviewPane")->isVisible());
}

// A large drawing loads in the background; a row chosen meanwhile wins over
// it, and the last large one chosen is the one shown.
TEST_F(PreviewPaneTest, LargeDrawingsLoadInTheBackground) {
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  WriteFileBytes(root_ / "d.jww", TooLargeForTheGuiThread(d));
  WriteFileBytes(root_ / "e.jww", TooLargeForTheGuiThread(ThreePoints()));
  app_->ClickNode(0);  // lists d.jww and e.jww too

  SelectRow(3);
  EXPECT_EQ(Counts(), "");  // still loading
  Pane()->waitForLoad();
  EXPECT_EQ(Counts(), "仮点 1 / 実点 0 / 点マーカー 0 → 仮点 0 / 実点 1 / 点マーカー 0");

  SelectRow(2);
  SelectRow(3);
  SelectRow(0);
  Pane()->waitForLoad();
  EXPECT_EQ(Counts(), kCountsOfA);

  SelectRow(3);
  SelectRow(4);
  Pane()->waitForLoad();
  EXPECT_EQ(Counts(), kCountsOfA);
  EXPECT_EQ(Pane()->failureText().toStdString(), "");
}

}  // namespace
}  // namespace sarumo::test
