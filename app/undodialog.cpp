/*
 * Lists recorded batches and shows what undoing the current one would do to its files. Choosing a
 * row drops the previous Plan and starts a dry run of UndoBatch on a detached thread, which posts
 * its report back to the dialog's thread, where showPlan fills the second table. Both sides share
 * the Plan, so the thread can outlive the dialog. The undo button comes on only for a finished
 * plan that changes something; pressing it closes the dialog and passes the record to the
 * callback.
 */
#include "app/undodialog.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/foldertree.h"
#include "convert/result_texts.h"

namespace sarumo {

// The dry run of one batch, worked out on a thread of its own. The dialog
// never waits for it: one that is no longer wanted is told to stop, and its
// result dropped.
struct UndoDialog::Plan {
  // A copy, so the thread needs nothing from records_, which goes away with the dialog.
  BatchRecord record;
  // Atomic because the dialog sets it without the mutex while UndoBatch may be reading it through
  // options.Cancel.
  std::atomic<bool> stop{false};
  // Guards `dialog`. The thread holds it from the null check until its call is posted, so the
  // dialog can't be destroyed in between.
  std::mutex mutex;
  UndoDialog* dialog = nullptr;  // null once the dialog no longer wants it
  UndoReport report;
  // Set and read on the dialog's thread only, hence outside the mutex.
  bool done = false;
};

namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

QTableWidgetItem* cell(const QString& value) {
  auto* item = new QTableWidgetItem(value);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

QTableWidget* table(const QStringList& headings, const char* name, QWidget* parent) {
  auto* t = new QTableWidget(0, static_cast<int>(headings.size()), parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setHorizontalHeaderLabels(headings);
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setWordWrap(false);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

}  // namespace

QString batchStartText(const BatchRecord& record) {
  std::tm local{};
  if (!os::LocalTime(record.StartedSeconds, local)) return text(record.Started);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
  return QString::fromLatin1(buffer);
}

UndoDialog::UndoDialog(std::vector<ListedRecord> records, Undo undo, QWidget* parent)
    : QDialog(parent), records_(std::move(records)), undo_(std::move(undo)) {
  setObjectName(QStringLiteral("UndoDialog"));
  setWindowTitle(QStringLiteral("元に戻す"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("元に戻す変換作業を選んで下さい。"), this));
  batchList_ = table({QStringLiteral("日時"), QStringLiteral("保存先フォルダ"),
                      QStringLiteral("件数"), QStringLiteral("設定")},
                     "BatchList", this);
  batchList_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(batchList_, 1);
  planLabel_ = new QLabel(this);
  planLabel_->setObjectName(QStringLiteral("PlanLabel"));
  planLabel_->setWordWrap(true);
  layout->addWidget(planLabel_);
  planList_ =
      table({QStringLiteral("保存先"), QStringLiteral("元に戻すと"), QStringLiteral("理由")},
            "PlanList", this);
  planList_->setSelectionMode(QAbstractItemView::NoSelection);
  layout->addWidget(planList_, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  undoButton_ = new QPushButton(QStringLiteral("元に戻す"), this);
  undoButton_->setObjectName(QStringLiteral("UndoButton"));
  undoButton_->setEnabled(false);
  auto* closeButton = new QPushButton(QStringLiteral("閉じる"), this);
  closeButton->setObjectName(QStringLiteral("CloseButton"));
  buttons->addWidget(undoButton_);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);
  resize(760, 520);

  // Rows must exist before setItem. Row r stays index r of records_, which choose() and
  // batchChosen() rely on, so the table must not be sorted.
  batchList_->setRowCount(static_cast<int>(records_.size()));
  for (int r = 0; r < static_cast<int>(records_.size()); ++r) {
    const ListedRecord& listed = records_[static_cast<std::size_t>(r)];
    const BatchRecord& record = listed.Record;
    // A record with a problem still gets its row, named by its file, so that rows and indexes keep
    // matching.
    if (listed.Problem != RecordProblem::kNone) {
      batchList_->setItem(r, 0, cell(pathText(PathText(record.Path.filename()))));
      batchList_->setItem(r, 3,
                          cell(listed.Problem == RecordProblem::kNewer
                                   ? QStringLiteral("新しいバージョンの記録です")
                                   : QStringLiteral("記録が壊れています")));
      continue;
    }
    batchList_->setItem(r, 0, cell(batchStartText(record)));
    batchList_->setItem(r, 1, cell(text(ShownPathText(record.DestinationFolder))));
    batchList_->setItem(r, 2, cell(QString::number(record.Files.size())));
    QString settings = text(SettingsInJapanese(record.Settings));
    if (!record.Undone.empty()) settings = QStringLiteral("（元に戻し済み）") + settings;
    batchList_->setItem(r, 3, cell(settings));
  }
  batchList_->resizeColumnsToContents();
  if (records_.empty()) planLabel_->setText(QStringLiteral("記録された変換作業はありません。"));

  connect(batchList_, &QTableWidget::currentCellChanged, this, [this] { batchChosen(); });
  connect(undoButton_, &QPushButton::clicked, this, [this] { undoChosen(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { reject(); });
  // Comes after the connects: making the first cell current is what starts the first plan.
  if (!records_.empty()) batchList_->setCurrentCell(0, 0);
}

UndoDialog::~UndoDialog() {
  if (plan_) {
    // Doesn't wait for the dry run to end, at most for the thread to finish posting. A call
    // already queued is discarded by Qt with the dialog.
    plan_->stop = true;
    const std::lock_guard lock(plan_->mutex);
    plan_->dialog = nullptr;
  }
}

void UndoDialog::choose(const std::filesystem::path& path) {
  for (int r = 0; r < static_cast<int>(records_.size()); ++r) {
    if (records_[static_cast<std::size_t>(r)].Record.Path == path) {
      // The change of current cell runs batchChosen(); an unlisted path leaves the choice as it
      // was.
      batchList_->setCurrentCell(r, 0);
      return;
    }
  }
}

bool UndoDialog::planning() const {
  return plan_ && !plan_->done;
}

void UndoDialog::batchChosen() {
  if (plan_) {
    plan_->stop = true;
    const std::lock_guard lock(plan_->mutex);
    plan_->dialog = nullptr;
  }
  // The thread's own shared_ptr keeps the old Plan alive until it ends.
  plan_.reset();
  planList_->setRowCount(0);
  undoButton_->setEnabled(false);
  const int row = batchList_->currentRow();
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  const ListedRecord& listed = records_[static_cast<std::size_t>(row)];
  if (listed.Problem != RecordProblem::kNone) {
    planLabel_->setText(listed.Problem == RecordProblem::kNewer
                            ? QStringLiteral("この記録は新しいバージョンの Sarumo で作られたため、"
                                             "元に戻せません。")
                            : QStringLiteral("この記録は壊れているため、元に戻せません。"));
    return;
  }
  if (!listed.Record.Undone.empty()) {
    planLabel_->setText(text(UndoRefusalReason(UndoRefusal::kAlreadyUndone)));
    return;
  }
  planLabel_->setText(QStringLiteral("元に戻すとどうなるかを調べています..."));
  auto plan = std::make_shared<Plan>();
  plan->record = listed.Record;
  plan->dialog = this;
  plan_ = plan;
  try {
    std::thread([plan] {
      UndoOptions options;
      options.DryRun = true;
      options.Cancel = &plan->stop;
      // Declared outside the try: when UndoBatch throws, an empty report is still posted, so
      // planning() ends and the button stays off.
      UndoReport report;
      try {
        report = UndoBatch(plan->record, options);
      } catch (...) {
        // Out of memory: nothing is shown.
      }
      const std::lock_guard lock(plan->mutex);
      plan->report = std::move(report);
      UndoDialog* dialog = plan->dialog;
      if (dialog == nullptr) return;
      // Queued, because widgets may be touched only on the dialog's thread. The captured plan
      // keeps the report alive until then.
      QMetaObject::invokeMethod(
          dialog, [dialog, plan] { dialog->showPlan(plan); }, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error&) {
    // The thread couldn't be started: without a plan, planning() is false and undoChosen() does
    // nothing.
    plan_.reset();
    planLabel_->setText(QStringLiteral("調べることができませんでした。"));
  }
}

void UndoDialog::showPlan(const std::shared_ptr<Plan>& plan) {
  // A call posted just before another row was chosen can still arrive; it no longer matches plan_
  // and is dropped.
  if (plan != plan_) return;
  plan->done = true;
  // Read without the lock: the thread wrote it before posting this call and doesn't touch it
  // afterwards.
  const UndoReport& report = plan->report;
  planList_->setRowCount(static_cast<int>(report.Results.size()));
  std::size_t changes = 0;
  for (int r = 0; r < static_cast<int>(report.Results.size()); ++r) {
    const UndoFileResult& result = report.Results[static_cast<std::size_t>(r)];
    planList_->setItem(r, 0, cell(text(ShownPathText(result.Destination))));
    planList_->setItem(r, 1, cell(text(UndoPlanLabel(result.Outcome))));
    planList_->setItem(r, 2, cell(text(UndoOutcomeReason(result))));
    // Only these two outcomes count as changes. With one kRestored, one kRemoved and one other
    // result, `changes` is 2 and the button comes on.
    if (result.Outcome == UndoOutcome::kRestored || result.Outcome == UndoOutcome::kRemoved) {
      ++changes;
    }
  }
  planList_->resizeColumnsToContents();
  planLabel_->setText(
      changes > 0
          ? QStringLiteral("元に戻すと、次のようになります（%1 件を戻します）。").arg(changes)
          : QStringLiteral("元に戻せるファイルはありません。"));
  undoButton_->setEnabled(changes > 0);
}

void UndoDialog::undoChosen() {
  if (!plan_ || !plan_->done) return;
  // Copied first, so that what is passed on doesn't depend on plan_ once the dialog is closing.
  const BatchRecord record = plan_->record;
  accept();
  if (undo_) undo_(record);
}

}  // namespace sarumo
