// sarumo-cli convert: builds a batch from the command line and runs it.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/settings_options.h"
#include "convert/batch.h"
#include "convert/batch_record.h"
#include "convert/dry_run.h"
#include "convert/result_texts.h"
#include "convert/results_csv.h"
#include "convert/settings.h"
#include "listing/list_texts.h"
#include "util/os.h"
#include "util/text.h"

namespace sarumo::cli {
namespace fs = std::filesystem;

// Printed by RunConvert as it stands. The options named here, the two lists RunConvert gives to
// ScanArgs and the code that reads them have to be kept in step, as do the exit statuses described
// here with FailsRun and the end of RunConvert.
const char* const kConvertHelp =
    "Usage: sarumo-cli convert [OPTION]... --dest DIR PATH...\n"
    "Converts the JWW drawings and JWS part files given by PATH into the folder DIR.\n"
    "A PATH that is a folder gives its files in the order of names list uses (with\n"
    "--recursive then those of its sub-folders, whose structure is then mirrored\n"
    "under DIR). A file already at a\n"
    "destination path is kept as a backup with the extension .BAK (or .BK1 to .BK9\n"
    "when that .BAK was made by the same run).\n"
    "\n"
    "The settings start from the defaults, then the settings file, then the options:\n"
    "  --settings FILE.set      read the settings of FILE (section JW)\n"
    "  --to real|temporary      temporary points to real points (default), or back\n"
    "  --markers, --no-markers  real points become point markers (format 3.00 and later)\n"
    "  --shape 0-6              marker shape: 0 ＊, 1 ○, 2 ・, 3 ＋, 4 □, 5 △, 6 ×\n"
    "  --scale X                marker scale, from 1e-8 to 1e8\n"
    "  --sxf-dimensions, --no-sxf-dimensions\n"
    "                           also the points of SXF dimensions (format 4.20 and later)\n"
    "  --blocks, --no-blocks    also the points inside block definitions\n"
    "  --reverse-markers        back to temporary: point markers too\n"
    "  --reverse-end-markers    back to temporary: marker end points (dots, arrows) too\n"
    "\n"
    "  --dest DIR               destination folder; must exist and differ from every\n"
    "                           source folder\n"
    "  --jobs N                 convert N files at the same time (default: one per\n"
    "                           core, at most 4; large drawings fewer at a time, to\n"
    "                           stay within a quarter of the memory)\n"
    "  --recursive              take the files of sub-folders of folder PATHs too\n"
    "  --dry-run                write nothing: say for each file where it would be\n"
    "                           written, what would become a backup and how many\n"
    "                           points would change, with the same exit status\n"
    "  --report FILE.csv        after the batch (also one that partly failed or was\n"
    "                           interrupted), write its results to FILE.csv for\n"
    "                           spreadsheets: UTF-8 with a byte order mark, one row\n"
    "                           per file with its outcome and the reason in Japanese,\n"
    "                           the detail, the backup, the points before and after\n"
    "                           and the warnings, paths absolute; a file already\n"
    "                           there is replaced. Refused for a drawing's name\n"
    "                           (*.jw?) and for a file of the batch, judged as the\n"
    "                           system resolves the path. Not with --dry-run\n"
    "  --json                   print the results as one JSON document instead of\n"
    "                           the lines: {\"files\": [{\"source\", \"destination\",\n"
    "                           \"outcome\", \"kind\", \"reason\", \"detail\", \"backup\",\n"
    "                           \"warnings\", \"warning_reason\", \"warning\",\n"
    "                           \"points_before\", \"points_after\"}...], \"summary\": {...}};\n"
    "                           a path that is not UTF-8 also as hexadecimal bytes\n"
    "                           (\"source_bytes\"...). A refused batch gives\n"
    "                           {\"refused\": {\"kind\", \"reason\", \"path\"}, \"files\": []}.\n"
    "                           Not with --dry-run\n"
    "  -h, --help               show this help\n"
    "\n"
    "Hidden temporary files that an interrupted run on this computer left in the\n"
    "destination folders are removed first, with a line saying how many.\n"
    "Prints one line per file and a summary; shows progress on stderr when it is a\n"
    "terminal. Exit status: 0 when every drawing was converted, 1 when any was\n"
    "skipped or failed or was written without part of its content (a warning\n"
    "says what) or the report could not be written, 2 for a usage error or a\n"
    "refused batch.\n";

namespace {

// Upper bound for --jobs. The usage message in RunConvert spells it out as 256, so the two change
// together.
constexpr int kMaxJobs = 256;

// Looks at the last component alone: "a/.b/c.jww" is not hidden by this test. AddFolder keeps such
// a file out by not entering ".b".
bool IsHiddenName(const fs::path& path) {
  const std::string name = PathText(path.filename());
  return !name.empty() && name[0] == '.';
}

// Whether `a` comes before `b` in a batch: a folder's own files before its
// sub-folders, each in the order of names the list and the window use.
bool ComesBefore(const std::pair<fs::path, fs::path>& a, const std::pair<fs::path, fs::path>& b) {
  // The sub-folders are compared component by component, so the first folder name that differs
  // decides and the separator takes no part in the order.
  auto ai = a.second.begin(), bi = b.second.begin();
  for (; ai != a.second.end() && bi != b.second.end(); ++ai, ++bi) {
    const std::string an = PathText(*ai), bn = PathText(*bi);
    if (an != bn) return NameComesBefore(an, bn);
  }
  // Here one sub-folder path has run out and the other continues below it, so the shorter goes
  // first: "z.jww" in the folder itself comes before "a/b.jww". When both have run out, the files
  // share a sub-folder and their own names decide.
  if ((ai == a.second.end()) != (bi == b.second.end())) return ai == a.second.end();
  return NameComesBefore(PathText(a.first.filename()), PathText(b.first.filename()));
}

// The files a folder operand stands for, in the order of names, with the
// folder each one mirrors to relative to the operand.
bool AddFolder(BatchRequest& request, const fs::path& folder, bool recursive,
               std::vector<bool>& explicitFlags) {
  std::vector<std::pair<fs::path, fs::path>> files;  // file, sub-folder
  std::error_code ec;
  if (recursive) {
    // With this option a sub-folder that may not be read is passed over instead of ending the
    // walk.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
      if (ec) return false;
      if (IsHiddenName(it->path())) {
        // `continue` alone would drop only the folder's own entry and the walk would still go down
        // into it, so the descent is switched off first.
        if (it->is_directory(ec)) it.disable_recursion_pending();
        continue;
      }
      // The test follows links: a link to a regular file is taken, while a link to a folder is
      // left out and, by the iterator's default, not entered.
      if (!it->is_regular_file(ec)) continue;
      files.emplace_back(it->path(), it->path().parent_path().lexically_relative(folder));
    }
  } else {
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
      if (ec) return false;
      if (IsHiddenName(it->path()) || !it->is_regular_file(ec)) continue;
      files.emplace_back(it->path(), fs::path());
    }
  }
  for (auto& entry : files) {
    // lexically_relative gives "a" for "in/a/x.jww" below "in", but "." for "in/x.jww". Emptied,
    // the path has no components, which is how ComesBefore puts a folder's own files ahead of its
    // sub-folders; "." would be compared as a name.
    if (entry.second == ".") entry.second.clear();
  }
  // Directory iterators give entries in no set order, so the sort is what makes the order of a
  // batch repeatable.
  std::sort(files.begin(), files.end(), ComesBefore);
  for (auto& [file, sub] : files) {
    AddBatchFile(request, file, sub);
    // One flag goes with each AddBatchFile call, because RunConvert and PrintPlan look the flag up
    // by the index of the result. False marks a file that was found, not named.
    explicitFlags.push_back(false);
  }
  return true;
}

