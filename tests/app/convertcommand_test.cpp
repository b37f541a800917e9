// The Convert command: choosing the destination, the refusals in their
// order, the confirmation and a batch.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "app/convertcommand.h"
#include "app_fixture.h"
#include "jww/header.h"
#include "util/byte_io.h"
#include "util/os.h"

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

// Writes as the default writer does, but each write on a worker thread waits
// at a gate until the test opens it, so that a batch stops at a known point.
// A write on the GUI thread is never held (that would freeze the test); it is
// noted instead.
class GateWriter : public FileWriter {
 public:
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    {
      std::unique_lock lock(mutex_);
      if (QThread::currentThread() == QApplication::instance()->thread()) {
        onGuiThread_ = true;
      } else {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
      }
      changed_.notify_all();
    }
    return FileWriter::Stage(path, bytes);
  }

  // Until a write waits at the gate, or one was made on the GUI thread.
  void WaitForWriter() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, std::chrono::minutes(1), [this] {
      return waiting_ > 0 || onGuiThread_;
    })) << "no write came to the gate";
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool WroteOnGuiThread() const {
    std::lock_guard lock(mutex_);
    return onGuiThread_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int waiting_ = 0;
  mutable bool onGuiThread_ = false;
  bool open_ = false;
};

// Opens the gate once `widget` is disabled.
class OpenWhenDisabled : public QObject {
 public:
  OpenWhenDisabled(QWidget* widget, GateWriter& gate) : widget_(widget), gate_(gate) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::EnabledChange && !widget_->isEnabled()) {
      gate_.Open();
    }
    return false;
  }

 private:
  QWidget* widget_;
  GateWriter& gate_;
};

class ConvertCommandTest : public ::testing::Test {
 protected:
  // The question before a batch of `files` rows into out_, as the log has it.
  std::string Started(int files) const {
    return "確認?: 変換を開始します。よろしいですか？\n\n選択したファイル " +
           std::to_string(files) + " 件を変換して「" + ShownFolder(out_) + "」に保存します。";
  }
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
  void ListSource(const Log& names = {"a.jww", "b.txt", "c.jws", "x.jww"}) {
    app_->ScanFolder(src_);
    app_->ClickNode(0);
    app_->window->sortByColumn(0);
    ASSERT_EQ(app_->ColumnTexts(0), names);
    app_->prompts.Take();
  }
  void ChooseDestination(const fs::path& folder) {
    app_->prompts.Choices.push_back(Q(folder));
    app_->Control<QPushButton>("Button3")->click();
    app_->prompts.Take();
  }
  // Starts the batch and returns while it runs.
  void StartConvert() { app_->Control<QPushButton>("Button4")->click(); }
  void Convert() {
    StartConvert();
    app_->WaitForBatch();
  }

  // The commands whose controls are not in the state `enabled`.
  Log CommandsNot(bool enabled) const {
    Log names;
    for (const char* name : {"Edit1", "TreeView1", "ComboBox1", "Button1", "Edit2", "Button3",
                             "Button4", "StringGrid1"}) {
      if (app_->Control<QWidget>(name)->isEnabled() != enabled) names.push_back(name);
    }
    if (app_->window->menuBar()->isEnabled() != enabled) names.push_back("MainMenu1");
    return names;
  }
  QPushButton* CancelButton() const { return app_->Control<QPushButton>("CancelButton"); }
  std::string ProgressText(const char* name) const {
    return "ファイル「" + Shown(src_ / name) + "」→「" + Shown(out_ / name) + "」変換中です。";
  }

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
  app_->SelectRows(0, 0);  // a listing chooses none
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "確認: 保存先フォルダを指定して下さい。"}));

  ChooseDestination(src_);
  Convert();
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"beep", "確認: 保存先フォルダとファイルのフォルダが同じになっています。"}));

  // The same folder by another name is refused just the same: through a
  // link, where links can be made, and in other case, where the folder
  // ignores it.
  std::vector<fs::path> aliases;
  std::error_code ec;
  fs::create_directory_symlink(src_, dir_ / "alias", ec);
  if (!ec) aliases.push_back(dir_ / "alias");
  if (os::FolderIgnoresCase(dir_.path())) aliases.push_back(dir_ / "SRC");
  EXPECT_FALSE(aliases.empty()) << "no other name for a folder here";
  for (const fs::path& alias : aliases) {
    SCOPED_TRACE(Shown(alias));
    ChooseDestination(alias);
    Convert();
    EXPECT_EQ(app_->prompts.Take(),
              (Log{"beep", "確認: 保存先フォルダとファイルのフォルダが同じになっています。"}));
  }

  // A destination that has gone since it was chosen.
  const fs::path gone = dir_.Sub("gone");
  ChooseDestination(gone);
  fs::remove(gone);
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "エラー: 保存先フォルダが見つかりません。"}));

  ChooseDestination(out_);
  app_->prompts.Answers = {false};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(1)}));
  EXPECT_EQ(app_->Status(), "変換作業をキャンセルしました。");
  EXPECT_TRUE(fs::is_empty(out_));
}

