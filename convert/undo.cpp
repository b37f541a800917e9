/*
 * Takes a batch back from its record and words what happened for the command line, the window and
 * a CSV file. UndoBatch hands the recorded files, last to first, to UndoFile, which compares what
 * is on disk with the digests in the record before it removes a destination or puts a backup in
 * its place. The UndoFileResult that comes back carries the outcome, the file it concerns and any
 * failure, and the wording functions work from that. The record is marked undone only after a real
 * run in which no file failed or was cancelled.
 */
#include "convert/undo.h"

#include <cstdio>
#include <utility>

#include "convert/in_use.h"
#include "convert/result_texts.h"
#include "convert/results_csv.h"
#include "util/file_io.h"

namespace sarumo {

namespace fs = std::filesystem;

namespace {

// Used for files that were restored or removed as well as for those left alone. Kind and Detail
// keep their empty defaults; Failed fills them in.
UndoFileResult Left(const RecordedFile& file, UndoOutcome outcome, UndoConcerns concerns) {
  UndoFileResult result;
  result.Destination = file.Destination;
  result.Backup = file.Backup;
  result.Outcome = outcome;
  result.Concerns = concerns;
  return result;
}

// A step that failed, with the system's words for why.
UndoFileResult Failed(const RecordedFile& file, FailureKind kind, UndoConcerns concerns) {
  UndoFileResult result = Left(file, UndoOutcome::kFailed, concerns);
  result.Kind = kind;
  // This is the system's last error at the time of the call, so Failed has to follow the failing
  // step before another call sets a different error.
  result.Detail = os::LastErrorText();
  return result;
}

FailureKind KindOfLastError() {
  if (os::LastErrorIsInUse()) return FailureKind::kInUse;
  if (os::LastErrorIsDiskFull()) return FailureKind::kDiskFull;
  return FailureKind::kCannotWrite;
}

// What the file at `path` is now: false when there is none (or it cannot
// be read, which the caller tells apart by `exists`).
bool Examine(const fs::path& path, os::FileIdentity& id, ContentDigest& digest, bool& exists) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a symbolic link whose target is missing still
  // counts as existing.
  exists = fs::exists(fs::symlink_status(path, ec));
  // The identity is taken before the content is read: if another file takes the name in between,
  // the later identity checks in UndoFile no longer match.
  return exists && os::IdentityOf(path, id) && DigestOfFile(path, digest);
}

}  // namespace

std::size_t UndoReport::Count(UndoOutcome outcome) const {
  std::size_t n = 0;
  for (const UndoFileResult& r : Results) n += r.Outcome == outcome ? 1 : 0;
  return n;
}