// "1 file", "2 files".
std::string FileCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " file" : " files");
}

// A refused batch as the one JSON document --json prints: what was refused
// and why, and no files.
std::string RefusalJson(const char* kind, const std::string& reason, const fs::path& path) {
  // The document keeps the "files" key with an empty array, so a reader can walk it without first
  // testing for a refusal. "path" is written in any case too, as null when the refusal gives no
  // path.
  JsonWriter json;
  json.BeginObject();
  json.Key("refused").BeginObject();
  json.Key("kind").String(kind);
  json.Key("reason").String(reason);
  if (!path.empty()) {
    const std::string text = PathText(path);
    json.Key("path").String(text);
    if (!IsUtf8(text)) json.Key("path_bytes").String(HexBytes(text));
  } else {
    json.Key("path").Null();
  }
  json.EndObject();
  json.Key("files").BeginArray().EndArray();
  json.EndObject();
  return json.Text();
}

// Everything but kConverted reads "skipped", cancelled files included, which agrees with the
// summary's count of total minus converted. Paths and details pass through PrintablePath, so a
// line break in a file name cannot split the line.
std::string ResultLine(const FileResult& r) {
  if (r.Outcome == FileOutcome::kConverted) {
    std::string line = "converted: " + PrintablePath(PathText(r.Source)) + " -> " +
                       PrintablePath(PathText(r.Destination));
    if (!r.Backup.empty())
      line += " (previous file kept as " + PrintablePath(PathText(r.Backup)) + ")";
    if (!r.Warning.empty()) line += " (warning: " + PrintablePath(r.Warning) + ")";
    return line;
  }
  std::string line =
      "skipped: " + PrintablePath(PathText(r.Source)) + ": " + FileOutcomeText(r.Outcome);
  if (!r.Detail.empty()) line += " (" + PrintablePath(r.Detail) + ")";
  return line;
}

