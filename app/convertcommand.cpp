#include "app/convertcommand.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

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

  progress_->setRange(0, static_cast<int>(request.Items.size()));
  progress_->setValue(0);
  progress_->show();
  BatchCallbacks callbacks;
  callbacks.Progress = [this](const BatchProgress& p) {
    progress_->setValue(static_cast<int>(p.Index));
    ShowStatus(QString::fromStdString(p.Text));
    progress_->repaint();
  };
  const BatchReport report = RunBatch(request, callbacks);
  progress_->hide();
  ShowStatus(QStringLiteral("変換作業を完了しました。"));
  ShowFailedFiles(report);
}

void TForm1::ShowFailedFiles(const BatchReport& report) {
  const QString text = FailedFilesText(report);
  if (!text.isEmpty()) prompts_.Message(BoxKind::Information, text);
}

}  // namespace sarumo