// The checks run from the destination to the backup, and the first that does not hold settles the
// outcome before anything is changed. A dry run passes through the same checks and returns
// kRemoved or kRestored as a forecast, which UndoVerb and UndoPlanLabel put into words.
UndoFileResult UndoFile(const RecordedFile& file, bool dryRun) {
  os::FileIdentity there;
  ContentDigest now;
  bool exists = false;
  if (!Examine(file.Destination, there, now, exists)) {
    if (exists) return Failed(file, FailureKind::kCannotRead, UndoConcerns::kDestination);
    return Left(file, UndoOutcome::kGone, UndoConcerns::kDestination);
  }
  if (!(now == file.Written)) {
    // What the backup was made of is still there: the batch never replaced it.
    if (file.BackupHolds && now == *file.BackupHolds) {
      return Left(file, UndoOutcome::kNotReplaced, UndoConcerns::kDestination);
    }
    return Left(file, UndoOutcome::kChanged, UndoConcerns::kDestination);
  }

  if (file.Backup.empty()) {
    // Made new by the batch: provably its own, removed while it is still
    // the file that was examined.
    if (!dryRun) {
      bool inUse = false;
      if (!RetryWhileInUse([&] { return RemoveIfStill(file.Destination, there); }, inUse)) {
        os::FileIdentity still;
        // After a failed removal the name is looked at again. If it no longer leads to the
        // examined file, the outcome is kChanged; only when that file is still there is it a
        // failure of the step.
        if (!os::IdentityOf(file.Destination, still) || !(still == there)) {
          return Left(file, UndoOutcome::kChanged, UndoConcerns::kDestination);
        }
        return Failed(file, inUse ? FailureKind::kInUse : KindOfLastError(),
                      UndoConcerns::kDestination);
      }
    }
    return Left(file, UndoOutcome::kRemoved, UndoConcerns::kDestination);
  }

  os::FileIdentity kept;
  ContentDigest held;
  if (!Examine(file.Backup, kept, held, exists)) {
    if (exists) return Failed(file, FailureKind::kCannotRead, UndoConcerns::kBackup);
    return Left(file, UndoOutcome::kGone, UndoConcerns::kBackup);
  }
  // A record that does not say what the backup held gives nothing to compare with, so such a
  // backup is treated like a changed one and stays where it is.
  if (!file.BackupHolds || !(held == *file.BackupHolds)) {
    return Left(file, UndoOutcome::kChanged, UndoConcerns::kBackup);
  }
  if (!dryRun) {
    // The backup takes the name back in one step, only while the name
    // still holds the file that was examined; a file another program holds
    // for a moment is waited for.
    os::FileIdentity still;
    if (!os::IdentityOf(file.Destination, still) || !(still == there)) {
      return Left(file, UndoOutcome::kChanged, UndoConcerns::kDestination);
    }
    bool inUse = false;
    if (!RetryWhileInUse([&] { return os::Replace(file.Backup, file.Destination); }, inUse)) {
      return Failed(file, inUse ? FailureKind::kInUse : KindOfLastError(),
                    UndoConcerns::kDestination);
    }
    std::string why;
    // The backup already has the name at this point, so a folder that cannot be synced does not
    // alter the outcome, and the text in `why` is dropped.
    DiskSync::Default().Folder(file.Destination.parent_path(), why);
  }
  return Left(file, UndoOutcome::kRestored, UndoConcerns::kDestination);
}

UndoReport UndoBatch(const BatchRecord& record, const UndoOptions& options) {
  UndoReport report;
  if (!record.Undone.empty()) {
    report.Refusal = UndoRefusal::kAlreadyUndone;
    return report;
  }
  const std::size_t total = record.Files.size();
  bool whole = true;
  for (std::size_t i = 0; i < total; ++i) {
    // With three files, i = 0 takes Files[2]. If a batch wrote one destination twice, this order
    // matters: undoing the later entry brings back what the earlier one wrote, which is what the
    // earlier entry's digest check expects.
    const RecordedFile& file = record.Files[total - 1 - i];
    UndoFileResult result;
    // The loop goes on after a stop, so Results still gets one entry per recorded file and
    // Finished is called for each of them.
    if (options.Cancel != nullptr && options.Cancel->load()) {
      result = Left(file, UndoOutcome::kCancelled, UndoConcerns::kDestination);
    } else {
      result = UndoFile(file, options.DryRun);
    }
    // Files that were changed, gone or not replaced count as handled, since another run would not
    // treat them differently. After a partial undo a second run is possible: a restored file now
    // matches BackupHolds and gives kNotReplaced, a removed one gives kGone, and neither prevents
    // the marking.
    if (result.Outcome == UndoOutcome::kFailed || result.Outcome == UndoOutcome::kCancelled) {
      whole = false;
    }
    report.Results.push_back(std::move(result));
    // The index counts in undo order, not in the order of the record. The reference points into
    // Results, which may move when it grows, so a callback that needs the result later must copy
    // it.
    if (options.Finished) options.Finished(i, total, report.Results.back());
  }
  // A record without files is marked too, as `whole` stays true. The mark goes to the file at
  // record.Path; the record in memory is const and keeps its empty Undone, so a second undo is
  // refused only with a record read again.
  if (!options.DryRun && whole) {
    report.Marked = MarkBatchRecordUndone(record.Path, RecordTimeNow());
  }
  return report;
}

