// The settings dialog "JW設定" and the settings files of the menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Drives the settings dialog and the settings-file menu items of a started application, then
// compares app_->settings, the files on disk and the log of the scripted prompts with what is
// expected. A dialog test puts values into app_->settings, shows the dialog with Open(), works its
// controls and presses Ok(). A file test queues the user's answer in prompts.Choices before it
// triggers the menu item, because the scripted dialog takes its answer at once and reports a
// failure when none is queued. The SettingsFiles tests build their own AppUnderTest, so that
// program, configuration and documents folders can differ.
class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<AppUnderTest>(dir_.path());
    app_->Start();
  }
  // Shows the dialog without blocking, as the menu would show it.
  void Open() {
    // show() returns at once, where a modal run would hold the test. The dialog is then made the
    // active window, since the checks with hasFocus() depend on it.
    app_->dialog->show();
    QApplication::setActiveWindow(app_->dialog);
  }
  QLineEdit* Scale() const { return app_->DialogControl<QLineEdit>("Edit1"); }
  QCheckBox* Box(const char* name) const { return app_->DialogControl<QCheckBox>(name); }
  void Ok() { QTest::mouseClick(app_->DialogControl<QPushButton>("Button1"), Qt::LeftButton); }

  // Declared before app_, so it is destroyed after it: the application never outlives the folder
  // it was started with.
  ScratchDir dir_;
  std::unique_ptr<AppUnderTest> app_;
};

TEST_F(SettingsDialogTest, ScaleWithinLimitsIsAccepted) {
  struct Case {
    const char* text;
    double value;
  };
  // Both limits are themselves accepted, 1e-8 and 1e8. Exponent notation and a leading space are
  // accepted too, and the stored value has to equal the literal exactly.
  for (const Case& c :
       {Case{"0.00000001", 1e-8}, Case{"100000000", 1e8}, Case{"1e-8", 1e-8}, Case{" 2.5", 2.5}}) {
    Open();
    Scale()->setText(QString::fromLatin1(c.text));
    Ok();
    EXPECT_FALSE(app_->dialog->isVisible()) << c.text;
    EXPECT_EQ(app_->settings.DisplayScale, c.value) << c.text;
  }
  EXPECT_TRUE(app_->prompts.Take().empty());
}

TEST_F(SettingsDialogTest, ScaleOutsideLimitsOrNotANumberOnlyBeeps) {
  app_->settings.DisplayScale = 3;
  app_->settings.MarkerShape = 2;
  // A whole copy, so the comparison below covers every setting that takes part in the equality,
  // not the scale alone.
  const ConversionSettings before = app_->settings;
  // 100000001 is one above the upper limit, and "1,5" shows that a comma does not pass as a
  // decimal point.
  for (const char* text : {"0", "-1", "abc", "", "100000001", "0.000000009", "1,5"}) {
    Open();
    // Another control is changed as well: a refused scale must keep the whole dialog from being
    // stored, not just its own field.
    Box("CheckBox1")->setChecked(true);
    Scale()->setText(QString::fromLatin1(text));
    Ok();
    EXPECT_EQ(app_->prompts.Take(), Log{"beep"}) << text;
    EXPECT_TRUE(app_->dialog->isVisible()) << text;
    EXPECT_TRUE(Scale()->hasFocus()) << text;
    EXPECT_EQ(app_->settings, before) << text;
    // The refused dialog is still open; closing it lets the next round start from the stored
    // settings again.
    app_->dialog->reject();
  }
}

