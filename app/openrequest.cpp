#include "app/openrequest.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

#include "app/filelist.h"
#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "convert/drawing_conversion.h"
#include "listing/list_texts.h"

namespace sarumo {

namespace {

// The file-type filter that shows both kinds of drawing.
constexpr int kDrawingsFilter = 1;
// Paths a message names of each kind; the rest are counted.
constexpr std::size_t kPathsShown = 10;

namespace fs = std::filesystem;

}  // namespace

OpenPlan planOpening(const std::vector<GivenPath>& paths, int fileType) {
  OpenPlan plan;
  plan.fileType = fileType;
  for (const GivenPath& given : paths) {
    QString folder;
    QString name;
    if (given.kind == GivenKind::kMissing) {
      plan.problems.push_back({OpenProblemKind::kMissing, given.path});
      continue;
    }
    if (given.kind == GivenKind::kFolder) {
      folder = withSeparator(given.path);
    } else {
      if (!DrawingFormatOfName(fsPath(given.path))) {
        plan.problems.push_back({OpenProblemKind::kNotDrawing, given.path});
        continue;
      }
      const qsizetype cut = given.path.lastIndexOf(QLatin1Char('/')) + 1;
      folder = given.path.left(cut);
      name = given.path.mid(cut);
    }
    if (plan.folder.isEmpty()) plan.folder = folder;
    if (folder != plan.folder) {
      plan.problems.push_back({OpenProblemKind::kOtherFolder, given.path});
      continue;
    }
    if (!name.isEmpty() && !plan.fileNames.contains(name)) plan.fileNames << name;
  }
  const std::string_view pattern = FileTypePattern(fileType);
  for (const QString& name : plan.fileNames) {
    if (!MatchesFileTypePattern(pathBytes(name), pattern)) {
      plan.fileType = kDrawingsFilter;
      break;
    }
  }
  return plan;
}

namespace {

// `absolute` as the system resolves it when the path is opened: every folder
// on the way is followed as it is (a symbolic link first, then the ".." after
// it), not cleaned as text. The last name is kept as given, unless it is "."
// or "..": a linked drawing stays in the folder it was given in. Empty when
// the way cannot be resolved (a looping link, a folder that cannot be
// looked into).
fs::path resolvedPath(fs::path absolute) {
  while (absolute.has_relative_path() && absolute.filename().empty()) {
    absolute = absolute.parent_path();
  }
  const fs::path name = absolute.filename();
  std::error_code ec;
  fs::path resolved;
  if (name.empty() || name == "." || name == "..") {
    resolved = fs::weakly_canonical(absolute, ec);
  } else {
    resolved = fs::weakly_canonical(absolute.parent_path(), ec) / name;
  }
  if (ec) return {};
  return resolved;
}

}  // namespace

std::vector<GivenPath> lookUpPaths(const QStringList& paths) {
  std::vector<GivenPath> given;
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;
    // Not QFileInfo's absolute path: it cleans ".." away as text.
    std::error_code ec;
    const fs::path absolute = fs::absolute(fsPath(QDir::fromNativeSeparators(path)), ec);
    const fs::path resolved = ec ? fs::path() : resolvedPath(absolute);
    if (resolved.empty()) {
      // Shown as it was given.
      given.push_back(
          {QDir::fromNativeSeparators(pathText(PathText(absolute))), GivenKind::kMissing});
      continue;
    }
    const QFileInfo info(QDir::fromNativeSeparators(pathText(PathText(resolved))));
    GivenKind kind = GivenKind::kMissing;
    if (info.exists()) kind = info.isDir() ? GivenKind::kFolder : GivenKind::kFile;
    given.push_back({QDir::cleanPath(info.absoluteFilePath()), kind});
  }
  return given;
}

