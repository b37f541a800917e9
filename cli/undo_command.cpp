// sarumo-cli undo: takes a batch back, file by file, from its record.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/settings_options.h"
#include "convert/batch_record.h"
#include "convert/output_path.h"
#include "convert/undo.h"
#include "util/os.h"

namespace sarumo::cli {

const char* const kUndoHelp =
    "Usage: sarumo-cli undo [--dry-run] [--json] [--report FILE.csv] [BATCH]\n"
    "       sarumo-cli undo --list\n"
    "Takes back a batch of convert (or of the window) file by file, newest first,\n"
    "from the record the batch kept. BATCH is a number that --list shows (1, the\n"
    "newest batch, when it is left out) or a record's file.\n"
    "  - a destination that still holds exactly what the batch wrote, whose backup\n"
    "    still holds what it held: the backup takes the destination's name back,\n"
    "    in one step;\n"
    "  - a destination that holds what the batch wrote where nothing was before:\n"
    "    removed, the batch made it;\n"
    "  - anything else (changed since the batch, or gone): left exactly as it is,\n"
    "    and said so. Nothing anyone did after the batch is lost.\n"
    "An undone batch says so in its record; undoing it again changes nothing.\n"
    "\n"
    "  --list                   the recorded batches, newest first: number, start\n"
    "                           (local time), destination folder, files, settings\n"
    "  --dry-run                say what the undo would do, and change nothing\n"
    "  --report FILE.csv        also write the results as CSV for spreadsheets\n"
    "                           (UTF-8 with a byte order mark; Japanese reasons)\n"
    "  --json                   print the results as one JSON document: {\"batch\":\n"
    "                           {\"record\", \"started\", \"destination\"}, \"files\":\n"
    "                           [{\"destination\", \"backup\", \"outcome\", \"concerns\",\n"
    "                           \"kind\", \"detail\"}...], \"summary\": {...}}; a refused\n"
    "                           undo gives {\"refused\": {\"kind\", \"reason\"}, \"files\": []}\n"
    "  -h, --help               show this help\n"
    "\n"
    "The records are kept in the folder SARUMO_BATCH_RECORDS names, or else in\n"
    "$XDG_STATE_HOME/sarumo/batches (~/.local/state/sarumo/batches); on Windows\n"
    "%LOCALAPPDATA%\\Sarumo\\batches, or a batches folder beside sarumo-cli.exe where\n"
    "it is unpacked from the zip. The last 50 are kept. Exit status: 0 when every\n"
    "file of the batch was put back or needed nothing, 1 when some file was left\n"
    "or failed, 2 for a usage error, a record that cannot be taken (damaged, or of\n"
    "a newer version) or a batch undone already.\n";

namespace {

namespace fs = std::filesystem;

// A record's start as local time, "2026/12/18 16:12:03".
std::string LocalStart(const BatchRecord& record) {
  std::tm local{};
  // When the local time cannot be had, the record's own Started text is shown instead.
  if (!os::LocalTime(record.StartedSeconds, local)) return record.Started;
  char text[32];
  // The text takes 19 characters and a terminator, 20 bytes of the 32.
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// The number printed is the position in ListBatchRecords plus one. RunUndo calls the same function
// to turn a number back into a record, so both must keep using its order unfiltered. A batch
// recorded between the two calls can shift the numbers.
int ListRecords(const fs::path& folder) {
  const std::vector<ListedRecord> records = ListBatchRecords(folder);
  if (records.empty()) {
    std::printf("no batches are recorded in %s\n", PrintablePath(PathText(folder)).c_str());
    return kExitOk;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ListedRecord& listed = records[i];
    const BatchRecord& r = listed.Record;
    std::string line = std::to_string(i + 1) + "\t";
    // A record with a problem keeps its number, or those after it would no longer match what
    // RunUndo looks up. Its file name and the problem are shown in place of its contents.
    if (listed.Problem != RecordProblem::kNone) {
      line += PrintablePath(PathText(r.Path.filename())) + "\t" + RecordProblemText(listed.Problem);
    } else {
      line += LocalStart(r) + "\t" + PrintablePath(PathText(r.DestinationFolder)) + "\t" +
              std::to_string(r.Files.size()) + (r.Files.size() == 1 ? " file" : " files") + "\t" +
              SettingsInWords(r.Settings);
      if (!r.Undone.empty()) line += "\t(undone)";
    }
    std::printf("%s\n", line.c_str());
  }
  // The lines may still be in the buffer, so a failed flush is where a broken output shows.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

std::string UndoLine(const UndoFileResult& r, bool dryRun) {
  return std::string(UndoVerb(r.Outcome, dryRun)) + ": " + PrintablePath(PathText(r.Destination)) +
         ": " + PrintablePath(UndoOutcomeText(r));
}

// An empty path becomes null, so a file without a backup still has its "backup" key. JSON text
// must be Unicode, so a path that is not valid UTF-8 gets a second key, such as "backup_bytes",
// with its exact bytes in hex.
void PathJson(JsonWriter& json, const std::string& key, const fs::path& path) {
  json.Key(key);
  if (path.empty()) {
    json.Null();
    return;
  }
  const std::string text = PathText(path);
  json.String(text);
  if (!IsUtf8(text)) json.Key(key + "_bytes").String(HexBytes(text));
}

// Built after the undo has ended, from the record for the batch's identity and from the report for
// what happened to each file. The paths are written as they are, without the PrintablePath used
// for the terminal.
std::string UndoJson(const BatchRecord& record, const UndoReport& report) {
  JsonWriter json;
  json.BeginObject();
  json.Key("batch").BeginObject();
  PathJson(json, "record", record.Path);
  json.Key("started").String(record.Started);
  PathJson(json, "destination", record.DestinationFolder);
  json.EndObject();
  json.Key("files").BeginArray();
  for (const UndoFileResult& r : report.Results) {
    json.BeginObject();
    PathJson(json, "destination", r.Destination);
    PathJson(json, "backup", r.Backup);
    json.Key("outcome").String(UndoOutcomeName(r.Outcome));
    json.Key("concerns").String(r.Concerns == UndoConcerns::kBackup ? "backup" : "destination");
    json.Key("kind").String(FailureKindName(r.Kind));
    json.Key("detail").String(r.Detail);
    json.EndObject();
  }
  json.EndArray();
  json.Key("summary").BeginObject();
  json.Key("files").Number(static_cast<std::uint64_t>(report.Results.size()));
  // The outcomes are listed by hand. One added to the enum must be added here too, or the counts
  // will no longer add up to "files".
  for (UndoOutcome o :
       {UndoOutcome::kRestored, UndoOutcome::kRemoved, UndoOutcome::kChanged, UndoOutcome::kGone,
        UndoOutcome::kNotReplaced, UndoOutcome::kFailed, UndoOutcome::kCancelled}) {
    std::string key = UndoOutcomeName(o);
    // Summary keys use underscores where the outcome names have hyphens; the "outcome" values
    // above keep the hyphens.
    for (char& c : key) c = c == '-' ? '_' : c;
    json.Key(key).Number(static_cast<std::uint64_t>(report.Count(o)));
  }
  json.EndObject();
  json.EndObject();
  return json.Text();
}

// Whether the undo leaves the user with less than the whole batch taken back.
bool LeftSomething(const UndoFileResult& r) {
  // Named by exclusion: an outcome not listed here counts as left, so a new one makes the command
  // exit with failure until it is added.
  return r.Outcome != UndoOutcome::kRestored && r.Outcome != UndoOutcome::kRemoved &&
         r.Outcome != UndoOutcome::kNotReplaced;
}

}  // namespace

// Settles the options first, then finds and reads one record, and calls UndoBatch only when each
// reason to refuse has been ruled out. The refusals above that call return before any file of the
// batch is touched.
int RunUndo(const std::vector<std::string>& args) {
  ParsedArgs parsed = ScanArgs(args, {"report"}, {"list", "dry-run", "json", "help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  bool list = false, dryRun = false, json = false;
  std::optional<fs::path> reportPath;
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "help" || o.Name == "h") {
      std::fputs(kUndoHelp, stdout);
      return kExitOk;
    }
    if (o.Name == "list") list = true;
    if (o.Name == "dry-run") dryRun = true;
    if (o.Name == "json") json = true;
    if (o.Name == "report") reportPath = PathFromText(*o.Value);
  }
  if (parsed.Operands.size() > 1) return UsageError("undo takes one batch at most");
  const fs::path folder = BatchRecordsFolder();
  if (list) {
    // Options that would have no effect on a listing are refused rather than ignored.
    if (dryRun || json || reportPath || !parsed.Operands.empty()) {
      return UsageError("--list takes no batch and no other option");
    }
    return ListRecords(folder);
  }
  if (dryRun && reportPath)
    return UsageError("--report takes the results of an undo, not --dry-run");

  // The batch: a number of --list, or a record's file.
  fs::path recordPath;
  // Leaving the batch out is the same as typing 1, so both take the path for numbers below.
  const std::string chosen = parsed.Operands.empty() ? "1" : parsed.Operands[0];
  int number = 0;
  // A whole number from 1 to 1000000 is a position in the list, and anything else is a path: "0"
  // and "12a" are opened as files. A record file whose name is just "3" can be given as "./3".
  if (ParseInt(chosen, 1, 1000000, number)) {
    const std::vector<ListedRecord> records = ListBatchRecords(folder);
    if (static_cast<std::size_t>(number) > records.size()) {
      ErrorLine(records.empty() ? "no batch is recorded in " + PrintablePath(PathText(folder))
                                : "there is no batch " + chosen + " (see undo --list)");
      return kExitUsage;
    }
    // The number is at least 1 here, so subtracting one cannot wrap. Only the path is taken: the
    // record is read again below, where one listed with a problem is refused.
    recordPath = records[static_cast<std::size_t>(number) - 1].Record.Path;
  } else {
    recordPath = PathFromText(chosen);
  }
  // A refused undo: the reason on stderr, and with --json one document too.
  auto refuse = [json](const char* kind, const std::string& reason, const std::string& more) {
    ErrorLine("refused: " + reason + more);
    if (json) {
      JsonWriter doc;
      doc.BeginObject();
      doc.Key("refused").BeginObject().Key("kind").String(kind).Key("reason").String(reason);
      doc.EndObject().Key("files").BeginArray().EndArray().EndObject();
      std::fputs(doc.Text().c_str(), stdout);
      std::fflush(stdout);
    }
    return kExitUsage;
  };
  BatchRecord record;
  const RecordProblem problem = ReadBatchRecord(recordPath, record);
  if (problem != RecordProblem::kNone) {
    const char* kind = problem == RecordProblem::kNewer     ? "newer-record"
                       : problem == RecordProblem::kDamaged ? "damaged-record"
                                                            : "cannot-read-record";
    return refuse(kind, RecordProblemText(problem),
                  ": " + PrintablePath(PathText(recordPath)) + "; nothing was changed");
  }
  if (!record.Undone.empty()) {
    return refuse("already-undone", UndoRefusalText(UndoRefusal::kAlreadyUndone),
                  " (at " + record.Undone + ")");
  }
  if (reportPath) {
    // The CSV must not land on a file the undo is about to compare or move, so the destinations
    // and backups of the whole batch are handed to the check. It runs before the undo, while
    // refusing still costs nothing.
    std::vector<fs::path> inUse;
    for (const RecordedFile& f : record.Files) {
      inUse.push_back(f.Destination);
      if (!f.Backup.empty()) inUse.push_back(f.Backup);
    }
    const OutputRefusal refusal = CheckOutputPath(*reportPath, inUse).Refusal;
    if (refusal != OutputRefusal::kNone) {
      return UsageError("refused --report '" + PrintablePath(PathText(*reportPath)) +
                        "': " + OutputRefusalText(refusal));
    }
  }

  // Shared by the interrupt catcher, UndoBatch through options.Cancel, and the exit status at the
  // end, so it must outlive all of them.
  std::atomic<bool> cancel{false};
  UndoOptions options;
  options.DryRun = dryRun;
  options.Cancel = &cancel;
  // With --json stdout has to stay one document, so no line is printed per file.
  if (!json) {
    options.Finished = [dryRun](std::size_t, std::size_t, const UndoFileResult& r) {
      std::printf("%s\n", UndoLine(r, dryRun).c_str());
      // Flushed line by line so that progress shows at once even when stdout is a pipe.
      std::fflush(stdout);
    };
  }
  UndoReport report;
  {
    // The inner block limits the catcher to the undo itself; it is gone before the results are
    // printed and the CSV is saved. `report` is declared outside so that it survives the block.
    os::InterruptCatcher interrupts(cancel);
    report = UndoBatch(record, options);
  }
  std::size_t left = 0;
  // `left` includes failed and cancelled files, since LeftSomething is true for both.
  for (const UndoFileResult& r : report.Results) left += LeftSomething(r) ? 1 : 0;
  if (json) {
    std::fputs(UndoJson(record, report).c_str(), stdout);
  } else {
    const std::size_t total = report.Results.size();
    // Failed files are taken out of `left` because they have a count of their own; each is in
    // `left`, so the difference cannot go below zero. With 2 restored, 1 removed, 1 changed and 1
    // failed, `left` is 2 and the line reads "2 restored, 1 removed, 1 left, 1 failed; 5 files". A
    // kNotReplaced file shows only in the total.
    std::printf("%zu restored, %zu removed, %zu left, %zu failed; %zu %s%s\n",
                report.Count(UndoOutcome::kRestored), report.Count(UndoOutcome::kRemoved),
                left - report.Count(UndoOutcome::kFailed), report.Count(UndoOutcome::kFailed),
                total, total == 1 ? "file" : "files", dryRun ? "; nothing was changed" : "");
  }
  std::fflush(stdout);
  // Without --report this is true at once. With it, the CSV is saved even after an interrupt, so
  // it tells how far the undo came.
  const bool reported =
      !reportPath || ReportWritten(SaveUndoResultsCsv(*reportPath, report.Results), *reportPath);
  if (cancel.load()) ErrorLine("interrupted");
  // An interrupt gives kExitFailed even when it came too late to leave a file behind, and so does
  // a CSV that could not be saved after a complete undo.
  return left == 0 && reported && !cancel.load() ? kExitOk : kExitFailed;
}

}  // namespace sarumo::cli