// Missing counts become null rather than zeros, so a reader can tell "not known" from a drawing
// without points.
void CountsJson(JsonWriter& json, const char* key, const std::optional<PointCounts>& counts) {
  json.Key(key);
  if (!counts) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("total").Number(counts->Total);
  json.Key("temporary").Number(counts->Temporary);
  json.Key("real").Number(counts->Real);
  json.Key("markers").Number(counts->Markers);
  json.EndObject();
}

// A path, and beside it under KEY_bytes its bytes in hexadecimal when they
// are not UTF-8 (a name in Shift-JIS, say), as list --json gives names.
void PathJson(JsonWriter& json, const std::string& key, const CompactPath& path) {
  json.Key(key);
  // The key is written even without a path, so an entry has the same main keys whether or not
  // there was a backup.
  if (path.empty()) {
    json.Null();
    return;
  }
  const std::string text = ShownPathText(path);
  json.String(text);
  if (!IsUtf8(text)) json.Key(key + "_bytes").String(HexBytes(text));
}

// The results with their paths absolute, as the window's are: the report is
// read away from the folder the command ran in, and a relative name could
// start like a formula.
std::vector<FileResult> WithAbsolutePaths(std::vector<FileResult> results) {
  // Works on its own copy, so the caller's report keeps the paths as they were given. Where
  // fs::absolute fails, the path stays as it was and the other rows are still made absolute.
  for (FileResult& r : results) {
    for (CompactPath* file : {&r.Source, &r.Destination, &r.Backup}) {
      std::error_code ec;
      if (!file->empty()) {
        if (fs::path abs = fs::absolute(file->Path(), ec); !ec) *file = abs;
      }
    }
  }
  return results;
}

// The batch's results as one document: each file with its outcome and kind
// by their stable names, the Japanese reasons the window and the report
// give, and the counts of the summary line.
std::string ResultsJson(const BatchReport& report) {
  JsonWriter json;
  json.BeginObject();
  json.Key("files").BeginArray();
  std::size_t backups = 0;
  for (const FileResult& r : report.Results) {
    // Only converted files count here, though the "backup" key below is written for any result
    // that has one.
    if (r.Outcome == FileOutcome::kConverted && !r.Backup.empty()) ++backups;
    // Either the flags or the text is enough to ask for a reason; with neither, "warning_reason"
    // is an empty string, not null.
    const bool warned = r.Warnings != kWarnNone || !r.Warning.empty();
    json.BeginObject();
    PathJson(json, "source", r.Source);
    PathJson(json, "destination", r.Destination);
    json.Key("outcome").String(FileOutcomeName(r.Outcome));
    json.Key("kind").String(FailureKindName(r.Kind));
    json.Key("reason").String(FailureReason(r.Outcome, r.Kind));
    json.Key("detail").String(r.Detail);
    PathJson(json, "backup", r.Backup);
    json.Key("warnings").BeginArray();
    for (const char* name : FileWarningNames(r.Warnings)) json.String(name);
    json.EndArray();
    json.Key("warning_reason").String(warned ? WarningReason(r.Warnings) : std::string());
    json.Key("warning").String(r.Warning);
    CountsJson(json, "points_before", r.PointsBefore);
    CountsJson(json, "points_after", r.PointsAfter);
    json.EndObject();
  }
  json.EndArray();
  const std::size_t total = report.Results.size();
  const std::size_t converted = report.Count(FileOutcome::kConverted);
  json.Key("summary").BeginObject();
  json.Key("files").Number(total);
  json.Key("converted").Number(converted);
  // Cancelled files are part of this number: of 10 files with 7 converted and 2 cancelled,
  // "skipped" is 3 and "cancelled" 2, so the two must not be added up.
  json.Key("skipped").Number(total - converted);
  json.Key("cancelled").Number(report.Count(FileOutcome::kCancelled));
  json.Key("backups").Number(backups);
  json.Key("leftovers_removed").Number(report.LeftoversRemoved);
  json.EndObject();
  json.EndObject();
  return json.Text();
}

