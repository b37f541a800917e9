// The drawing file list of the main window: filling, sorting and re-padding
// the grid. Grid row 0 here is the first file; the headings are the header.
#pragma once

#include <string>
#include <vector>

#include "listing/list_texts.h"
#include "listing/point_columns.h"

class QString;
class QTableWidget;

namespace sarumo {

// The seven columns a listing fills, then the three point columns that the
// count after it fills in.
inline constexpr int kFileListColumns = 7;
inline constexpr int kPointColumnCount = 3;
inline constexpr int kFirstPointColumn = kFileListColumns;
inline constexpr int kGridColumns = kFileListColumns + kPointColumnCount;
inline constexpr int kSizeColumn = 1;
inline constexpr int kAttributeColumn = 6;

// Cuts the grid to one row and empties it.
void resetFileGrid(QTableWidget* grid);

// One row per listed file (at least one row, empty when nothing is listed).
void fillFileGrid(QTableWidget* grid, const FolderListing& listing);

// The file name of a row as the file system has it; empty for an empty row.
std::string rowFileNameBytes(const QTableWidget* grid, int row);

// Whether the file of a row is online-only (FileListRow::OnlineOnly): its
// point cells say so, and nothing reads it unasked. And why, for people.
bool rowOnlineOnly(const QTableWidget* grid, int row);
QString onlineOnlyExplanation();

// Shows the size cells without the blanks that pad them: right-aligned, they
// look the same, and where the column is narrower than the padded text the
// blanks give way rather than the digits being cut off behind a "…".
void showSizesUnpadded(QTableWidget* grid);

// Sets `column` to the width its header and cells need, kept within
// `least` and `most`.
void fitColumnToContents(QTableWidget* grid, int column, int least, int most);

// Writes every non-empty size cell back right-aligned in the field width that
// the size column now has, for characters `charWidth` pixels wide.
void repadSizeColumn(QTableWidget* grid, int charWidth);

// Shows the counts of `points` in the point columns of `row`.
void setPointCells(QTableWidget* grid, int row, const DrawingPoints& points);

// Orders the rows by the texts of `column`, with ASCII letters upper-cased
// and the texts compared byte by byte, ascending or descending; the point
// columns by their numbers, a cell without one before 0. A selection sort
// that exchanges a row only with a strictly smaller (greater) one, so rows
// with equal texts may change places as they would in the grid.
void sortFileGrid(QTableWidget* grid, int column, bool descending);

// Selects exactly `rows` (rows need not be next to each other), every column
// of them, makes the first the current row, scrolls to it and gives the list
// the focus. Nothing when `rows` is empty.
void selectGridRows(QTableWidget* grid, const std::vector<int>& rows);

}  // namespace sarumo