namespace {

QString problemHeading(OpenProblemKind kind) {
  switch (kind) {
    case OpenProblemKind::kMissing:
      return QStringLiteral("次のファイル・フォルダが見つかりません。");
    case OpenProblemKind::kNotDrawing:
      return QStringLiteral("次のファイルは図面（*.jww、*.jws）ではないため開きません。");
    case OpenProblemKind::kOtherFolder:
      return QStringLiteral(
          "一度に開けるのは一つのフォルダの図面です。別のフォルダの次のものは開きませんでした。");
    case OpenProblemKind::kNotListed:
      return QStringLiteral("次の図面はファイル一覧に表示されないため選択していません。");
  }
  return {};
}

QString problemSentence(const OpenProblem& problem) {
  const QString quoted = QStringLiteral("「") + shownPath(problem.path) + QStringLiteral("」");
  switch (problem.kind) {
    case OpenProblemKind::kMissing:
      return quoted + QStringLiteral("が見つかりません。");
    case OpenProblemKind::kNotDrawing:
      return quoted + QStringLiteral("は図面ではありません。");
    case OpenProblemKind::kOtherFolder:
      return quoted + QStringLiteral("は別のフォルダにあるため開きませんでした。");
    case OpenProblemKind::kNotListed:
      return quoted + QStringLiteral("はファイル一覧に表示されません。");
  }
  return {};
}

}  // namespace

QString openProblemsText(const std::vector<OpenProblem>& problems) {
  QStringList groups;
  for (OpenProblemKind kind : {OpenProblemKind::kMissing, OpenProblemKind::kNotDrawing,
                               OpenProblemKind::kOtherFolder, OpenProblemKind::kNotListed}) {
    QStringList lines;
    std::size_t count = 0;
    for (const OpenProblem& problem : problems) {
      if (problem.kind != kind) continue;
      if (++count <= kPathsShown) lines << QStringLiteral("　") + shownPath(problem.path);
    }
    if (count == 0) continue;
    if (count > kPathsShown) lines << QStringLiteral("　ほか %1件").arg(count - kPathsShown);
    lines.prepend(problemHeading(kind));
    groups << lines.join(QLatin1Char('\n'));
  }
  return groups.join(QStringLiteral("\n\n"));
}

QString openProblemStatus(const std::vector<OpenProblem>& problems) {
  if (problems.empty()) return {};
  QString text = problemSentence(problems.front());
  if (problems.size() > 1) text += QStringLiteral("（ほか %1件）").arg(problems.size() - 1);
  return text;
}