// Whether a result fails the run: a drawing not converted, or converted
// without part of its content; another kind of file only when it was named
// on the command line.
bool FailsRun(const FileResult& r, bool named) {
  // A cancelled file fails the run like any other outcome but kNotDrawing, which passes for a file
  // merely found in a folder.
  if (r.Outcome == FileOutcome::kConverted) return !r.Warning.empty();
  return r.Outcome != FileOutcome::kNotDrawing || named;
}

// The counterpart of ResultLine for a plan, where kConverted means that the file would be
// converted. A change in the form of one line usually belongs in the other too.
std::string PlanLine(const PlannedFile& planned) {
  const FileResult& r = planned.Result;
  if (r.Outcome != FileOutcome::kConverted) {
    std::string line =
        "would skip: " + PrintablePath(PathText(r.Source)) + ": " + FileOutcomeText(r.Outcome);
    if (!r.Detail.empty()) line += " (" + PrintablePath(r.Detail) + ")";
    return line;
  }
  const PointChanges& c = planned.Changes;
  std::string line = "would convert: " + PrintablePath(PathText(r.Source)) + " -> " +
                     PrintablePath(PathText(r.Destination));
  if (!r.Backup.empty())
    line += " (previous file would be kept as " + PrintablePath(PathText(r.Backup)) + ")";
  // The markers are shown as a share of the first number, not on top of it: ToReal 12 and
  // MarkersMade 5 read "12 temporary to real, 5 of them as markers".
  line += " (points: " + std::to_string(c.ToReal) + " temporary to real, " +
          std::to_string(c.MarkersMade) + " of them as markers, " + std::to_string(c.ToTemporary) +
          " real to temporary)";
  if (!r.Warning.empty()) line += " (warning: " + PrintablePath(r.Warning) + ")";
  return line;
}