// A current row that is not selected is not chosen: with no row selected,
// 変換 converts nothing and asks for a selection.
TEST_F(ConvertCommandTest, NoRowSelectedConvertsNothing) {
  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 0);
  app_->Grid()->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  app_->Grid()->clearSelection();
  ASSERT_EQ(app_->Grid()->currentRow(), 0);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{"beep", "確認: 変換するファイルを選択して下さい。"}));
  EXPECT_TRUE(fs::is_empty(out_));
  app_->prompts.Answers.clear();

  // Selecting a row again converts it.
  app_->SelectRows(2, 2);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(1)}));
  EXPECT_TRUE(fs::exists(out_ / "c.jws"));
  EXPECT_FALSE(fs::exists(out_ / "a.jww"));
}

TEST_F(ConvertCommandTest, BatchConvertsTheSelectedDrawingsAndSkipsOtherFiles) {
  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 2);  // a.jww, b.txt, c.jws
  PaintedTexts painted(app_->Control<QLabel>("StatusPanel"));
  app_->prompts.Answers = {true};
  Convert();

  EXPECT_EQ(app_->prompts.Take(), (Log{Started(3)}));
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 2件、バックアップ 0件、失敗・スキップ 1件");
  EXPECT_FALSE(app_->Control<QProgressBar>("ConvertProgress")->isVisible());
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "c.jws"), FixtureJws(OnePoint(351, 0))), "");
  EXPECT_FALSE(fs::exists(out_ / "b.txt"));
  EXPECT_FALSE(fs::exists(out_ / "x.jww"));
  // The progress text of each drawing was on the screen before it was converted.
  auto shown = [&](const char* name) {
    const std::string text = ProgressText(name);
    return std::find(painted.Texts.begin(), painted.Texts.end(), text) != painted.Texts.end();
  };
  EXPECT_TRUE(shown("a.jww"));
  EXPECT_TRUE(shown("c.jws"));

  // Again: the first results become backups, and the count says so. The
  // longer status text does not widen the window.
  const int width = app_->window->minimumSizeHint().width();
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->window->minimumSizeHint().width(), width);
  EXPECT_TRUE(fs::exists(out_ / "a.BAK") || fs::exists(out_ / "c.BAK"));
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 2件、バックアップ 2件、失敗・スキップ 1件");
}

// The window keeps handling events while a worker converts: the progress
// reaches the status bar while the worker is held inside a write.
TEST_F(ConvertCommandTest, TheBatchRunsOnAWorkerWhileTheWindowWaitsWithItsCommandsOff) {
  ListSource();
  ChooseDestination(out_);
  GateWriter gate;
  app_->window->setBatchWriter(&gate);
  app_->window->setBatchJobs(1);
  app_->SelectRows(0, 2);
  app_->prompts.Answers = {true};
  StartConvert();
  gate.WaitForWriter();
  EXPECT_FALSE(gate.WroteOnGuiThread());
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_->Status() == ProgressText("a.jww"); }, 60000))
      << app_->Status();
  EXPECT_TRUE(app_->window->batchRunning());
  EXPECT_EQ(CommandsNot(false), Log{});
  EXPECT_TRUE(CancelButton()->isVisible());
  EXPECT_TRUE(CancelButton()->isEnabled());
  EXPECT_TRUE(app_->Control<QProgressBar>("ConvertProgress")->isVisible());
  // Another press of the command while it runs starts nothing.
  app_->window->convertSelected();
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(3)}));

  gate.Open();
  app_->WaitForBatch();
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 2件、バックアップ 0件、失敗・スキップ 1件");
  EXPECT_EQ(CommandsNot(true), Log{});
  EXPECT_FALSE(CancelButton()->isVisible());
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "c.jws"), FixtureJws(OnePoint(351, 0))), "");
}

