// The fonts of the windows. The Japanese Windows fonts the forms name come
// first; on other desktops a Japanese font of the same kind stands in.
#pragma once

#include <QFont>

namespace sarumo {

// "ＭＳ Ｐゴシック" (proportional) at the given pixel size.
QFont proportionalGothicFont(int pixelSize);
// "ＭＳ ゴシック" (fixed width) at the given pixel size.
QFont fixedGothicFont(int pixelSize);

}  // namespace sarumo
