#include "app/convertcommand.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>

#include "app/filelist.h"
#include "app/foldertree.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "convert/result_texts.h"
#include "convert/results_csv.h"
#include "util/os.h"

namespace sarumo {

QString batchRefusalMessage(BatchRefusal refusal) {
  switch (refusal) {
    case BatchRefusal::kNone:
      return {};
    case BatchRefusal::kNoDestination:
      return QStringLiteral("保存先フォルダを指定して下さい。");
    case BatchRefusal::kDestinationMissing:
      return QStringLiteral("保存先フォルダが見つかりません。");
    case BatchRefusal::kDestinationIsSource:
      return QStringLiteral("保存先フォルダとファイルのフォルダが同じになっています。");
    case BatchRefusal::kSameDestination:
      return QStringLiteral("保存先のファイル名が重複しています。");
  }
  return {};
}

QString failureReason(FileOutcome outcome, FailureKind kind) {
  return QString::fromStdString(FailureReason(outcome, kind));
}

QString warningReason(std::uint8_t warnings) {
  return QString::fromStdString(WarningReason(warnings));
}

namespace {

// "C:\図面\a.jww：reason。detail", every word of it from the table of result
// texts, in Japanese.
QString reasonLine(const FileResult& result, const QString& reason, const std::string& detail) {
  QString line = shownPath(pathText(PathText(result.Source))) + QStringLiteral("：") + reason;
  if (!detail.empty()) {
    if (!reason.isEmpty()) line += QStringLiteral("。");
    line += QString::fromStdString(detail);
  }
  return line;
}

}  // namespace

QString failedFilesText(const BatchReport& report) {
  QStringList lines;
  for (const FileResult& result : report.Results) {
    const QString reason = failureReason(result.Outcome, result.Kind);
    if (!reason.isEmpty()) lines << reasonLine(result, reason, FailureDetail(result));
  }
  if (!lines.isEmpty()) lines.prepend(QStringLiteral("次のファイルは変換できませんでした。"));

  // Converted, but something of the drawing could not be kept.
  QStringList warned;
  for (const FileResult& result : report.Results) {
    if (result.Outcome != FileOutcome::kConverted || result.Warning.empty()) continue;
    warned << reasonLine(result, QString(), WarningDetail(result));
  }
  if (!warned.isEmpty()) {
    if (!lines.isEmpty()) lines << QString();
    lines << QStringLiteral("次のファイルは変換しましたが、一部を保存できませんでした。") << warned;
  }
  return lines.join(QLatin1Char('\n'));
}

QString batchSummaryText(const BatchReport& report) {
  std::size_t converted = 0, backups = 0, notConverted = 0, cancelled = 0;
  for (const FileResult& result : report.Results) {
    if (result.Outcome == FileOutcome::kConverted) {
      ++converted;
      if (!result.Backup.empty()) ++backups;
    } else if (result.Outcome == FileOutcome::kCancelled) {
      ++cancelled;
    } else {
      ++notConverted;
    }
  }
  QString text = QStringLiteral("変換 %1件、バックアップ %2件、失敗・スキップ %3件")
                     .arg(converted)
                     .arg(backups)
                     .arg(notConverted);
  if (cancelled > 0) text += QStringLiteral("、未処理 %1件").arg(cancelled);
  if (report.LeftoversRemoved > 0) {
    text += QStringLiteral("、残っていた一時ファイル %1件を削除").arg(report.LeftoversRemoved);
  }
  return text;
}

// The main window's Convert command and the choice of the destination.

void MainWindow::chooseDestinationFolder() {
  std::optional<QString> folder =
      prompts_.chooseFolder(QStringLiteral("保存先フォルダの指定"), destinationFolder_);
  if (!folder) return;
  destinationFolder_ = withSeparator(heldPath(*folder));
  destinationEdit_->setText(shownPath(destinationFolder_));
  // Back to the chosen drawings, seen as chosen.
  if (!fileGrid_->selectedRanges().isEmpty()) fileGrid_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::convertSelected() {
  if (busy()) return;  // one batch at a time
  if (!treeReady_) {
    refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  if (!listShown_) {
    prompts_.beep();
    prompts_.message(BoxKind::Error, QStringLiteral("ファイル一覧が表示されていません。"));
    return;
  }
  const QString& destination = destinationFolder_;
  if (destination.isEmpty()) {
    prompts_.beep();
    prompts_.message(BoxKind::Confirmation, QStringLiteral("保存先フォルダを指定して下さい。"));
    return;
  }
  // The source is the folder the grid lists (the one last clicked in the tree).
  if (destination == pathText(listedFolder_)) {
    prompts_.beep();
    prompts_.message(BoxKind::Confirmation,
                     QStringLiteral("保存先フォルダとファイルのフォルダが同じになっています。"));
    return;
  }

  BatchRequest request;
  request.DestinationFolder = fsPath(destination);
  request.Settings = settings_;
  // The selected rows, top to bottom: one range as the user selects them, or
  // the rows of the drawings the window was given to open (openPaths). Only
  // what is seen selected is converted: the current row alone is not chosen.
  std::vector<int> rows;
  for (const QTableWidgetSelectionRange& range : fileGrid_->selectedRanges()) {
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) rows.push_back(row);
  }
  if (rows.empty()) {
    prompts_.beep();
    prompts_.message(BoxKind::Confirmation, QStringLiteral("変換するファイルを選択して下さい。"));
    return;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    const std::string name = rowFileNameBytes(fileGrid_, row);
    if (!name.empty()) AddBatchFile(request, PathFromText(listedFolder_ + name));
  }

  // Refusals that only show once the folders are looked at (a destination
  // that is gone, or that is the source folder under another name).
  const BatchCheck check = CheckBatch(request);
  if (check.Refusal != BatchRefusal::kNone) {
    prompts_.beep();
    prompts_.message(check.Refusal == BatchRefusal::kDestinationIsSource ? BoxKind::Confirmation
                                                                         : BoxKind::Error,
                     batchRefusalMessage(check.Refusal));
    return;
  }

  // What is converted into where, said before it starts: the rows the user
  // chose, as they are selected.
  const QString question = QStringLiteral("変換を開始します。よろしいですか？\n\n") +
                           QStringLiteral("選択したファイル %1 件を変換して「%2」に保存します。")
                               .arg(request.Items.size())
                               .arg(shownPath(destination));
  if (!prompts_.askYesNo(question)) {
    showStatus(QStringLiteral("変換作業をキャンセルしました。"));
    return;
  }

  request.Jobs = batchJobs_;
  request.Writer = batchWriter_;
  startBatch(std::move(request));
}

void MainWindow::startBatch(BatchRequest request) {
  batch_ = std::make_unique<BatchRun>();
  BatchRun* run = batch_.get();
  run->request = std::move(request);

  setCommandsEnabled(false);
  resultsButton_->hide();
  undoButton_->hide();
  pausePointCount(true);  // the batch goes first
  // Its record, for 元に戻す, before any file is replaced.
  run->recorder = BatchRecorder::Begin(
      recordsFolder_, "sarumo " + QCoreApplication::applicationVersion().toStdString(),
      run->request.DestinationFolder, run->request.Settings, run->request.Items.size(),
      run->whyNoRecord);
  run->request.Recorder = run->recorder.get();
  progress_->setRange(0, static_cast<int>(run->request.Items.size()));
  progress_->setValue(0);
  progress_->show();
  cancelButton_->setEnabled(true);
  cancelButton_->show();

  // The callbacks come on the worker threads; what they show is handed to
  // the GUI thread, in the order they were called.
  BatchCallbacks callbacks;
  callbacks.Progress = [this](const BatchProgress& p) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(p.Text)] { batchFileStarted(text); },
        Qt::QueuedConnection);
  };
  callbacks.Finished = [this](std::size_t, const FileResult&) {
    QMetaObject::invokeMethod(
        this, [this] { batchFileFinished(); }, Qt::QueuedConnection);
  };
  callbacks.Cancel = &run->cancel;
  run->worker.reset(QThread::create([run, callbacks = std::move(callbacks)] {
    try {
      run->report = RunBatch(run->request, callbacks);
    } catch (const std::exception&) {
      // Out of memory before the first file: nothing was converted.
    }
  }));
  run->worker->setObjectName(QStringLiteral("ConvertBatch"));
  // The system is asked not to end the session under the batch.
  run->window = static_cast<std::uintptr_t>(winId());
  run->sessionEndBlocked = os::BlockSessionEnd(run->window, "図面を変換中です");
  connect(run->worker.get(), &QThread::finished, this, [this, run] {
    if (batch_.get() == run) endBatch(BatchEnd::kShown);
  });
  run->worker->start();
}

