// The Japanese guide for Windows users names every command of the window's
// menus, so that a new menu command cannot go unexplained.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include "app_fixture.h"
#include "util/os.h"

namespace sarumo::test {
namespace {

// The words of a menu's command, without its key ("(&S)") and dots.
std::string CommandName(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)")));
  text.remove(QStringLiteral("..."));
  text.remove(QStringLiteral("…"));
  return text.trimmed().toStdString();
}

void Collect(const QMenu* menu, std::vector<std::string>& names) {
  names.push_back(CommandName(menu->title()));
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (action->menu() != nullptr) {
      Collect(action->menu(), names);
    } else {
      names.push_back(CommandName(action->text()));
    }
  }
}

TEST(Guide, NamesEveryMenuCommand) {
  const std::string guide = ReadFileBytes(PathFromText(SARUMO_GUIDE_PATH));
  ASSERT_FALSE(guide.empty()) << SARUMO_GUIDE_PATH;
  ScratchDir dir;
  AppUnderTest app(dir.path());
  std::vector<std::string> names;
  for (const QAction* action : app.window->menuBar()->actions()) {
    if (action->menu() != nullptr) Collect(action->menu(), names);
  }
  ASSERT_GE(names.size(), 15u);
  for (const std::string& name : names) {
    EXPECT_NE(guide.find(name), std::string::npos) << "the guide does not name 「" << name << "」";
  }
}

}  // namespace
}  // namespace sarumo::test
