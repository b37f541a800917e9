// The desktop program: the main window, then the settings dialog, then the
// message loop. Folders and drawings named on the command line are opened
// once the window is up.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "app/appicon.h"
#include "app/mainwindow.h"
#include "app/openrequest.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "app/translations.h"
#include "convert/settings.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sarumo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sarumo"));
  QApplication::setApplicationVersion(QStringLiteral(SARUMO_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("sarumo"));
  QApplication::setWindowIcon(sarumo::sarumoIcon());
  sarumo::installQtTranslation(app);

  // Qt's own options are gone from the arguments by now; --help, --version
  // and an unknown option end the program here.
  QCommandLineParser parser;
  sarumo::describeCommandLine(parser);
  parser.process(app);
  const QStringList paths = parser.positionalArguments();

  sarumo::ConversionSettings settings;
  sarumo::WidgetPrompts prompts;
  sarumo::MainWindow window(settings, prompts);
  sarumo::SettingsDialog dialog(settings, prompts, &window);
  prompts.setParent(&window);
  window.setSettingsDialog(&dialog);
  window.show();
  if (!paths.isEmpty()) {
    // Once the window has been drawn: a scan or a message may follow.
    QTimer::singleShot(0, &window, [&window, paths] { window.openPaths(paths); });
  }
  return QApplication::exec();
}
