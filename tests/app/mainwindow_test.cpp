// Start and end of the program: the window-state file, the menu's exit, the
// temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/windowplace.h"
#include "app_fixture.h"

namespace sarumo::test {
namespace {

namespace fs = std::filesystem;

// At first start the window is as wide as the tree pane and the columns of a
// usual listing need (windowplace_test.cpp), within the screen the test sees.
TEST(MainWindowStart, FirstStartWidensTheWindowWithinTheScreenAndWritesEveryKeyInOrder) {
  ScratchDir dir;
  const std::string program = HeldFolder(dir.path());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame;
  int width = 0;
  {
    AppUnderTest app(dir.path());
    app.Start();
    EXPECT_EQ(app.window->windowTitle().toStdString(), "Sarumo Ver.1.02");
    frame = app.window->frameGeometry();
    const int frameWidth = frame.width() - app.window->width();
    const int wanted =
        160 + app.Control<QSplitter>("Splitter1")->handleWidth() + usualListWidth(app.Grid());
    EXPECT_EQ(app.window->width(), std::max(696, std::min(wanted, screen.width() - frameWidth)));
    EXPECT_EQ(app.window->height(), 478);
    // At the form's place, or moved left just enough to be on the screen.
    EXPECT_TRUE(screen.contains(frame));
    EXPECT_EQ(app.window->pos(),
              QPoint(std::min(192, screen.x() + screen.width() - frame.width()), 107));
    EXPECT_FALSE(app.window->isMaximized());
    width = app.window->width();
    EXPECT_EQ(app.Control<QLineEdit>("Edit2")->text().toStdString(), "");
    EXPECT_EQ(app.Control<QLineEdit>("Edit1")->text().toStdString(), "");
    EXPECT_EQ(app.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(app.Status(), "検索フォルダを指定して下さい。");
    EXPECT_EQ(app.window->iniFileName().toStdString(), program + "sarumo.ini");
    EXPECT_EQ(app.window->searchFolder().toStdString(), program);
    EXPECT_EQ(app.settings.SettingsFileName, program);
    EXPECT_EQ(app.Control<QComboBox>("ComboBox1")->currentIndex(), 0);
    EXPECT_FALSE(fs::exists(dir / "sarumo.ini"));
    app.Close();
  }
  // No column widths: the user has set none.
  const std::string want =
      "[Form]\r\nF1_X=" + std::to_string(frame.x()) +
      "\r\nF1_Y=107\r\nF1_W=" + std::to_string(width) +
      "\r\nF1_H=478\r\nF3_X=191\r\nF3_Y=105\r\nF1_M=0\r\n"
      "[Comp]\r\nF1P1=160\r\n"
      "[Set]\r\nFLD1=" +
      ShownText(program) + "\r\nFLD2=\r\nFNAM=" + ShownText(program) +
      "\r\nFTYP=0\r\n"
      "[JW]\r\nCHM=0\r\nCH1=0\r\nCH2=1\r\nCH3=1\r\nCH4=0\r\nCH5=0\r\nCOD=0\r\nBAI=1\r\n";
  EXPECT_EQ(ReadFileBytes(dir / "sarumo.ini"), want);
}

TEST(MainWindowStart, StateFileRestoresGeometryFoldersFilterAndSettings) {
  ScratchDir dir;
  const fs::path out = dir.Sub("out");
  // Paths as the program writes them, with the system's separator.
  const std::string ini =
      "[Form]\r\nF1_X=10\r\nF1_Y=20\r\nF1_W=700\r\nF1_H=500\r\nF3_X=30\r\nF3_Y=40\r\n"
      "[Comp]\r\nF1P1=200\r\nF1S0=120\r\nF1S1=80\r\nF1S2=40\r\nF1S3=41\r\nF1S4=150\r\n"
      "F1S5=130\r\nF1S6=0\r\n"
      "[Set]\r\nFLD1=" +
      ShownText("/nowhere/search/") + "\r\nFLD2=" + ShownFolder(out) +
      "\r\nFNAM=" + ShownText("/nowhere/mine.set") +
      "\r\nFTYP=2\r\n"
      "[JW]\r\nCHM=1\r\nCH1=5\r\nCH2=0\r\nCH3=0\r\nCH4=1\r\nCH5=1\r\nCOD=9\r\nBAI=0.25\r\n";
  WriteFileBytes(dir / "sarumo.ini", ini);
  {
    AppUnderTest app(dir.path());
    app.Start();
    ASSERT_TRUE(
        QGuiApplication::primaryScreen()->availableGeometry().contains(app.window->frameGeometry()))
        << "the test's screen is too small for the window";
    EXPECT_EQ(app.window->pos(), QPoint(10, 20));
    EXPECT_EQ(app.window->size(), QSize(700, 500));
    EXPECT_EQ(app.dialog->pos(), QPoint(30, 40));
    EXPECT_EQ(app.Control<QWidget>("Panel1")->width(), 200);
    const int widths[] = {120, 80, 40, 41, 150, 130, 0};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(app.Grid()->columnWidth(c), widths[c]) << c;
    EXPECT_EQ(app.window->searchFolder().toStdString(), "/nowhere/search/");
    EXPECT_EQ(app.Control<QLineEdit>("Edit2")->text().toStdString(), ShownFolder(out));
    EXPECT_EQ(app.window->destinationFolder().toStdString(), HeldFolder(out));
    EXPECT_EQ(app.Control<QComboBox>("ComboBox1")->currentText().toStdString(), "*.JWW");
    EXPECT_EQ(app.settings.SettingsFileName, "/nowhere/mine.set");
    EXPECT_EQ(app.settings.Direction, 1);
    EXPECT_EQ(app.settings.MakeMarkers, 5);  // kept as read; any non-zero counts as set
    EXPECT_EQ(app.settings.IncludeSxfDimensions, 0);
    EXPECT_EQ(app.settings.MarkerShape, 6);  // clamped
    EXPECT_EQ(app.settings.DisplayScale, 0.25);
    app.Close();
  }
  // Written back as read (the shape as clamped), with whether the window was
  // maximized after the form's other keys. The point columns, which a file
  // of earlier versions gives no width, get none: the user has not set them.
  std::string want = ini;
  want.replace(want.find("COD=9"), 5, "COD=6");
  want.insert(want.find("F3_Y=40\r\n") + 9, "F1_M=0\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "sarumo.ini"), want);
}

TEST(MainWindowStart, FilterIndexOutsideTheListSelectsNothing) {
  ScratchDir dir;
  WriteFileBytes(dir / "sarumo.ini", "[Set]\nFTYP=7\n");
  AppUnderTest app(dir.path());
  app.Start();
  EXPECT_EQ(app.Control<QComboBox>("ComboBox1")->currentIndex(), -1);
}

TEST(MainWindowStart, KeysThatAreNotNumbersRestoreAsZero) {
  ScratchDir dir;
  WriteFileBytes(dir / "sarumo.ini", "[Comp]\nF1S0=wide\nF1S1=\n");
  AppUnderTest app(dir.path());
  app.Start();
  EXPECT_EQ(app.Grid()->columnWidth(0), 0);
  EXPECT_EQ(app.Grid()->columnWidth(1), 64);  // empty counts as absent
}

// Maximized, the window comes back maximized, and sarumo.ini keeps the place
// and size it has when restored.
TEST(MainWindowStart, AMaximizedWindowKeepsItsNormalGeometry) {
  struct Case {
    const char* name;
    int maximizedBefore;
    int maximizedAfter;  // the user maximizes or restores it when they differ
  };
  const Case cases[] = {
      {"stays maximized", 1, 1},
      {"restored by the user", 1, 0},
      {"maximized by the user", 0, 1},
  };
  const std::string normal = "[Form]\r\nF1_X=20\r\nF1_Y=30\r\nF1_W=600\r\nF1_H=400\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFileBytes(dir / "sarumo.ini", normal + "F1_M=" + std::to_string(c.maximizedBefore) +
                                           "\r\n[Comp]\r\nF1P1=160\r\n");
    AppUnderTest app(dir.path());
    app.Start();
    EXPECT_EQ(app.window->isMaximized(), c.maximizedBefore != 0);
    if (c.maximizedAfter != c.maximizedBefore) {
      if (c.maximizedAfter != 0) {
        app.window->showMaximized();
      } else {
        app.window->showNormal();
      }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return app.window->isMaximized() ? app.window->pos() != QPoint(20, 30)
                                       : app.window->geometry().size() == QSize(600, 400);
    }));
    EXPECT_EQ(app.window->isMaximized(), c.maximizedAfter != 0);
    app.Close();
    const std::string want =
        normal + "F1_M=" + std::to_string(c.maximizedAfter) + "\r\nF3_X=191\r\nF3_Y=105\r\n";
    EXPECT_EQ(ReadFileBytes(dir / "sarumo.ini").substr(0, want.size()), want);
  }
}

