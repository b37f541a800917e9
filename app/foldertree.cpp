/*
 * Builds the folder tree by reading directories and turns any node back into the folder it stands
 * for. Each node keeps its name as raw bytes, and a path is put together by climbing to the root,
 * so the shown text is never used to find a folder. A scan adds the root's sub-folders, then walks
 * depth first, adding children to the node it stands on before moving to the next. Sorting has to
 * stay off until that walk ends. The window's flags and its escape watch are how a scan is stopped
 * and how other actions are kept off a half-built tree.
 */
#include "app/foldertree.h"

#include <system_error>
#include <vector>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "app/escapewatch.h"
#include "app/filelist.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "listing/list_texts.h"

namespace sarumo {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path) {
  return PathFromText(pathBytes(path));
}

std::string pathBytes(const QString& path) {
  return path.toUtf8().toStdString();
}

// Bytes that are not valid UTF-8 become replacement characters here, so the result cannot always
// be turned back into the same name. Paths meant for opening folders should stay in bytes.
QString pathText(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString shownPath(const QString& path, QChar separator) {
  return QString(path).replace(QLatin1Char('/'), separator);
}

QString heldPath(const QString& text, QChar separator) {
  return QString(text).replace(separator, QLatin1Char('/'));
}

QString withSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

FolderNode::FolderNode(const QString& folder)
    : QTreeWidgetItem(QStringList{shownPath(folder)}), nameBytes_(pathBytes(folder)) {}

FolderNode::FolderNode(QTreeWidgetItem* parent, const std::string& nameBytes)
    : QTreeWidgetItem(parent, QStringList{pathText(nameBytes)}), nameBytes_(nameBytes) {}

bool FolderNode::operator<(const QTreeWidgetItem& other) const {
  const auto* folder = dynamic_cast<const FolderNode*>(&other);
  if (folder == nullptr) return QTreeWidgetItem::operator<(other);
  return NameComesBefore(nameBytes_, folder->nameBytes_);
}

// Looks only at where the node hangs now, so children added to the current node are visited next.
// With a root holding a and b, and x inside a: x has no child and no later sibling, so the loop
// climbs to a, whose next index 1 is below the child count 2, and returns b.
QTreeWidgetItem* nextInPreorder(QTreeWidgetItem* node) {
  if (node == nullptr) return nullptr;
  if (node->childCount() > 0) return node->child(0);
  while (node != nullptr) {
    QTreeWidgetItem* parent = node->parent();
    if (parent == nullptr) {
      QTreeWidget* tree = node->treeWidget();
      if (tree == nullptr) return nullptr;
      int next = tree->indexOfTopLevelItem(node) + 1;
      return next < tree->topLevelItemCount() ? tree->topLevelItem(next) : nullptr;
    }
    int next = parent->indexOfChild(node) + 1;
    if (next < parent->childCount()) return parent->child(next);
    node = parent;
  }
  return nullptr;
}

QTreeWidgetItem* nodeAt(const QTreeWidget* tree, int index) {
  if (tree == nullptr || index < 0 || tree->topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* node = tree->topLevelItem(0);
  for (int i = 0; i < index && node != nullptr; ++i) node = nextInPreorder(node);
  return node;
}

int nodeCount(const QTreeWidget* tree) {
  int count = 0;
  if (tree == nullptr || tree->topLevelItemCount() == 0) return 0;
  for (QTreeWidgetItem* node = tree->topLevelItem(0); node != nullptr;
       node = nextInPreorder(node)) {
    ++count;
  }
  return count;
}

namespace {

// The empty string is static because a reference is returned; a null node or one of another class
// yields it.
const std::string& nameBytesOf(const QTreeWidgetItem* node) {
  static const std::string empty;
  const auto* folder = dynamic_cast<const FolderNode*>(node);
  return folder != nullptr ? folder->nameBytes() : empty;
}

}  // namespace

// The climb gathers the chain from node to root, and the reversed loop writes it out from the top.
// The root's bytes already end with a separator, so none is added after them: root "/data/" with a
// and then b below gives "/data/a/b/". A null node gives an empty string.
std::string nodeFolderBytes(const QTreeWidgetItem* node) {
  std::vector<const QTreeWidgetItem*> chain;
  for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent()) chain.push_back(n);
  if (chain.empty()) return {};
  std::string path = nameBytesOf(chain.back());
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    path += nameBytesOf(*it);
    path += '/';
  }
  return path;
}

QString nodeFolderText(const QTreeWidgetItem* node) {
  return pathText(nodeFolderBytes(node));
}

namespace {

// A symbolic link to a folder that is already on the way from the root would
// make the tree endless.
bool leadsBackUp(const fs::path& link, const QTreeWidgetItem* node) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  if (ec) return true;  // a broken or looping link leads nowhere useful
  for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent()) {
    // Both sides are canonical, so a folder reached through another link still matches. The walk
    // begins at the node itself, which also catches a link to the very folder being read.
    fs::path on_way = fs::canonical(PathFromText(nodeFolderBytes(n)), ec);
    if (!ec && on_way == target) return true;
  }
  return false;
}

}  // namespace

bool addSubfolderNodes(const std::string& folder, QTreeWidgetItem* node,
                       const std::function<bool()>& stop) {
  std::error_code ec;
  fs::directory_iterator it(PathFromText(folder), fs::directory_options::skip_permission_denied,
                            ec);
  bool first = true;
  // A folder that cannot be opened, or an error while stepping on, ends the loop and still returns
  // true; only `stop` produces false.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!first && stop && stop()) return false;
    first = false;
    const fs::directory_entry& entry = *it;
    std::string name = PathText(entry.path().filename());
    if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
    std::error_code entry_ec;
    // This test follows links, so a link to a folder passes it and needs the check below.
    if (!entry.is_directory(entry_ec) || entry_ec) continue;
    if (entry.is_symlink(entry_ec) && leadsBackUp(entry.path(), node)) continue;
    // The constructor hangs the new node under its parent, which then owns it.
    new FolderNode(node, name);
  }
  return true;
}

}  // namespace sarumo

