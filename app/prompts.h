// Everything the windows ask of the user or the desktop: message boxes, the
// beep, folder and file dialogs, opening a file in its associated program.
// The windows go through this interface only, so that tests can answer every
// question in advance and no test ever waits on a modal box.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace sarumo {

// The kinds of message box, each with its own title.
enum class BoxKind {
  Error,         // "エラー"
  Warning,       // "警告": work done, but not all of it (files a batch could not convert)
  Information,   // "情報"
  Confirmation,  // "確認"
};

QString boxTitle(BoxKind kind);

// A file dialog: title, initial folder and file name, filter, default suffix.
struct FileDialogRequest {
  QString title;
  QString folder;
  QString fileName;
  QString filter;         // in Qt's form, e.g. "設定ファイル(*.set)"
  QString defaultSuffix;  // without the dot
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  virtual void beep() = 0;
  // A box with the one button "OK".
  virtual void message(BoxKind kind, const QString& text) = 0;
  // A confirmation box with "はい(&Y)" and "いいえ(&N)"; true for Yes. Closing
  // the box without either button counts as No.
  virtual bool askYesNo(const QString& text) = 0;
  // The chosen folder, or nothing when cancelled.
  virtual std::optional<QString> chooseFolder(const QString& title,
                                              const QString& initialFolder) = 0;
  // Save dialog that asks before overwriting; the chosen path or nothing.
  virtual std::optional<QString> chooseSaveFile(const FileDialogRequest& request) = 0;
  // Open dialog for an existing file; the chosen path or nothing.
  virtual std::optional<QString> chooseOpenFile(const FileDialogRequest& request) = 0;
  // Opens the file in the program the desktop associates with it; errors are ignored.
  virtual void openWithAssociatedProgram(const QString& path) = 0;
};

// The real thing: QMessageBox, QFileDialog, QApplication::beep and
// QDesktopServices, with `parent` as the owner of the boxes.
class WidgetPrompts : public Prompts {
 public:
  explicit WidgetPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  void beep() override;
  void message(BoxKind kind, const QString& text) override;
  bool askYesNo(const QString& text) override;
  std::optional<QString> chooseFolder(const QString& title, const QString& initialFolder) override;
  std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
  std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
  void openWithAssociatedProgram(const QString& path) override;

 private:
  QWidget* parent_;
};

}  // namespace sarumo
