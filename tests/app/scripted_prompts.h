// Prompts answered in advance by the test, with a log of everything the
// windows asked or showed, in order.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/prompts.h"

namespace sarumo::test {

class ScriptedPrompts : public Prompts {
 public:
  // Entries look like "beep", "エラー: text", "確認?: text" (a Yes/No
  // question), "folder: title", "save: title", "open: title", "shell: path".
  std::vector<std::string> Log;
  std::deque<bool> Answers;                     // for askYesNo
  std::deque<std::optional<QString>> Choices;   // for the folder and file dialogs
  std::vector<FileDialogRequest> FileRequests;  // what the file dialogs were given
  std::vector<QString> FolderStarts;            // initial folders of the folder dialogs

  // The log so far, emptied.
  std::vector<std::string> Take() {
    std::vector<std::string> log;
    log.swap(Log);
    return log;
  }

  void beep() override { Log.push_back("beep"); }
  void message(BoxKind kind, const QString& text) override {
    Log.push_back((boxTitle(kind) + QStringLiteral(": ") + text).toStdString());
  }
  bool askYesNo(const QString& text) override {
    Log.push_back((boxTitle(BoxKind::Confirmation) + QStringLiteral("?: ") + text).toStdString());
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return false;
    }
    bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::optional<QString> chooseFolder(const QString& title, const QString& initial) override {
    Log.push_back("folder: " + title.toStdString());
    FolderStarts.push_back(initial);
    return NextChoice();
  }
  std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override {
    Log.push_back("save: " + request.title.toStdString());
    FileRequests.push_back(request);
    return NextChoice();
  }
  std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override {
    Log.push_back("open: " + request.title.toStdString());
    FileRequests.push_back(request);
    return NextChoice();
  }
  void openWithAssociatedProgram(const QString& path) override {
    Log.push_back("shell: " + path.toStdString());
  }

 private:
  std::optional<QString> NextChoice() {
    if (Choices.empty()) {
      ADD_FAILURE() << "unexpected dialog";
      return std::nullopt;
    }
    // Taken apart, not copied whole: GCC 12 warns falsely of a copied
    // optional<QString> as used uninitialised.
    const bool chosen = Choices.front().has_value();
    QString choice = chosen ? *Choices.front() : QString();
    Choices.pop_front();
    if (!chosen) return std::nullopt;
    return choice;
  }
};

}  // namespace sarumo::test
