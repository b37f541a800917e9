#include "app/filelist.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "app/escapewatch.h"
#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/prompts.h"

namespace sarumo {

namespace {

constexpr int kNameRole = Qt::UserRole;
constexpr int kCountRole = Qt::UserRole + 1;       // the number of a point cell
constexpr int kOnlineOnlyRole = Qt::UserRole + 2;  // of the name cell: nothing of it is read

// What the point cells of a file in the cloud show, and why.
const QString& onlineOnlyText() {
  static const QString text = QStringLiteral("オンライン");
  return text;
}
const QString& onlineOnlyTip() {
  static const QString tip = QStringLiteral(
      "このファイルはクラウド（OneDrive など）にだけあり、このパソコンにはありません。\n"
      "読むとダウンロードされるため、一覧では読んでいません（Ver・図面メモ・点の数は空欄）。\n"
      "変換すると読み込みます。");
  return tip;
}

void setCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

std::string upperAscii(const QString& text) {
  std::string bytes = text.toStdString();
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return bytes;
}

// The sort key of a cell: its upper-cased text; for a point column its
// number, written so that keys compare as the numbers do and a cell without
// one comes before 0.
std::string sortKey(const QTableWidgetItem* cell, int column) {
  if (cell == nullptr) return {};
  if (column < kFirstPointColumn) return upperAscii(cell->text());
  const QVariant count = cell->data(kCountRole);
  if (!count.isValid()) return {};
  std::string key = std::to_string(count.toULongLong());
  key.insert(0, 21 - key.size(), '0');  // 20 digits hold any 64-bit count
  return key;
}

class UnpaddedSizeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    qsizetype blanks = 0;
    while (blanks < option->text.size() && option->text.at(blanks) == QLatin1Char(' ')) ++blanks;
    option->text.remove(0, blanks);
  }
};

}  // namespace

void resetFileGrid(QTableWidget* grid) {
  grid->setRowCount(1);
  for (int c = 0; c < grid->columnCount(); ++c) {
    setCell(grid, 0, c, QString());
    QTableWidgetItem* item = grid->item(0, c);
    item->setData(kNameRole, QVariant());
    item->setData(kOnlineOnlyRole, QVariant());
    item->setToolTip(QString());
  }
}