TEST_F(SettingsDialogTest, ShowsTheSettingsClampedAndOkStoresEveryControl) {
  // Values outside the ranges the controls can show: direction 7 appears as the second radio
  // button, shape 9 as the last entry ×, and scale 5e9 as 100000000. A flag counts as set when it
  // is not zero, so 5 and -1 are both shown checked.
  app_->settings.Direction = 7;
  app_->settings.MakeMarkers = 5;
  app_->settings.IncludeSxfDimensions = 0;
  app_->settings.IncludeBlocks = 1;
  app_->settings.ReverseMarkers = 0;
  app_->settings.ReverseEndMarkers = -1;
  app_->settings.MarkerShape = 9;
  app_->settings.DisplayScale = 5e9;
  Open();
  EXPECT_TRUE(app_->DialogControl<QRadioButton>("RadioButton2")->isChecked());
  EXPECT_TRUE(Box("CheckBox1")->isChecked());
  EXPECT_FALSE(Box("CheckBox2")->isChecked());
  EXPECT_TRUE(Box("CheckBox3")->isChecked());
  EXPECT_FALSE(Box("CheckBox4")->isChecked());
  EXPECT_TRUE(Box("CheckBox5")->isChecked());
  EXPECT_EQ(app_->DialogControl<QComboBox>("ComboBox1")->currentText().toStdString(), "×");
  EXPECT_EQ(Scale()->text().toStdString(), "100000000");
  EXPECT_TRUE(app_->DialogControl<QPushButton>("Button1")->hasFocus());
  Ok();
  // OK without an edit stores what the controls show, so the values come back in range: direction
  // 7 as 1, flag -1 as 1, shape 9 as 6, scale 5e9 as 1e8.
  EXPECT_EQ(app_->settings.Direction, 1);
  EXPECT_EQ(app_->settings.MakeMarkers, 1);  // a flag of 5 left checked is stored as 1
  EXPECT_EQ(app_->settings.IncludeSxfDimensions, 0);
  EXPECT_EQ(app_->settings.IncludeBlocks, 1);
  EXPECT_EQ(app_->settings.ReverseMarkers, 0);
  EXPECT_EQ(app_->settings.ReverseEndMarkers, 1);
  EXPECT_EQ(app_->settings.MarkerShape, 6);
  EXPECT_EQ(app_->settings.DisplayScale, 1e8);

  Open();
  app_->DialogControl<QRadioButton>("RadioButton1")->setChecked(true);
  for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5"}) {
    Box(name)->setChecked(false);
  }
  // The index in the list is the number stored: entry 4, □, becomes MarkerShape 4.
  app_->DialogControl<QComboBox>("ComboBox1")->setCurrentIndex(4);
  Scale()->setText(QStringLiteral("0.25"));
  Ok();
  // Starts from the current settings, so whatever the dialog has no control for, such as
  // SettingsFileName, must come through unchanged.
  ConversionSettings want = app_->settings;
  want.Direction = 0;
  want.MakeMarkers = want.IncludeSxfDimensions = want.IncludeBlocks = 0;
  want.ReverseMarkers = want.ReverseEndMarkers = 0;
  want.MarkerShape = 4;
  want.DisplayScale = 0.25;
  EXPECT_EQ(app_->settings, want);
}

TEST_F(SettingsDialogTest, CancelAndEscapeChangeNothing) {
  const ConversionSettings before = app_->settings;
  for (bool escape : {false, true}) {
    Open();
    // Each edit differs from what the dialog showed at first (RadioButton1, a checked CheckBox2,
    // scale 1), so a value that leaked through would be noticed.
    app_->DialogControl<QRadioButton>("RadioButton2")->setChecked(true);
    Box("CheckBox2")->setChecked(false);
    Scale()->setText(QStringLiteral("7"));
    if (escape) {
      QTest::keyClick(app_->dialog, Qt::Key_Escape);
    } else {
      app_->DialogControl<QPushButton>("Button2")->click();
    }
    EXPECT_FALSE(app_->dialog->isVisible());
    EXPECT_EQ(app_->settings, before);
  }
  Open();  // the next showing shows the old values
  EXPECT_EQ(Scale()->text().toStdString(), "1");
  EXPECT_TRUE(Box("CheckBox2")->isChecked());
  EXPECT_TRUE(app_->DialogControl<QRadioButton>("RadioButton1")->isChecked());
}

TEST_F(SettingsDialogTest, EnterIsOk) {
  Open();
  Scale()->setText(QStringLiteral("4"));
  // The key goes to the text field, not to the button: Button1 is the dialog's default button,
  // which Enter presses from there.
  QTest::keyClick(Scale(), Qt::Key_Return);
  EXPECT_FALSE(app_->dialog->isVisible());
  EXPECT_EQ(app_->settings.DisplayScale, 4.0);
}

