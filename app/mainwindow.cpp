#include "app/mainwindow.h"

#include <algorithm>

#include <unistd.h>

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
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/filelist.h"
#include "app/foldertree.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "app/uifonts.h"
#include "convert/list_texts.h"
#include "convert/settings_file.h"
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
// Each file a batch converts at the same time is held whole in memory.
constexpr int kMaxBatchJobs = 4;

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// An installed program's folder is not the place for the user's files.
bool IsUsersFolder(const QString& folder) {
  QFileInfo info(folder);
  if (!info.isDir() || !info.isWritable() || info.ownerId() != ::geteuid()) return false;
#ifdef SARUMO_INSTALL_BINDIR
  if (QDir(folder) == QDir(QStringLiteral(SARUMO_INSTALL_BINDIR))) return false;
#endif
  return true;
}

}  // namespace

TForm1::TForm1(ConversionSettings& settings, Prompts& prompts, const ProgramPlaces& places,
               QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      prompts_(prompts),
      batchJobs_(std::clamp(QThread::idealThreadCount(), 1, kMaxBatchJobs)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" Ver.1.02"));
  setFont(ProportionalGothicFont(12));
  resize(kFormWidth, kFormHeight);
  move(kFormLeft, kFormTop);
  folderIcon_ =
      QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
  CreateControls();
  CreateMenus();
  ChoosePlaces(places);
}

TForm1::~TForm1() {
  CancelAndWaitForBatch();
}

void TForm1::ChoosePlaces(const ProgramPlaces& places) {
  ProgramFolder =
      WithSeparator(places.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                   : places.ProgramFolder);
  configFolder_ = places.ConfigFolder;
  if (configFolder_.isEmpty()) {
    configFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  }
}

