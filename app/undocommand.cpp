// The main window's 元に戻す: choosing a recorded batch, and undoing it on a
// worker thread as a batch runs, with progress, 中止 and a summary.

#include <exception>
#include <memory>
#include <utility>

#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "app/undodialog.h"
#include "convert/result_texts.h"

namespace sarumo {

void MainWindow::showUndoDialog() {
  if (busy()) return;
  auto* dialog = new UndoDialog(
      ListBatchRecords(recordsFolder_), [this](const BatchRecord& record) { undoBatch(record); },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // From the status bar's button, or the batch just done: that batch first.
  if (!lastRecord_.empty()) dialog->choose(lastRecord_);
  dialog->open();
}

void MainWindow::undoBatch(const BatchRecord& record) {
  if (busy()) return;
  undo_ = std::make_unique<UndoRun>();
  UndoRun* run = undo_.get();
  run->record = record;

  setCommandsEnabled(false);
  resultsButton_->hide();
  undoButton_->hide();
  pausePointCount(true);
  progress_->setRange(0, static_cast<int>(record.Files.size()));
  progress_->setValue(0);
  progress_->show();
  cancelButton_->setEnabled(true);
  cancelButton_->show();
  showStatus(QStringLiteral("元に戻しています..."));

  UndoOptions options;
  options.Cancel = &run->cancel;
  options.Finished = [this](std::size_t, std::size_t, const UndoFileResult& result) {
    QMetaObject::invokeMethod(
        this,
        [this, text = QString::fromStdString(ShownPathText(result.Destination))] {
          if (undo_ == nullptr) return;
          progress_->setValue(++undo_->filesDone);
          if (!undo_->cancel.load()) showStatus(QStringLiteral("元に戻しています: ") + text);
        },
        Qt::QueuedConnection);
  };
  run->worker.reset(QThread::create([run, options = std::move(options)] {
    try {
      run->report = UndoBatch(run->record, options);
    } catch (const std::exception&) {
      // Out of memory before the first file: nothing was changed.
    }
  }));
  run->worker->setObjectName(QStringLiteral("UndoBatch"));
  connect(run->worker.get(), &QThread::finished, this, [this, run] {
    if (undo_.get() == run) endUndo(BatchEnd::kShown);
  });
  run->worker->start();
}

void MainWindow::endUndo(BatchEnd how) {
  if (undo_ == nullptr) return;
  std::unique_ptr<UndoRun> run = std::move(undo_);
  run->worker->wait();
  progress_->hide();
  cancelButton_->hide();
  setCommandsEnabled(true);
  pausePointCount(false);
  if (how == BatchEnd::kWindowClosing) return;
  const UndoReport& report = run->report;
  const bool stopped = report.Count(UndoOutcome::kCancelled) > 0;
  showStatus((stopped ? QStringLiteral("元に戻す作業を中止しました。")
                      : QStringLiteral("元に戻しました。")) +
             QString::fromStdString(UndoSummary(report)));
  // The files that could not be put back, with why; the rest of what was
  // left is in the summary and the results.
  QStringList failed;
  for (const UndoFileResult& result : report.Results) {
    if (result.Outcome != UndoOutcome::kFailed) continue;
    QString line = QString::fromStdString(UndoOutcomeReason(result));
    if (!result.Detail.empty()) {
      line += QStringLiteral("：「") + QString::fromStdString(result.Detail) + QStringLiteral("」");
    }
    failed << line;
  }
  if (how == BatchEnd::kShown && !failed.isEmpty()) {
    failed.prepend(QStringLiteral("次のファイルは元に戻せませんでした。"));
    prompts_.message(BoxKind::Warning, failed.join(QLatin1Char('\n')));
  }
  lastUndoResults_ = report.Results;
  lastWasUndo_ = true;
  lastRecord_.clear();  // undone: not offered again
  lastResultsFolder_ = withSeparator(pathText(PathText(run->record.DestinationFolder)));
  lastBatchEnd_ = QDateTime::currentDateTime();
  resultsAction_->setEnabled(!lastUndoResults_.empty());
  resultsButton_->setVisible(!lastUndoResults_.empty());
}

}  // namespace sarumo
