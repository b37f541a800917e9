// 元に戻す…: the recent batches, what undoing the chosen one would do to
// each of its files (the dry run's own decisions), and the command that
// asks the main window to do it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "convert/batch_record.h"
#include "convert/undo.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace sarumo {

// Opened without blocking (open()); 元に戻す closes it and hands the chosen
// batch to `undo`. The object names are those the tests go by: "BatchList",
// "PlanList", "PlanLabel", "UndoButton", "CloseButton".
class UndoDialog : public QDialog {
  Q_OBJECT

 public:
  using Undo = std::function<void(const BatchRecord& record)>;
  UndoDialog(std::vector<ListedRecord> records, Undo undo, QWidget* parent = nullptr);
  ~UndoDialog() override;

  // Chooses the batch of the record at `path`, when it is listed.
  void choose(const std::filesystem::path& path);
  // True while the plan of the chosen batch is being worked out.
  bool planning() const;

  struct Plan;

 private:
  void batchChosen();
  void showPlan(const std::shared_ptr<Plan>& plan);
  void undoChosen();

  std::vector<ListedRecord> records_;
  Undo undo_;
  std::shared_ptr<Plan> plan_;  // the plan being worked out or shown
  QTableWidget* batchList_;
  QTableWidget* planList_;
  QLabel* planLabel_;
  QPushButton* undoButton_;
};

// What a row of the list of batches says: its start in local time, the
// destination folder, the number of files and the settings in words.
QString batchStartText(const BatchRecord& record);

}  // namespace sarumo