// A place kept from a larger screen, or from another scaling, is moved onto
// the screen (the test's), and a window larger than it is made smaller.
TEST(MainWindowStart, AWindowOffTheScreenIsMovedOntoIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  if (screen.width() < 720 || screen.height() < 520) GTEST_SKIP() << "the screen is too small";
  struct Case {
    const char* name;
    QRect stored;  // F1_X, F1_Y, F1_W, F1_H
    QRect frame;   // where the window's frame goes
  };
  ScratchDir dir;
  QSize frameExtra;  // what the frame adds to the inside
  {
    AppUnderTest app(dir.path());
    app.Start();
    frameExtra = app.window->frameGeometry().size() - app.window->size();
  }
  const QSize size = QSize(700, 500) + frameExtra;
  const Case cases[] = {
      {"past the right and bottom edges",
       QRect(screen.right() - 300, screen.bottom() - 200, 700, 500),
       QRect(screen.topLeft() +
                 QPoint(screen.width() - size.width(), screen.height() - size.height()),
             size)},
      {"off every screen", QRect(screen.x() - 5000, screen.y() - 5000, 700, 500),
       QRect(screen.topLeft(), size)},
      {"larger than the screen",
       QRect(screen.x(), screen.y(), 2 * screen.width(), 2 * screen.height()), screen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "sarumo.ini", "[Form]\r\nF1_X=" + std::to_string(c.stored.x()) +
                                           "\r\nF1_Y=" + std::to_string(c.stored.y()) +
                                           "\r\nF1_W=" + std::to_string(c.stored.width()) +
                                           "\r\nF1_H=" + std::to_string(c.stored.height()) +
                                           "\r\n");
    AppUnderTest app(dir.path());
    app.Start();
    EXPECT_EQ(app.window->frameGeometry(), c.frame);
    app.Close();
    // Kept where it was moved to.
    EXPECT_NE(ReadFileBytes(dir / "sarumo.ini")
                  .find("F1_X=" + std::to_string(c.frame.x()) +
                        "\r\nF1_Y=" + std::to_string(c.frame.y()) + "\r\n"),
              std::string::npos);
  }
}