// The switch has no default, so that compilers can warn when a new outcome lacks a name. The
// return after it serves values outside the enum; the other switches here are built the same way.
const char* UndoOutcomeName(UndoOutcome outcome) {
  switch (outcome) {
    case UndoOutcome::kRestored:
      return "restored";
    case UndoOutcome::kRemoved:
      return "removed";
    case UndoOutcome::kChanged:
      return "changed-since";
    case UndoOutcome::kGone:
      return "gone";
    case UndoOutcome::kNotReplaced:
      return "not-replaced";
    case UndoOutcome::kFailed:
      return "failed";
    case UndoOutcome::kCancelled:
      return "cancelled";
  }
  return "failed";
}

const char* UndoVerb(UndoOutcome outcome, bool dryRun) {
  switch (outcome) {
    case UndoOutcome::kRestored:
      return dryRun ? "would restore" : "restored";
    case UndoOutcome::kRemoved:
      return dryRun ? "would remove" : "removed";
    case UndoOutcome::kChanged:
    case UndoOutcome::kGone:
    case UndoOutcome::kNotReplaced:
    case UndoOutcome::kCancelled:
      return dryRun ? "would leave" : "left";
    case UndoOutcome::kFailed:
      return dryRun ? "would fail" : "failed";
  }
  return "left";
}

std::string UndoOutcomeText(const UndoFileResult& r) {
  const bool backup = r.Concerns == UndoConcerns::kBackup;
  const std::string its = "its backup " + PathText(r.Backup);
  switch (r.Outcome) {
    case UndoOutcome::kRestored:
      return "the previous file is back (from " + PathText(r.Backup) + ")";
    case UndoOutcome::kRemoved:
      return "the batch made it new";
    case UndoOutcome::kChanged:
      return (backup ? its + " changed" : "changed") + " since the batch: left as it is";
    case UndoOutcome::kGone:
      return backup ? its + " is gone: left as it is" : "gone since the batch";
    case UndoOutcome::kNotReplaced:
      return "the batch never replaced it: nothing to undo";
    case UndoOutcome::kFailed:
      // A backup that could not be read, with the detail "Permission denied", gives "cannot read
      // its backup", the path, and "(Permission denied)". Without a detail the parentheses are
      // left out.
      return std::string(r.Kind == FailureKind::kCannotRead ? "cannot read " : "cannot change ") +
             (backup ? its : std::string("it")) + (r.Detail.empty() ? "" : " (" + r.Detail + ")");
    case UndoOutcome::kCancelled:
      return "stopped before it";
  }
  return "";
}

std::string UndoOutcomeLabel(UndoOutcome outcome) {
  switch (outcome) {
    case UndoOutcome::kRestored:
      return "戻しました";
    case UndoOutcome::kRemoved:
      return "削除しました";
    case UndoOutcome::kChanged:
      return "変更されていたため残しました";
    case UndoOutcome::kGone:
      return "なくなっていました";
    case UndoOutcome::kNotReplaced:
      return "変換されていませんでした";
    case UndoOutcome::kFailed:
      return "戻せませんでした";
    case UndoOutcome::kCancelled:
      return "未処理";
  }
  return "";
}

// Has to cover the same outcomes as UndoOutcomeLabel, worded as what will happen, because a dry
// run returns the same values as a real undo.
std::string UndoPlanLabel(UndoOutcome outcome) {
  switch (outcome) {
    case UndoOutcome::kRestored:
      return "元に戻します";
    case UndoOutcome::kRemoved:
      return "削除します";
    case UndoOutcome::kChanged:
      return "変更されているため残します";
    case UndoOutcome::kGone:
      return "なくなっているため何もしません";
    case UndoOutcome::kNotReplaced:
      return "変換されていないため何もしません";
    case UndoOutcome::kFailed:
      return "戻せません";
    case UndoOutcome::kCancelled:
      return "未処理";
  }
  return "";
}

