// Qt's own texts follow the user's locale: Japanese with a Japanese locale,
// Qt's English otherwise.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTranslator>

#include "app/translations.h"

namespace sarumo::test {
namespace {

// Checks that loadQtTranslation fills a translator from Qt's catalogue for a Japanese locale, and
// returns false with the translator left empty for English and C locales or a folder without the
// catalogue. The Japanese test goes on to install the translator and read the buttons of a real
// message box.
const QLocale kJapanese(QLocale::Japanese, QLocale::Japan);

bool JapaneseInstalled() {
  return QFile::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_ja.qm"));
}

TEST(QtTranslation, JapaneseLocaleGivesJapaneseStandardButtons) {
  // The catalogue is a separate package on some systems, so its absence skips the test and does
  // not fail it.
  if (!JapaneseInstalled()) {
    GTEST_SKIP() << "qtbase_ja.qm is not in " << qtTranslationsFolder().toStdString()
                 << " (Debian: qt6-translations-l10n); Qt's Japanese texts not tested";
  }
  QTranslator translator;
  ASSERT_TRUE(loadQtTranslation(translator, kJapanese));
  EXPECT_FALSE(translator.isEmpty());

  // As a box of the program sees it once the translation is installed.
  ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
  // Built after the translator is installed, because the button texts are looked up when the
  // buttons are made.
  QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  const QString yes = box.button(QMessageBox::Yes)->text();
  const QString cancel = box.button(QMessageBox::Cancel)->text();
  // Removed before the checks, as the application is shared with the other tests.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(yes.contains(QStringLiteral("はい"))) << yes.toStdString();
  EXPECT_TRUE(cancel.contains(QStringLiteral("キャンセル"))) << cancel.toStdString();
}

TEST(QtTranslation, EnglishAndCLocalesLoadNone) {
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()}) {
    QTranslator translator;
    EXPECT_FALSE(loadQtTranslation(translator, locale)) << locale.name().toStdString();
    EXPECT_TRUE(translator.isEmpty()) << locale.name().toStdString();
  }
}

TEST(QtTranslation, MissingCatalogueLoadsNone) {
  QTranslator translator;
  // The locale is one that has a translation, so only the folder can make this fail.
  EXPECT_FALSE(loadQtTranslation(translator, kJapanese, QStringLiteral("/nonexistent")));
  EXPECT_TRUE(translator.isEmpty());
}

}  // namespace
}  // namespace sarumo::test
