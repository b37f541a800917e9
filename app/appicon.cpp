/*
 * Paints the same picture separately at six pixel sizes and collects the pixmaps in one icon.
 */
#include "app/appicon.h"

#include <QPainter>
#include <QPixmap>

namespace sarumo {

namespace {

// The same picture as sarumo.svg: a drawing sheet with a cross-hair point.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are on a 64 by 64 grid; at size 16 the factor is 0.25, so the 2-wide outline
  // becomes half a pixel.
  p.scale(size / 64.0, size / 64.0);
  p.setPen(QPen(QColor(0x2f, 0x4f, 0x6f), 2));
  p.setBrush(QColor(0xf4, 0xf7, 0xfb));
  p.drawRoundedRect(QRectF(8, 4, 48, 56), 4, 4);
  p.setPen(QPen(QColor(0x9a, 0xb0, 0xc6), 1.5));
  for (int y = 16; y <= 48; y += 8) p.drawLine(QPointF(14, y), QPointF(50, y));
  p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 3));
  p.drawLine(QPointF(32, 22), QPointF(32, 42));
  p.drawLine(QPointF(22, 32), QPointF(42, 32));
  // The red pen stays set, so the dot reaches 5.5 units out.
  p.setBrush(QColor(0xc0, 0x39, 0x2b));
  p.drawEllipse(QPointF(32, 32), 4, 4);
  return pixmap;
}

}  // namespace

QIcon sarumoIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace sarumo
