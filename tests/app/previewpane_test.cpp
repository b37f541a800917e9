// The preview below the file list: the counts line, 変換後 with the current
// settings, the reason for a drawing that cannot be read, 表示 → プレビュー,
// 画像として保存, and drawings read and drawn off the GUI thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "app/previewpane.h"
#include "app_fixture.h"
#include "tests/preview/preview_fixture.h"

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

// Holds every build of the pane at its start until opened; opens by itself
// after a minute, so that a pane that waits for its build fails the test
// instead of hanging it.
class Gate {
 public:
  Gate() {
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) {
        openedByWatchdog_ = true;
        open_ = true;
        changed_.notify_all();
      }
    });
  }
  ~Gate() {
    Open();
    watchdog_.join();
  }
  // The hook for PreviewPane::setBuildStartHook.
  std::function<void()> Hook(const std::shared_ptr<Gate>& self) {
    return [self] {
      std::unique_lock lock(self->mutex_);
      ++self->arrived_;
      self->changed_.notify_all();
      self->changed_.wait(lock, [&] { return self->open_; });
      ++self->passed_;
      self->changed_.notify_all();
    };
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `n` builds in all have arrived at the gate, or passed it.
  void WaitUntilArrived(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= n; });
  }
  void WaitUntilPassed(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return passed_ >= n; });
  }
  bool OpenedByWatchdog() {
    const std::lock_guard lock(mutex_);
    return openedByWatchdog_;
  }
  int Passed() {
    const std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool openedByWatchdog_ = false;
  int arrived_ = 0;
  int passed_ = 0;
  std::thread watchdog_;
};

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// A listed folder of a.jww (three points), b.jww (not a drawing),
// c.jww (one real point) and d.jww (a block definition that inserts itself
// eight times, and a temporary point), rows in that order.
class PreviewPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Sub("drawings");
    WriteFileBytes(root_ / "a.jww", FixtureJww(ThreePoints()));
    WriteFileBytes(root_ / "b.jww", "not a drawing");
    FixtureDrawing c;
    c.Points = {Pt(1, 1, 0)};
    WriteFileBytes(root_ / "c.jww", FixtureJww(c));
    WriteFileBytes(root_ / "d.jww", SelfInsertingBlockJww(8));
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
    app_->ScanFolder(root_);
    app_->ClickNode(0);
    app_->prompts.Take();
    ASSERT_EQ(app_->ColumnTexts(0), (std::vector<std::string>{"a.jww", "b.jww", "c.jww", "d.jww"}));
  }

  PreviewPane* Pane() const {
    auto* pane = dynamic_cast<PreviewPane*>(app_->Control<QWidget>("PreviewPane"));
    EXPECT_NE(pane, nullptr);
    return pane;
  }
  // The pane once it has shown what was chosen last.
  PreviewPane* Ready() const {
    PreviewPane* pane = Pane();
    pane->waitForLoad();
    return pane;
  }
  void SelectRow(int row) { app_->Grid()->setCurrentCell(row, 0); }
  // The counts line once the pane has shown what was chosen last.
  std::string Counts() const { return Ready()->countsText().toStdString(); }

  // Saves through 画像として保存 to `name` in the scratch folder and returns
  // what was written.
  std::string SaveAs(const std::string& name) {
    Ready();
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
const char* const kCountsOfD = "仮点 1 / 実点 0 / 点マーカー 0 → 仮点 0 / 実点 1 / 点マーカー 0";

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
  const std::map<std::string, std::string> counts = {
      {"a.jww", kCountsOfA}, {"c.jww", kCountsOfC}, {"d.jww", kCountsOfD}};
  EXPECT_EQ(Counts(), counts.at(current)) << current;
}

