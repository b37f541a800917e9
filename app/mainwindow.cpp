#include "app/mainwindow.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/filelist.h"
#include "app/foldertree.h"
#include "app/pointcount.h"
#include "app/previewpane.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "app/uifonts.h"
#include "app/windowplace.h"
#include "convert/output_path.h"
#include "convert/settings_file.h"
#include "listing/list_texts.h"
#include "util/os.h"
#include "util/profile.h"
#include "util/text.h"

namespace sarumo {

namespace {

// The form's geometry and defaults, used when the window-state file lacks them.
constexpr int kFormLeft = 192, kFormTop = 107, kFormWidth = 696, kFormHeight = 478;
constexpr int kDialogLeft = 191, kDialogTop = 105;
constexpr int kTreePaneWidth = 160;
constexpr int kDefaultColumnWidth = 64;
constexpr std::size_t kNumberBuffer = 22;
constexpr std::size_t kPathBuffer = 512;

template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// An installed program's folder is not the place for the user's files.
bool isUsersFolder(const QString& folder) {
  // The one decision the batches' records follow too (BatchRecordsFolder):
  // a file can be made there, and it is the user's.
  if (!os::IsUsersFolder(fsPath(folder))) return false;
#ifdef SARUMO_INSTALL_BINDIR
  if (QDir(folder) == QDir(QStringLiteral(SARUMO_INSTALL_BINDIR))) return false;
#endif
  return true;
}

}  // namespace

MainWindow::MainWindow(ConversionSettings& settings, Prompts& prompts, const ProgramPlaces& places,
                       QWidget* parent)
    : QMainWindow(parent), settings_(settings), prompts_(prompts), batchJobs_(DefaultBatchJobs()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" Ver.1.02"));
  setFont(proportionalGothicFont(12));
  resize(kFormWidth, kFormHeight);
  move(kFormLeft, kFormTop);
  folderIcon_ =
      QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
  createControls();
  createMenus();
  choosePlaces(places);
  setAcceptDrops(true);  // folders and drawings from a file manager (openPaths)

  // The end of the session. Windows asks first: while a batch runs, the
  // system shows the reason the batch gave it and lets the user wait for
  // the batch or end the session anyway, which ends the program through
  // aboutToQuit. Where the system shows no reason, the batch stops there.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (batch_ == nullptr) return;
    if (batch_->sessionEndBlocked) {
      manager.cancel();
    } else {
      sessionEnding();
    }
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { sessionEnding(); });
}

MainWindow::~MainWindow() {
  cancelAndWaitForBatch(BatchEnd::kWindowClosing);
  stopPointCount();
  stoppedCounts_.clear();  // waits for the files being counted
}

void MainWindow::choosePlaces(const ProgramPlaces& places) {
  programFolder_ =
      withSeparator(heldPath(places.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : places.programFolder));
  configFolder_ = places.configFolder;
  if (configFolder_.isEmpty()) {
    // The user's settings folder: ~/.config/Sarumo; on Windows %APPDATA%\Sarumo,
    // which roams with the user.
#ifdef Q_OS_WIN
    configFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    configFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
  }
  recordsFolder_ =
      places.recordsFolder.isEmpty() ? BatchRecordsFolder() : fsPath(places.recordsFolder);
  documentsFolder_ = places.documentsFolder;
  if (documentsFolder_.isEmpty()) {
    documentsFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  }
  if (documentsFolder_.isEmpty()) documentsFolder_ = QDir::homePath();
  documentsFolder_ = heldPath(documentsFolder_);
}