std::string UndoOutcomeReason(const UndoFileResult& r) {
  const std::string destination = "「" + ShownPathText(r.Destination) + "」";
  const std::string backup = "「" + ShownPathText(r.Backup) + "」";
  switch (r.Outcome) {
    case UndoOutcome::kRestored:
      return "バックアップ" + backup + "を元の名前に戻しました";
    case UndoOutcome::kRemoved:
      return "変換で新しく作った図面なので削除しました";
    case UndoOutcome::kChanged:
      return r.Concerns == UndoConcerns::kBackup
                 ? "バックアップ" + backup + "が変換の後で変更されているため、そのままにしました"
                 : destination + "は変換の後で変更されているため、そのままにしました";
    case UndoOutcome::kGone:
      return r.Concerns == UndoConcerns::kBackup
                 ? "バックアップ" + backup + "がなくなっているため、戻せません"
                 : destination + "はなくなっています";
    case UndoOutcome::kNotReplaced:
      return "変換作業が途中で止まり、このファイルは置き換えられていませんでした";
    case UndoOutcome::kFailed:
      // FailureReason takes a FileOutcome as well as the kind, so one is chosen here: a failed
      // read passes as a failed load, every other kind as a failed save. The system's own words
      // are not included; the CSV has a column for them.
      return (r.Concerns == UndoConcerns::kBackup ? "バックアップ" + backup : destination) + "：" +
             FailureReason(r.Kind == FailureKind::kCannotRead ? FileOutcome::kLoadFailed
                                                              : FileOutcome::kSaveFailed,
                           r.Kind);
    case UndoOutcome::kCancelled:
      return "中止したため戻していません";
  }
  return "";
}

std::string UndoRefusalText(UndoRefusal refusal) {
  switch (refusal) {
    case UndoRefusal::kNone:
      return "";
    case UndoRefusal::kAlreadyUndone:
      return "this batch was undone already; nothing was changed";
  }
  return "";
}

std::string UndoRefusalReason(UndoRefusal refusal) {
  switch (refusal) {
    case UndoRefusal::kNone:
      return "";
    case UndoRefusal::kAlreadyUndone:
      return "この変換作業はすでに元に戻してあります。何も変更しませんでした。";
  }
  return "";
}

std::string UndoSummary(const UndoReport& report) {
  struct Part {
    UndoOutcome Outcome;
    const char* Words;
  };
  // The order of the rows is the order of the text. An outcome without a row would be left out of
  // the summary without notice.
  static constexpr Part kParts[] = {
      {UndoOutcome::kRestored, "戻した"},
      {UndoOutcome::kRemoved, "新しく作った図面を削除した"},
      {UndoOutcome::kChanged, "変更されていたため残した"},
      {UndoOutcome::kGone, "なくなっていた"},
      {UndoOutcome::kNotReplaced, "変換されていなかった"},
      {UndoOutcome::kFailed, "戻せなかった"},
      {UndoOutcome::kCancelled, "未処理"},
  };
  std::string text;
  for (const Part& part : kParts) {
    const std::size_t n = report.Count(part.Outcome);
    // The first always, to say how many came back; the others when there are some.
    if (n == 0 && part.Outcome != UndoOutcome::kRestored) continue;
    if (!text.empty()) text += "、";
    // Three restored and one failed give "戻した 3件、戻せなかった 1件"; an empty report gives "戻した 0件".
    text += std::string(part.Words) + " " + std::to_string(n) + "件";
  }
  return text;
}