// 中止 stops the batch between files: the file being written is finished,
// the rest are left, and the drawings that really failed are still listed.
TEST_F(ConvertCommandTest, CancelStopsTheBatchAfterTheFileBeingConverted) {
  WriteFileBytes(src_ / "0.jww", std::string(300, 'x'));  // fails before anything is written
  WriteFileBytes(src_ / "d.jww", FixtureJww(OnePoint(600, 1)));
  ListSource({"0.jww", "a.jww", "b.txt", "c.jws", "d.jww", "x.jww"});
  ChooseDestination(out_);
  GateWriter gate;
  app_->window->setBatchWriter(&gate);
  app_->window->setBatchJobs(1);
  app_->SelectRows(0, 5);
  app_->prompts.Answers = {true};
  StartConvert();
  gate.WaitForWriter();  // writing a.jww
  CancelButton()->click();
  gate.Open();
  app_->WaitForBatch();

  EXPECT_EQ(app_->prompts.Take(),
            (Log{Started(6), "警告: 次のファイルは変換できませんでした。\n" +
                                 Shown(src_ / "0.jww") + "：図面ファイルではありません"}));
  EXPECT_EQ(app_->Status(),
            "変換作業を中止しました。変換 1件、バックアップ 0件、失敗・スキップ 1件、未処理 4件");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_FALSE(fs::exists(out_ / "c.jws"));
  EXPECT_FALSE(fs::exists(out_ / "d.jww"));
  EXPECT_EQ(CommandsNot(true), Log{});
  EXPECT_FALSE(CancelButton()->isVisible());
  EXPECT_FALSE(app_->Control<QProgressBar>("ConvertProgress")->isVisible());

  // The next batch is not cancelled by the last one's 中止.
  app_->SelectRows(3, 4);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 2件、バックアップ 0件、失敗・スキップ 0件");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "d.jww"), FixtureJww(OnePoint(600, 0))), "");
}

// The session ends during a batch (the user shuts down or signs out, and
// on Windows chose to end it anyway): the batch stops between files as 中止
// stops it, no box waits for an answer nobody gives, and the status says
// how far it got. The drawing being written is whole.
TEST_F(ConvertCommandTest, TheSessionEndingStopsTheBatchBetweenFiles) {
  WriteFileBytes(src_ / "0.jww", std::string(300, 'x'));  // a failure the box would name
  ListSource({"0.jww", "a.jww", "b.txt", "c.jws", "x.jww"});
  ChooseDestination(out_);
  GateWriter gate;
  app_->window->setBatchWriter(&gate);
  app_->window->setBatchJobs(1);
  OpenWhenDisabled opener(CancelButton(), gate);
  app_->SelectRows(0, 3);
  app_->prompts.Answers = {true};
  StartConvert();
  gate.WaitForWriter();  // writing a.jww
  app_->window->sessionEnding();

  EXPECT_FALSE(app_->window->batchRunning());
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(4)}));
  EXPECT_EQ(app_->Status(),
            "変換作業を中止しました。変換 1件、バックアップ 0件、失敗・スキップ 1件、未処理 2件");
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_FALSE(fs::exists(out_ / "c.jws"));
  // The results are kept for 結果を保存…, as after 中止.
  EXPECT_TRUE(app_->Menu("MnuFileResults")->isEnabled());
  // Without a batch, the end of the session changes nothing.
  app_->window->sessionEnding();
  EXPECT_EQ(app_->prompts.Take(), Log{});
}

