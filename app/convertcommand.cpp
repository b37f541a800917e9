#include "app/convertcommand.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include <QComboBox>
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

namespace sarumo {

QString BatchRefusalMessage(BatchRefusal refusal) {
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

QString FailureReason(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kWrongSignature:
      return QStringLiteral("図面ファイルではありません");
    case FileOutcome::kLoadFailed:
      return QStringLiteral("読み込めませんでした");
    case FileOutcome::kSaveFailed:
      return QStringLiteral("保存できませんでした");
    case FileOutcome::kVerifyFailed:
      return QStringLiteral("保存した図面を確認できませんでした");
    case FileOutcome::kConverted:
    case FileOutcome::kNotDrawing:
    case FileOutcome::kCancelled:
      return {};
  }
  return {};
}

QString FailedFilesText(const BatchReport& report) {
  QStringList lines;
  for (const FileResult& result : report.Results) {
    const QString reason = FailureReason(result.Outcome);
    if (reason.isEmpty()) continue;
    QString line = PathText(result.Source.string()) + QStringLiteral("：") + reason;
    if (!result.Detail.empty()) {
      line += QStringLiteral("（") + QString::fromStdString(result.Detail) + QStringLiteral("）");
    }
    lines << line;
  }
  if (!lines.isEmpty()) lines.prepend(QStringLiteral("次のファイルは変換できませんでした。"));

  // Converted, but something of the drawing could not be kept (bound images).
  QStringList warned;
  for (const FileResult& result : report.Results) {
    if (result.Outcome != FileOutcome::kConverted || result.Warning.empty()) continue;
    warned << PathText(result.Source.string()) + QStringLiteral("：") +
                  QString::fromStdString(result.Warning);
  }
  if (!warned.isEmpty()) {
    if (!lines.isEmpty()) lines << QString();
    lines << QStringLiteral("次のファイルは変換しましたが、一部を保存できませんでした。") << warned;
  }
  return lines.join(QLatin1Char('\n'));
}

// The main window's Convert command and the choice of the destination.

void TForm1::Button3Click() {
  std::optional<QString> folder =
      prompts_.ChooseFolder(QStringLiteral("保存先フォルダの指定"), Edit2->text());
  if (!folder) return;
  const QString chosen = folder->endsWith(QLatin1Char('/')) ? *folder : *folder + QLatin1Char('/');
  Edit2->setText(chosen);
  DestinationFolder = chosen;
}

void TForm1::Button4Click() {
  if (batch_ != nullptr) return;  // one batch at a time
  if (!TreeReady) {
    Refuse(QStringLiteral("検索フォルダを指定して下さい。"));
    return;
  }
  if (!ListShown) {
    prompts_.Beep();
    prompts_.Message(BoxKind::Error, QStringLiteral("ファイル一覧が表示されていません。"));
    return;
  }
  const QString destination = Edit2->text();
  if (destination.isEmpty()) {
    prompts_.Beep();
    prompts_.Message(BoxKind::Confirmation, QStringLiteral("保存先フォルダを指定して下さい。"));
    return;
  }
  // The source is the folder the grid lists (the one last clicked in the tree).
  if (destination == PathText(listedFolder_)) {
    prompts_.Beep();
    prompts_.Message(BoxKind::Confirmation,
                     QStringLiteral("保存先フォルダとファイルのフォルダが同じになっています。"));
    return;
  }

  BatchRequest request;
  request.DestinationFolder = FsPath(destination);
  request.Settings = settings_;
  int top = -1, bottom = -1;
  for (const QTableWidgetSelectionRange& range : StringGrid1->selectedRanges()) {
    top = top < 0 ? range.topRow() : std::min(top, range.topRow());
    bottom = std::max(bottom, range.bottomRow());
  }
  if (top < 0) top = bottom = StringGrid1->currentRow();
  for (int row = std::max(top, 0); row <= bottom; ++row) {
    const std::string name = RowFileNameBytes(StringGrid1, row);
    if (!name.empty()) AddBatchFile(request, std::filesystem::path(listedFolder_ + name));
  }

  // Refusals that only show once the folders are looked at (a destination
  // that is gone, or that is the source folder under another name).
  const BatchCheck check = CheckBatch(request);
  if (check.Refusal != BatchRefusal::kNone) {
    prompts_.Beep();
    prompts_.Message(check.Refusal == BatchRefusal::kDestinationIsSource ? BoxKind::Confirmation
                                                                         : BoxKind::Error,
                     BatchRefusalMessage(check.Refusal));
    return;
  }

  if (!prompts_.AskYesNo(QStringLiteral("変換を開始します。よろしいですか？"))) {
    ShowStatus(QStringLiteral("変換作業をキャンセルしました。"));
    return;
  }

  request.Jobs = batchJobs_;
  request.Writer = batchWriter_;
  StartBatch(std::move(request));
}

void TForm1::StartBatch(BatchRequest request) {
  batch_ = std::make_unique<BatchRun>();
  BatchRun* run = batch_.get();
  run->Request = std::move(request);

  SetCommandsEnabled(false);
  progress_->setRange(0, static_cast<int>(run->Request.Items.size()));
  progress_->setValue(0);
  progress_->show();
  CancelButton->setEnabled(true);
  CancelButton->show();

  // The callbacks come on the worker threads; what they show is handed to
  // the GUI thread, in the order they were called.
  BatchCallbacks callbacks;
  callbacks.Progress = [this](const BatchProgress& p) {
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(p.Text)] { BatchFileStarted(text); },
        Qt::QueuedConnection);
  };
  callbacks.Finished = [this](std::size_t, const FileResult&) {
    QMetaObject::invokeMethod(
        this, [this] { BatchFileFinished(); }, Qt::QueuedConnection);
  };
  callbacks.Cancel = &run->Cancel;
  run->Worker.reset(QThread::create([run, callbacks = std::move(callbacks)] {
    try {
      run->Report = RunBatch(run->Request, callbacks);
    } catch (const std::exception&) {
      // Out of memory before the first file: nothing was converted.
    }
  }));
  run->Worker->setObjectName(QStringLiteral("ConvertBatch"));
  connect(run->Worker.get(), &QThread::finished, this, [this, run] {
    if (batch_.get() == run) EndBatch(false);
  });
  run->Worker->start();
}

