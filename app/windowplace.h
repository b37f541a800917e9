// The main window's size at first start and its place on the screens, worked
// out on rectangles, so that any screens a user may have can be tried.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QTableWidget;

namespace sarumo {

// The form's size: the least the window is given at first start.
inline constexpr int kLeastWindowWidth = 696;
inline constexpr int kLeastWindowHeight = 478;

// The width of the file list when every column shows a usual listing whole
// (a name and a memo of about a dozen Japanese characters, a size of seven
// digits, the date, counts of four digits), its frame and scroll bar included.
int usualListWidth(const QTableWidget* grid);

// The width of the window's inside at first start: `wanted`, but no wider
// than the screen's `available` area holds with the window's `frame` around
// it, and never narrower than the form.
int firstWindowWidth(int wanted, const QRect& available, const QMargins& frame);

// Where a window's `frame` (title bar and borders included) goes so that all
// of it is on a screen: where it is when it lies within one of the screens'
// `available` areas; else moved, and made smaller where it is larger, into
// the area that holds most of it, or the first area (the primary screen's)
// when none holds any of it.
QRect keptOnScreen(const QRect& frame, const QList<QRect>& available);

// The available areas of the system's screens (without the taskbar and
// docks), the primary screen's first.
QList<QRect> availableScreenAreas();

}  // namespace sarumo
