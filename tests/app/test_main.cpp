// One QApplication for all widget tests, on the offscreen platform unless
// the caller chose another.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QtGlobal>

#include "scratch_dir.h"
#include "util/os.h"

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says so for every window of fixed size.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The batches the windows run keep their records here, never in the
  // user's own folder.
  const sarumo::test::ScratchDir records;
  qputenv("SARUMO_BATCH_RECORDS",
          QString::fromStdString(sarumo::PathText(records.path())).toUtf8());
  defaultHandler = qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Sarumo"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
