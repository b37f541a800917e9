// The program's icon, drawn so that it needs no image plugin.
#pragma once

#include <QIcon>

namespace sarumo {

QIcon sarumoIcon();

}  // namespace sarumo
