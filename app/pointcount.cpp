#include "app/pointcount.h"

#include <algorithm>
#include <unordered_map>

#include <QTableWidget>

#include "app/filelist.h"
#include "app/mainwindow.h"
#include "app/prompts.h"
#include "convert/point_rules.h"

namespace sarumo {

PointCountRun::PointCountRun(std::filesystem::path folder, std::vector<std::string> names,
                             Notify notify)
    : folder_(std::move(folder)), names_(std::move(names)), notify_(std::move(notify)) {
  points.resize(names_.size());
  thread_ = std::thread([this] { run(); });
}

PointCountRun::~PointCountRun() {
  stop();
  if (thread_.joinable()) thread_.join();
}

void PointCountRun::run() {
  auto announce = [this](std::unique_lock<std::mutex>& lock) {
    const bool first = !announced_;
    announced_ = true;
    lock.unlock();
    if (first) notify_();
  };
  try {
    CountFolderPoints(
        folder_, names_, PointCountThreads(),
        [&](std::size_t index, const std::optional<DrawingPoints>& counted) {
          std::unique_lock<std::mutex> lock(mutex_);
          handed_.emplace_back(index, counted);
          announce(lock);
        },
        [this] {
          std::unique_lock<std::mutex> lock(mutex_);
          resumed_.wait(lock, [this] { return !paused_ || stopping_; });
          return stopping_;
        });
  } catch (const std::exception&) {
    // Out of memory for the counting threads: the columns stay as they are.
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ended_ = true;
  resumed_.notify_all();  // for wait()
  announced_ = false;     // the end is announced whatever came before
  announce(lock);
}

void PointCountRun::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  resumed_.notify_all();
}

void PointCountRun::pause(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
  resumed_.notify_all();
}

void PointCountRun::wait() {
  pause(false);
  std::unique_lock<std::mutex> lock(mutex_);
  resumed_.wait(lock, [this] { return ended_; });
}

std::vector<PointCountRun::Counted> PointCountRun::take(bool& ended) {
  std::vector<Counted> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  taken.swap(handed_);
  announced_ = false;
  ended = ended_;
  return taken;
}

bool PointCountRun::ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

// The main window's side of the point columns.

void MainWindow::startPointCount() {
  stopPointCount();
  if (!listShown_ || !pointCounting_) return;
  const int rows = fileGrid_->rowCount();
  std::vector<std::string> names;
  std::vector<QTableWidgetItem*> items;
  names.reserve(static_cast<std::size_t>(rows));
  items.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    // A file in the cloud is not read: reading would download it.
    names.push_back(rowOnlineOnly(fileGrid_, r) ? std::string() : rowFileNameBytes(fileGrid_, r));
    items.push_back(fileGrid_->item(r, 0));
  }
  // The counts are taken on the GUI thread, as many as have come at a time.
  pointCount_ =
      std::make_unique<PointCountRun>(PathFromText(listedFolder_), std::move(names), [this] {
        QMetaObject::invokeMethod(
            this, [this] { takePointCounts(); }, Qt::QueuedConnection);
      });
  pointCount_->nameItems = std::move(items);
  if (batch_ != nullptr) pointCount_->pause(true);
}

void MainWindow::stopPointCount() {
  if (pointCount_ == nullptr) return;
  pointCount_->stop();
  if (pointCount_->allTaken) {
    pointCount_.reset();  // its thread has ended
    return;
  }
  // The files being counted are finished on their threads: nothing waits
  // for them here. The run goes once it has ended.
  stoppedCounts_.push_back(std::move(pointCount_));
}

void MainWindow::pausePointCount(bool paused) {
  if (pointCount_ != nullptr) pointCount_->pause(paused);
}

bool MainWindow::pointCountRunning() const {
  return pointCount_ != nullptr && !pointCount_->allTaken;
}

void MainWindow::takePointCounts() {
  std::erase_if(stoppedCounts_,
                [](const std::unique_ptr<PointCountRun>& run) { return run->ended(); });
  if (pointCount_ == nullptr || pointCount_->allTaken) return;
  bool ended = false;
  const std::vector<PointCountRun::Counted> counted = pointCount_->take(ended);
  if (!counted.empty()) {
    fileGrid_->setUpdatesEnabled(false);
    for (const PointCountRun::Counted& c : counted) {
      pointCount_->points[c.first] = c.second;
      if (!c.second) continue;  // a drawing that cannot be read shows nothing
      const int row = fileGrid_->row(pointCount_->nameItems[c.first]);
      if (row >= 0) setPointCells(fileGrid_, row, *c.second);
    }
    fileGrid_->setUpdatesEnabled(true);
  }
  pointCount_->allTaken = ended;
}

}  // namespace sarumo

namespace sarumo {

void MainWindow::selectDrawingsToConvert() {
  if (!listShown_) {
    prompts_.beep();
    showStatus(QStringLiteral("図面の格納されているフォルダを指定して下さい。"));
    return;
  }
  if (pointCount_ == nullptr) return;
  // The counts still to come are waited for: the count goes on at full speed.
  if (!pointCount_->allTaken) {
    showStatus(QStringLiteral("図面の点を数えています。"));
    pointCount_->wait();
    takePointCounts();
  }
  std::unordered_map<const QTableWidgetItem*, std::size_t> indexOf;
  indexOf.reserve(pointCount_->nameItems.size());
  for (std::size_t i = 0; i < pointCount_->nameItems.size(); ++i) {
    indexOf.emplace(pointCount_->nameItems[i], i);
  }
  // Selected where they stand: the list keeps its order.
  const int rows = fileGrid_->rowCount();
  std::vector<int> wanted;
  for (int r = 0; r < rows; ++r) {
    const auto found = indexOf.find(fileGrid_->item(r, 0));
    const std::optional<DrawingPoints>* points =
        found != indexOf.end() ? &pointCount_->points[found->second] : nullptr;
    if (points != nullptr && points->has_value() &&
        ConversionChangesPoints((*points)->Census, (*points)->Version, settings_)) {
      wanted.push_back(r);
    }
  }
  if (wanted.empty()) {
    showStatus(QStringLiteral("変換が必要な図面はありません。"));
    return;
  }
  selectGridRows(fileGrid_, wanted);
  showStatus(QStringLiteral("変換が必要な図面を %1 件選択しました。").arg(wanted.size()));
}

}  // namespace sarumo