TEST(MainWindowEnd, ExitAsksAndNoKeepsTheProgramRunning) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  app.prompts.Answers = {false};
  app.Menu("MnuExit")->trigger();
  EXPECT_TRUE(app.window->isVisible());
  EXPECT_FALSE(fs::exists(dir / "sarumo.ini"));
  app.prompts.Answers = {true};
  app.Menu("MnuExit")->trigger();
  EXPECT_FALSE(app.window->isVisible());
  EXPECT_TRUE(fs::exists(dir / "sarumo.ini"));
  EXPECT_EQ(app.prompts.Take(), (std::vector<std::string>{"確認?: 終了します。よろしいですか？",
                                                          "確認?: 終了します。よろしいですか？"}));
}

TEST(MainWindowEnd, CloseBoxEndsWithoutAQuestionAndResetsTheSettings) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  app.settings.MarkerShape = 3;
  app.Close();
  EXPECT_TRUE(app.prompts.Take().empty());
  EXPECT_FALSE(app.window->isVisible());
  EXPECT_NE(ReadFileBytes(dir / "sarumo.ini").find("COD=3\r\n"), std::string::npos);
  EXPECT_EQ(app.settings.MarkerShape, 0);
}

// Bound images are held in memory: the window makes no folder for them.
TEST(MainWindowEnd, NoTemporaryFolderIsMade) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
  app.Close();
  EXPECT_FALSE(fs::exists(dir / "TEMP"));
}