void TForm1::BatchFileStarted(const QString& text) {
  if (batch_ == nullptr || batch_->Cancel.load()) return;
  ShowStatus(text);
}

void TForm1::BatchFileFinished() {
  if (batch_ == nullptr) return;
  progress_->setValue(++batch_->FilesDone);
}

void TForm1::CancelButtonClick() {
  if (batch_ == nullptr) return;
  // The file being converted is finished; the others are not started.
  batch_->Cancel.store(true);
  CancelButton->setEnabled(false);
  ShowStatus(QStringLiteral("変換作業を中止しています。"));
}

void TForm1::CancelAndWaitForBatch() {
  if (batch_ == nullptr) return;
  CancelButtonClick();
  batch_->Worker->wait();
  EndBatch(true);
}

void TForm1::EndBatch(bool windowClosing) {
  if (batch_ == nullptr) return;  // already ended by the closing window
  std::unique_ptr<BatchRun> run = std::move(batch_);
  run->Worker->wait();  // it has finished; this makes its report ours
  progress_->hide();
  CancelButton->hide();
  SetCommandsEnabled(true);
  if (windowClosing) return;
  const bool cancelled = run->Cancel.load() && run->Report.Count(FileOutcome::kCancelled) > 0;
  ShowStatus(cancelled ? QStringLiteral("変換作業を中止しました。")
                       : QStringLiteral("変換作業を完了しました。"));
  ShowFailedFiles(run->Report);
}

void TForm1::SetCommandsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           Edit1, TreeView1, ComboBox1, Button1, Edit2, Button3, Button4, StringGrid1, menuBar()}) {
    control->setEnabled(enabled);
  }
}

void TForm1::ShowFailedFiles(const BatchReport& report) {
  const QString text = FailedFilesText(report);
  if (!text.isEmpty()) prompts_.Message(BoxKind::Information, text);
}

}  // namespace sarumo
