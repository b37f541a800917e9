// The main window "Sarumo Ver.1.02": search-folder tree, drawing file list,
// Convert command, menus and the window-state file sarumo.ini.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <QIcon>
#include <QMainWindow>
#include <QString>

#include "convert/batch.h"
#include "convert/settings.h"

class QComboBox;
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
class Prompts;
class TForm2;

// Where the program keeps its files. Empty fields take the defaults.
struct ProgramPlaces {
  // The executable's folder.
  QString ProgramFolder;
  // For sarumo.ini when the program's folder is not the user's to write in:
  // the user's configuration folder for the application.
  QString ConfigFolder;
};

class TForm1 : public QMainWindow {
 public:
  TForm1(ConversionSettings& settings, Prompts& prompts, const ProgramPlaces& places = {},
         QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings dialog, created after the main window.
  void SetSettingsDialog(TForm2* dialog) { form2_ = dialog; }

  // Window state.
  bool TreeReady = false;       // the tree holds a scanned search folder
  bool ListShown = false;       // the grid lists at least one file
  bool SortDescending = false;  // direction of the next header-click sort
  bool ScanCancelled = false;   // Escape was pressed during the last folder scan
  QString ProgramFolder;        // the executable's folder, with trailing separator
  QString IniFileName;          // the window-state file
  QString SearchFolder;         // with trailing separator
  QString DestinationFolder;    // with trailing separator, or empty

  // Start and end.
  void FormShow();
  void FormClose();
  void Panel1Resize();
  void MnuExitClick();

  // Folder tree.
  void MnuFileSFolderClick();
  void ScanFolderTree();
  void AddSubfolders(const std::string& path, QTreeWidgetItem* node);
  QString NodePath(int index) const;
  void TreeView1Click();

  // File list.
  void ListDrawingFiles(const QString& folder);
  void StringGrid1DrawCell();             // re-pads the sizes to the width of their column
  void StringGrid1MouseDown(int column);  // a press on the header of `column`
  void SortByColumn(int column);
  void StringGrid1DblClick();
  void ComboBox1Change();
  void MnuFileTypeClick(int index);  // MnuFileType0Click to MnuFileType3Click

  // Settings.
  void Button1Click();
  void MnuSetSaveClick();
  void MnuSetOpenClick();

  // Convert command. The batch runs on a worker thread: Button4Click returns
  // once it has started, and the window takes no commands but 中止 until it
  // ends.
  void Button3Click();
  void Button4Click();
  void CancelButtonClick();
  bool BatchRunning() const { return batch_ != nullptr; }
  // Files the batch converts at the same time (1 or more).
  void SetBatchJobs(int jobs) { batchJobs_ = jobs; }
  // What the batch writes the drawings with; null for the default. For tests
  // that make writes fail or wait.
  void SetBatchWriter(const FileWriter* writer) { batchWriter_ = writer; }

  // The status bar's text.
  QString StatusText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void ShowStatus(const QString& text);
  void Refuse(const QString& text);  // beep, error box and status text
  void ReadWindowState();
  void WriteWindowState();
  void ChoosePlaces(const ProgramPlaces& places);
  QTreeWidgetItem* SelectedNode() const;
  void ListFolder(const std::string& folder);
  void ShowFailedFiles(const BatchReport& report);
  void StartBatch(BatchRequest request);
  void SetCommandsEnabled(bool enabled);
  void BatchFileStarted(const QString& text);
  void BatchFileFinished();
  // Ends the batch after its worker has finished; `windowClosing` leaves out
  // the texts and the box meant for a window that stays.
  void EndBatch(bool windowClosing);
  void CancelAndWaitForBatch();

  ConversionSettings& settings_;
  Prompts& prompts_;
  TForm2* form2_ = nullptr;
  QString configFolder_;   // where sarumo.ini goes when not beside the program
  bool started_ = false;   // FormShow has run and FormClose not yet
  bool scanning_ = false;
  std::string listedFolder_;       // the folder the grid lists, as the file system has it
  EscapeWatch* escape_ = nullptr;  // set while a folder scan runs
  // A batch while it runs. The worker thread reads the request and the
  // cancel flag and writes the report; the window reads the report once the
  // worker has finished.
  struct BatchRun {
    BatchRequest Request;
    BatchReport Report;
    std::atomic<bool> Cancel{false};
    std::unique_ptr<QThread> Worker;
    int FilesDone = 0;  // GUI thread only
  };
  std::unique_ptr<BatchRun> batch_;  // set while a batch runs
  int batchJobs_;
  const FileWriter* batchWriter_ = nullptr;

  QSplitter* Splitter1;
  QWidget* Panel1;
  QWidget* Panel2;
  QLineEdit* Edit1;
  QTreeWidget* TreeView1;
  QWidget* Panel3;
  QWidget* Panel4;
  QLabel* Label1;
  QComboBox* ComboBox1;
  QPushButton* Button1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* Button3;
  QPushButton* Button4;
  QTableWidget* StringGrid1;
  QStatusBar* StatusBar1;
  QLabel* statusPanel_;
  QProgressBar* progress_;
  QPushButton* CancelButton;
  QIcon folderIcon_;
};

}  // namespace sarumo
