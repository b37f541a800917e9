// A path's texts in the windows' tests, as the window holds and shows it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include <QDir>
#include <QString>

#include "util/os.h"

namespace sarumo::test {

// A path in the two forms the window has for it, as UTF-8 text. Held: as
// the window holds it and as Qt hands it over (a dialog's answer, a dropped
// file's URL), with "/" between names on every system. Shown: as the window
// shows it and keeps it in sarumo.ini, with the system's separator ("\\" on
// Windows). Never path::string(): on Windows it gives "\\" and loses every
// name the ANSI code page has no letters for.
inline std::string Held(const std::filesystem::path& path) {
  std::string text = PathText(path);
  std::replace(text.begin(), text.end(), QDir::separator().toLatin1(), '/');
  return text;
}
inline std::string ShownText(std::string held) {
  std::replace(held.begin(), held.end(), '/', QDir::separator().toLatin1());
  return held;
}
inline std::string Shown(const std::filesystem::path& path) {
  return ShownText(Held(path));
}
// A folder's texts, with the trailing separator the window gives them.
inline std::string HeldFolder(const std::filesystem::path& path) {
  return Held(path) + "/";
}
inline std::string ShownFolder(const std::filesystem::path& path) {
  return ShownText(HeldFolder(path));
}

inline QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(Held(path));
}
inline QString Folder(const std::filesystem::path& path) {
  return QString::fromStdString(HeldFolder(path));
}
// As the system gives a path: on the command line, typed.
inline QString Native(const std::filesystem::path& path) {
  return QString::fromStdString(Shown(path));
}

}  // namespace sarumo::test