void TForm1::CreateControls() {
  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  centralLayout->addWidget(Splitter1);
  setCentralWidget(central);

  Panel1 = Named(new QWidget(Splitter1), "Panel1");
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->setSpacing(0);
  Panel2 = Named(new QWidget(Panel1), "Panel2");
  Panel2->setFixedHeight(19);
  Edit1 = Named(new QLineEdit(Panel2), "Edit1");
  Edit1->setReadOnly(true);
  Edit1->setFocusPolicy(Qt::ClickFocus);
  Edit1->setGeometry(0, 0, kTreePaneWidth, 19);
  panel1Layout->addWidget(Panel2);
  TreeView1 = Named(new QTreeWidget(Panel1), "TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setIndentation(19);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  panel1Layout->addWidget(TreeView1);

  Panel3 = Named(new QWidget(Splitter1), "Panel3");
  auto* panel3Layout = new QVBoxLayout(Panel3);
  panel3Layout->setContentsMargins(0, 0, 0, 0);
  panel3Layout->setSpacing(0);
  Panel4 = Named(new QWidget(Panel3), "Panel4");
  Panel4->setFixedHeight(48);
  Label1 = Named(new QLabel(QStringLiteral("ファイルの種類"), Panel4), "Label1");
  Label1->move(4, 4);
  ComboBox1 = Named(new QComboBox(Panel4), "ComboBox1");
  ComboBox1->setGeometry(88, 0, 105, 20);
  for (std::string_view item : kFileTypeFilterItems) {
    ComboBox1->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
  }
  // The Japanese fallback fonts are wider than the original UI font: let the
  // box grow to show "全てのファイル(*.*)" whole, short of the button beside it.
  ComboBox1->setFixedWidth(std::clamp(ComboBox1->sizeHint().width(), 105, 304 - 88 - 8));
  Button1 = Named(new QPushButton(QStringLiteral("JW設定"), Panel4), "Button1");
  Button1->setGeometry(304, 2, 97, 20);
  Label2 = Named(new QLabel(QStringLiteral("保存先フォルダ"), Panel4), "Label2");
  Label2->move(4, 28);
  Edit2 = Named(new QLineEdit(Panel4), "Edit2");
  Edit2->setReadOnly(true);
  Edit2->setGeometry(88, 24, 273, 20);
  Button3 = Named(new QPushButton(QStringLiteral("参照"), Panel4), "Button3");
  Button3->setGeometry(368, 24, 33, 22);
  Button4 = Named(new QPushButton(QStringLiteral("変換"), Panel4), "Button4");
  Button4->setGeometry(408, 2, 75, 44);
  Button4->setFont(ProportionalGothicFont(19));
  Label1->adjustSize();
  Label2->adjustSize();
  panel3Layout->addWidget(Panel4);

  StringGrid1 = Named(new QTableWidget(4, kFileListColumns, Panel3), "StringGrid1");
  StringGrid1->setFont(FixedGothicFont(13));
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setShowGrid(false);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGrid1->setWordWrap(false);
  StringGrid1->setTextElideMode(Qt::ElideNone);  // cut at the cell's edge
  StringGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  QHeaderView* header = StringGrid1->horizontalHeader();
  header->setDefaultSectionSize(kDefaultColumnWidth);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  StringGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(StringGrid1->font()).height() +
                                                       4);
  panel3Layout->addWidget(StringGrid1);

  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kTreePaneWidth, kFormWidth - kTreePaneWidth});

  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(true);
  statusPanel_ = Named(new QLabel(StatusBar1), "StatusPanel");
  StatusBar1->addWidget(statusPanel_, 1);
  progress_ = Named(new QProgressBar(StatusBar1), "ConvertProgress");
  progress_->setMaximumWidth(160);
  progress_->setTextVisible(false);
  progress_->hide();
  StatusBar1->addPermanentWidget(progress_);
  CancelButton = Named(new QPushButton(QStringLiteral("中止"), StatusBar1), "CancelButton");
  CancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
  CancelButton->setFocusPolicy(Qt::NoFocus);
  CancelButton->hide();
  StatusBar1->addPermanentWidget(CancelButton);
  // As high as the status text, so that the status bar keeps its height
  // while a batch shows them.
  const int statusHeight = statusPanel_->sizeHint().height();
  progress_->setFixedHeight(statusHeight);
  CancelButton->setFixedHeight(statusHeight);
  setStatusBar(StatusBar1);

  Edit1->installEventFilter(this);
  Panel1->installEventFilter(this);
  TreeView1->viewport()->installEventFilter(this);
  StringGrid1->viewport()->installEventFilter(this);
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  connect(header, &QHeaderView::sectionPressed, this,
          [this](int column) { StringGrid1MouseDown(column); });
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (column == kSizeColumn) StringGrid1DrawCell();
  });
}

void TForm1::CreateMenus() {
  QMenuBar* MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(MainMenu1);
  auto action = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };

  QMenu* MnuFile = Named(MainMenu1->addMenu(QStringLiteral("ファイル (&F)")), "MnuFile");
  MnuFile->menuAction()->setObjectName(QStringLiteral("MnuFileAction"));
  action(MnuFile, "MnuFileSFolder", QStringLiteral("検索フォルダの指定 (&S)"),
         [this] { MnuFileSFolderClick(); });
  QMenu* MnuFileType =
      Named(MnuFile->addMenu(QStringLiteral("ファイルの種類 (&T)")), "MnuFileType");
  action(MnuFileType, "MnuFileType0", QStringLiteral("全てのファイル(*.*) (&0)"),
         [this] { MnuFileTypeClick(0); });
  action(MnuFileType, "MnuFileType1", QStringLiteral("(*.jw?) (&1)"),
         [this] { MnuFileTypeClick(1); });
  action(MnuFileType, "MnuFileType2", QStringLiteral("(*.jww) (&2)"),
         [this] { MnuFileTypeClick(2); });
  action(MnuFileType, "MnuFileType3", QStringLiteral("(*.jws) (&3)"),
         [this] { MnuFileTypeClick(3); });
  action(MnuFile, "MnuFileSave", QStringLiteral("保存先フォルダの指定 (&H)"),
         [this] { Button3Click(); });
  MnuFile->addSeparator();
  action(MnuFile, "MnuExit", QStringLiteral("終了 (&X)"), [this] { MnuExitClick(); });

  QMenu* MnuSet = Named(MainMenu1->addMenu(QStringLiteral("設定 (&S)")), "MnuSet");
  action(MnuSet, "MnuSetJWW", QStringLiteral("JW設定 (&1)"), [this] { Button1Click(); });
  MnuSet->addSeparator();
  action(MnuSet, "MnuSetSave", QStringLiteral("現在の設定を保存(&S)..."),
         [this] { MnuSetSaveClick(); });
  action(MnuSet, "MnuSetOpen", QStringLiteral("保存した設定を開く(&O)..."),
         [this] { MnuSetOpenClick(); });
}

