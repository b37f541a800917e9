// The main window "Sarumo Ver.1.02": search-folder tree, drawing file list,
// Convert command, menus and the window-state file sarumo.ini.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "convert/batch.h"
#include "convert/batch_record.h"
#include "convert/settings.h"
#include "convert/undo.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QThread;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sarumo {

class EscapeWatch;
struct OpenPlan;
class PointCountRun;
class PreviewPane;
class Prompts;
class SettingsDialog;

// Where the program keeps its files. Empty fields take the defaults.
struct ProgramPlaces {
  // The executable's folder.
  QString programFolder;
  // For sarumo.ini when the program's folder is not the user's to write in:
  // the user's configuration folder for the application.
  QString configFolder;
  // Where settings files are first offered then: the user's documents.
  QString documentsFolder;
  // Where the records of batches are kept, for 元に戻す; empty: where the
  // core keeps them (BatchRecordsFolder).
  QString recordsFolder;
};

// Each control has its name in the form as its object name
// ("Edit1", "TreeView1", "StringGrid1", "MnuFileSFolder" ...), which the
// window-state file and the tests go by.
class MainWindow : public QMainWindow {
 public:
  MainWindow(ConversionSettings& settings, Prompts& prompts, const ProgramPlaces& places = {},
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The settings dialog, created after the main window.
  void setSettingsDialog(SettingsDialog* dialog) { settingsDialog_ = dialog; }

  // The tree holds a scanned search folder.
  bool treeReady() const { return treeReady_; }
  // The grid lists at least one file.
  bool listShown() const { return listShown_; }
  // The direction of the next header-click sort.
  bool sortDescending() const { return sortDescending_; }
  // Escape was pressed during the last folder scan.
  bool scanCancelled() const { return scanCancelled_; }
  // Folders end with a separator.
  QString programFolder() const { return programFolder_; }
  QString iniFileName() const { return iniFileName_; }
  QString searchFolder() const { return searchFolder_; }
  QString destinationFolder() const { return destinationFolder_; }

  // The commands of the menus and buttons.
  void confirmExit();
  void chooseSearchFolder();  // also a click on the search-folder field
  void selectFileType(int index);
  void showSettingsDialog();
  void saveSettingsAs();
  void openSettingsFile();
  void chooseDestinationFolder();

  // Folder tree: the folder of the node with an absolute index, and a click
  // on the tree, which lists the selected node's folder.
  QString nodePath(int index) const;
  void listSelectedFolder();

  // File list. A listing shows the files in name order; a header click
  // sorts by that column, up and down in turn; "属性" lists the folder again.
  void listFolder(const QString& folder);
  void sortByColumn(int column);
  void openCurrentFile();  // a double click on the list

  // Point columns: after each listing the points of its drawings are
  // counted on threads of their own, and the cells filled in as the counts
  // come; a new listing stops the count of the one before, and a batch
  // holds it back while it runs. True until every count is shown.
  bool pointCountRunning() const;
  // Off, listings leave the point columns empty (to measure a listing alone).
  void setPointCounting(bool on) { pointCounting_ = on; }
  // The drawings that the current settings would change (those the count
  // found; the rest of the count is waited for) move to the top of the list
  // and are selected there, for the Convert command.
  void selectDrawingsToConvert();

  // Convert command. The batch runs on a worker thread: convertSelected
  // returns once it has started, and the window takes no commands but 中止
  // until it ends.
  void convertSelected();
  void cancelBatch();
  // A batch or an undo runs (one at a time, and nothing else meanwhile).
  bool batchRunning() const { return busy(); }
  // The session ends (the user shuts down or signs out) while the window is
  // up: a batch stops between files, as 中止 stops it, and the status says
  // how far it got. While a batch runs, the system is told so (Windows names
  // the reason and lets the user wait or end the session anyway).
  void sessionEnding();
  // 結果を保存…: the results of the last batch as a CSV file, named in a
  // save dialog that opens in that batch's destination folder. Offered
  // (the menu command enabled, the button in the status bar shown) once a
  // batch has ended with results.
  void saveBatchResults();
  // 元に戻す…: the recent batches in a dialog, with what undoing the chosen
  // one would do to each of its files. Undoing it runs on a worker thread as
  // a batch does, with progress and 中止, and ends with a summary in the
  // status bar and its results for 結果を保存…. After a batch the status
  // bar offers 元に戻す for it, which opens the dialog at that batch.
  void showUndoDialog();
  // Undoes the batch of `record` (the dialog's 元に戻す).
  void undoBatch(const BatchRecord& record);
  // Files the batch converts at the same time (1 or more).
  void setBatchJobs(int jobs) { batchJobs_ = jobs; }
  // What the batch writes the drawings with; null for the default. For tests
  // that make writes fail or wait.
  void setBatchWriter(const FileWriter* writer) { batchWriter_ = writer; }
  // What listings read folders with; null for the system alone. For tests
  // that make files look online-only.
  void setFolderSeam(const os::FolderSeam* seam) { folderSeam_ = seam; }

  // The status bar's text.
  QString statusText() const;

  // Shows the folders and drawings given on the command line or dropped on
  // the window (planOpening says how): the folder's node selected in the
  // tree, which is scanned first when needed, and the drawings selected in
  // the file list. Paths it cannot show are named in a message box. Does
  // nothing before the window is shown, or while a batch or a scan runs.
  void openPaths(const QStringList& paths);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Start and end: reset, restore the window state / save it.
  void startUp();
  void shutDown();
  void fitSearchField();  // the search-folder field spans the tree pane
  void scanFolderTree();
  void addSubfolders(const std::string& path, QTreeWidgetItem* node);
  void repadSizes();  // re-pads the sizes to the width of their column
  // The columns whose width the user has not set (by hand, or in
  // sarumo.ini) take the width of what each listing shows in them.
  void fitUnsizedColumns();
  // Places the labels, fields and buttons above the list for the font in use.
  void layOutCommandPanel();
  void headerPressed(int column);  // a press on the header of `column`
  void fileTypeChanged();
  void createControls();
  void createMenus();
  void showStatus(const QString& text);
  void refuse(const QString& text);  // beep, error box and status text
  // True when sarumo.ini has the window maximized.
  bool readWindowState();
  void writeWindowState();
  void choosePlaces(const ProgramPlaces& places);
  QTreeWidgetItem* selectedNode() const;
  void bringFolderNameIntoView(const QTreeWidgetItem* node);
  void listFolderBytes(const std::string& folder);
  void showFailedFiles(const BatchReport& report);
  void startBatch(BatchRequest request);
  void setCommandsEnabled(bool enabled);
  void batchFileStarted(const QString& text);
  void batchFileFinished();
  // How a batch ends: on its own or by 中止 (the status and the box of
  // failures), with the session (the status alone: nobody is there to answer
  // a box), or with the window (nothing shown).
  enum class BatchEnd { kShown, kSessionEnding, kWindowClosing };
  // Ends the batch after its worker has finished.
  void endBatch(BatchEnd how);
  // Stops the batch between files, as 中止 does, and waits for it.
  void cancelAndWaitForBatch(BatchEnd how);
  void endUndo(BatchEnd how);
  bool busy() const { return batch_ != nullptr || undo_ != nullptr; }
  // The preview follows the file list's current row.
  void previewCurrentFile();
  // openPaths once there is a folder to show; false when it could not be
  // shown. Adds the drawings the list did not show to the plan's problems.
  bool showFolderAndSelect(OpenPlan& plan);
  void startPointCount();  // for the rows just listed
  void stopPointCount();
  void pausePointCount(bool paused);
  void takePointCounts();  // shows the counts that have come

  ConversionSettings& settings_;
  Prompts& prompts_;
  SettingsDialog* settingsDialog_ = nullptr;
  bool treeReady_ = false;
  bool listShown_ = false;
  bool sortDescending_ = false;
  bool scanCancelled_ = false;
  QString programFolder_;
  QString iniFileName_;
  QString searchFolder_;
  QString destinationFolder_;
  QString configFolder_;     // where sarumo.ini goes when not beside the program
  QString documentsFolder_;  // where settings files go then
  bool started_ = false;     // startUp has run and shutDown not yet
  bool scanning_ = false;
  // Bit c: column c has no width from sarumo.ini nor from the user: it is
  // fitted at each listing, and sarumo.ini keeps no width for it.
  unsigned columnsToFit_ = 0;
  bool sizingColumns_ = false;     // the window itself is setting column widths
  std::string listedFolder_;       // the folder the grid lists, as the file system has it
  EscapeWatch* escape_ = nullptr;  // set while a folder scan runs
  // A batch while it runs. The worker thread reads the request and the
  // cancel flag and writes the report; the window reads the report once the
  // worker has finished.
  struct BatchRun {
    BatchRequest request;
    BatchReport report;
    std::atomic<bool> cancel{false};
    std::unique_ptr<QThread> worker;
    int filesDone = 0;  // GUI thread only
    // The window the system was told of the batch through, and whether it
    // took the reason (GUI thread only).
    std::uintptr_t window = 0;
    bool sessionEndBlocked = false;
    // The batch's record for 元に戻す; null when none could be kept, and
    // then why.
    std::unique_ptr<BatchRecorder> recorder;
    std::string whyNoRecord;
  };
  std::unique_ptr<BatchRun> batch_;  // set while a batch runs
  // An undo while it runs, as a batch runs.
  struct UndoRun {
    BatchRecord record;
    UndoReport report;
    std::atomic<bool> cancel{false};
    std::unique_ptr<QThread> worker;
    int filesDone = 0;  // GUI thread only
  };
  std::unique_ptr<UndoRun> undo_;
  std::filesystem::path recordsFolder_;
  // The record of the last batch, while it can be undone from the status bar.
  std::filesystem::path lastRecord_;
  // The last undo's results, when the last work was an undo (結果を保存…).
  std::vector<UndoFileResult> lastUndoResults_;
  bool lastWasUndo_ = false;
  int batchJobs_;
  const FileWriter* batchWriter_ = nullptr;
  const os::FolderSeam* folderSeam_ = nullptr;
  // The last batch's results, for 結果を保存…; empty before the first.
  std::vector<FileResult> lastResults_;
  QString lastResultsFolder_;  // that batch's destination folder
  QDateTime lastBatchEnd_;
  // The count of the listed rows' points, and counts of earlier listings
  // that were stopped and have not yet ended.
  std::unique_ptr<PointCountRun> pointCount_;
  std::vector<std::unique_ptr<PointCountRun>> stoppedCounts_;
  bool pointCounting_ = true;

  QSplitter* splitter_;
  QWidget* treePane_;
  QWidget* searchPanel_;
  QLineEdit* searchEdit_;
  QTreeWidget* folderTree_;
  QWidget* listPane_;
  QWidget* commandPanel_;
  QLabel* fileTypeLabel_;
  QComboBox* fileTypeCombo_;
  QPushButton* settingsButton_;
  QLabel* destinationLabel_;
  QLineEdit* destinationEdit_;
  QPushButton* browseButton_;
  QPushButton* convertButton_;
  QTableWidget* fileGrid_;
  QSplitter* previewSplitter_;  // the file list above, the preview below
  PreviewPane* preview_;
  QAction* previewAction_;
  // The window-state file keeps the preview's keys once the user has
  // changed the pane (or the file had them), and not before.
  bool previewStateKept_ = false;
  QStatusBar* statusBar_;
  QLabel* statusPanel_;
  QProgressBar* progress_;
  QPushButton* cancelButton_;
  QPushButton* resultsButton_;  // 結果を保存…, shown once a batch has results
  QAction* resultsAction_;
  QPushButton* undoButton_;  // 元に戻す for the last batch, beside 結果を保存…
  QIcon folderIcon_;
};

}  // namespace sarumo