void MainWindow::createControls() {
  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  splitter_ = named(new QSplitter(Qt::Horizontal, central), "Splitter1");
  splitter_->setHandleWidth(3);
  splitter_->setChildrenCollapsible(false);
  centralLayout->addWidget(splitter_);
  setCentralWidget(central);

  treePane_ = named(new QWidget(splitter_), "Panel1");
  auto* treePaneLayout = new QVBoxLayout(treePane_);
  treePaneLayout->setContentsMargins(0, 0, 0, 0);
  treePaneLayout->setSpacing(0);
  searchPanel_ = named(new QWidget(treePane_), "Panel2");
  searchPanel_->setFixedHeight(19);
  searchEdit_ = named(new QLineEdit(searchPanel_), "Edit1");
  searchEdit_->setReadOnly(true);
  searchEdit_->setFocusPolicy(Qt::ClickFocus);
  searchEdit_->setGeometry(0, 0, kTreePaneWidth, 19);
  treePaneLayout->addWidget(searchPanel_);
  folderTree_ = named(new QTreeWidget(treePane_), "TreeView1");
  folderTree_->setHeaderHidden(true);
  folderTree_->setColumnCount(1);
  folderTree_->setIndentation(19);
  folderTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A folder's name is never cut short, however deep it lies: the column is
  // as wide as the folders shown, and the tree scrolls sideways, as
  // Explorer's does.
  folderTree_->header()->setStretchLastSection(false);
  const auto fitTree = [this] { folderTree_->resizeColumnToContents(0); };
  connect(folderTree_, &QTreeWidget::itemExpanded, this, fitTree);
  connect(folderTree_, &QTreeWidget::itemCollapsed, this, fitTree);
  treePaneLayout->addWidget(folderTree_);

  listPane_ = named(new QWidget(splitter_), "Panel3");
  auto* listPaneLayout = new QVBoxLayout(listPane_);
  listPaneLayout->setContentsMargins(0, 0, 0, 0);
  listPaneLayout->setSpacing(0);
  commandPanel_ = named(new QWidget(listPane_), "Panel4");
  fileTypeLabel_ = named(new QLabel(QStringLiteral("ファイルの種類"), commandPanel_), "Label1");
  fileTypeCombo_ = named(new QComboBox(commandPanel_), "ComboBox1");
  for (std::string_view item : kFileTypeFilterItems) {
    fileTypeCombo_->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
  }
  settingsButton_ = named(new QPushButton(QStringLiteral("JW設定"), commandPanel_), "Button1");
  destinationLabel_ = named(new QLabel(QStringLiteral("保存先フォルダ"), commandPanel_), "Label2");
  destinationEdit_ = named(new QLineEdit(commandPanel_), "Edit2");
  destinationEdit_->setReadOnly(true);
  browseButton_ = named(new QPushButton(QStringLiteral("参照"), commandPanel_), "Button3");
  convertButton_ = named(new QPushButton(QStringLiteral("変換"), commandPanel_), "Button4");
  convertButton_->setFont(proportionalGothicFont(19));
  layOutCommandPanel();
  // A font that changes (the window's or a button's) lays the panel out anew.
  commandPanel_->installEventFilter(this);
  convertButton_->installEventFilter(this);
  listPaneLayout->addWidget(commandPanel_);

  fileGrid_ = named(new QTableWidget(4, kGridColumns, listPane_), "StringGrid1");
  fileGrid_->setFont(fixedGothicFont(13));
  fileGrid_->verticalHeader()->hide();
  fileGrid_->setShowGrid(false);
  fileGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // As a Windows list: a click selects a row, Ctrl+click adds or takes away
  // one, Shift+click extends; the selection need not be one block.
  fileGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  {
    // The selection is what 変換 converts: shown as chosen even while
    // another control has the focus.
    QPalette palette = fileGrid_->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
      palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    fileGrid_->setPalette(palette);
  }
  fileGrid_->setWordWrap(false);
  fileGrid_->setTextElideMode(Qt::ElideRight);
  showSizesUnpadded(fileGrid_);
  fileGrid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  QHeaderView* header = fileGrid_->horizontalHeader();
  header->setDefaultSectionSize(kDefaultColumnWidth);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  fileGrid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(fileGrid_->font()).height() + 4);
  previewSplitter_ = named(new QSplitter(Qt::Vertical, listPane_), "PreviewSplitter");
  previewSplitter_->setChildrenCollapsible(false);
  previewSplitter_->addWidget(fileGrid_);
  preview_ = new PreviewPane(settings_, prompts_, previewSplitter_);
  previewSplitter_->addWidget(preview_);
  previewSplitter_->setStretchFactor(0, 1);
  previewSplitter_->setStretchFactor(1, 1);
  listPaneLayout->addWidget(previewSplitter_);
  connect(fileGrid_, &QTableWidget::currentCellChanged, this, [this] { previewCurrentFile(); });
  connect(previewSplitter_, &QSplitter::splitterMoved, this, [this] { previewStateKept_ = true; });

  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kTreePaneWidth, kFormWidth - kTreePaneWidth});

  statusBar_ = named(new QStatusBar(this), "StatusBar1");
  statusBar_->setSizeGripEnabled(true);
  statusPanel_ = named(new QLabel(statusBar_), "StatusPanel");
  // A long text (a path, the end of a batch) is cut at the window's edge
  // rather than widening the window.
  statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar_->addWidget(statusPanel_, 1);
  progress_ = named(new QProgressBar(statusBar_), "ConvertProgress");
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  statusBar_->addPermanentWidget(progress_);
  cancelButton_ = named(new QPushButton(QStringLiteral("中止"), statusBar_), "CancelButton");
  cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->hide();
  statusBar_->addPermanentWidget(cancelButton_);
  resultsButton_ =
      named(new QPushButton(QStringLiteral("結果を保存…"), statusBar_), "ResultsButton");
  resultsButton_->setFocusPolicy(Qt::NoFocus);
  resultsButton_->hide();
  statusBar_->addPermanentWidget(resultsButton_);
  undoButton_ = named(new QPushButton(QStringLiteral("元に戻す"), statusBar_), "UndoBatchButton");
  undoButton_->setFocusPolicy(Qt::NoFocus);
  undoButton_->hide();
  statusBar_->addPermanentWidget(undoButton_);
  // In the status text's font: the system's font for buttons (Windows' own,
  // smaller) would make them read as another window's. The status bar is as
  // high as a button from the start (a button squeezed to the text's height
  // cuts its words off), so that it keeps its height while a batch shows
  // them.
  int statusHeight = statusPanel_->sizeHint().height();
  for (QPushButton* button : {cancelButton_, resultsButton_, undoButton_}) {
    button->setFont(statusPanel_->font());
    statusHeight = std::max(statusHeight, button->sizeHint().height());
  }
  statusPanel_->setMinimumHeight(statusHeight);
  progress_->setFixedHeight(statusHeight);
  for (QPushButton* button : {cancelButton_, resultsButton_, undoButton_}) {
    button->setFixedHeight(statusHeight);
  }
  setStatusBar(statusBar_);

  searchEdit_->installEventFilter(this);
  treePane_->installEventFilter(this);
  folderTree_->viewport()->installEventFilter(this);
  fileGrid_->viewport()->installEventFilter(this);
  connect(fileTypeCombo_, &QComboBox::activated, this, [this] { fileTypeChanged(); });
  connect(settingsButton_, &QPushButton::clicked, this, [this] { showSettingsDialog(); });
  connect(browseButton_, &QPushButton::clicked, this, [this] { chooseDestinationFolder(); });
  connect(convertButton_, &QPushButton::clicked, this, [this] { convertSelected(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelBatch(); });
  connect(resultsButton_, &QPushButton::clicked, this, [this] { saveBatchResults(); });
  connect(undoButton_, &QPushButton::clicked, this, [this] { showUndoDialog(); });
  connect(header, &QHeaderView::sectionPressed, this,
          [this](int column) { headerPressed(column); });
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
    // A width the user sets (a divider dragged or double-clicked) is kept.
    if (!sizingColumns_ && column >= 0 && column < kGridColumns) {
      columnsToFit_ &= ~(1u << column);
    }
    if (column == kSizeColumn) repadSizes();
  });
}

