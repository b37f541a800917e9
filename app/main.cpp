// The desktop program: the main window, then the settings dialog, then the
// message loop.

#include <QApplication>

#include "app/appicon.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "app/settingsdialog.h"
#include "convert/settings.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sarumo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sarumo"));
  QApplication::setDesktopFileName(QStringLiteral("sarumo"));
  QApplication::setWindowIcon(sarumo::SarumoIcon());

  sarumo::ConversionSettings settings;
  sarumo::WidgetPrompts prompts;
  sarumo::TForm1 form1(settings, prompts);
  sarumo::TForm2 form2(settings, prompts, &form1);
  prompts.SetParent(&form1);
  form1.SetSettingsDialog(&form2);
  form1.show();
  return QApplication::exec();
}
