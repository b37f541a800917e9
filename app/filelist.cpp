#include "app/filelist.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTableWidget>

#include "app/escapewatch.h"
#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/prompts.h"

namespace sarumo {

namespace {

constexpr int kNameRole = Qt::UserRole;

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

std::string UpperAscii(const QString& text) {
  std::string bytes = text.toStdString();
  for (char& c : bytes) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return bytes;
}

}  // namespace

void ResetFileGrid(QTableWidget* grid) {
  grid->setRowCount(1);
  for (int c = 0; c < grid->columnCount(); ++c) {
    SetCell(grid, 0, c, QString());
    grid->item(0, c)->setData(kNameRole, QVariant());
  }
}

void FillFileGrid(QTableWidget* grid, const FolderListing& listing) {
  ResetFileGrid(grid);
  const int rows = static_cast<int>(listing.Rows.size());
  grid->setRowCount(std::max(1, rows));
  for (int r = 0; r < rows; ++r) {
    const FileListRow& row = listing.Rows[static_cast<std::size_t>(r)];
    SetCell(grid, r, 0, PathText(row.Name));
    grid->item(r, 0)->setData(kNameRole, QByteArray::fromStdString(row.Name));
    for (int c = 1; c < kFileListColumns; ++c) {
      SetCell(grid, r, c, QString::fromStdString(ColumnText(row, c)));
    }
    // The sizes are padded to the column's width; where the cell's margins
    // leave less room, the blanks on the left give way, not the digits.
    grid->item(r, kSizeColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
}

std::string RowFileNameBytes(const QTableWidget* grid, int row) {
  const QTableWidgetItem* item = grid->item(row, 0);
  if (item == nullptr || item->text().isEmpty()) return {};
  QVariant bytes = item->data(kNameRole);
  if (bytes.isValid()) return bytes.toByteArray().toStdString();
  return FsPath(item->text()).string();
}

void RepadSizeColumn(QTableWidget* grid, int charWidth) {
  const int width = SizeFieldWidth(grid->columnWidth(kSizeColumn), charWidth);
  for (int r = 0; r < grid->rowCount(); ++r) {
    QTableWidgetItem* item = grid->item(r, kSizeColumn);
    if (item == nullptr || item->text().isEmpty()) continue;
    QString padded = QString::fromStdString(RepadSizeText(item->text().toStdString(), width));
    if (padded != item->text()) item->setText(padded);
  }
}

void SortFileGrid(QTableWidget* grid, int column, bool descending) {
  const int rows = grid->rowCount();
  const int columns = grid->columnCount();
  // The rows' items, taken out of the grid and put back in the new order.
  std::vector<std::vector<QTableWidgetItem*>> items(static_cast<std::size_t>(rows));
  std::vector<std::string> keys(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    auto& row = items[static_cast<std::size_t>(r)];
    for (int c = 0; c < columns; ++c) row.push_back(grid->takeItem(r, c));
    const QTableWidgetItem* cell = row[static_cast<std::size_t>(column)];
    keys[static_cast<std::size_t>(r)] = cell != nullptr ? UpperAscii(cell->text()) : std::string();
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

}  // namespace sarumo

// The main window's side of the list.

namespace sarumo {

void TForm1::ListDrawingFiles(const QString& folder) {
  ListFolder(PathBytes(folder));
}

void TForm1::ListFolder(const std::string& folder) {
  const std::string folderText = PathText(folder).toStdString();
  ShowStatus(QString::fromStdString(ListingProgressText(folderText)));
  ListShown = false;
  ResetFileGrid(StringGrid1);
  listedFolder_ = folder;
  const int fieldWidth = SizeFieldWidth(StringGrid1->columnWidth(kSizeColumn));
  FolderListing listing;
  {
    EscapeWatch watch(EscapeWatch::Input::Block);
    listing = ListDrawingFolder(std::filesystem::path(folder), ComboBox1->currentIndex(),
                                fieldWidth, [&watch] { return watch.Poll(); });
  }
  FillFileGrid(StringGrid1, listing);
  StringGrid1->scrollToTop();
  StringGrid1->setCurrentCell(0, 0);
  ShowStatus(QString::fromStdString(
      ListingResultText(listing.Rows.size(), folderText, listing.Completed)));
  ListShown = !listing.Rows.empty();
  StringGrid1DrawCell();
}

void TForm1::StringGrid1DrawCell() {
  if (!ListShown) return;
  const int charWidth = QFontMetrics(StringGrid1->font()).horizontalAdvance(QLatin1Char('0'));
  RepadSizeColumn(StringGrid1, std::max(3, charWidth));
}

void TForm1::StringGrid1MouseDown(int column) {
  if (!ListShown || column < 0 || column >= kFileListColumns) return;
  SortByColumn(column);
}

void TForm1::SortByColumn(int column) {
  if (column == kAttributeColumn) {
    ListFolder(listedFolder_);  // back to the file system's order
    return;
  }
  StringGrid1->setUpdatesEnabled(false);
  SortFileGrid(StringGrid1, column, SortDescending);
  StringGrid1->setUpdatesEnabled(true);
  SortDescending = !SortDescending;
}

void TForm1::StringGrid1DblClick() {
  if (!TreeReady) {
    Refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  if (!ListShown) {
    prompts_.Beep();
    ShowStatus(QStringLiteral("図面の格納されているフォルダを指定して下さい。"));
    return;
  }
  const std::string name = RowFileNameBytes(StringGrid1, StringGrid1->currentRow());
  if (!name.empty()) prompts_.OpenWithAssociatedProgram(PathText(listedFolder_ + name));
}

void TForm1::ComboBox1Change() {
  if (TreeReady && SelectedNode() != nullptr) TreeView1Click();
}

void TForm1::MnuFileTypeClick(int index) {
  ComboBox1->setCurrentIndex(index);
  if (TreeReady) TreeView1Click();
}

}  // namespace sarumo
