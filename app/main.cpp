// The desktop program: the main window, then the settings dialog, then the
// message loop. Folders and drawings named on the command line are opened
// once the window is up.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <string>
#include <vector>

#include "app/appicon.h"
#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/openrequest.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "app/translations.h"
#include "convert/settings.h"
#include "util/os.h"

int main(int argc, char* argv[]) {
  // The arguments as the system has them (on Windows, split so that "D:\"
  // stays the drive's root), handed to Qt, which takes its own options out.
  std::vector<std::string> words = sarumo::os::CommandLineArguments(argc, argv);
  words.insert(words.begin(), argc > 0 ? argv[0] : "sarumo");
  std::vector<char*> qtArgv;
  for (std::string& word : words) qtArgv.push_back(word.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(words.size());
  QApplication app(qtArgc, qtArgv.data());
  QApplication::setApplicationName(QStringLiteral("Sarumo"));
  QApplication::setApplicationVersion(QStringLiteral(SARUMO_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("sarumo"));
  QApplication::setWindowIcon(sarumo::sarumoIcon());
  sarumo::installQtTranslation(app);

  // Qt's own options are gone from the arguments by now; --help, --version
  // and an unknown option end the program here.
  QCommandLineParser parser;
  sarumo::describeCommandLine(parser);
  QStringList arguments;
  for (int i = 0; i < qtArgc; ++i)
    arguments << sarumo::pathText(qtArgv[static_cast<std::size_t>(i)]);
  parser.process(arguments);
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