// Prints the plan of the batch; the exit status is the one the real run
// would have as far as it can be told beforehand.
int PrintPlan(const BatchRequest& request, const std::vector<bool>& named) {
  // The lookup of named[i] below needs the plan's files in the order of the request's items.
  const DryRunReport plan = PlanBatch(request);
  std::size_t failures = 0;
  std::size_t converted = 0;
  for (std::size_t i = 0; i < plan.Files.size(); ++i) {
    const FileResult& r = plan.Files[i].Result;
    std::printf("%s\n", PlanLine(plan.Files[i]).c_str());
    if (r.Outcome == FileOutcome::kConverted) ++converted;
    if (FailsRun(r, named[i])) ++failures;
  }
  const std::size_t total = plan.Files.size();
  std::printf("%zu would be converted, %zu skipped, %s; nothing was written\n", converted,
              total - converted, FileCount(total).c_str());
  // The printed plan is all a dry run produces, so output that could not be written, as on a full
  // disk, fails the command.
  if (std::fflush(stdout) != 0) return kExitFailed;
  return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace

// Works in stages whose order matters: options and settings are read first, operands become batch
// items, and CheckBatch judges the whole request. A dry run ends there with its plan. Otherwise
// the report path is checked and the record begun before RunBatch starts, so a refusal leaves no
// batch half done. Results are printed during the run, or as one JSON document after it, and the
// report comes last.
int RunConvert(const std::vector<std::string>& args) {
  ParsedArgs parsed = ScanArgs(
      args, {"settings", "to", "shape", "scale", "jobs", "dest", "report"},
      {"markers", "no-markers", "sxf-dimensions", "no-sxf-dimensions", "blocks", "no-blocks",
       "reverse-markers", "reverse-end-markers", "recursive", "dry-run", "json", "help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);

  // Looked for before the required options are checked, so --help works without --dest or a path.
  // A scan error still comes first: "--help --bogus" is a usage error.
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "help" || o.Name == "h") {
      std::fputs(kConvertHelp, stdout);
      return kExitOk;
    }
  }
  ConversionSettings settings;
  // The defaults have to be in place before ApplySettingsOptions, which changes only what the
  // command line asks for.
  ResetSettings(settings);
  if (std::string error = ApplySettingsOptions(parsed, settings); !error.empty()) {
    return UsageError(error);
  }

  BatchRequest request;
  // Set before the loop so that --jobs, when given, replaces it.
  request.Jobs = DefaultBatchJobs();
  bool recursive = false;
  bool dryRun = false;
  bool json = false;
  std::optional<fs::path> reportPath;
  // A repeated option overwrites the earlier one: "--jobs 2 --jobs 8" gives 8. Names not handled
  // here are the settings options, already applied above.
  for (const ParsedOption& o : parsed.Options) {
    const std::string& n = o.Name;
    if (n == "jobs") {
      // ScanArgs gives a value to each option in its first list, which is why *o.Value is read
      // without a test. An option read this way must stay in that list.
      if (!ParseInt(*o.Value, 1, kMaxJobs, request.Jobs)) {
        return UsageError("--jobs takes a number from 1 to 256, not '" + *o.Value + "'");
      }
    } else if (n == "dest") {
      request.DestinationFolder = PathFromText(*o.Value);
    } else if (n == "recursive") {
      recursive = true;
    } else if (n == "dry-run") {
      dryRun = true;
    } else if (n == "json") {
      json = true;
    } else if (n == "report") {
      reportPath = PathFromText(*o.Value);
    }
  }
  // The scanner knows which options exist but not which are required, so that is settled here.
  if (request.DestinationFolder.empty()) return UsageError("no destination folder (--dest DIR)");
  if (parsed.Operands.empty()) return UsageError("no file or folder to convert");
  // A plan is not a record of what a batch did.
  if (dryRun && reportPath) return UsageError("--report takes the results of a run, not --dry-run");
  // PrintPlan writes plain lines only, while --json promises a single document on stdout.
  if (dryRun && json) return UsageError("--json takes the results of a run, not --dry-run");
  request.Settings = settings;

  // Whether each item was named on the command line: a file named there that
  // is not converted fails the run; so does a drawing found in a folder, but
  // not another kind of file found there.
  std::vector<bool> named;
  for (const std::string& operand : parsed.Operands) {
    const fs::path path = PathFromText(operand);
    std::error_code ec;
    // A path that does not exist is no directory either, so it becomes a batch item like a file
    // and is judged by the later steps.
    if (fs::is_directory(path, ec)) {
      // One unreadable folder ends the command before anything is converted, even when other
      // operands were fine.
      if (!AddFolder(request, path, recursive, named)) {
        ErrorLine("cannot read the folder '" + PrintablePath(operand) + "'");
        return kExitFailed;
      }
    } else {
      AddBatchFile(request, path);
      named.push_back(true);
    }
  }

  // Needs the destination and all items, so it follows the operand loop. It precedes the dry run
  // so that a plan is refused on the same grounds as a real run.
  BatchCheck check = CheckBatch(request);
  if (check.Refusal != BatchRefusal::kNone) {
    std::string message = "refused: " + BatchRefusalText(check.Refusal);
    if (!check.Path.empty()) message += ": " + PrintablePath(PathText(check.Path));
    // The message goes to stderr even with --json, leaving stdout to the JSON document alone.
    ErrorLine(message);
    if (json) {
      std::fputs(
          RefusalJson(BatchRefusalName(check.Refusal), BatchRefusalText(check.Refusal), check.Path)
              .c_str(),
          stdout);
      std::fflush(stdout);
    }
    return kExitUsage;
  }
  // Leaves before BatchRecorder::Begin, so a dry run starts no undo record.
  if (dryRun) return PrintPlan(request, named);
  if (reportPath) {
    // Known before the batch: the report's name, and the sources and
    // destinations it must not be written over (the backups are checked
    // once they are known).
    std::vector<FileResult> planned(request.Items.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      planned[i].Source = request.Items[i].Source;
      // Comes from the request alone, as nothing has been converted yet; Backup stays empty in
      // these entries.
      planned[i].Destination = BatchDestination(request, request.Items[i]);
    }
    const OutputRefusal refusal = CheckResultsPath(*reportPath, planned).Refusal;
    if (refusal != OutputRefusal::kNone) {
      if (json) {
        std::fputs(RefusalJson("report", OutputRefusalText(refusal), *reportPath).c_str(), stdout);
        std::fflush(stdout);
      }
      return UsageError("refused --report '" + PrintablePath(PathText(*reportPath)) +
                        "': " + OutputRefusalText(refusal));
    }
  }

  // Without a terminal no progress is drawn, which keeps the escape sequences out of redirected
  // output.
  const bool showProgress = os::IsTerminal(stderr);
  const std::size_t total = request.Items.size();
  // Lines come out in the order of the request, each as soon as it and all
  // before it are done.
  std::map<std::size_t, std::string> waiting;
  // Index of the first result not yet printed; those below it are already out and gone from
  // `waiting`.
  std::size_t nextLine = 0;
  // Counts files begun, not their place in the request. The callbacks change this, `waiting` and
  // `nextLine` without a lock of their own, so they need RunBatch to call them one at a time.
  std::size_t started = 0;
  // Goes back to the start of the terminal line and erases it, so that a result does not land
  // behind leftover progress text.
  auto clearProgress = [&] {
    if (showProgress) std::fputs("\r\033[K", stderr);
  };

  // Ctrl-C stops the batch between files instead of in the middle of one.
  std::atomic<bool> cancel{false};
  BatchCallbacks callbacks;
  callbacks.Cancel = &cancel;
  if (showProgress) {
    // Draws over the same line each time and ends without a line break, which is why clearProgress
    // must run before other output.
    callbacks.Progress = [&](const BatchProgress& p) {
      std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", ++started, total,
                   PrintablePath(PathText(p.Source.filename())).c_str());
      std::fflush(stderr);
    };
  }
  callbacks.Finished = [&](std::size_t index, const FileResult& result) {
    if (json) return;  // the document comes at the end
    waiting.emplace(index, ResultLine(result));
    bool printed = false;
    // Prints the unbroken run of finished results from nextLine on. If file 2 finishes first, it
    // waits; file 0 then prints alone and nextLine becomes 1; when file 1 finishes, 1 and 2 are
    // printed together and nextLine is 3.
    for (auto it = waiting.find(nextLine); it != waiting.end(); it = waiting.find(nextLine)) {
      if (!printed) clearProgress();
      printed = true;
      std::printf("%s\n", it->second.c_str());
      waiting.erase(it);
      ++nextLine;
    }
    // Without the flush, buffered lines could reach the terminal after the next progress text has
    // been drawn.
    if (printed) std::fflush(stdout);
  };

  // The batch's record, for sarumo-cli undo.
  std::string whyNoRecord;
  // Begun only after the last refusal, so a refused command starts no record.
  const std::unique_ptr<BatchRecorder> recorder =
      BatchRecorder::Begin(BatchRecordsFolder(), "sarumo-cli 1.02", request.DestinationFolder,
                           request.Settings, request.Items.size(), whyNoRecord);
  // A missing record costs only the undo: the batch still runs, with a null Recorder in the
  // request.
  if (recorder == nullptr) {
    ErrorLine("warning: this batch cannot be undone, its record cannot be kept: " +
              PrintablePath(whyNoRecord));
  }
  // The request only borrows the pointer; the unique_ptr here owns the recorder and outlives
  // RunBatch.
  request.Recorder = recorder.get();

  // Declared outside the block because the results are needed after the interrupt catcher is gone.
  BatchReport report;
  {
    // The first Ctrl-C stops the batch between files; a second ends it at once.
    os::InterruptCatcher interrupts(cancel);
    report = RunBatch(request, callbacks);
  }
  // The last progress text has no line break, so the summary would otherwise be written onto it.
  clearProgress();

  std::size_t failures = 0;
  // Relies on the results having the order of the request's items, the order in which `named` was
  // filled.
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    if (FailsRun(report.Results[i], named[i])) ++failures;
  }
  if (json) {
    std::fputs(ResultsJson(report).c_str(), stdout);
  } else {
    if (report.LeftoversRemoved > 0) {
      std::printf(
          "removed %zu temporary file(s) left by an interrupted run of this program on this "
          "computer\n",
          report.LeftoversRemoved);
    }
    const std::size_t converted = report.Count(FileOutcome::kConverted);
    std::printf("%zu converted, %zu skipped, %s\n", converted, total - converted,
                FileCount(total).c_str());
  }
  std::fflush(stdout);
  // True when no report was asked for. The report is written whatever `failures` and `cancel` say,
  // so a batch that was stopped or partly failed has one too.
  const bool reported =
      !reportPath ||
      ReportWritten(SaveResultsCsv(*reportPath, WithAbsolutePaths(report.Results)), *reportPath);
  if (cancel.load()) ErrorLine("interrupted");
  // An interrupt counts as failure even when it came during the last file and every drawing was
  // converted.
  return failures == 0 && reported && !cancel.load() ? kExitOk : kExitFailed;
}

}  // namespace sarumo::cli
