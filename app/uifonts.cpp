/*
 * Builds the window fonts from ordered lists of families: Qt tries them from the front, and the
 * style hint guides its choice when none is installed.
 */
#include "app/uifonts.h"

#include <QStringList>

namespace sarumo {

namespace {

QFont MakeFont(const QStringList& families, QFont::StyleHint hint, int pixelSize) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(hint);
  // In pixels, not points, so the text keeps its proportion to layouts given in pixels. The size
  // must be above 0.
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

QFont proportionalGothicFont(int pixelSize) {
  return MakeFont({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAexGothic"), QStringLiteral("VL PGothic"),
                   QStringLiteral("Takao PGothic")},
                  QFont::SansSerif, pixelSize);
}

QFont fixedGothicFont(int pixelSize) {
  // The same font is listed under its Japanese and its English name, since systems differ in which
  // they know.
  return MakeFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                   QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                   QStringLiteral("VL Gothic"), QStringLiteral("Takao Gothic")},
                  QFont::Monospace, pixelSize);
}

}  // namespace sarumo
