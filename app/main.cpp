// The desktop program: the main window, then the settings dialog, then the
// message loop.

#include <QApplication>

#include "app/appicon.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "app/translations.h"
#include "convert/settings.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sarumo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sarumo"));
  QApplication::setDesktopFileName(QStringLiteral("sarumo"));
  QApplication::setWindowIcon(sarumo::sarumoIcon());
  sarumo::installQtTranslation(app);

  sarumo::ConversionSettings settings;
  sarumo::WidgetPrompts prompts;
  sarumo::MainWindow window(settings, prompts);
  sarumo::SettingsDialog dialog(settings, prompts, &window);
  prompts.setParent(&window);
  window.setSettingsDialog(&dialog);
  window.show();
  return QApplication::exec();
}