TEST_F(PreviewPaneTest, CountsAndTheAfterStateFollowTheSettings) {
  EXPECT_EQ(Counts(), kCountsOfA);
  std::string svg = SaveAs("before.svg");
  EXPECT_TRUE(Has(svg, "class=\"point temporary\"")) << svg;
  EXPECT_FALSE(Has(svg, "class=\"marker\""));

  // Settings opened from a file: markers of shape △. The counts follow
  // once drawn again; the picture once 変換後 is checked.
  WriteFileBytes(dir_ / "markers.set", "[JW]\r\nCH1=1\r\nCOD=5\r\nBAI=3\r\n");
  app_->prompts.Choices.push_back(Q(dir_ / "markers.set"));
  app_->Menu("MnuSetOpen")->trigger();
  app_->prompts.Take();
  EXPECT_EQ(Counts(), "仮点 2 / 実点 1 / 点マーカー 0 → 仮点 0 / 実点 3 / 点マーカー 2");

  QTest::mouseClick(app_->Control<QCheckBox>("PreviewAfter"), Qt::LeftButton);
  ASSERT_TRUE(Ready()->after());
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
  // In Japanese, as every text of the window.
  EXPECT_EQ(Ready()->failureText().toStdString(),
            "図面を読み込めません：JWW・JWS の図面ファイルではありません");
  EXPECT_EQ(Counts(), "");
  EXPECT_FALSE(app_->Control<QPushButton>("PreviewSave")->isEnabled());
  EXPECT_FALSE(Pane()->saveImage(Q(dir_ / "none.svg")));
  EXPECT_FALSE(fs::exists(dir_ / "none.svg"));

  // A readable one clears the reason.
  SelectRow(0);
  EXPECT_EQ(Ready()->failureText().toStdString(), "");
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

// Every drawing is read and drawn off the GUI thread: choosing a row
// returns at once, with "読み込み中..." in the pane until the build is done.
// A drawing whose blocks insert themselves endlessly is drawn as far as the
// work allows, and the pane says the picture is incomplete; a row chosen
// while it is being drawn wins over it.
TEST_F(PreviewPaneTest, DrawingsAreBuiltOffTheGuiThread) {
  auto gate = std::make_shared<Gate>();
  Pane()->waitForLoad();
  Pane()->setBuildStartHook(gate->Hook(gate));

  SelectRow(3);  // held at the gate: only a build off the GUI thread lets this return
  gate->WaitUntilArrived(1);
  EXPECT_TRUE(Pane()->loading());
  EXPECT_EQ(Pane()->countsText().toStdString(), "");
  EXPECT_FALSE(app_->Control<QPushButton>("PreviewSave")->isEnabled());
  SelectRow(2);
  SelectRow(0);
  SelectRow(2);
  gate->Open();
  EXPECT_EQ(Counts(), kCountsOfC);
  EXPECT_EQ(Pane()->noticeText().toStdString(), "");
  EXPECT_EQ(gate->Passed(), 2);  // the one held, then only the last one chosen

  SelectRow(3);
  EXPECT_EQ(Counts(), kCountsOfD);
  EXPECT_NE(Pane()->noticeText().toStdString(), "");
  const std::string svg = SaveAs("loop.svg");
  EXPECT_TRUE(Has(svg, "class=\"point temporary\"")) << svg;

  SelectRow(0);
  EXPECT_EQ(Counts(), kCountsOfA);
  EXPECT_EQ(Pane()->noticeText().toStdString(), "");
  EXPECT_FALSE(gate->OpenedByWatchdog());
}

// Closing the window while a build is held neither waits for the build nor
// lets the build touch the pane that is gone once it goes on.
TEST_F(PreviewPaneTest, ClosingTheWindowDoesNotWaitForABuild) {
  auto gate = std::make_shared<Gate>();
  Pane()->waitForLoad();
  Pane()->setBuildStartHook(gate->Hook(gate));
  SelectRow(3);
  gate->WaitUntilArrived(1);

  app_.reset();
  EXPECT_FALSE(gate->OpenedByWatchdog()) << "the window waited for the build";
  gate->Open();
  gate->WaitUntilPassed(1);
  // Anything the build posted is dropped with the pane.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace sarumo::test