void MainWindow::createMenus() {
  QMenuBar* mainMenu = named(new QMenuBar(this), "MainMenu1");
  setMenuBar(mainMenu);
  auto action = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };

  QMenu* fileMenu = named(mainMenu->addMenu(QStringLiteral("ファイル (&F)")), "MnuFile");
  fileMenu->menuAction()->setObjectName(QStringLiteral("MnuFileAction"));
  action(fileMenu, "MnuFileSFolder", QStringLiteral("検索フォルダの指定 (&S)"),
         [this] { chooseSearchFolder(); });
  QMenu* fileTypeMenu =
      named(fileMenu->addMenu(QStringLiteral("ファイルの種類 (&T)")), "MnuFileType");
  action(fileTypeMenu, "MnuFileType0", QStringLiteral("全てのファイル(*.*) (&0)"),
         [this] { selectFileType(0); });
  action(fileTypeMenu, "MnuFileType1", QStringLiteral("(*.jw?) (&1)"),
         [this] { selectFileType(1); });
  action(fileTypeMenu, "MnuFileType2", QStringLiteral("(*.jww) (&2)"),
         [this] { selectFileType(2); });
  action(fileTypeMenu, "MnuFileType3", QStringLiteral("(*.jws) (&3)"),
         [this] { selectFileType(3); });
  action(fileMenu, "MnuFileSelectToConvert", QStringLiteral("変換が必要な図面を選択 (&N)"),
         [this] { selectDrawingsToConvert(); });
  action(fileMenu, "MnuFileSave", QStringLiteral("保存先フォルダの指定 (&H)"),
         [this] { chooseDestinationFolder(); });
  resultsAction_ = action(fileMenu, "MnuFileResults", QStringLiteral("結果を保存… (&R)"),
                          [this] { saveBatchResults(); });
  resultsAction_->setEnabled(false);
  action(fileMenu, "MnuFileUndo", QStringLiteral("元に戻す… (&U)"), [this] { showUndoDialog(); });
  fileMenu->addSeparator();
  action(fileMenu, "MnuExit", QStringLiteral("終了 (&X)"), [this] { confirmExit(); });

  QMenu* settingsMenu = named(mainMenu->addMenu(QStringLiteral("設定 (&S)")), "MnuSet");
  action(settingsMenu, "MnuSetJWW", QStringLiteral("JW設定 (&1)"),
         [this] { showSettingsDialog(); });
  settingsMenu->addSeparator();
  action(settingsMenu, "MnuSetSave", QStringLiteral("現在の設定を保存(&S)..."),
         [this] { saveSettingsAs(); });
  action(settingsMenu, "MnuSetOpen", QStringLiteral("保存した設定を開く(&O)..."),
         [this] { openSettingsFile(); });

  QMenu* viewMenu = named(mainMenu->addMenu(QStringLiteral("表示 (&V)")), "MnuView");
  previewAction_ =
      action(viewMenu, "MnuViewPreview", QStringLiteral("プレビュー (&P)"), [this](bool on) {
        previewStateKept_ = true;
        preview_->setVisible(on);
        if (on) previewCurrentFile();
      });
  previewAction_->setCheckable(true);
  previewAction_->setChecked(true);
}