TEST(MainWindowEnd, UnwritableStateFileLosesTheStateSilently) {
  ScratchDir dir;
  fs::create_directory(dir / "sarumo.ini");  // a folder where the file should be
  AppUnderTest app(dir.path());
  app.Start();
  app.Close();
  EXPECT_TRUE(app.prompts.Take().empty());
  EXPECT_TRUE(fs::is_directory(dir / "sarumo.ini"));
}

TEST(MainWindowLayout, ControlsMenusAndDefaultsAreThere) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  QComboBox* filter = app.Control<QComboBox>("ComboBox1");
  ASSERT_EQ(filter->count(), 4);
  EXPECT_EQ(filter->itemText(0).toStdString(), "全てのファイル(*.*)");
  EXPECT_EQ(filter->itemText(3).toStdString(), "*.JWS");
  QStringList headings;
  for (int c = 0; c < app.Grid()->columnCount(); ++c) {
    headings << app.Grid()->horizontalHeaderItem(c)->text();
  }
  EXPECT_EQ(headings.join(QLatin1Char('|')).toStdString(),
            "ファイル名|Bytes|種類|Ver|図面メモ|更新日時|属性|仮点|実点|点マーカー");
  EXPECT_EQ(app.Grid()->rowCount(), 4);  // with the header, five rows until the first listing
  struct Item {
    const char* name;
    const char* text;
  };
  const Item items[] = {
      {"MnuFileSFolder", "検索フォルダの指定 (&S)"},
      {"MnuFileType0", "全てのファイル(*.*) (&0)"},
      {"MnuFileType1", "(*.jw?) (&1)"},
      {"MnuFileType2", "(*.jww) (&2)"},
      {"MnuFileType3", "(*.jws) (&3)"},
      {"MnuFileSelectToConvert", "変換が必要な図面を選択 (&N)"},
      {"MnuFileSave", "保存先フォルダの指定 (&H)"},
      {"MnuExit", "終了 (&X)"},
      {"MnuSetJWW", "JW設定 (&1)"},
      {"MnuSetSave", "現在の設定を保存(&S)..."},
      {"MnuSetOpen", "保存した設定を開く(&O)..."},
  };
  for (const Item& item : items) {
    QAction* action = app.Menu(item.name);
    if (action != nullptr) {
      EXPECT_EQ(action->text().toStdString(), item.text) << item.name;
    }
  }
}

TEST(MainWindowLayout, SearchFieldSpansTheTreePane) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  app.Control<QSplitter>("Splitter1")->setSizes({250, 400});
  EXPECT_EQ(app.Control<QLineEdit>("Edit1")->width(), app.Control<QWidget>("Panel1")->width());
  EXPECT_EQ(app.Control<QWidget>("Panel1")->width(), 250);
}