TEST_F(SettingsDialogTest, ButtonAndMenuShowTheDialogModally) {
  for (const char* how : {"button", "menu"}) {
    bool wasModal = false;
    // Queued before the dialog opens, because the click or trigger below returns only when the
    // dialog has closed. The dialog's own event loop runs this function, which notes the modal
    // state and then rejects the dialog; otherwise the test would wait forever.
    QTimer::singleShot(0, [&] {
      wasModal = QApplication::activeModalWidget() == app_->dialog;
      app_->dialog->reject();
    });
    if (std::string(how) == "button") {
      app_->Control<QPushButton>("Button1")->click();
    } else {
      app_->Menu("MnuSetJWW")->trigger();
    }
    EXPECT_TRUE(wasModal) << how;
  }
}

TEST_F(SettingsDialogTest, DialogLayoutAsGiven) {
  EXPECT_EQ(app_->dialog->windowTitle().toStdString(), "JW設定");
  EXPECT_EQ(app_->dialog->size(), QSize(384, 274));
  QComboBox* shapes = app_->DialogControl<QComboBox>("ComboBox1");
  // Joined into one string, so a single comparison checks the number and the order of the shapes.
  // The order matters because the position is the stored MarkerShape, from 0 for ＊ to 6 for ×.
  QStringList items;
  for (int i = 0; i < shapes->count(); ++i) items << shapes->itemText(i);
  EXPECT_EQ(items.join(QString()).toStdString(), "＊○・＋□△×");
  // Ten characters just hold the lower limit written out, 0.00000001.
  EXPECT_EQ(Scale()->maxLength(), 10);
  EXPECT_TRUE(app_->DialogControl<QPushButton>("Button1")->isDefault());
  EXPECT_EQ(app_->DialogControl<QPushButton>("Button1")->text().toStdString(), "ＯＫ(&Y)");
  EXPECT_EQ(app_->DialogControl<QPushButton>("Button2")->text().toStdString(), "キャンセル(&N)");
}

// Settings files through the menu.

TEST_F(SettingsDialogTest, SaveWritesTheSettingsWhereTheUserChose) {
  const std::string program = HeldFolder(dir_.path());
  app_->settings.DisplayScale = 0.25;
  app_->settings.MarkerShape = 3;
  const fs::path file = dir_ / "mine.set";
  app_->prompts.Choices.push_back(Q(file));
  app_->Menu("MnuSetSave")->trigger();
  ASSERT_EQ(app_->prompts.FileRequests.size(), 1u);
  // A reference into a vector that grows with each file dialog, so it is used only until the next
  // one is asked for.
  const FileDialogRequest& asked = app_->prompts.FileRequests[0];
  EXPECT_EQ(asked.title.toStdString(), "現在の設定を保存");
  EXPECT_EQ(asked.folder.toStdString(), program);  // the program's folder at first
  EXPECT_EQ(asked.fileName.toStdString(), "");
  EXPECT_EQ(asked.filter.toStdString(), "設定ファイル(*.set)");
  EXPECT_EQ(asked.defaultSuffix.toStdString(), "set");
  EXPECT_EQ(app_->settings.SettingsFileName, Held(file));
  // Compared byte for byte, with CRLF line ends. MarkerShape 3 appears as COD=3 and DisplayScale
  // 0.25 as BAI=0.25; the other lines hold settings this test left alone.
  EXPECT_EQ(ReadFileBytes(file),
            "[JW]\r\nCHM=0\r\nCH1=0\r\nCH2=1\r\nCH3=1\r\nCH4=0\r\nCH5=0\r\nCOD=3\r\nBAI=0.25\r\n");
  EXPECT_EQ(app_->Status(), "設定を「" + Shown(file) + "」に保存しました。");

  // The next dialog starts at the file saved; cancelling changes nothing.
  app_->prompts.Choices.push_back(std::nullopt);
  app_->Menu("MnuSetSave")->trigger();
  EXPECT_EQ(app_->prompts.FileRequests[1].folder.toStdString(), program);
  EXPECT_EQ(app_->prompts.FileRequests[1].fileName.toStdString(), "mine.set");
  EXPECT_EQ(app_->settings.SettingsFileName, Held(file));
}