void fillFileGrid(QTableWidget* grid, const FolderListing& listing) {
  resetFileGrid(grid);
  const int rows = static_cast<int>(listing.Rows.size());
  grid->setRowCount(std::max(1, rows));
  for (int r = 0; r < rows; ++r) {
    const FileListRow& row = listing.Rows[static_cast<std::size_t>(r)];
    setCell(grid, r, 0, pathText(row.Name));
    grid->item(r, 0)->setData(kNameRole, QByteArray::fromStdString(row.Name));
    for (int c = 1; c < kFileListColumns; ++c) {
      setCell(grid, r, c, QString::fromStdString(ColumnText(row, c)));
    }
    if (row.OnlineOnly) {
      grid->item(r, 0)->setData(kOnlineOnlyRole, true);
      grid->item(r, 0)->setToolTip(onlineOnlyTip());
      for (int c = kFirstPointColumn; c < kGridColumns; ++c) {
        setCell(grid, r, c, c == kFirstPointColumn ? onlineOnlyText() : QString());
        grid->item(r, c)->setToolTip(onlineOnlyTip());
      }
    }
    // The sizes are padded to the column's width; where the cell's margins
    // leave less room, the blanks on the left give way, not the digits.
    grid->item(r, kSizeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
}

std::string rowFileNameBytes(const QTableWidget* grid, int row) {
  const QTableWidgetItem* item = grid->item(row, 0);
  if (item == nullptr || item->text().isEmpty()) return {};
  QVariant bytes = item->data(kNameRole);
  if (bytes.isValid()) return bytes.toByteArray().toStdString();
  return pathBytes(item->text());
}

bool rowOnlineOnly(const QTableWidget* grid, int row) {
  const QTableWidgetItem* item = grid->item(row, 0);
  return item != nullptr && item->data(kOnlineOnlyRole).toBool();
}

QString onlineOnlyExplanation() {
  return onlineOnlyTip();
}

void showSizesUnpadded(QTableWidget* grid) {
  grid->setItemDelegateForColumn(kSizeColumn, new UnpaddedSizeDelegate(grid));
}

void fitColumnToContents(QTableWidget* grid, int column, int least, int most) {
  // QTableView keeps its own sizeHintForColumn protected; the base's is public.
  const QAbstractItemView* view = grid;
  const int content =
      std::max(view->sizeHintForColumn(column), grid->horizontalHeader()->sectionSizeHint(column));
  grid->horizontalHeader()->resizeSection(column,
                                          std::clamp(content, least, std::max(least, most)));
}

void repadSizeColumn(QTableWidget* grid, int charWidth) {
  const int width = SizeFieldWidth(grid->columnWidth(kSizeColumn), charWidth);
  for (int r = 0; r < grid->rowCount(); ++r) {
    QTableWidgetItem* item = grid->item(r, kSizeColumn);
    if (item == nullptr || item->text().isEmpty()) continue;
    QString padded = QString::fromStdString(RepadSizeText(item->text().toStdString(), width));
    if (padded != item->text()) item->setText(padded);
  }
}

void sortFileGrid(QTableWidget* grid, int column, bool descending) {
  const int rows = grid->rowCount();
  const int columns = grid->columnCount();
  // The rows' items, taken out of the grid and put back in the new order.
  std::vector<std::vector<QTableWidgetItem*>> items(static_cast<std::size_t>(rows));
  std::vector<std::string> keys(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    auto& row = items[static_cast<std::size_t>(r)];
    for (int c = 0; c < columns; ++c) row.push_back(grid->takeItem(r, c));
    keys[static_cast<std::size_t>(r)] = sortKey(row[static_cast<std::size_t>(column)], column);
  }
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    std::string key = keys[i];
    std::size_t best = keys.size();
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      const bool better = descending ? keys[j] > key : keys[j] < key;
      if (better) {
        key = keys[j];
        best = j;
      }
    }
    if (best != keys.size()) {
      std::swap(keys[i], keys[best]);
      std::swap(items[i], items[best]);
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      grid->setItem(r, c, items[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
  }
}

void setPointCells(QTableWidget* grid, int row, const DrawingPoints& points) {
  const PointCounts shown = points.Shown();
  const std::size_t counts[kPointColumnCount] = {shown.Temporary, shown.Real, shown.Markers};
  for (int i = 0; i < kPointColumnCount; ++i) {
    const int column = kFirstPointColumn + i;
    setCell(grid, row, column, QString::number(counts[i]));
    QTableWidgetItem* item = grid->item(row, column);
    item->setData(kCountRole, QVariant::fromValue<qulonglong>(counts[i]));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
}

void selectGridRows(QTableWidget* grid, const std::vector<int>& rows) {
  if (rows.empty()) return;
  // The current row first (the preview follows it), then the selection.
  grid->setCurrentCell(rows.front(), 0, QItemSelectionModel::NoUpdate);
  grid->clearSelection();
  const int last = grid->columnCount() - 1;
  for (int row : rows) grid->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, last), true);
  grid->scrollToItem(grid->item(rows.front(), 0));
  // What the window chose for the user is seen as chosen: the list takes
  // the focus, where its selection shows in the colours of a chosen one.
  grid->setFocus(Qt::OtherFocusReason);
}

}  // namespace sarumo

// The main window's side of the list.

namespace sarumo {

void MainWindow::listFolder(const QString& folder) {
  listFolderBytes(pathBytes(folder));
}

void MainWindow::listFolderBytes(const std::string& folder) {
  const std::string folderText = shownPath(pathText(folder)).toStdString();
  showStatus(QString::fromStdString(ListingProgressText(folderText)));
  stopPointCount();  // the counts of the previous listing are not wanted
  listShown_ = false;
  resetFileGrid(fileGrid_);
  listedFolder_ = folder;
  const int fieldWidth = SizeFieldWidth(fileGrid_->columnWidth(kSizeColumn));
  FolderListing listing;
  {
    EscapeWatch watch(EscapeWatch::Input::Block);
    listing = ListDrawingFolder(
        PathFromText(folder), fileTypeCombo_->currentIndex(), fieldWidth,
        [&watch] { return watch.poll(); }, folderSeam_);
  }
  SortRowsByName(listing.Rows);
  fillFileGrid(fileGrid_, listing);
  fileGrid_->scrollToTop();
  // The first row is the current one (the preview shows it), but nothing
  // is selected: 変換 converts only what the user chose.
  fileGrid_->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  showStatus(QString::fromStdString(
      ListingResultText(listing.Rows.size(), folderText, listing.Completed)));
  listShown_ = !listing.Rows.empty();
  repadSizes();
  fitUnsizedColumns();
  // The current cell may have stayed where it was, with another file in it.
  previewCurrentFile();
  // Once the list is shown, its points are counted.
  startPointCount();
}

void MainWindow::repadSizes() {
  if (!listShown_) return;
  const int charWidth = QFontMetrics(fileGrid_->font()).horizontalAdvance(QLatin1Char('0'));
  repadSizeColumn(fileGrid_, std::max(3, charWidth));
}

void MainWindow::fitUnsizedColumns() {
  if (!listShown_ || columnsToFit_ == 0) return;
  // No column narrower than the grid's default, none wider than the list's
  // view: a long memo is shown up to a "…" rather than pushing the columns
  // after it out of sight.
  const int most = fileGrid_->viewport()->width();
  sizingColumns_ = true;
  for (int c = 0; c < kGridColumns; ++c) {
    if ((columnsToFit_ & (1u << c)) != 0) {
      fitColumnToContents(fileGrid_, c, fileGrid_->horizontalHeader()->defaultSectionSize(), most);
    }
  }
  sizingColumns_ = false;
}

void MainWindow::headerPressed(int column) {
  if (!listShown_ || column < 0 || column >= kGridColumns) return;
  sortByColumn(column);
}

void MainWindow::sortByColumn(int column) {
  if (column == kAttributeColumn) {
    listFolderBytes(listedFolder_);  // back to the order of a new listing
    return;
  }
  fileGrid_->setUpdatesEnabled(false);
  sortFileGrid(fileGrid_, column, sortDescending_);
  fileGrid_->setUpdatesEnabled(true);
  sortDescending_ = !sortDescending_;
  previewCurrentFile();
}

void MainWindow::openCurrentFile() {
  if (!treeReady_) {
    refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  if (!listShown_) {
    prompts_.beep();
    showStatus(QStringLiteral("図面の格納されているフォルダを指定して下さい。"));
    return;
  }
  const std::string name = rowFileNameBytes(fileGrid_, fileGrid_->currentRow());
  if (!name.empty()) prompts_.openWithAssociatedProgram(pathText(listedFolder_ + name));
}

void MainWindow::fileTypeChanged() {
  if (treeReady_ && selectedNode() != nullptr) listSelectedFolder();
}

void MainWindow::selectFileType(int index) {
  fileTypeCombo_->setCurrentIndex(index);
  if (treeReady_) listSelectedFolder();
}

}  // namespace sarumo
