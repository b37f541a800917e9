/*
 * Works out a list width from sample texts, a first window width from a wish and the screen's
 * room, and a place on one screen for a window frame. availableScreenAreas() puts the primary
 * screen first, because keptOnScreen() falls back to the front of its list.
 */
#include "app/windowplace.h"

#include <algorithm>
#include <iterator>

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

namespace sarumo {

int usualListWidth(const QTableWidget* grid) {
  // What a usual listing shows in each column; the size without the blanks
  // that pad it, as its cells show it.
  static const char* const kUsualCells[] = {
      "２階平面図（変更案）.jww", "1234567", ".JWW", "600",  "Ａ邸新築工事　２階平面図",
      "2024/12/31 23:59:58",      "A R ",    "1234", "1234", "1234"};
  QStyleOptionViewItem option;
  option.initFrom(grid);
  option.font = grid->font();
  option.fontMetrics = QFontMetrics(option.font);
  // Without this feature the style leaves the text out of the size.
  option.features = QStyleOptionViewItem::HasDisplay;
  QStyle* style = grid->style();
  const QHeaderView* header = grid->horizontalHeader();
  int width =
      2 * grid->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  // Columns past the ten samples add nothing to the width.
  const int columns = std::min(grid->columnCount(), static_cast<int>(std::size(kUsualCells)));
  for (int c = 0; c < columns; ++c) {
    option.text = QString::fromUtf8(kUsualCells[c]);
    const int cell =
        style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width();
    width += std::max({header->defaultSectionSize(), header->sectionSizeHint(c), cell});
  }
  return width;
}

int firstWindowWidth(int wanted, const QRect& available, const QMargins& frame) {
  const int room = available.width() - frame.left() - frame.right();
  // The least width is applied last and so wins: with 16 pixels of frame, 1200 wanted gives 1008
  // on an area 1024 wide, but 696 on one 640 wide.
  return std::max(kLeastWindowWidth, std::min(wanted, room));
}

QRect keptOnScreen(const QRect& frame, const QList<QRect>& available) {
  if (available.isEmpty()) return frame;
  QRect area = available.front();
  qint64 most = 0;
  for (const QRect& screen : available) {
    if (screen.contains(frame)) return frame;
    const QRect common = screen.intersected(frame);
    // Multiplied in 64 bits, as the product of two ints could overflow.
    const qint64 shared = static_cast<qint64>(common.width()) * common.height();
    if (!common.isEmpty() && shared > most) {
      most = shared;
      area = screen;
    }
  }
  // Shrinking comes first, so that clamp's upper bound is never below its lower one. right() is
  // left + width - 1, hence the + 1 below: in an area from 0 to 1919, a frame 800 wide at 1500
  // moves to 1120.
  QRect kept(frame.topLeft(), frame.size().boundedTo(area.size()));
  kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() + 1 - kept.width()));
  kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() + 1 - kept.height()));
  return kept;
}

QList<QRect> availableScreenAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen == QGuiApplication::primaryScreen()) {
      areas.prepend(screen->availableGeometry());
    } else {
      areas << screen->availableGeometry();
    }
  }
  return areas;
}

}  // namespace sarumo