// The room a control's text is given: a label's contents, a button's or a
// check box's text area as the style draws it.
int TextRoom(QWidget* control) {
  if (qobject_cast<QLabel*>(control) != nullptr) return control->contentsRect().width();
  QStyleOptionButton option;
  option.initFrom(control);
  option.text = static_cast<QAbstractButton*>(control)->text();
  const bool box = qobject_cast<QCheckBox*>(control) != nullptr;
  return control->style()
      ->subElementRect(box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option,
                       control)
      .width();
}

QString TextOf(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return {};
}

// The fonts stand in for 100 %, 150 % and 200 % scaling with the window
// scaled alike: the labels and buttons above the list and beside the preview
// have room for their text, nothing overlaps and nothing is cut by the panel
// or the window, and no control is left of or narrower than in the form.
TEST(MainWindowLayout, LabelsAndButtonsHaveRoomForTheirTextAtEveryFontSize) {
  struct Least {
    const char* name;
    int left, width;
  };
  const Least form[] = {{"Label1", 4, 0},    {"ComboBox1", 88, 105}, {"Button1", 304, 97},
                        {"Label2", 4, 0},    {"Edit2", 88, 273},     {"Button3", 368, 33},
                        {"Button4", 408, 75}};
  for (double scale : {1.0, 1.5, 2.0}) {
    ScratchDir dir;
    AppUnderTest app(dir.path());
    app.Start();
    auto scaled = [scale](QFont font) {
      font.setPixelSize(static_cast<int>(font.pixelSize() * scale));
      return font;
    };
    QPushButton* convert = app.Control<QPushButton>("Button4");
    convert->setFont(scaled(convert->font()));
    app.window->setFont(scaled(app.window->font()));
    app.window->resize(static_cast<int>(696 * scale), static_cast<int>(478 * scale));
    QTest::qWait(0);
    SCOPED_TRACE(scale);

    QWidget* panel = app.Control<QWidget>("Panel4");
    std::vector<QWidget*> controls;
    for (const Least& least : form) {
      QWidget* control = app.Control<QWidget>(least.name);
      ASSERT_NE(control, nullptr);
      EXPECT_GE(control->x(), least.left) << least.name;
      EXPECT_GE(control->width(), least.width) << least.name;
      EXPECT_TRUE(panel->rect().contains(control->geometry())) << least.name;
      for (QWidget* other : controls) {
        EXPECT_FALSE(control->geometry().intersects(other->geometry()))
            << least.name << " overlaps " << other->objectName().toStdString();
      }
      controls.push_back(control);
    }
    // The preview's check box and button, inside the window.
    controls.push_back(app.Control<QWidget>("PreviewAfter"));
    controls.push_back(app.Control<QWidget>("PreviewSave"));
    QWidget* central = app.window->centralWidget();
    for (QWidget* control : controls) {
      const QString text = TextOf(control);
      if (text.isEmpty()) continue;
      EXPECT_LE(control->fontMetrics().horizontalAdvance(text), TextRoom(control))
          << text.toStdString();
      const QRect inWindow(control->mapTo(central, QPoint(0, 0)), control->size());
      EXPECT_TRUE(central->rect().contains(inWindow)) << text.toStdString();
    }
  }
}

// The status bar's buttons (中止, 結果を保存…, 元に戻す) are high enough for
// their words, and the bar keeps its height when they come and go.
TEST(MainWindowLayout, StatusBarButtonsShowTheirWordsWhole) {
  ScratchDir dir;
  AppUnderTest app(dir.path());
  app.Start();
  QTest::qWait(0);
  QWidget* bar = app.window->statusBar();
  const int height = bar->height();
  for (const char* name : {"CancelButton", "ResultsButton", "UndoBatchButton"}) {
    QPushButton* button = app.Control<QPushButton>(name);
    button->show();
    QTest::qWait(0);
    EXPECT_GE(button->height(), button->sizeHint().height()) << name;
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), TextRoom(button)) << name;
    EXPECT_EQ(bar->height(), height) << name;
    button->hide();
  }
}

}  // namespace
}  // namespace sarumo::test
