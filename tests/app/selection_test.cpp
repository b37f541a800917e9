// What the list converts is what the user chose and can see chosen: a
// listing selects nothing, Ctrl+click toggles single rows as in any Windows
// list, and the rows the window selects for the user are shown as chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "path_texts.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Log = std::vector<std::string>;

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.Sub("drawings");
    out_ = dir_.Sub("out");
    for (const char* name : {"Test1.jww", "Test2.jww", "Test3.jww", "Test4.jww"}) {
      FixtureDrawing d;
      d.Version = 600;
      d.Points = {Pt(1, 2, 1)};
      WriteFileBytes(root_ / name, FixtureJww(d));
    }
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
    QApplication::setActiveWindow(app_->window.get());
    app_->ScanFolder(root_);
    app_->ClickNode(0);
    app_->prompts.Choices.push_back(Q(out_));
    app_->Menu("MnuFileSave")->trigger();
    app_->prompts.Take();
  }

  void Click(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTableWidget* grid = app_->Grid();
    const QRect cell = grid->visualItemRect(grid->item(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  Names Selected() const {
    Names names;
    for (int r = 0; r < app_->Grid()->rowCount(); ++r) {
      if (app_->Grid()->item(r, 0)->isSelected()) names.push_back(app_->ColumnTexts(0)[r]);
    }
    return names;
  }
  // Converts what is selected and says what was written.
  Names Convert() {
    app_->prompts.Answers = {true};
    app_->window->convertSelected();
    app_->WaitForBatch();
    Names written;
    for (const auto& e : fs::directory_iterator(out_))
      written.push_back(PathText(e.path().filename()));
    std::sort(written.begin(), written.end());
    return written;
  }

  ScratchDir dir_;
  fs::path root_, out_;
  std::unique_ptr<AppUnderTest> app_;
};

// Straight after a listing nothing is chosen, so 変換 converts nothing and
// asks for a choice: the first row is only current (the preview shows it).
TEST_F(SelectionTest, AListingSelectsNothing) {
  EXPECT_EQ(app_->Grid()->currentRow(), 0);
  EXPECT_EQ(Selected(), Names{});
  EXPECT_EQ(Convert(), Names{});
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "確認: 変換するファイルを選択して下さい。"}));
}

// Click Test1, Ctrl+click Test3: Test2 is not chosen, nor converted;
// Ctrl+click takes a row away again; Shift+click extends from the last click.
TEST_F(SelectionTest, CtrlTogglesSingleRowsAndShiftExtends) {
  Click(0);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Names{"Test1.jww", "Test3.jww"}));
  Click(3, Qt::ControlModifier);
  Click(0, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Names{"Test3.jww", "Test4.jww"}));
  Click(1);
  Click(2, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (Names{"Test2.jww", "Test3.jww"}));
  Click(0);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Convert(), (Names{"Test1.jww", "Test3.jww"}));
}

// Rows the window selects for the user (変換が必要な図面を選択, drawings given
// to open) take the list the focus, and a selection is drawn as chosen even
// while another control has the focus (after 参照, say).
TEST_F(SelectionTest, TheRowsTheWindowSelectsAreSeenAsChosen) {
  app_->Control<QPushButton>("Button1")->setFocus();
  app_->window->openPaths({Q(root_ / "Test2.jww")});
  app_->prompts.Take();
  EXPECT_EQ(Selected(), (Names{"Test2.jww"}));
  EXPECT_TRUE(app_->Grid()->hasFocus());

  EXPECT_TRUE(QTest::qWaitFor([this] { return !app_->window->pointCountRunning(); }, 60000));
  app_->Control<QPushButton>("Button1")->setFocus();
  app_->Menu("MnuFileSelectToConvert")->trigger();
  EXPECT_EQ(Selected(), (Names{"Test1.jww", "Test2.jww", "Test3.jww", "Test4.jww"}));
  EXPECT_TRUE(app_->Grid()->hasFocus());

  // 参照 gives the focus back to the chosen rows.
  app_->prompts.Choices.push_back(Q(out_));
  app_->Control<QPushButton>("Button3")->click();
  EXPECT_TRUE(app_->Grid()->hasFocus());

  const QPalette palette = app_->Grid()->palette();
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::HighlightedText),
            palette.color(QPalette::Active, QPalette::HighlightedText));
}

}  // namespace
}  // namespace sarumo::test