// Closing the window cancels the batch and waits for the file being written.
TEST_F(ConvertCommandTest, ClosingTheWindowDuringABatchWaitsForTheFileBeingWritten) {
  ListSource();
  ChooseDestination(out_);
  GateWriter gate;
  app_->window->setBatchWriter(&gate);
  app_->window->setBatchJobs(1);
  // The gate opens only once the batch is cancelled.
  OpenWhenDisabled opener(CancelButton(), gate);
  app_->SelectRows(0, 2);
  app_->prompts.Answers = {true};
  StartConvert();
  gate.WaitForWriter();  // writing a.jww
  app_->Close();

  EXPECT_FALSE(app_->window->batchRunning());
  EXPECT_FALSE(app_->window->isVisible());
  // Only the whole first drawing: no partial or temporary file, nothing after it.
  Log written;
  for (const fs::directory_entry& entry : fs::directory_iterator(out_)) {
    written.push_back(PathText(entry.path().filename()));
  }
  EXPECT_EQ(written, Log{"a.jww"});
  EXPECT_EQ(ByteDifference(ReadFileBytes(out_ / "a.jww"), FixtureJww(OnePoint(600, 0))), "");
  EXPECT_TRUE(fs::exists(dir_ / "sarumo.ini"));
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(3)}));
  app_.reset();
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
  app_->Tree()->setCurrentItem(nodeAt(app_->Tree(), 1));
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
            (Log{Started(4), "警告: 次のファイルは変換できませんでした。\n" +
                                 Shown(src_ / "x.jww") + "：図面ファイルではありません"}));
  EXPECT_EQ(app_->Status(),
            "変換作業を完了しました。変換 2件、バックアップ 0件、失敗・スキップ 2件");
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
}

// 結果を保存… is offered once a batch has results: a save dialog in the
// destination folder with a dated name, the CSV written through the core,
// and an error box for a name it refuses.
TEST_F(ConvertCommandTest, TheResultsOfABatchAreSavedAsCsv) {
  QAction* menu = app_->Menu("MnuFileResults");
  QPushButton* button = app_->Control<QPushButton>("ResultsButton");
  EXPECT_FALSE(menu->isEnabled());
  EXPECT_TRUE(button->isHidden());

  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 3);
  app_->prompts.Answers = {true};
  Convert();
  app_->prompts.Take();
  EXPECT_TRUE(menu->isEnabled());
  EXPECT_FALSE(button->isHidden());

  const fs::path saved = out_ / PathFromText("結果.csv");
  app_->prompts.Choices.push_back(Q(saved));
  button->click();
  EXPECT_EQ(app_->prompts.Take(), (Log{"save: 結果を保存"}));
  ASSERT_EQ(app_->prompts.FileRequests.size(), 1u);
  const FileDialogRequest& request = app_->prompts.FileRequests.back();
  EXPECT_EQ(request.folder.toStdString(), HeldFolder(out_));
  EXPECT_TRUE(std::regex_match(request.fileName.toStdString(),
                               std::regex("変換結果_[0-9]{8}_[0-9]{6}\\.csv")))
      << request.fileName.toStdString();
  EXPECT_EQ(request.defaultSuffix.toStdString(), "csv");
  auto row = [&](const char* name, const std::string& rest) {
    return Shown(src_ / name) + "," + Shown(out_ / name) + "," + rest + "\r\n";
  };
  EXPECT_EQ(ReadFileBytes(saved),
            "\xEF\xBB\xBF"
            "元のファイル,保存先,結果,理由,詳細,バックアップ,変換前の仮点,変換前の実点,"
            "変換前の点マーカー,変換後の仮点,変換後の実点,変換後の点マーカー,警告,警告の詳細\r\n" +
                row("a.jww", "変換済み,,,,2,0,0,0,2,0,,") + row("b.txt", "対象外,,,,,,,,,,,") +
                row("c.jws", "変換済み,,,,2,0,0,0,2,0,,") +
                row("x.jww", "読込失敗,図面ファイルではありません,,,,,,,,,,"));
  EXPECT_EQ(app_->Status(), "結果を「" + Shown(saved) + "」に保存しました。");

  // A drawing's name is refused, and the drawing left as it was.
  const std::string converted = ReadFileBytes(out_ / "a.jww");
  app_->prompts.Choices.push_back(Q(out_ / "a.jww"));
  menu->trigger();
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"save: 結果を保存", "beep",
                 "エラー: 結果ファイル「" + Shown(out_ / "a.jww") +
                     "」を保存できませんでした。（図面ファイルの名前には保存できません）"}));
  EXPECT_EQ(ReadFileBytes(out_ / "a.jww"), converted);

  // So is a folder that is not there.
  app_->prompts.Choices.push_back(Q(dir_ / "none" / "r.csv"));
  menu->trigger();
  const Log log = app_->prompts.Take();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].rfind("エラー: 結果ファイル「" + Shown(dir_ / "none" / "r.csv") +
                             "」を保存できませんでした。（",
                         0),
            0u)
      << log[2];

  // A cancelled dialog writes nothing.
  app_->prompts.Choices.push_back(std::nullopt);
  menu->trigger();
  EXPECT_EQ(app_->prompts.Take(), (Log{"save: 結果を保存"}));
}

