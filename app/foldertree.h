// The folder tree of the main window: nodes, their paths and the adding of
// sub-folders. Nodes are addressed by their absolute index, their position
// in the depth-first order of the whole tree (the root is 0).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QDir>
#include <QString>
#include <QTreeWidgetItem>

#include "util/os.h"

class QTreeWidget;

namespace sarumo {

// A path typed or shown in the window, as the core's path and as the core's
// text of a path (UTF-8: on Linux the name's bytes, on Windows its UTF-16
// name converted), and back.
std::filesystem::path fsPath(const QString& path);
std::string pathBytes(const QString& path);
QString pathText(const std::string& bytes);

// The window holds its paths with "/", as Qt does. Every path it shows, and
// every one it keeps in sarumo.ini, goes through shownPath, which gives it
// the system's separator ("\\" on Windows); heldPath reads such a text back.
// `separator` is the system's unless a caller asks for another system's.
QString shownPath(const QString& path, QChar separator = QDir::separator());
QString heldPath(const QString& text, QChar separator = QDir::separator());
// A folder's path with its trailing "/".
QString withSeparator(const QString& folder);

// A folder node. Its text is the folder's name as shown (the root's is the
// whole search folder); it also keeps the name's bytes as the file system
// gave them, so that names that are not valid text still lead to the folder.
class FolderNode : public QTreeWidgetItem {
 public:
  // A root node for `folder`, which ends with a separator; shown with the
  // system's separator.
  explicit FolderNode(const QString& folder);
  // A child node for the sub-folder `nameBytes` of `parent`.
  FolderNode(QTreeWidgetItem* parent, const std::string& nameBytes);

  const std::string& nameBytes() const { return nameBytes_; }

  // Sorting: the order of names of the file list (NameComesBefore).
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  std::string nameBytes_;
};

// The node after `node` in depth-first order, or null after the last.
QTreeWidgetItem* nextInPreorder(QTreeWidgetItem* node);
// The node with the absolute index, or null when there is none.
QTreeWidgetItem* nodeAt(const QTreeWidget* tree, int index);
int nodeCount(const QTreeWidget* tree);

// The folder of a node, ending with a separator: the root's folder followed
// by the names on the way down, each followed by "/".
std::string nodeFolderBytes(const QTreeWidgetItem* node);
QString nodeFolderText(const QTreeWidgetItem* node);

// Adds a child of `node` for every direct sub-folder of `folder` (which ends
// with a separator), in the file system's order, leaving out hidden folders
// (names beginning with ".") and symbolic links that lead back to a folder
// on the way from the root to `node`. Before each entry after the first it
// asks `stop`; true ends the enumeration, and then false is returned.
bool addSubfolderNodes(const std::string& folder, QTreeWidgetItem* node,
                       const std::function<bool()>& stop);

}  // namespace sarumo
