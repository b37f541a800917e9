// Qt's own Japanese texts: the buttons of the standard boxes, the folder and
// file dialogs, the context menus of the edit fields. The window's own texts
// are Japanese already; these follow the user's locale, so that a user with
// an English locale keeps Qt's English.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace sarumo {

// Where Qt's translations are installed.
QString qtTranslationsFolder();

// Loads Qt's translation ("qtbase_<language>.qm") for `locale` from `folder`
// into `translator`. False, with nothing loaded, for a locale that needs
// none (English, C) and when none is installed for it.
bool loadQtTranslation(QTranslator& translator, const QLocale& locale,
                       const QString& folder = qtTranslationsFolder());

// Loads the translation for the system's locale and installs it in `app`,
// which keeps it; false when there was none to install.
bool installQtTranslation(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace sarumo
