#include "app/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace sarumo {

QString qtTranslationsFolder() {
  // A program linked with a static Qt (the Windows one) carries Qt's
  // Japanese catalogue inside itself.
  const QString builtIn = QStringLiteral(":/qt-translations");
  if (QDir(builtIn).exists()) return builtIn;
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool loadQtTranslation(QTranslator& translator, const QLocale& locale, const QString& folder) {
  // Qt's texts are English; an English catalogue would only repeat them.
  if (locale.language() == QLocale::C || locale.language() == QLocale::English) return false;
  return translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
}

bool installQtTranslation(QCoreApplication& app, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  if (!loadQtTranslation(*translator, locale) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace sarumo
