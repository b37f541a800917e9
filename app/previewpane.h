// The preview beside the file list: the selected drawing as it is, or as the
// conversion with the current settings would leave its points, with the
// counts of its points before and after.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include "convert/settings.h"
#include "preview/display_model.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace sarumo {

class Prompts;
class PreviewCanvas;

// Drawings are read and drawn off the GUI thread, one build at a time: a
// build that a newer choice (another file, other settings) makes stale is
// told to stop and its result is dropped, and the pane never waits for one,
// not even when it is destroyed; the build then ends on its own.
class PreviewPane : public QWidget {
 public:
  PreviewPane(const ConversionSettings& settings, Prompts& prompts, QWidget* parent = nullptr);
  // Abandons a build in progress without waiting for it.
  ~PreviewPane() override;

  // Shows the drawing at `path` once it is read and drawn ("読み込み中..."
  // meanwhile); an empty path empties the pane.
  void showFile(const std::filesystem::path& path);
  // Shows no drawing, only `text`: why a file is not read.
  void showMessage(const QString& text);
  // The settings changed: the after-state and the counts follow once drawn
  // again; the pane shows what it showed until then.
  void settingsChanged();
  // Shows the after-state ("変換後") or the drawing as it is.
  void setAfter(bool after);
  bool after() const;
  // Writes what the pane shows to `path`: SVG when it ends in ".svg", else
  // PNG. False when it cannot be written.
  bool saveImage(const QString& path) const;
  // The line of counts, and the reason when the drawing could not be read.
  QString countsText() const;
  QString failureText() const;
  // Says that the picture shown is incomplete; empty when it is whole.
  QString noticeText() const;
  // True while a drawing is being read or drawn for the pane.
  bool loading() const;
  // Handles events until nothing is being read or drawn for the pane.
  void waitForLoad();
  // Called on the build's thread as each build starts, before anything is
  // read: lets a test hold builds there.
  void setBuildStartHook(std::function<void()> hook);

  // What a build gives: the drawing with both of its states, or the reason.
  struct Loaded;
  // What the pane and one build share.
  struct Build;

 private:
  // A drawing to read (`drawing` empty) or to draw again, with its before
  // state when that is still good.
  struct Request {
    unsigned generation = 0;
    std::filesystem::path path;
    std::shared_ptr<const PreviewDrawing> drawing;
    std::shared_ptr<const DisplayModel> before;
  };
  void request(Request request);
  void start(Request request);
  void finished(const std::shared_ptr<Build>& build, const std::shared_ptr<Loaded>& result);
  void stopBuild();
  void show(const Loaded& result);
  void showModel(bool fit);
  void saveAs();

  const ConversionSettings& settings_;
  Prompts& prompts_;
  PreviewCanvas* canvas_;
  QCheckBox* afterCheck_;
  QPushButton* saveButton_;
  QLabel* countsLabel_;
  QLabel* noticeLabel_;
  std::shared_ptr<const PreviewDrawing> drawing_;
  std::shared_ptr<const DisplayModel> before_, after_;
  std::filesystem::path path_;
  QString failure_;
  std::shared_ptr<Build> running_;  // the build under way, if any
  std::optional<Request> pending_;  // the one to start when it has ended
  unsigned generation_ = 0;         // of what the pane is to show
  std::function<void()> buildStartHook_;
};

}  // namespace sarumo
