// The preview beside the file list: the selected drawing as it is, or as the
// conversion with the current settings would leave its points, with the
// counts of its points before and after.
#pragma once

#include <filesystem>
#include <memory>

#include <QString>
#include <QWidget>

#include "convert/settings.h"
#include "preview/display_model.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QThread;

namespace sarumo {

class Prompts;
class PreviewCanvas;

class PreviewPane : public QWidget {
 public:
  // Drawings larger than this are loaded off the GUI thread.
  static constexpr std::uintmax_t kLoadInBackgroundAbove = 1 << 20;

  PreviewPane(const ConversionSettings& settings, Prompts& prompts, QWidget* parent = nullptr);
  ~PreviewPane() override;

  // Shows the drawing at `path`; an empty path empties the pane.
  void showFile(const std::filesystem::path& path);
  // The settings changed: the after-state and the counts follow.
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
  // Waits for a drawing being loaded in the background.
  void waitForLoad();

  // What a load gives: the drawing with both of its states, or the reason.
  struct Loaded;

 private:
  void loaded(std::shared_ptr<Loaded> result);
  void startLoad(const std::filesystem::path& path);
  void show(const Loaded& result);
  void saveAs();

  const ConversionSettings& settings_;
  Prompts& prompts_;
  PreviewCanvas* canvas_;
  QCheckBox* afterCheck_;
  QPushButton* saveButton_;
  QLabel* countsLabel_;
  std::shared_ptr<const PreviewDrawing> drawing_;
  std::filesystem::path path_;
  QString failure_;
  std::unique_ptr<QThread> loader_;
  std::filesystem::path pending_;  // the next file to load once the loader is done
  bool hasPending_ = false;
  unsigned generation_ = 0;
};

}  // namespace sarumo
