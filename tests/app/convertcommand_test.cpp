// The Convert command: choosing the destination, the refusals in their
// order, the confirmation and a batch.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

FixtureDrawing OnePoint(std::int32_t version, std::int32_t temporary) {
  FixtureDrawing d;
  d.Version = version;
  d.Points = {Pt(1, 2, temporary), Pt(3, 4, temporary)};
  return d;
}

// Records the status text each time the status bar is painted.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  std::vector<std::string> Texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) {
      Texts.push_back(label_->text().toStdString());
    }
    return false;
  }

 private:
  QLabel* label_;
};

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.Sub("src");
    out_ = dir_.Sub("out");
    WriteFileBytes(src_ / "a.jww", FixtureJww(OnePoint(600, 1)));
    WriteFileBytes(src_ / "b.txt", "text");
    WriteFileBytes(src_ / "c.jws", FixtureJws(OnePoint(351, 1)));
    WriteFileBytes(src_ / "x.jww", std::string(300, 'x'));  // not a drawing inside
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
  }

  // Scans and lists the source folder with the rows in name order.
  void ListSource() {
    app_->ScanFolder(src_);
    app_->ClickNode(0);
    app_->form1->SortByColumn(0);
    ASSERT_EQ(app_->ColumnTexts(0), (Log{"a.jww", "b.txt", "c.jws", "x.jww"}));
    app_->prompts.Take();
  }
  void ChooseDestination(const fs::path& folder) {
    app_->prompts.Choices.push_back(Q(folder));
    app_->Control<QPushButton>("Button3")->click();
    app_->prompts.Take();
  }
  void Convert() { app_->Control<QPushButton>("Button4")->click(); }

  ScratchDir dir_;
  fs::path src_, out_;
  std::unique_ptr<AppUnderTest> app_;
};

TEST_F(ConvertCommandTest, RefusalsComeInOrder) {
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "エラー: 検索フォルダを指定して下さい。"}));
  EXPECT_EQ(app_->Status(), "検索フォルダを指定して下さい。");

  app_->ScanFolder(src_);
  app_->prompts.Take();
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "エラー: ファイル一覧が表示されていません。"}));

  app_->ClickNode(0);
  app_->prompts.Take();
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "確認: 保存先フォルダを指定して下さい。"}));

  ChooseDestination(src_);
  Convert();
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "確認: 保存先フォルダとファイルのフォルダが同じになっています。"}));

  // The same folder by another name is refused just the same.
  fs::create_directory_symlink(src_, dir_ / "alias");
  ChooseDestination(dir_ / "alias");
  Convert();
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "確認: 保存先フォルダとファイルのフォルダが同じになっています。"}));

  // A destination that has gone since it was chosen.
  const fs::path gone = dir_.Sub("gone");
  ChooseDestination(gone);
  fs::remove(gone);
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "エラー: 保存先フォルダが見つかりません。"}));

  ChooseDestination(out_);
  app_->prompts.Answers = {false};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"確認?: 変換を開始します。よろしいですか？"}));
  EXPECT_EQ(app_->Status(), "変換作業をキャンセルしました。");
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ConvertCommandTest, BatchConvertsTheSelectedDrawingsAndSkipsOtherFiles) {
  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 2);  // a.jww, b.txt, c.jws
  PaintedTexts painted(app_->Control<QLabel>("StatusPanel"));
  app_->prompts.Answers = {true};
  Convert();

  EXPECT_EQ(app_->prompts.Take(), (Log{"確認?: 変換を開始します。よろしいですか？"}));
  EXPECT_EQ(app_->Status(), "変換作業を完了しました。");
  EXPECT_FALSE(app_->Control<QProgressBar>("ConvertProgress")->isVisible());
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "c.jws"), FixtureJws(OnePoint(351, 0))), "");
  EXPECT_FALSE(fs::exists(out_ / "b.txt"));
  EXPECT_FALSE(fs::exists(out_ / "x.jww"));
  // The progress text of each drawing was on the screen before it was converted.
  auto shown = [&](const char* name) {
    const std::string text =
        "ファイル「" + (src_ / name).string() + "」→「" + (out_ / name).string() + "」変換中です。";
    return std::find(painted.Texts.begin(), painted.Texts.end(), text) != painted.Texts.end();
  };
  EXPECT_TRUE(shown("a.jww"));
  EXPECT_TRUE(shown("c.jws"));

  // Again: the first results become backups.
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_TRUE(fs::exists(out_ / "a.BAK") || fs::exists(out_ / "c.BAK"));
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
  EXPECT_EQ(app_->Status(), "変換作業を完了しました。");
}

TEST_F(ConvertCommandTest, TheDirectionOfTheSettingsIsUsed) {
  WriteFileBytes(src_ / "a.jww", FixtureJww(OnePoint(600, 0)));  // real points
  ListSource();
  ChooseDestination(out_);
  app_->settings.Direction = 1;
  app_->SelectRows(0, 0);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 1))), "");
}

// Moving through the tree with the keys selects a node without listing it:
// the rows still belong to the folder listed, and that is where they are
// read from.
TEST_F(ConvertCommandTest, RowsAreReadFromTheFolderTheyWereListedFrom) {
  fs::create_directory(src_ / "other");
  ListSource();
  ChooseDestination(out_);
  app_->Tree()->setCurrentItem(NodeAt(app_->Tree(), 1));
  app_->SelectRows(0, 0);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
}

TEST_F(ConvertCommandTest, DrawingsThatFailAreListedAfterTheBatch) {
  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 3);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"確認?: 変換を開始します。よろしいですか？",
                 "情報: 次のファイルは変換できませんでした。\n" + (src_ / "x.jww").string() +
                     "：図面ファイルではありません"}));
  EXPECT_EQ(app_->Status(), "変換作業を完了しました。");
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
}

TEST_F(ConvertCommandTest, DestinationIsChosenWithAFolderDialog) {
  QLineEdit* edit2 = app_->Control<QLineEdit>("Edit2");
  app_->prompts.Choices.push_back(Q(out_));
  app_->Menu("MnuFileSave")->trigger();
  EXPECT_EQ(edit2->text().toStdString(), out_.string() + "/");
  EXPECT_EQ(app_->form1->DestinationFolder.toStdString(), out_.string() + "/");

  app_->prompts.Choices.push_back(std::nullopt);
  app_->Control<QPushButton>("Button3")->click();
  EXPECT_EQ(app_->prompts.FolderStarts.back().toStdString(), out_.string() + "/");
  EXPECT_EQ(edit2->text().toStdString(), out_.string() + "/");
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"folder: 保存先フォルダの指定", "folder: 保存先フォルダの指定"}));
}

TEST_F(ConvertCommandTest, DestinationFromTheStateFileNeedsNoNewChoice) {
  app_->Close();
  WriteFileBytes(dir_ / "sarumo.ini", "[Set]\r\nFLD2=" + out_.string() + "/\r\n");
  app_ = std::make_unique<AppUnderTest>(dir_.path());
  app_->Start();
  ListSource();
  app_->SelectRows(0, 0);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"確認?: 変換を開始します。よろしいですか？"}));
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
}

}  // namespace
}  // namespace sarumo::test