void TForm1::showEvent(QShowEvent* event) {
  if (!started_ && !event->spontaneous()) FormShow();
  QMainWindow::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (scanning_) ScanCancelled = true;  // the scan ends at its next look at the key
  // The files already written stay; the window goes once the worker is done.
  CancelAndWaitForBatch();
  if (started_) FormClose();
  event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool leftRelease = type == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (watched == Edit1 && leftRelease) {
    MnuFileSFolderClick();
  } else if (watched == TreeView1->viewport() && leftRelease) {
    TreeView1Click();
  } else if (watched == StringGrid1->viewport() && type == QEvent::MouseButtonDblClick) {
    StringGrid1DblClick();
    return true;
  } else if (watched == Panel1 && type == QEvent::Resize) {
    Panel1Resize();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ShowStatus(const QString& text) {
  statusPanel_->setText(text);
  statusPanel_->repaint();
}

QString TForm1::StatusText() const {
  return statusPanel_->text();
}

void TForm1::Refuse(const QString& text) {
  prompts_.Beep();
  prompts_.Message(BoxKind::Error, text);
  ShowStatus(text);
}

void TForm1::FormShow() {
  started_ = true;
  TreeReady = false;
  ListShown = false;
  SortDescending = false;
  ScanCancelled = false;
  ComboBox1->setCurrentIndex(0);

  ResetSettings(settings_);

  if (IsUsersFolder(ProgramFolder)) {
    IniFileName = ProgramFolder + QStringLiteral("sarumo.ini");
  } else {
    IniFileName = WithSeparator(configFolder_) + QStringLiteral("sarumo.ini");
  }

  SearchFolder = ProgramFolder;
  DestinationFolder.clear();
  settings_.SettingsFileName = PathBytes(ProgramFolder);

  ReadWindowState();
  ClampSettings(settings_);

  QStringList headings;
  for (std::string_view h : kFileListHeadings) {
    headings << QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
  }
  StringGrid1->setHorizontalHeaderLabels(headings);

  Edit2->setText(DestinationFolder);
  Edit1->clear();
  TreeView1->clear();
  ShowStatus(QStringLiteral("検索フォルダを指定して下さい。"));
}

void TForm1::ReadWindowState() {
  ProfileFile ini;
  if (!ini.Load(FsPath(IniFileName))) return;
  std::string value;
  auto number = [&](const char* section, const char* key, int& target) {
    if (ini.Read(section, key, value, kNumberBuffer)) target = IntOrZero(value);
  };
  auto path = [&](const char* key, QString& target) {
    if (ini.Read("Set", key, value, kPathBuffer)) target = PathText(value);
  };

  int x = this->x(), y = this->y(), w = width(), h = height();
  number("Form", "F1_X", x);
  number("Form", "F1_Y", y);
  number("Form", "F1_W", w);
  number("Form", "F1_H", h);
  move(x, y);
  resize(w, h);
  int dx = form2_ != nullptr ? form2_->x() : kDialogLeft;
  int dy = form2_ != nullptr ? form2_->y() : kDialogTop;
  number("Form", "F3_X", dx);
  number("Form", "F3_Y", dy);
  if (form2_ != nullptr) form2_->move(dx, dy);

  int pane = kTreePaneWidth;
  number("Comp", "F1P1", pane);
  // The layout may not have its final width yet: keep the tree pane's width
  // and give the rest to the list.
  Splitter1->setSizes({pane, std::max(1, width() - pane - Splitter1->handleWidth())});
  QHeaderView* header = StringGrid1->horizontalHeader();
  for (int c = 0; c < kFileListColumns; ++c) {
    int cw = header->sectionSize(c);
    const std::string key = "F1S" + std::to_string(c);
    number("Comp", key.c_str(), cw);
    header->resizeSection(c, std::max(0, cw));
  }

  path("FLD1", SearchFolder);
  path("FLD2", DestinationFolder);
  if (ini.Read("Set", "FNAM", value, kPathBuffer)) settings_.SettingsFileName = value;
  int filter = 0;
  if (ini.Read("Set", "FTYP", value, kNumberBuffer)) {
    filter = IntOrZero(value);
    ComboBox1->setCurrentIndex(filter >= 0 && filter < ComboBox1->count() ? filter : -1);
  }
  ReadSettingsSection(ini, settings_);
}

void TForm1::FormClose() {
  started_ = false;
  WriteWindowState();
  ResetSettings(settings_);
}

void TForm1::WriteWindowState() {
  ProfileFile ini;
  const std::filesystem::path file = FsPath(IniFileName);
  if (!ini.Load(file)) return;
  auto number = [&](const char* section, const std::string& key, int value) {
    return ini.Write(section, key, std::to_string(value));
  };
  const int dx = form2_ != nullptr ? form2_->x() : kDialogLeft;
  const int dy = form2_ != nullptr ? form2_->y() : kDialogTop;
  bool ok = number("Form", "F1_X", x()) && number("Form", "F1_Y", y()) &&
            number("Form", "F1_W", width()) && number("Form", "F1_H", height()) &&
            number("Form", "F3_X", dx) && number("Form", "F3_Y", dy) &&
            number("Comp", "F1P1", Panel1->width());
  for (int c = 0; ok && c < kFileListColumns; ++c) {
    ok = number("Comp", "F1S" + std::to_string(c), StringGrid1->columnWidth(c));
  }
  ok = ok && ini.Write("Set", "FLD1", PathBytes(SearchFolder)) &&
       ini.Write("Set", "FLD2", PathBytes(DestinationFolder)) &&
       ini.Write("Set", "FNAM", settings_.SettingsFileName) &&
       number("Set", "FTYP", ComboBox1->currentIndex());
  // A key that cannot be written ends the writing; what came before it is kept.
  if (ok) WriteSettingsSection(ini, settings_);
  QDir().mkpath(QFileInfo(IniFileName).absolutePath());
  ini.Save(file);
}

void TForm1::Panel1Resize() {
  Edit1->setGeometry(0, 0, Panel1->contentsRect().width(), 19);
}

void TForm1::MnuExitClick() {
  if (prompts_.AskYesNo(QStringLiteral("終了します。よろしいですか？"))) close();
}

void TForm1::Button1Click() {
  if (form2_ != nullptr) form2_->exec();
}

void TForm1::MnuSetSaveClick() {
  // The dialog opens where the last settings file was; the name is empty
  // while that is still only a folder.
  const QString last = PathText(settings_.SettingsFileName);
  const qsizetype cut = last.lastIndexOf(QLatin1Char('/')) + 1;
  FileDialogRequest request{QStringLiteral("現在の設定を保存"), last.left(cut), last.mid(cut),
                            QStringLiteral("設定ファイル(*.set)"), QStringLiteral("set")};
  std::optional<QString> chosen = prompts_.ChooseSaveFile(request);
  if (!chosen) return;
  settings_.SettingsFileName = PathBytes(*chosen);
  SaveSettingsFile(FsPath(*chosen), settings_);
}

void TForm1::MnuSetOpenClick() {
  const QString last = PathText(settings_.SettingsFileName);
  const qsizetype cut = last.lastIndexOf(QLatin1Char('/')) + 1;
  FileDialogRequest request{QStringLiteral("保存した設定ファイルを開く"), last.left(cut),
                            last.mid(cut), QStringLiteral("設定ファイル(*.set)"),
                            QStringLiteral("set")};
  std::optional<QString> chosen = prompts_.ChooseOpenFile(request);
  if (!chosen) return;
  settings_.SettingsFileName = PathBytes(*chosen);
  ResetSettings(settings_);
  LoadSettingsFile(FsPath(*chosen), settings_);
}

}  // namespace sarumo