// The parts of the summary that only show when there is something to count.
TEST(BatchSummary, CancelledFilesAndRemovedLeftoversAreAddedOnlyWhenThereAreSome) {
  BatchReport report;
  report.Results.resize(4);
  report.Results[0].Backup = CompactPath(fs::path("a.BAK"));
  report.Results[1].Outcome = FileOutcome::kLoadFailed;
  report.Results[2].Outcome = FileOutcome::kCancelled;
  report.Results[3].Outcome = FileOutcome::kVerifyFailed;
  report.LeftoversRemoved = 3;
  EXPECT_EQ(batchSummaryText(report).toStdString(),
            "変換 1件、バックアップ 1件、失敗・スキップ 2件、未処理 1件、"
            "残っていた一時ファイル 3件を削除");
  EXPECT_EQ(batchSummaryText(BatchReport{}).toStdString(),
            "変換 0件、バックアップ 0件、失敗・スキップ 0件");
}

// The reasons lead with a Japanese sentence, chosen by the outcome and the
// kind of failure; every kind a load or a save can fail with has one.
TEST(FailureReasons, EachKindHasItsSentence) {
  struct Case {
    FileOutcome outcome;
    FailureKind kind;
    std::string reason;
  };
  const Case cases[] = {
      {FileOutcome::kWrongSignature, FailureKind::kNone, "図面ファイルではありません"},
      {FileOutcome::kLoadFailed, FailureKind::kCutShort,
       "ファイルが途中で切れているか、壊れています"},
      {FileOutcome::kLoadFailed, FailureKind::kDamaged, "ファイルが壊れています"},
      {FileOutcome::kLoadFailed, FailureKind::kUnreadVersion, "対応していないバージョンの図面です"},
      {FileOutcome::kLoadFailed, FailureKind::kNewerVersion,
       "このプログラムより新しいバージョンの図面です"},
      {FileOutcome::kLoadFailed, FailureKind::kCannotRead, "ファイルを読み込めません"},
      {FileOutcome::kLoadFailed, FailureKind::kNotEnoughMemory, "メモリが足りません"},
      {FileOutcome::kLoadFailed, FailureKind::kOther, "読み込めませんでした"},
      {FileOutcome::kSaveFailed, FailureKind::kNotEnoughMemory, "メモリが足りません"},
      {FileOutcome::kSaveFailed, FailureKind::kDiskFull, "ディスクの空きが足りません"},
      {FileOutcome::kSaveFailed, FailureKind::kCannotWrite, "保存先に書き込めません"},
      {FileOutcome::kSaveFailed, FailureKind::kBackupNotPossible,
       "前のファイルをバックアップにできません"},
      {FileOutcome::kSaveFailed, FailureKind::kNotDurable,
       "ディスクに確実に保存されたか確かめられません"},
      {FileOutcome::kSaveFailed, FailureKind::kCannotCompose, "保存できませんでした"},
      {FileOutcome::kVerifyFailed, FailureKind::kCheckFailed, "保存した図面を確認できませんでした"},
      {FileOutcome::kConverted, FailureKind::kNone, ""},
      {FileOutcome::kNotDrawing, FailureKind::kNone, ""},
      {FileOutcome::kCancelled, FailureKind::kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureReason(c.outcome, c.kind).toStdString(), c.reason) << FailureKindName(c.kind);
  }

  EXPECT_EQ(warningReason(kWarnTrailingBytes).toStdString(),
            "図面の終わりより後ろのデータは保存していません");
  EXPECT_EQ(warningReason(kWarnImagesLeftOut).toStdString(),
            "同梱された画像の一部を保存できませんでした");
  EXPECT_EQ(
      warningReason(kWarnTrailingBytes | kWarnImagesLeftOut).toStdString(),
      "図面の終わりより後ろのデータは保存していません。同梱された画像の一部を保存できませんでし"
      "た");
}

