// The point columns of the file list, counted after a listing on threads of
// their own while the window goes on: the list, its sorting and a batch
// never wait for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "listing/point_columns.h"

class QTableWidgetItem;

namespace sarumo {

// One count of the files of one listing. The counting threads hand their
// counts over; the GUI thread takes them.
class PointCountRun {
 public:
  // Called on a counting thread when counts wait to be taken and none were
  // announced since the last take, and when the count has ended.
  using Notify = std::function<void()>;
  using Counted = std::pair<std::size_t, std::optional<DrawingPoints>>;

  // Starts counting the files `names` of `folder`; indices are those of
  // `names`.
  PointCountRun(std::filesystem::path folder, std::vector<std::string> names, Notify notify);
  // Stops the count and waits for the files being counted.
  ~PointCountRun();
  PointCountRun(const PointCountRun&) = delete;
  PointCountRun& operator=(const PointCountRun&) = delete;

  // No further file is started; the count ends once those being counted are.
  void stop();
  // While paused, no further file is started.
  void pause(bool paused);
  // Waits until the count has ended (paused, it goes on first).
  void wait();
  bool ended();
  // The counts handed over since the last take; `ended` tells whether the
  // count has ended and every count of it is taken.
  std::vector<Counted> take(bool& ended);

  // Kept by the GUI thread: the name cell of each file, by index, and the
  // counts taken so far.
  std::vector<QTableWidgetItem*> nameItems;
  std::vector<std::optional<DrawingPoints>> points;
  bool allTaken = false;  // the count has ended and its counts are in `points`

 private:
  void run();

  const std::filesystem::path folder_;
  const std::vector<std::string> names_;
  const Notify notify_;
  std::mutex mutex_;
  std::condition_variable resumed_;
  std::vector<Counted> handed_;  // guarded by mutex_, as are the flags
  bool announced_ = false;
  bool ended_ = false;
  bool stopping_ = false;
  bool paused_ = false;
  std::thread thread_;
};

}  // namespace sarumo