void MainWindow::batchFileStarted(const QString& text) {
  if (batch_ == nullptr || batch_->cancel.load()) return;
  // The paths in it are the only "/" a Windows name can hold.
  showStatus(shownPath(text));
}

void MainWindow::batchFileFinished() {
  if (batch_ == nullptr) return;
  progress_->setValue(++batch_->filesDone);
}

void MainWindow::cancelBatch() {
  if (!busy()) return;
  // The file in hand is finished; the others are not started.
  (batch_ != nullptr ? batch_->cancel : undo_->cancel).store(true);
  cancelButton_->setEnabled(false);
  showStatus(batch_ != nullptr ? QStringLiteral("変換作業を中止しています。")
                               : QStringLiteral("元に戻す作業を中止しています。"));
}

void MainWindow::cancelAndWaitForBatch(BatchEnd how) {
  if (!busy()) return;
  cancelBatch();
  if (batch_ != nullptr) {
    batch_->worker->wait();
    endBatch(how);
  } else {
    undo_->worker->wait();
    endUndo(how);
  }
}

void MainWindow::sessionEnding() {
  cancelAndWaitForBatch(BatchEnd::kSessionEnding);
}

void MainWindow::endBatch(BatchEnd how) {
  if (batch_ == nullptr) return;  // already ended by the closing window
  std::unique_ptr<BatchRun> run = std::move(batch_);
  run->worker->wait();  // it has finished; this makes its report ours
  if (run->sessionEndBlocked) os::AllowSessionEnd(run->window);
  progress_->hide();
  cancelButton_->hide();
  setCommandsEnabled(true);
  pausePointCount(false);
  if (how == BatchEnd::kWindowClosing) return;
  const bool cancelled = run->cancel.load() && run->report.Count(FileOutcome::kCancelled) > 0;
  QString status = (cancelled ? QStringLiteral("変換作業を中止しました。")
                              : QStringLiteral("変換作業を完了しました。")) +
                   batchSummaryText(run->report);
  if (run->recorder == nullptr)
    status += QStringLiteral("（元に戻すための記録は残せませんでした）");
  showStatus(status);
  // The box lists the failures; then the results are kept for 結果を保存….
  if (how == BatchEnd::kShown) showFailedFiles(run->report);
  // The batch can be undone from the status bar when it replaced anything.
  const bool wrote = run->report.Count(FileOutcome::kConverted) > 0;
  lastRecord_ = run->recorder != nullptr && wrote ? run->recorder->Path() : std::filesystem::path();
  undoButton_->setVisible(!lastRecord_.empty());
  lastResults_ = std::move(run->report.Results);
  lastWasUndo_ = false;
  lastResultsFolder_ = withSeparator(pathText(PathText(run->request.DestinationFolder)));
  lastBatchEnd_ = QDateTime::currentDateTime();
  resultsAction_->setEnabled(!lastResults_.empty());
  resultsButton_->setVisible(!lastResults_.empty());
}