// The kinds come from where the failure happened, whatever its text says.
TEST(FailureReasons, KindsOfLoadErrors) {
  EXPECT_EQ(FailureKindOf(FormatError{"version", 8, 4}), FailureKind::kCutShort);
  EXPECT_EQ(FailureKindOf(FormatError{"object of an unknown class", 0x40, 0}),
            FailureKind::kDamaged);
  EXPECT_EQ(FailureKindOf(UnreadableVersionError(221, 8)), FailureKind::kUnreadVersion);
  EXPECT_EQ(FailureKindOf(UnreadableVersionError(800, 8)), FailureKind::kNewerVersion);
}

// Through a real batch: the reason first, the detail after it.
TEST_F(ConvertCommandTest, FailedAndShortenedDrawingsAreExplainedInJapanese) {
  const std::string whole = FixtureJww(OnePoint(600, 1));
  WriteFileBytes(src_ / "a.jww", whole + "xyz");  // bytes after the end
  WriteFileBytes(src_ / "c.jws", FixtureJws(OnePoint(351, 1)).substr(0, 40));  // cut short
  ListSource();
  ChooseDestination(out_);
  app_->SelectRows(0, 2);
  app_->prompts.Answers = {true};
  Convert();
  const Log log = app_->prompts.Take();
  ASSERT_FALSE(log.empty());
  const std::string box = log.back();
  const std::string cut = Shown(src_ / "c.jws") +
                          "：ファイルが途中で切れているか、壊れています。ファイルは 40 "
                          "バイトで終わっています（";
  const std::string trailing =
      Shown(src_ / "a.jww") + "：図面の終わりより後ろの 3 バイトは保存していません";
  EXPECT_EQ(box.rfind("警告: ", 0), 0u) << box;
  EXPECT_NE(box.find(cut), std::string::npos) << box;
  EXPECT_NE(box.find(trailing), std::string::npos) << box;
  // Every word of it Japanese, but for the paths and numbers.
  std::string words = box;
  for (const fs::path& p : {src_ / "c.jws", src_ / "a.jww"}) {
    for (std::size_t at; (at = words.find(Shown(p))) != std::string::npos;) {
      words.erase(at, Shown(p).size());
    }
  }
  EXPECT_EQ(words.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            std::string::npos)
      << words;
}

TEST_F(ConvertCommandTest, DestinationIsChosenWithAFolderDialog) {
  QLineEdit* edit2 = app_->Control<QLineEdit>("Edit2");
  app_->prompts.Choices.push_back(Q(out_));
  app_->Menu("MnuFileSave")->trigger();
  EXPECT_EQ(edit2->text().toStdString(), ShownFolder(out_));
  EXPECT_EQ(app_->window->destinationFolder().toStdString(), HeldFolder(out_));

  app_->prompts.Choices.push_back(std::nullopt);
  app_->Control<QPushButton>("Button3")->click();
  EXPECT_EQ(app_->prompts.FolderStarts.back().toStdString(), HeldFolder(out_));
  EXPECT_EQ(edit2->text().toStdString(), ShownFolder(out_));
  EXPECT_EQ(app_->prompts.Take(),
            (Log{"folder: 保存先フォルダの指定", "folder: 保存先フォルダの指定"}));
}

TEST_F(ConvertCommandTest, DestinationFromTheStateFileNeedsNoNewChoice) {
  app_->Close();
  WriteFileBytes(dir_ / "sarumo.ini", "[Set]\r\nFLD2=" + ShownFolder(out_) + "\r\n");
  app_ = std::make_unique<AppUnderTest>(dir_.path());
  app_->Start();
  ListSource();
  app_->SelectRows(0, 0);
  app_->prompts.Answers = {true};
  Convert();
  EXPECT_EQ(app_->prompts.Take(), (Log{Started(1)}));
  EXPECT_TRUE(fs::exists(out_ / "a.jww"));
}

}  // namespace
}  // namespace sarumo::test
