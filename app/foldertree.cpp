#include "app/foldertree.h"

#include <system_error>
#include <vector>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "app/escapewatch.h"
#include "app/filelist.h"
#include "app/mainwindow.h"
#include "app/prompts.h"

namespace sarumo {

namespace fs = std::filesystem;

fs::path FsPath(const QString& path) {
  return fs::path(QFile::encodeName(path).toStdString());
}

std::string PathBytes(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

FolderNode::FolderNode(const QString& folder) : QTreeWidgetItem(QStringList{folder}) {
  nameBytes_ = QFile::encodeName(folder).toStdString();
}

FolderNode::FolderNode(QTreeWidgetItem* parent, const std::string& nameBytes)
    : QTreeWidgetItem(parent, QStringList{PathText(nameBytes)}), nameBytes_(nameBytes) {}

bool FolderNode::operator<(const QTreeWidgetItem& other) const {
  return QString::localeAwareCompare(text(0), other.text(0)) < 0;
}

QTreeWidgetItem* NextInPreorder(QTreeWidgetItem* node) {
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

QTreeWidgetItem* NodeAt(const QTreeWidget* tree, int index) {
  if (tree == nullptr || index < 0 || tree->topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* node = tree->topLevelItem(0);
  for (int i = 0; i < index && node != nullptr; ++i) node = NextInPreorder(node);
  return node;
}

int NodeCount(const QTreeWidget* tree) {
  int count = 0;
  if (tree == nullptr || tree->topLevelItemCount() == 0) return 0;
  for (QTreeWidgetItem* node = tree->topLevelItem(0); node != nullptr;
       node = NextInPreorder(node)) {
    ++count;
  }
  return count;
}

namespace {

const std::string& NameBytesOf(const QTreeWidgetItem* node) {
  static const std::string empty;
  const auto* folder = dynamic_cast<const FolderNode*>(node);
  return folder != nullptr ? folder->NameBytes() : empty;
}

}  // namespace

std::string NodeFolderBytes(const QTreeWidgetItem* node) {
  std::vector<const QTreeWidgetItem*> chain;
  for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent()) chain.push_back(n);
  if (chain.empty()) return {};
  std::string path = NameBytesOf(chain.back());
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    path += NameBytesOf(*it);
    path += '/';
  }
  return path;
}

QString NodeFolderText(const QTreeWidgetItem* node) {
  return PathText(NodeFolderBytes(node));
}

namespace {

// A symbolic link to a folder that is already on the way from the root would
// make the tree endless.
bool LeadsBackUp(const fs::path& link, const QTreeWidgetItem* node) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  if (ec) return true;  // a broken or looping link leads nowhere useful
  for (const QTreeWidgetItem* n = node; n != nullptr; n = n->parent()) {
    fs::path on_way = fs::canonical(fs::path(NodeFolderBytes(n)), ec);
    if (!ec && on_way == target) return true;
  }
  return false;
}

}  // namespace

bool AddSubfolderNodes(const std::string& folder, QTreeWidgetItem* node,
                       const std::function<bool()>& stop) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
  bool first = true;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!first && stop && stop()) return false;
    first = false;
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
    std::error_code entry_ec;
    if (!entry.is_directory(entry_ec) || entry_ec) continue;
    if (entry.is_symlink(entry_ec) && LeadsBackUp(entry.path(), node)) continue;
    new FolderNode(node, name);
  }
  return true;
}

}  // namespace sarumo

// The main window's side of the tree.

namespace sarumo {

void TForm1::MnuFileSFolderClick() {
  if (scanning_) return;  // a second scan would pull the tree from under the first
  ShowStatus(QString());
  std::optional<QString> folder =
      prompts_.ChooseFolder(QStringLiteral("検索フォルダの指定"), SearchFolder);
  if (!folder) return;
  SearchFolder = folder->endsWith(QLatin1Char('/')) ? *folder : *folder + QLatin1Char('/');
  Edit1->setText(SearchFolder);
  ScanFolderTree();
}

void TForm1::ScanFolderTree() {
  ShowStatus(QStringLiteral("フォルダ検索中です。（ESC:中断）"));
  // Nodes are visited by their place in the tree, which sorting would change.
  TreeView1->setSortingEnabled(false);
  std::error_code ec;
  if (!std::filesystem::is_directory(FsPath(SearchFolder), ec)) {
    prompts_.Beep();
    prompts_.Message(BoxKind::Information,
                     QStringLiteral("検索フォルダのディスクドライブの準備が出来ていません。"));
    ShowStatus(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  ListShown = false;
  ResetFileGrid(StringGrid1);
  listedFolder_.clear();
  TreeReady = false;
  ScanCancelled = false;
  TreeView1->setEnabled(false);
  TreeView1->clear();

  scanning_ = true;
  EscapeWatch watch(EscapeWatch::Input::Pass);
  escape_ = &watch;
  auto* root = new FolderNode(SearchFolder);
  root->setIcon(0, folderIcon_);
  TreeView1->addTopLevelItem(root);
  AddSubfolders(root->NameBytes(), root);
  // Children go right after their parent, so this visits every folder once,
  // in depth-first order, while the tree grows.
  for (QTreeWidgetItem* node = NextInPreorder(root); node != nullptr; node = NextInPreorder(node)) {
    if (watch.Poll()) ScanCancelled = true;
    if (ScanCancelled) break;
    AddSubfolders(NodeFolderBytes(node), node);
  }
  escape_ = nullptr;
  scanning_ = false;

  TreeView1->setEnabled(true);
  ShowStatus(ScanCancelled ? QStringLiteral("フォルダ検索を中断しました。") : QString());
  TreeReady = true;
  TreeView1->header()->setSortIndicator(0, Qt::AscendingOrder);
  TreeView1->setSortingEnabled(true);
  root->setExpanded(true);
}

void TForm1::AddSubfolders(const std::string& path, QTreeWidgetItem* node) {
  const int before = node->childCount();
  const bool completed = AddSubfolderNodes(
      path, node, [this] { return (escape_ != nullptr && escape_->Poll()) || ScanCancelled; });
  for (int i = before; i < node->childCount(); ++i) node->child(i)->setIcon(0, folderIcon_);
  if (!completed) ScanCancelled = true;
}

QString TForm1::NodePath(int index) const {
  return NodeFolderText(NodeAt(TreeView1, index));
}

QTreeWidgetItem* TForm1::SelectedNode() const {
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void TForm1::TreeView1Click() {
  if (!TreeReady) {
    Refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  if (QTreeWidgetItem* node = SelectedNode()) ListFolder(NodeFolderBytes(node));
}

}  // namespace sarumo