void MainWindow::saveBatchResults() {
  if (busy() || (lastWasUndo_ ? lastUndoResults_.empty() : lastResults_.empty())) return;
  FileDialogRequest request;
  request.title = QStringLiteral("結果を保存");
  request.folder = lastResultsFolder_;
  request.fileName =
      (lastWasUndo_ ? QStringLiteral("元に戻した結果_") : QStringLiteral("変換結果_")) +
      lastBatchEnd_.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
  request.filter = QStringLiteral("CSV ファイル(*.csv)");
  request.defaultSuffix = QStringLiteral("csv");
  const std::optional<QString> chosen = prompts_.chooseSaveFile(request);
  if (!chosen) return;
  const SavedResults saved = lastWasUndo_ ? SaveUndoResultsCsv(fsPath(*chosen), lastUndoResults_)
                                          : SaveResultsCsv(fsPath(*chosen), lastResults_);
  if (!saved.Written) {
    const std::string why =
        saved.Refusal != OutputRefusal::kNone ? OutputRefusalReason(saved.Refusal) : saved.Error;
    prompts_.beep();
    prompts_.message(BoxKind::Error, QStringLiteral("結果ファイル「") + shownPath(*chosen) +
                                         QStringLiteral("」を保存できませんでした。（") +
                                         QString::fromStdString(why) + QStringLiteral("）"));
    return;
  }
  showStatus(QStringLiteral("結果を「") + shownPath(*chosen) +
             QStringLiteral("」に保存しました。"));
}

void MainWindow::setCommandsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           searchEdit_, folderTree_, fileTypeCombo_, settingsButton_, destinationEdit_,
           browseButton_, convertButton_, fileGrid_, menuBar()}) {
    control->setEnabled(enabled);
  }
}

void MainWindow::showFailedFiles(const BatchReport& report) {
  const QString text = failedFilesText(report);
  if (!text.isEmpty()) prompts_.message(BoxKind::Warning, text);
}

}  // namespace sarumo