void describeCommandLine(QCommandLineParser& parser) {
  // In the window's language, like every text of the window; Qt's own words
  // (the headings, -h and -v) follow its Japanese catalogue.
  parser.setApplicationDescription(QStringLiteral(
      "Jw_cad の図面の点をまとめて変換します（ウィンドウで操作します）。\n"
      "PATH にフォルダや図面を指定すると、最初のフォルダ（図面ならそのフォルダ）を開き、\n"
      "指定した図面を選んだ状態で始まります。「変換」を押すまで何も変換しません。"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("PATH"),
                               QStringLiteral("フォルダ、JWW 図面または JWS 図形ファイル"),
                               QStringLiteral("[PATH...]"));
}

QStringList droppedPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace sarumo

// The main window's side: opening given paths, and drops.

namespace sarumo {

namespace {

// The node of `folder` (ending with "/") in the tree below `root`, or null
// when the tree has none for it.
QTreeWidgetItem* findFolderNode(QTreeWidgetItem* root, const QString& folder) {
  const std::string want = pathBytes(folder);
  const std::string rootFolder = nodeFolderBytes(root);
  if (want.compare(0, rootFolder.size(), rootFolder) != 0) return nullptr;
  QTreeWidgetItem* node = root;
  std::size_t at = rootFolder.size();
  while (node != nullptr && at < want.size()) {
    const std::size_t end = want.find('/', at);
    const std::string name = want.substr(at, end - at);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < node->childCount() && found == nullptr; ++i) {
      const auto* child = dynamic_cast<const FolderNode*>(node->child(i));
      if (child != nullptr && child->nameBytes() == name) found = node->child(i);
    }
    node = found;
    at = end == std::string::npos ? want.size() : end + 1;
  }
  return node;
}

}  // namespace

void MainWindow::openPaths(const QStringList& paths) {
  if (!started_ || batch_ != nullptr || scanning_) return;
  OpenPlan plan = planOpening(lookUpPaths(paths), fileTypeCombo_->currentIndex());
  const bool shown = !plan.folder.isEmpty() && showFolderAndSelect(plan);
  if (plan.problems.empty()) return;
  bool serious = false;
  for (const OpenProblem& problem : plan.problems) {
    serious = serious || problem.kind == OpenProblemKind::kMissing ||
              problem.kind == OpenProblemKind::kNotDrawing;
  }
  if (serious) prompts_.beep();
  prompts_.message(serious ? BoxKind::Error : BoxKind::Information,
                   openProblemsText(plan.problems));
  // A listing leaves its own text; otherwise the status says what went wrong.
  if (!shown) showStatus(openProblemStatus(plan.problems));
}

bool MainWindow::showFolderAndSelect(OpenPlan& plan) {
  // The folder's node when the search folder holds it: in the tree as it
  // is, or once the search folder has been scanned (again: the folder may
  // be newer than the tree). Otherwise the folder becomes the search folder.
  auto folderNode = [this, &plan]() -> QTreeWidgetItem* {
    if (!treeReady_ || folderTree_->topLevelItemCount() == 0) return nullptr;
    return findFolderNode(folderTree_->topLevelItem(0), plan.folder);
  };
  auto scan = [this](const QString& folder) {
    searchFolder_ = folder;
    searchEdit_->setText(shownPath(searchFolder_));
    scanFolderTree();
  };
  QTreeWidgetItem* node = nullptr;
  if (pathBytes(plan.folder).rfind(pathBytes(searchFolder_), 0) == 0) {
    node = folderNode();
    if (node == nullptr) {
      scan(searchFolder_);
      node = folderNode();
    }
  }
  if (node == nullptr) {
    scan(plan.folder);
    node = folderNode();
    if (node == nullptr) return false;
  }
  for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) {
    up->setExpanded(true);
  }
  folderTree_->setCurrentItem(node);
  folderTree_->scrollToItem(node);
  bringFolderNameIntoView(node);

  if (plan.fileType != fileTypeCombo_->currentIndex())
    fileTypeCombo_->setCurrentIndex(plan.fileType);
  listFolderBytes(nodeFolderBytes(node));
  if (plan.fileNames.isEmpty()) return true;

  std::set<std::string> wanted;
  for (const QString& name : plan.fileNames) wanted.insert(pathBytes(name));
  std::set<std::string> found;
  std::vector<int> rows;
  for (int row = 0; listShown_ && row < fileGrid_->rowCount(); ++row) {
    const std::string name = rowFileNameBytes(fileGrid_, row);
    if (wanted.count(name) == 0) continue;
    found.insert(name);
    rows.push_back(row);
  }
  // None listed: the list stays as the listing left it.
  selectGridRows(fileGrid_, rows);
  for (const QString& name : plan.fileNames) {
    if (found.count(pathBytes(name)) == 0) {
      plan.problems.push_back({OpenProblemKind::kNotListed, plan.folder + name});
    }
  }
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (batch_ == nullptr && !scanning_ && !droppedPaths(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList paths = droppedPaths(event->mimeData());
  if (batch_ != nullptr || scanning_ || paths.isEmpty()) return;
  event->acceptProposedAction();
  // Opened once the drop has returned: the program the files were dragged
  // from waits for that, and opening may ask or tell the user something.
  QMetaObject::invokeMethod(
      this, [this, paths] { openPaths(paths); }, Qt::QueuedConnection);
}

}  // namespace sarumo