void MainWindow::showEvent(QShowEvent* event) {
  if (!started_ && !event->spontaneous()) startUp();
  QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (scanning_) scanCancelled_ = true;  // the scan ends at its next look at the key
  // The files already written stay; the window goes once the worker is done.
  cancelAndWaitForBatch(BatchEnd::kWindowClosing);
  if (started_) shutDown();
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool leftRelease = type == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (watched == searchEdit_ && leftRelease) {
    chooseSearchFolder();
  } else if (watched == folderTree_->viewport() && leftRelease) {
    listSelectedFolder();
  } else if (watched == folderTree_->viewport() && type == QEvent::Resize) {
    // The folder shown stays named in a tree made narrower, or laid out
    // only after it was opened; once the view has taken its new size.
    QTimer::singleShot(0, this, [this] { bringFolderNameIntoView(folderTree_->currentItem()); });
  } else if (watched == fileGrid_->viewport() && type == QEvent::MouseButtonDblClick) {
    openCurrentFile();
    return true;
  } else if (watched == treePane_ && type == QEvent::Resize) {
    fitSearchField();
  } else if ((watched == commandPanel_ || watched == convertButton_) &&
             type == QEvent::FontChange) {
    layOutCommandPanel();
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showStatus(const QString& text) {
  statusPanel_->setText(text);
  statusPanel_->repaint();
}

QString MainWindow::statusText() const {
  return statusPanel_->text();
}

void MainWindow::refuse(const QString& text) {
  prompts_.beep();
  prompts_.message(BoxKind::Error, text);
  showStatus(text);
}

void MainWindow::startUp() {
  started_ = true;
  treeReady_ = false;
  listShown_ = false;
  sortDescending_ = false;
  scanCancelled_ = false;
  fileTypeCombo_->setCurrentIndex(0);
  columnsToFit_ = (1u << kGridColumns) - 1;

  ResetSettings(settings_);

  // sarumo.ini goes beside the program when that is the user's folder, and
  // the settings files start there too; else sarumo.ini goes to the user's
  // configuration folder, and the settings files to the documents, where the
  // user finds them.
  QString settingsFolder = programFolder_;
  const bool besideProgram = isUsersFolder(programFolder_);
  if (besideProgram) {
    iniFileName_ = programFolder_ + QStringLiteral("sarumo.ini");
  } else {
    iniFileName_ = withSeparator(configFolder_) + QStringLiteral("sarumo.ini");
    settingsFolder = withSeparator(documentsFolder_);
  }

  searchFolder_ = programFolder_;
  destinationFolder_.clear();
  settings_.SettingsFileName = pathBytes(settingsFolder);

  QStringList headings;
  for (std::string_view h : kFileListHeadings) {
    headings << QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
  }
  for (std::string_view h : kPointColumnHeadings) {
    headings << QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
  }
  fileGrid_->setHorizontalHeaderLabels(headings);

  // At first start the window is as wide as the tree pane and the columns of
  // a usual listing need, as far as its screen has room for it and the frame
  // the system puts around it; sarumo.ini's geometry takes the place of this.
  const QRect inside = geometry(), outside = frameGeometry();
  const QMargins frameMargins(inside.left() - outside.left(), inside.top() - outside.top(),
                              outside.right() - inside.right(), outside.bottom() - inside.bottom());
  const QRect screenArea = screen() != nullptr ? screen()->availableGeometry() : QRect();
  if (screenArea.isValid()) {
    resize(firstWindowWidth(kTreePaneWidth + splitter_->handleWidth() + usualListWidth(fileGrid_),
                            screenArea, frameMargins),
           kFormHeight);
  }
  move(kFormLeft, kFormTop);

  const bool maximized = readWindowState();
  // The program's folder kept as the last settings folder, as it was before
  // the configuration folder took its place, is not kept, nor the
  // configuration folder, which the user does not see.
  const QString lastSettings = pathText(settings_.SettingsFileName);
  if (!besideProgram &&
      (lastSettings == programFolder_ || lastSettings == withSeparator(configFolder_))) {
    settings_.SettingsFileName = pathBytes(settingsFolder);
  }
  ClampSettings(settings_);

  // Never off the screens: a place kept from a larger screen, or from
  // another scaling, moves onto the screen that holds most of the window.
  const QRect frame = frameGeometry();
  const QRect kept = keptOnScreen(frame, availableScreenAreas());
  if (kept != frame) {
    resize(width() - (frame.width() - kept.width()), height() - (frame.height() - kept.height()));
    move(kept.topLeft());
  }
  // Maximized over the geometry read, which it gets back when restored.
  if (maximized) showMaximized();

  destinationEdit_->setText(shownPath(destinationFolder_));
  searchEdit_->clear();
  folderTree_->clear();
  showStatus(QStringLiteral("検索フォルダを指定して下さい。"));
}

bool MainWindow::readWindowState() {
  ProfileFile ini;
  if (!ini.Load(fsPath(iniFileName_))) return false;
  std::string value;
  auto number = [&](const char* section, const char* key, int& target) {
    if (ini.Read(section, key, value, kNumberBuffer)) target = IntOrZero(value);
  };
  auto path = [&](const char* key, QString& target) {
    if (ini.Read("Set", key, value, kPathBuffer)) target = heldPath(pathText(value));
  };

  int x = this->x(), y = this->y(), w = width(), h = height();
  number("Form", "F1_X", x);
  number("Form", "F1_Y", y);
  number("Form", "F1_W", w);
  number("Form", "F1_H", h);
  int maximized = 0;
  number("Form", "F1_M", maximized);
  move(x, y);
  resize(w, h);
  int dx = settingsDialog_ != nullptr ? settingsDialog_->x() : kDialogLeft;
  int dy = settingsDialog_ != nullptr ? settingsDialog_->y() : kDialogTop;
  number("Form", "F3_X", dx);
  number("Form", "F3_Y", dy);
  if (settingsDialog_ != nullptr) settingsDialog_->move(dx, dy);

  int pane = kTreePaneWidth;
  number("Comp", "F1P1", pane);
  // The layout may not have its final width yet: keep the tree pane's width
  // and give the rest to the list.
  splitter_->setSizes({pane, std::max(1, width() - pane - splitter_->handleWidth())});
  QHeaderView* header = fileGrid_->horizontalHeader();
  sizingColumns_ = true;
  // Only the widths the user set have keys; the other columns are fitted at
  // each listing. Columns 7 to 9 are the point columns, with keys of their
  // own after the others. A file of earlier versions has a key for every
  // column it had: those widths are taken as the user's.
  for (int c = 0; c < kGridColumns; ++c) {
    const std::string key = "F1S" + std::to_string(c);
    if (!ini.Read("Comp", key.c_str(), value, kNumberBuffer)) continue;
    header->resizeSection(c, std::max(0, IntOrZero(value)));
    columnsToFit_ &= ~(1u << c);
  }
  sizingColumns_ = false;

  int previewShown = 1;
  int previewHeight = 0;
  number("Preview", "Show", previewShown);
  number("Preview", "Height", previewHeight);
  previewStateKept_ = ini.Read("Preview", "Show", value, kNumberBuffer) ||
                      ini.Read("Preview", "Height", value, kNumberBuffer);
  previewAction_->setChecked(previewShown != 0);
  preview_->setVisible(previewShown != 0);
  if (previewHeight > 0) {
    const int total = std::max(previewHeight + 1, previewSplitter_->height());
    previewSplitter_->setSizes({total - previewHeight, previewHeight});
  }

  path("FLD1", searchFolder_);
  path("FLD2", destinationFolder_);
  if (ini.Read("Set", "FNAM", value, kPathBuffer)) {
    settings_.SettingsFileName = pathBytes(heldPath(pathText(value)));
  }
  int filter = 0;
  if (ini.Read("Set", "FTYP", value, kNumberBuffer)) {
    filter = IntOrZero(value);
    fileTypeCombo_->setCurrentIndex(filter >= 0 && filter < fileTypeCombo_->count() ? filter : -1);
  }
  ReadSettingsSection(ini, settings_);
  return maximized != 0;
}

void MainWindow::shutDown() {
  started_ = false;
  writeWindowState();
  ResetSettings(settings_);
}

void MainWindow::writeWindowState() {
  ProfileFile ini;
  const std::filesystem::path file = fsPath(iniFileName_);
  if (!ini.Load(file)) return;
  auto number = [&](const char* section, const std::string& key, int value) {
    return ini.Write(section, key, std::to_string(value));
  };
  const int dx = settingsDialog_ != nullptr ? settingsDialog_->x() : kDialogLeft;
  const int dy = settingsDialog_ != nullptr ? settingsDialog_->y() : kDialogTop;
  // A maximized window keeps the place and size it gets back when restored
  // (its frame's place, as pos() gives it).
  const bool maximized = isMaximized();
  QRect normal = geometry();
  if (maximized && normalGeometry().isValid()) normal = normalGeometry();
  normal.translate(pos() - geometry().topLeft());
  bool ok = number("Form", "F1_X", normal.x()) && number("Form", "F1_Y", normal.y()) &&
            number("Form", "F1_W", normal.width()) && number("Form", "F1_H", normal.height()) &&
            number("Form", "F3_X", dx) && number("Form", "F3_Y", dy) &&
            number("Form", "F1_M", maximized ? 1 : 0) && number("Comp", "F1P1", treePane_->width());
  // Only the widths the user set; a key left from an earlier run goes.
  for (int c = 0; ok && c < kGridColumns; ++c) {
    const std::string key = "F1S" + std::to_string(c);
    if ((columnsToFit_ & (1u << c)) != 0) {
      ini.Remove("Comp", key);
    } else {
      ok = number("Comp", key, fileGrid_->columnWidth(c));
    }
  }
  auto path = [&](const char* key, const QString& value) {
    return ini.Write("Set", key, pathBytes(shownPath(value)));
  };
  ok = ok && path("FLD1", searchFolder_) && path("FLD2", destinationFolder_) &&
       path("FNAM", pathText(settings_.SettingsFileName)) &&
       number("Set", "FTYP", fileTypeCombo_->currentIndex());
  // A key that cannot be written ends the writing; what came before it is kept.
  if (ok) WriteSettingsSection(ini, settings_);
  if (ok && previewStateKept_) {
    number("Preview", "Show", previewAction_->isChecked() ? 1 : 0);
    number("Preview", "Height", previewSplitter_->sizes().value(1));
  }
  QDir().mkpath(QFileInfo(iniFileName_).absolutePath());
  ini.Save(file);
}

void MainWindow::layOutCommandPanel() {
  // The form's positions and sizes are the least each control gets. The
  // Japanese fonts that stand in for the form's are wider, and a larger font
  // wider still: a label or a button takes the width its text needs and
  // moves what follows it to the right, a row the height its font needs.
  auto buttonWidth = [](const QPushButton* button, int least) {
    const int margins =
        2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
             button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    return std::max(least, button->fontMetrics().horizontalAdvance(button->text()) + margins);
  };
  auto fieldHeight = [](const QWidget* field, int least) {
    return std::max(least, field->sizeHint().height());
  };
  const QSize label1 = fileTypeLabel_->sizeHint();
  const QSize label2 = destinationLabel_->sizeHint();
  constexpr int kGap = 4;  // between a label and its field

  // The fields of both rows start in one column, right of the wider label.
  const int fieldLeft = std::max(88, 4 + std::max(label1.width(), label2.width()) + kGap);
  const int comboWidth = std::max(105, fileTypeCombo_->sizeHint().width());
  const int settingsWidth = buttonWidth(settingsButton_, 97);
  const int browseWidth = buttonWidth(browseButton_, 33);
  const int convertWidth = buttonWidth(convertButton_, 75);

  // Row 1: label, filter box, "JW設定"; row 2: label, destination, "参照".
  const int row1Height = std::max(
      {fieldHeight(fileTypeCombo_, 20), fieldHeight(settingsButton_, 20) - 2, label1.height()});
  const int row2Top = std::max(24, row1Height + kGap);
  const int row2Height = std::max(
      {fieldHeight(destinationEdit_, 20), fieldHeight(browseButton_, 22) - 2, label2.height()});
  const int label2Top = std::max(28, row2Top + (row2Height - label2.height()) / 2);
  const int panelHeight = std::max({48, row2Top + row2Height + 2, label2Top + label2.height()});

  // "JW設定" and "参照" share their right edge, as in the form.
  const int buttonsRight =
      std::max({304 + settingsWidth, fieldLeft + comboWidth + 8 + settingsWidth, 368 + browseWidth,
                fieldLeft + 273 + 7 + browseWidth});
  const int browseLeft = buttonsRight - browseWidth;
  // A pane narrowed by the splitter cuts the panel on the right, as the form did.
  const int convertLeft = std::max(408, buttonsRight + 7);

  fileTypeLabel_->setGeometry(4, std::max(4, (row1Height - label1.height()) / 2), label1.width(),
                              label1.height());
  fileTypeCombo_->setGeometry(fieldLeft, 0, comboWidth, row1Height);
  settingsButton_->setGeometry(buttonsRight - settingsWidth, 2, settingsWidth, row1Height);
  destinationLabel_->setGeometry(4, label2Top, label2.width(), label2.height());
  destinationEdit_->setGeometry(fieldLeft, row2Top, browseLeft - 7 - fieldLeft, row2Height - 2);
  browseButton_->setGeometry(browseLeft, row2Top, browseWidth, row2Height);
  convertButton_->setGeometry(convertLeft, 2, convertWidth, panelHeight - 4);
  commandPanel_->setFixedHeight(panelHeight);
}

void MainWindow::fitSearchField() {
  searchEdit_->setGeometry(0, 0, treePane_->contentsRect().width(), 19);
}

void MainWindow::confirmExit() {
  if (prompts_.askYesNo(QStringLiteral("終了します。よろしいですか？"))) close();
}

void MainWindow::showSettingsDialog() {
  if (settingsDialog_ != nullptr) settingsDialog_->exec();
  preview_->settingsChanged();
}

void MainWindow::previewCurrentFile() {
  if (!preview_->isVisible() && !previewAction_->isChecked()) return;
  const int row = fileGrid_->currentRow();
  const std::string name =
      listShown_ && row >= 0 ? rowFileNameBytes(fileGrid_, row) : std::string();
  if (!name.empty() && rowOnlineOnly(fileGrid_, row)) {
    preview_->showMessage(onlineOnlyExplanation());  // reading it would download it
    return;
  }
  preview_->showFile(name.empty() ? std::filesystem::path() : PathFromText(listedFolder_ + name));
}

void MainWindow::saveSettingsAs() {
  // The dialog opens where the last settings file was; the name is empty
  // while that is still only a folder.
  const QString last = pathText(settings_.SettingsFileName);
  const qsizetype cut = last.lastIndexOf(QLatin1Char('/')) + 1;
  FileDialogRequest request{QStringLiteral("現在の設定を保存"), last.left(cut), last.mid(cut),
                            QStringLiteral("設定ファイル(*.set)"), QStringLiteral("set")};
  // The documents folder the system names may not be there yet.
  if (request.folder == withSeparator(documentsFolder_)) QDir().mkpath(request.folder);
  std::optional<QString> chosen = prompts_.chooseSaveFile(request);
  if (!chosen) return;
  // Never over a drawing, whatever the system makes of the name.
  const OutputCheck check = CheckOutputPath(fsPath(*chosen));
  std::string why = OutputRefusalReason(check.Refusal);
  if (check.Refusal == OutputRefusal::kNone) {
    settings_.SettingsFileName = pathBytes(*chosen);
    if (SaveSettingsFile(check.Path, settings_, why)) {
      showStatus(QStringLiteral("設定を「") + shownPath(*chosen) +
                 QStringLiteral("」に保存しました。"));
      return;
    }
  }
  prompts_.message(BoxKind::Error, QStringLiteral("設定ファイル「") + shownPath(*chosen) +
                                       QStringLiteral("」を保存できませんでした。（") +
                                       QString::fromStdString(why) + QStringLiteral("）"));
}

void MainWindow::openSettingsFile() {
  const QString last = pathText(settings_.SettingsFileName);
  const qsizetype cut = last.lastIndexOf(QLatin1Char('/')) + 1;
  FileDialogRequest request{QStringLiteral("保存した設定ファイルを開く"), last.left(cut),
                            last.mid(cut), QStringLiteral("設定ファイル(*.set)"),
                            QStringLiteral("set")};
  std::optional<QString> chosen = prompts_.chooseOpenFile(request);
  if (!chosen) return;
  settings_.SettingsFileName = pathBytes(*chosen);
  ResetSettings(settings_);
  LoadSettingsFile(fsPath(*chosen), settings_);
  preview_->settingsChanged();
}

}  // namespace sarumo