// The main window's side of the tree.

namespace sarumo {

void MainWindow::chooseSearchFolder() {
  if (scanning_) return;  // a second scan would pull the tree from under the first
  showStatus(QString());
  std::optional<QString> folder =
      prompts_.chooseFolder(QStringLiteral("検索フォルダの指定"), searchFolder_);
  if (!folder) return;
  // The trailing "/" is required: nodeFolderBytes appends the first name straight to the root's
  // text, and "/data" with a would become "/dataa/".
  searchFolder_ = withSeparator(heldPath(*folder));
  searchEdit_->setText(shownPath(searchFolder_));
  scanFolderTree();
}

void MainWindow::scanFolderTree() {
  showStatus(QStringLiteral("フォルダ検索中です。（ESC:中断）"));
  // Nodes are visited by their place in the tree, which sorting would change.
  folderTree_->setSortingEnabled(false);
  std::error_code ec;
  if (!std::filesystem::is_directory(fsPath(searchFolder_), ec)) {
    prompts_.beep();
    prompts_.message(BoxKind::Information,
                     QStringLiteral("検索フォルダのディスクドライブの準備が出来ていません。"));
    showStatus(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  listShown_ = false;
  stopPointCount();  // its rows are going
  resetFileGrid(fileGrid_);
  listedFolder_.clear();
  // While this is false, listSelectedFolder refuses to list anything.
  treeReady_ = false;
  scanCancelled_ = false;
  folderTree_->setEnabled(false);
  folderTree_->clear();

  scanning_ = true;
  EscapeWatch watch(EscapeWatch::Input::Pass);
  escape_ = &watch;
  auto* root = new FolderNode(searchFolder_);
  root->setIcon(0, folderIcon_);
  folderTree_->addTopLevelItem(root);
  addSubfolders(root->nameBytes(), root);
  // Children go right after their parent, so this visits every folder once,
  // in depth-first order, while the tree grows.
  for (QTreeWidgetItem* node = nextInPreorder(root); node != nullptr; node = nextInPreorder(node)) {
    // The same key is also polled between entries inside addSubfolders, so a folder with many
    // entries can be interrupted too. Closing the window during a scan sets the flag as well.
    if (watch.poll()) scanCancelled_ = true;
    if (scanCancelled_) break;
    addSubfolders(nodeFolderBytes(node), node);
  }
  // The watch is a local object, so the pointer must be cleared before this method returns;
  // addSubfolders checks it for null.
  escape_ = nullptr;
  scanning_ = false;

  folderTree_->setEnabled(true);
  showStatus(scanCancelled_ ? QStringLiteral("フォルダ検索を中断しました。") : QString());
  // Set after an interrupted scan too: the nodes found so far stay and can be used.
  treeReady_ = true;
  // The column and order are set first because enabling sorting sorts at once by the current
  // indicator. The order itself comes from FolderNode's comparison.
  folderTree_->header()->setSortIndicator(0, Qt::AscendingOrder);
  folderTree_->setSortingEnabled(true);
  root->setExpanded(true);
}

void MainWindow::addSubfolders(const std::string& path, QTreeWidgetItem* node) {
  const int before = node->childCount();
  const bool completed = addSubfolderNodes(
      path, node, [this] { return (escape_ != nullptr && escape_->poll()) || scanCancelled_; });
  // Only the children just added get the icon, including those added before an interruption.
  for (int i = before; i < node->childCount(); ++i) node->child(i)->setIcon(0, folderIcon_);
  if (!completed) scanCancelled_ = true;
}

void MainWindow::bringFolderNameIntoView(const QTreeWidgetItem* node) {
  // The view scrolls up and down to a node; sideways, a name that ends past
  // the tree's right edge is brought in, with its folder's branch line.
  // Where the name starts follows from its depth (the view may not have laid
  // out a tree scanned just now).
  if (node == nullptr) return;
  folderTree_->resizeColumnToContents(0);
  int depth = 0;
  for (const QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) ++depth;
  const int indent = folderTree_->indentation();
  // With the indentation of 19 and a decorated root, a node at depth 2 starts at (2 + 1) * 19 =
  // 57, and the view would scroll to 38, one step left of the name.
  const int nameStart = (depth + (folderTree_->rootIsDecorated() ? 1 : 0)) * indent;
  const int nameEnd = nameStart + folderTree_->iconSize().width() +
                      folderTree_->fontMetrics().horizontalAdvance(node->text(0)) + indent / 2;
  QScrollBar* sideways = folderTree_->horizontalScrollBar();
  if (nameEnd - sideways->value() > folderTree_->viewport()->width() ||
      nameStart - indent < sideways->value()) {
    sideways->setValue(nameStart - indent);
  }
}

// An index outside the tree gives an empty text, since nodeAt then returns null.
QString MainWindow::nodePath(int index) const {
  return nodeFolderText(nodeAt(folderTree_, index));
}

QTreeWidgetItem* MainWindow::selectedNode() const {
  const QList<QTreeWidgetItem*> selected = folderTree_->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void MainWindow::listSelectedFolder() {
  if (!treeReady_) {
    refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  // Passes bytes rather than shown text, so a name that is not valid UTF-8 still reaches its
  // folder. With nothing selected, nothing happens.
  if (QTreeWidgetItem* node = selectedNode()) listFolderBytes(nodeFolderBytes(node));
}

}  // namespace sarumo