// A folder that cannot be: under a regular file, so that even root fails.
TEST_F(SettingsDialogTest, SaveThatFailsNamesTheFileAndWhy) {
  WriteFileBytes(dir_ / "file.txt", "x");
  const fs::path file = dir_ / "file.txt" / "x.set";
  app_->prompts.Choices.push_back(Q(file));
  app_->Menu("MnuSetSave")->trigger();
  const std::vector<std::string> log = app_->prompts.Take();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "save: 現在の設定を保存");
  // Only the text up to the opening bracket is fixed. The reason after it may differ between
  // systems, so the checks below ask only that there is one and that the bracket is closed.
  const std::string lead = "エラー: 設定ファイル「" + Shown(file) + "」を保存できませんでした。（";
  EXPECT_EQ(log[1].substr(0, lead.size()), lead) << log[1];
  EXPECT_GT(log[1].size(), lead.size() + std::string("）").size()) << "no reason given";
  // The full-width bracket takes three bytes in UTF-8.
  EXPECT_EQ(log[1].substr(log[1].size() - 3), "）");
  EXPECT_EQ(ReadFileBytes(dir_ / "file.txt"), "x");
}

// A settings file is never saved over a drawing: not one named like a
// drawing, nor (where links can be made) the drawing a link names. The box
// says why; the drawing and the remembered settings file stay as they were.
TEST_F(SettingsDialogTest, SaveIsRefusedOverADrawing) {
  WriteFileBytes(dir_ / "plan.jww", "a drawing");
  std::vector<fs::path> refused = {dir_ / "plan.jww"};
  std::error_code ec;
  // The relative target is resolved from the link's own folder, so it means the plan.jww beside
  // it. With the error code a failure does not throw, and the link case is simply left out.
  fs::create_symlink("plan.jww", dir_ / "link.set", ec);
  if (!ec) refused.push_back(dir_ / "link.set");
  const std::string remembered = app_->settings.SettingsFileName;
  for (const fs::path& file : refused) {
    SCOPED_TRACE(Shown(file));
    app_->prompts.Choices.push_back(Q(file));
    app_->Menu("MnuSetSave")->trigger();
    // Take() also empties the log, so each round sees only its own messages.
    EXPECT_EQ(app_->prompts.Take(),
              (Log{"save: 現在の設定を保存",
                   "エラー: 設定ファイル「" + Shown(file) +
                       "」を保存できませんでした。（図面ファイルの名前には保存できません）"}));
    // Checked for the link too, since writing through link.set would change this same file.
    EXPECT_EQ(ReadFileBytes(dir_ / "plan.jww"), "a drawing");
    EXPECT_EQ(app_->settings.SettingsFileName, remembered);
  }
}

// An installed program (its folder not the user's: here one that is not
// there) keeps sarumo.ini in the configuration folder and offers the settings
// files in the documents; the file last saved or opened is where both dialogs
// start, in this run and the next.
TEST(SettingsFiles, AnInstalledProgramOffersTheDocumentsAndRemembersTheLastFile) {
  ScratchDir dir;
  const fs::path program = dir / "Program Files" / "Sarumo";
  const fs::path config = dir / "AppData" / "Sarumo";
  const fs::path documents = dir / "Documents";
  const fs::path mine = documents / "mine.set";
  const fs::path other = dir.Sub("other") / "b.set";
  WriteFileBytes(other, "[JW]\r\nCOD=2\r\n");
  // Where each dialog started: its folder and file name.
  auto started = [](const AppUnderTest& app) {
    const FileDialogRequest& request = app.prompts.FileRequests.back();
    return request.folder.toStdString() + "|" + request.fileName.toStdString();
  };
  {
    // The block ends this first run before its sarumo.ini is read and the second run starts.
    AppUnderTest app(program, config, documents);
    app.Start();
    EXPECT_EQ(app.window->iniFileName().toStdString(), Held(config / "sarumo.ini"));
    app.prompts.Choices.push_back(Q(mine));
    app.Menu("MnuSetSave")->trigger();
    EXPECT_EQ(started(app), HeldFolder(documents) + "|");
    EXPECT_EQ(ReadFileBytes(mine).substr(0, 6), "[JW]\r\n");
    EXPECT_EQ(app.Status(), "設定を「" + Shown(mine) + "」に保存しました。");
    app.prompts.Choices.push_back(Q(other));
    app.Menu("MnuSetOpen")->trigger();
    // Saving mine.set also moved the start of the open dialog. Opening b.set then moves the save
    // dialog in turn: both share one remembered file.
    EXPECT_EQ(started(app), HeldFolder(documents) + "|mine.set");
    EXPECT_EQ(app.settings.MarkerShape, 2);
    app.prompts.Choices.push_back(std::nullopt);
    app.Menu("MnuSetSave")->trigger();
    EXPECT_EQ(started(app), HeldFolder(other.parent_path()) + "|b.set");
    app.Close();
  }
  EXPECT_FALSE(fs::exists(program));
  // The line end is part of the search, so the whole value has to match and not just its
  // beginning.
  EXPECT_NE(ReadFileBytes(config / "sarumo.ini").find("FNAM=" + Shown(other) + "\r\n"),
            std::string::npos);
  // Given the same three folders and nothing else from the first run, so the remembered file can
  // only come from disk.
  AppUnderTest again(program, config, documents);
  again.Start();
  for (const char* menu : {"MnuSetSave", "MnuSetOpen"}) {
    again.prompts.Choices.push_back(std::nullopt);
    again.Menu(menu)->trigger();
    EXPECT_EQ(started(again), HeldFolder(other.parent_path()) + "|b.set") << menu;
  }
}

