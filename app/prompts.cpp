/*
 * Puts the windows' questions to the user through Qt's boxes and file dialogs and hands the
 * answers back as plain values. A BoxKind gives a message box both its title and its icon, through
 * two switches that must stay in step. A call returns when its box is closed, but events are
 * handled meanwhile, so other slots of the program can run before it does.
 */
#include "app/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace sarumo {

QString boxTitle(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
      return QStringLiteral("エラー");
    case BoxKind::Warning:
      return QStringLiteral("警告");
    case BoxKind::Information:
      return QStringLiteral("情報");
    case BoxKind::Confirmation:
      return QStringLiteral("確認");
  }
  // Reached when the value is none of the enumerators. There is no default label, so a compiler
  // can warn about a new kind that has no title.
  return {};
}

namespace {

QMessageBox::Icon boxIcon(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
      return QMessageBox::Critical;
    case BoxKind::Warning:
      return QMessageBox::Warning;
    case BoxKind::Information:
      return QMessageBox::Information;
    case BoxKind::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void WidgetPrompts::beep() {
  QApplication::beep();
}

void WidgetPrompts::message(BoxKind kind, const QString& text) {
  QMessageBox box(boxIcon(kind), boxTitle(kind), text, QMessageBox::NoButton, parent_);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  // Esc and the window's close button end the box as OK does, so there is no outcome to report.
  box.setEscapeButton(ok);
  box.exec();
}

bool WidgetPrompts::askYesNo(const QString& text) {
  QMessageBox box(QMessageBox::Question, boxTitle(BoxKind::Confirmation), text,
                  QMessageBox::NoButton, parent_);
  QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  // Esc or closing the box counts as a click on No, so clickedButton() differs from `yes` and the
  // answer is false. Enter takes the default, Yes.
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

std::optional<QString> WidgetPrompts::chooseFolder(const QString& title,
                                                   const QString& initialFolder) {
  QString folder = QFileDialog::getExistingDirectory(parent_, title, initialFolder);
  // Qt reports a cancelled dialog as an empty string.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QString> WidgetPrompts::chooseSaveFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, request.title, request.folder, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added to a typed name that has no suffix: with "set", the name "a" comes back as "a.set".
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  // The list is tested too, because first() must not be called on an empty one.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> WidgetPrompts::chooseOpenFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, request.title, request.folder, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void WidgetPrompts::openWithAssociatedProgram(const QString& path) {
  // fromLocalFile keeps characters such as # and % as part of the file name; parsed as a URL they
  // would have a meaning of their own.
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace sarumo
