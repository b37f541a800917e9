// 元に戻す in the window: after a batch the status bar offers it; the dialog
// lists the recent batches and what undoing one would do file by file; the
// undo runs as a batch runs and ends with a summary and its results.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/undodialog.h"
#include "app_fixture.h"
#include "path_texts.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Log = std::vector<std::string>;

class UndoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.Sub("src");
    out_ = dir_.Sub("out");
    for (const char* name : {"a.jww", "b.jww", "c.jww"}) {
      FixtureDrawing d;
      d.Version = 600;
      d.Points = {Pt(1, 2, 1)};
      WriteFileBytes(src_ / name, FixtureJww(d));
    }
    WriteFileBytes(out_ / "a.jww", "the drawing that was there");
    before_ = FolderContents(out_);
    app_ = std::make_unique<AppUnderTest>(dir_.path(), fs::path(), fs::path(), dir_ / "records");
    app_->Start();
    app_->ScanFolder(src_);
    app_->ClickNode(0);
    app_->prompts.Choices.push_back(Q(out_));
    app_->Menu("MnuFileSave")->trigger();
    app_->window->setBatchJobs(1);
    app_->SelectRows(0, 2);
    app_->prompts.Answers = {true};
    app_->window->convertSelected();
    app_->WaitForBatch();
    app_->prompts.Take();
  }

  QPushButton* UndoBatchButton() const { return app_->Control<QPushButton>("UndoBatchButton"); }
  // The dialog once its plan is shown.
  UndoDialog* Dialog() const {
    UndoDialog* dialog = app_->window->findChild<UndoDialog*>();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->planning(); }, 60000));
    return dialog;
  }
  static std::vector<std::string> Column(const QTableWidget* table, int column) {
    std::vector<std::string> texts;
    for (int r = 0; r < table->rowCount(); ++r) {
      const QTableWidgetItem* item = table->item(r, column);
      texts.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return texts;
  }

  ScratchDir dir_;
  fs::path src_, out_;
  Files before_;
  std::unique_ptr<AppUnderTest> app_;
};

// The status bar's 元に戻す opens the dialog at the batch just done, which
// says what undoing it does; 元に戻す puts every file back as it was.
TEST_F(UndoWindowTest, ABatchIsUndoneFromTheStatusBar) {
  ASSERT_TRUE(UndoBatchButton()->isVisible());
  EXPECT_NE(FolderContents(out_), before_);
  UndoBatchButton()->click();
  UndoDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const auto* batches = dialog->findChild<QTableWidget*>("BatchList");
  EXPECT_EQ(batches->currentRow(), 0);
  EXPECT_EQ(Column(batches, 1), (std::vector<std::string>{ShownFolder(out_)}));
  EXPECT_EQ(Column(batches, 2), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Column(batches, 3),
            (std::vector<std::string>{"仮点→実点、寸法図形内も、ブロック図形内も"}));
  const auto* plan = dialog->findChild<QTableWidget*>("PlanList");
  EXPECT_EQ(Column(plan, 0), (std::vector<std::string>{Shown(out_ / "c.jww"), Shown(out_ / "b.jww"),
                                                       Shown(out_ / "a.jww")}));
  EXPECT_EQ(Column(plan, 1),
            (std::vector<std::string>{"削除します", "削除します", "元に戻します"}));
  EXPECT_EQ(FolderContents(out_).size(), 4u);  // the plan changed nothing

  dialog->findChild<QPushButton*>("UndoButton")->click();
  app_->WaitForBatch();
  EXPECT_EQ(FolderContents(out_), before_);
  EXPECT_EQ(app_->Status(), "元に戻しました。戻した 1件、新しく作った図面を削除した 2件");
  EXPECT_FALSE(UndoBatchButton()->isVisible());
  EXPECT_EQ(app_->prompts.Take(), Log{});

  // Its results, as after a batch.
  app_->prompts.Choices.push_back(Q(dir_ / "undo.csv"));
  app_->Menu("MnuFileResults")->trigger();
  ASSERT_EQ(app_->prompts.FileRequests.size(), 1u);
  EXPECT_EQ(app_->prompts.FileRequests[0].fileName.toStdString().rfind("元に戻した結果_", 0), 0u);
  const std::string csv = ReadFileBytes(dir_ / "undo.csv");
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF保存先,バックアップ,結果,理由,詳細\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("戻しました"), std::string::npos);

  // Undone once: the dialog says so and offers nothing.
  app_->Menu("MnuFileUndo")->trigger();
  dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("PlanLabel")->text().toStdString(),
            "この変換作業はすでに元に戻してあります。何も変更しませんでした。");
  EXPECT_FALSE(dialog->findChild<QPushButton*>("UndoButton")->isEnabled());
  dialog->close();
}

// A drawing edited after the batch is left as it is, in the plan, the
// summary and the folder; the rest is undone.
TEST_F(UndoWindowTest, ADrawingEditedSinceIsLeft) {
  WriteFileBytes(out_ / "b.jww", "edited after the batch");
  app_->Menu("MnuFileUndo")->trigger();
  UndoDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const auto* plan = dialog->findChild<QTableWidget*>("PlanList");
  EXPECT_EQ(Column(plan, 1),
            (std::vector<std::string>{"削除します", "変更されているため残します", "元に戻します"}));
  EXPECT_NE(Column(plan, 2)[1].find("変換の後で変更されているため"), std::string::npos);
  dialog->findChild<QPushButton*>("UndoButton")->click();
  app_->WaitForBatch();
  Files want = before_;
  want["b.jww"] = "edited after the batch";
  EXPECT_EQ(FolderContents(out_), want);
  EXPECT_EQ(app_->Status(),
            "元に戻しました。戻した 1件、新しく作った図面を削除した 1件、"
            "変更されていたため残した 1件");
}

// A damaged record is listed and refused, never passed over for another.
TEST_F(UndoWindowTest, ADamagedRecordIsRefused) {
  std::vector<fs::path> records;
  for (const auto& e : fs::directory_iterator(dir_ / "records")) records.push_back(e.path());
  ASSERT_EQ(records.size(), 1u);
  WriteFileBytes(records[0], ReadFileBytes(records[0]) + "not a line of a record\n");
  UndoBatchButton()->click();
  UndoDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("PlanLabel")->text().toStdString(),
            "この記録は壊れているため、元に戻せません。");
  EXPECT_FALSE(dialog->findChild<QPushButton*>("UndoButton")->isEnabled());
  dialog->close();
  EXPECT_NE(FolderContents(out_), before_);
}

}  // namespace
}  // namespace sarumo::test