// The folders that earlier versions offered an installed program's settings
// files in are not offered again; a file the user saved there is.
TEST(SettingsFiles, TheFoldersEarlierVersionsOfferedGiveWayToTheDocuments) {
  ScratchDir dir;
  const fs::path program = dir / "Program Files" / "Sarumo";
  const fs::path config = dir / "AppData" / "Sarumo";
  const fs::path documents = dir / "Documents";
  struct Case {
    std::string kept;     // FNAM, as the program writes it
    std::string offered;  // where the dialog starts: folder|name
  };
  // The first two values name a bare folder and give way to the documents. The third names a file
  // in that same configuration folder and is kept, with the folder and name split for the dialog.
  const Case cases[] = {
      {ShownFolder(config), HeldFolder(documents) + "|"},
      {ShownFolder(program), HeldFolder(documents) + "|"},
      {Shown(config / "mine.set"), HeldFolder(config) + "|mine.set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    // Written anew in each round and before the application is built, so that Start() finds this
    // value and not what the round before left.
    WriteFileBytes(dir.Sub("AppData/Sarumo") / "sarumo.ini", "[Set]\r\nFNAM=" + c.kept + "\r\n");
    AppUnderTest app(program, config, documents);
    app.Start();
    app.prompts.Choices.push_back(std::nullopt);
    app.Menu("MnuSetSave")->trigger();
    ASSERT_EQ(app.prompts.FileRequests.size(), 1u);
    const FileDialogRequest& request = app.prompts.FileRequests[0];
    EXPECT_EQ(request.folder.toStdString() + "|" + request.fileName.toStdString(), c.offered);
  }
}

TEST_F(SettingsDialogTest, OpenResetsThenLoadsTheFile) {
  const fs::path file = dir_ / "only-shape.set";
  WriteFileBytes(file, "[JW]\r\nCOD=3\r\n");
  // Set away from their defaults and absent from the file: after loading, direction is back from 1
  // to 0 and scale from 9 to 1.
  app_->settings.Direction = 1;
  app_->settings.DisplayScale = 9;
  app_->settings.IncludeBlocks = 0;
  app_->prompts.Choices.push_back(Q(file));
  app_->Menu("MnuSetOpen")->trigger();
  EXPECT_EQ(app_->prompts.Take(), Log{"open: 保存した設定ファイルを開く"});
  EXPECT_EQ(app_->prompts.FileRequests[0].filter.toStdString(), "設定ファイル(*.set)");
  // Default settings, with only the shape from the file and the file's own name filled in.
  ConversionSettings want;
  want.MarkerShape = 3;
  want.SettingsFileName = Held(file);
  EXPECT_EQ(app_->settings, want);

  app_->prompts.Choices.push_back(std::nullopt);
  // A reset would turn this back to 0, so the 1 that remains shows that cancelling comes before
  // any reset.
  app_->settings.Direction = 1;
  app_->Menu("MnuSetOpen")->trigger();
  EXPECT_EQ(app_->settings.Direction, 1);
}

}  // namespace
}  // namespace sarumo::test