// Options of the other direction are not mentioned even when set. Direction 0 with MakeMarkers 1,
// shape 2, scale 1.5 and only blocks included gives "temporary to real, as markers of shape 2
// scale 1.5, blocks".
std::string SettingsInWords(const ConversionSettings& s) {
  std::string text;
  if (s.Direction == 0) {
    text = "temporary to real";
    if (s.MakeMarkers != 0) {
      char scale[32];
      // %g keeps six significant digits, so 1234567 shows as 1.23457e+06: enough for display, but
      // not a value to read back.
      std::snprintf(scale, sizeof scale, "%g", s.DisplayScale);
      text += ", as markers of shape " + std::to_string(s.MarkerShape) + " scale " + scale;
    }
  } else {
    text = "real to temporary";
    if (s.ReverseMarkers != 0) text += ", markers too";
    if (s.ReverseEndMarkers != 0) text += ", end markers too";
  }
  if (s.IncludeSxfDimensions != 0) text += ", SXF dimensions";
  if (s.IncludeBlocks != 0) text += ", blocks";
  return text;
}

std::string SettingsInJapanese(const ConversionSettings& s) {
  static constexpr const char* kShapes[kMarkerShapeCount] = {"＊", "○", "・", "＋", "□", "△", "×"};
  std::string text;
  if (s.Direction == 0) {
    text = "仮点→実点";
    if (s.MakeMarkers != 0) {
      char scale[32];
      std::snprintf(scale, sizeof scale, "%g", s.DisplayScale);
      // Guards the array access: settings that did not go through ClampSettings may hold a shape
      // outside 0..6, and those show as the first one.
      const int shape = s.MarkerShape >= 0 && s.MarkerShape < kMarkerShapeCount ? s.MarkerShape : 0;
      text += "（点マーカー " + std::string(kShapes[shape]) + "、表示倍率 " + scale + "）";
    }
  } else {
    text = "実点→仮点";
    // Whichever option comes first opens the parenthesis and the last line closes it: both give
    // "（点マーカーも・端点も）", the second alone "（点マーカー端点も）".
    if (s.ReverseMarkers != 0) text += "（点マーカーも";
    if (s.ReverseEndMarkers != 0) text += s.ReverseMarkers != 0 ? "・端点も" : "（点マーカー端点も";
    if (s.ReverseMarkers != 0 || s.ReverseEndMarkers != 0) text += "）";
  }
  if (s.IncludeSxfDimensions != 0) text += "、寸法図形内も";
  if (s.IncludeBlocks != 0) text += "、ブロック図形内も";
  return text;
}

std::string UndoResultsCsv(const std::vector<UndoFileResult>& results) {
  // A hexadecimal escape takes in every hex digit that follows, so the header text right after
  // \xBF must not begin with 0-9, a-f or A-F. The columns here and the fields of each row below
  // must stay in the same order.
  std::string csv = "\xEF\xBB\xBF保存先,バックアップ,結果,理由,詳細\r\n";
  for (const UndoFileResult& r : results) {
    csv += CsvField(ShownPathText(r.Destination)) + "," +
           CsvField(r.Backup.empty() ? std::string() : ShownPathText(r.Backup)) + "," +
           CsvField(UndoOutcomeLabel(r.Outcome)) + "," + CsvField(UndoOutcomeReason(r)) + "," +
           CsvField(r.Detail) + "\r\n";
  }
  return csv;
}

SavedResults SaveUndoResultsCsv(const fs::path& path, const std::vector<UndoFileResult>& results,
                                const FileWriter& writer) {
  // Every path of the undo is barred as a target, whatever its outcome, including the names of
  // backups that have already moved back. Empty backup paths are not names of files and are
  // skipped.
  std::vector<fs::path> inUse;
  for (const UndoFileResult& r : results) {
    inUse.push_back(r.Destination);
    if (!r.Backup.empty()) inUse.push_back(r.Backup);
  }
  return SaveCsv(CheckOutputPath(path, inUse), UndoResultsCsv(results), writer);
}

}  // namespace sarumo
