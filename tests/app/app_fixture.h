// The desktop program as a test drives it: the main window and the settings
// dialog over a scratch program folder, with prompts the test answers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/settingsdialog.h"
#include "convert/settings.h"
#include "drawing_fixture.h"
#include "path_texts.h"
#include "scripted_prompts.h"

namespace sarumo::test {

class AppUnderTest {
 public:
  // `program` is the program's folder; sarumo.ini goes into `config` and
  // settings files into `documents` when `program` is not the user's to
  // write in.
  // The batches' records go to `records`, or else to the test run's own
  // folder (SARUMO_BATCH_RECORDS, set by the tests' main).
  explicit AppUnderTest(const std::filesystem::path& program,
                        const std::filesystem::path& config = {},
                        const std::filesystem::path& documents = {},
                        const std::filesystem::path& records = {}) {
    ProgramPlaces places;
    places.programFolder = Q(program);
    places.configFolder = config.empty() ? Q(program / "config") : Q(config);
    places.documentsFolder = documents.empty() ? Q(program / "documents") : Q(documents);
    if (!records.empty()) places.recordsFolder = Q(records);
    window = std::make_unique<MainWindow>(settings, prompts, places);
    dialog = new SettingsDialog(settings, prompts, window.get());
    window->setSettingsDialog(dialog);
  }
  ~AppUnderTest() {
    if (window->isVisible()) window->close();
  }

  void Start() { window->show(); }
  void Close() { window->close(); }

  // A control of the main window (not of the dialog, which shares names).
  template <typename T>
  T* Control(const char* name) const {
    T* found = window->centralWidget()->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) found = window->statusBar()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  template <typename T>
  T* DialogControl(const char* name) const {
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QAction* Menu(const char* name) const {
    QAction* found = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QTreeWidget* Tree() const { return Control<QTreeWidget>("TreeView1"); }
  QTableWidget* Grid() const { return Control<QTableWidget>("StringGrid1"); }
  std::string Status() const { return window->statusText().toStdString(); }

  // Chooses `folder` as the search folder through the menu, which scans it.
  void ScanFolder(const std::filesystem::path& folder) {
    prompts.Choices.push_back(Q(folder));
    Menu("MnuFileSFolder")->trigger();
  }
  // Selects the node with the absolute index and clicks the tree.
  void ClickNode(int index) {
    QTreeWidgetItem* node = nodeAt(Tree(), index);
    ASSERT_NE(node, nullptr);
    Tree()->setCurrentItem(node);
    window->listSelectedFolder();
  }

  // Handles the window's events until its batch, if one runs, has ended.
  void WaitForBatch() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->batchRunning(); }, 60000))
        << "the batch has not ended";
  }

  // Column `column` of every grid row, top to bottom.
  std::vector<std::string> ColumnTexts(int column) const {
    std::vector<std::string> texts;
    for (int r = 0; r < Grid()->rowCount(); ++r) {
      QTableWidgetItem* item = Grid()->item(r, column);
      texts.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return texts;
  }
  // Selects grid rows `top` to `bottom`.
  void SelectRows(int top, int bottom) {
    Grid()->clearSelection();
    Grid()->setRangeSelected(QTableWidgetSelectionRange(top, 0, bottom, Grid()->columnCount() - 1),
                             true);
  }

  ConversionSettings settings;
  ScriptedPrompts prompts;
  std::unique_ptr<MainWindow> window;
  SettingsDialog* dialog;  // owned by window
};

}  // namespace sarumo::test
