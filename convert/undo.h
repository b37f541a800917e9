// Undoing a batch from its record (convert/batch_record.h), file by file,
// newest first, without touching what anyone did after it:
//
//  - the destination still holds exactly what the batch wrote there, and
//    the batch kept the previous file as a backup that still holds what it
//    held: the backup takes the destination's name back, in one step (the
//    name never goes missing);
//  - the destination holds what the batch wrote, and there was nothing
//    there before: the drawing the batch made is removed;
//  - anything else (the destination or the backup changed since, or gone,
//    or never replaced because the batch was stopped before it): the file
//    is left exactly as it is, and said so.
//
// The dry run and the undo call the same function for each file
// (UndoFile); the dry run writes nothing.
//
//   BatchRecord record;
//   if (ReadBatchRecord(path, record) != RecordProblem::kNone) { ... }
//   UndoReport report = UndoBatch(record, {});
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/batch_record.h"
#include "convert/failure.h"
#include "convert/results_csv.h"

namespace sarumo {

enum class UndoOutcome : std::uint8_t {
  kRestored,     // the backup is back at the destination's name
  kRemoved,      // the drawing the batch made new there is removed
  kChanged,      // changed since the batch: left as it is
  kGone,         // gone since the batch: nothing to put back
  kNotReplaced,  // the batch never replaced it (it was stopped first): nothing to undo
  kFailed,       // the step could not be done: left as it was
  kCancelled,    // not reached: the undo was stopped first
};

// Which file an outcome speaks of.
enum class UndoConcerns : std::uint8_t { kDestination, kBackup };

struct UndoFileResult {
  std::filesystem::path Destination;
  std::filesystem::path Backup;  // the batch's backup of it; empty when it made the file new
  UndoOutcome Outcome = UndoOutcome::kCancelled;
  UndoConcerns Concerns = UndoConcerns::kDestination;
  FailureKind Kind = FailureKind::kNone;  // why a step failed (kFailed)
  std::string Detail;                     // the system's words for why a step failed
};

// Why a whole undo is refused before any file is looked at.
enum class UndoRefusal : std::uint8_t {
  kNone,
  kAlreadyUndone,  // the record says the batch was undone already
};

struct UndoReport {
  UndoRefusal Refusal = UndoRefusal::kNone;
  std::vector<UndoFileResult> Results;  // newest file first
  bool Marked = false;                  // the record now says the batch was undone
  std::size_t Count(UndoOutcome outcome) const;
};

struct UndoOptions {
  bool DryRun = false;
  // When set and true, the files not yet reached are left (kCancelled).
  const std::atomic<bool>* Cancel = nullptr;
  // Called after each file, on the calling thread.
  std::function<void(std::size_t index, std::size_t total, const UndoFileResult&)> Finished;
};

// What undoing `file` does, done unless `dryRun`. The one decision of the
// dry run and the undo.
UndoFileResult UndoFile(const RecordedFile& file, bool dryRun);

// Undoes the batch of `record`, newest file first. When every file was
// handled (none failed, none left by a stop), the record is marked undone,
// so that a second undo changes nothing and says so.
UndoReport UndoBatch(const BatchRecord& record, const UndoOptions& options);

// A stable lower-case name for machine-readable output: "restored",
// "removed", "changed-since", "gone", "not-replaced", "failed", "cancelled".
const char* UndoOutcomeName(UndoOutcome outcome);
// The English verb of a line of the command line: "restored", "removed",
// "left", "failed"; with `dryRun` "would restore", "would remove", ...
const char* UndoVerb(UndoOutcome outcome, bool dryRun);
// An English phrase for the command line, e.g. "changed since the batch:
// left as it is".
std::string UndoOutcomeText(const UndoFileResult& result);
// Japanese, for the window and the report: a word for a column
// ("戻しました", "変更されていたため残しました", ...) and a sentence that
// says which file and why.
std::string UndoOutcomeLabel(UndoOutcome outcome);
// The same word for what a dry run found the undo would do: "元に戻します",
// "削除します", "変更されているため残します", ...
std::string UndoPlanLabel(UndoOutcome outcome);
std::string UndoOutcomeReason(const UndoFileResult& result);
std::string UndoRefusalText(UndoRefusal refusal);    // English
std::string UndoRefusalReason(UndoRefusal refusal);  // Japanese
// The window's summary of an undo: "戻した 3件、変更されていたため残した 1件"
// and the counts of the other outcomes there were.
std::string UndoSummary(const UndoReport& report);

// The settings of a batch in a few words: English for the command line,
// Japanese for the window.
std::string SettingsInWords(const ConversionSettings& settings);
std::string SettingsInJapanese(const ConversionSettings& settings);

// The results of an undo as a CSV file for spreadsheets, as the batch's
// results are written (convert/results_csv.h): 保存先, バックアップ, 結果,
// 理由, 詳細.
std::string UndoResultsCsv(const std::vector<UndoFileResult>& results);
// Writes UndoResultsCsv at `path` as SaveResultsCsv writes a batch's: never
// over a drawing, nor over a destination or backup of the undo.
SavedResults SaveUndoResultsCsv(const std::filesystem::path& path,
                                const std::vector<UndoFileResult>& results,
                                const FileWriter& writer = FileWriter::Durable());

}  // namespace sarumo
