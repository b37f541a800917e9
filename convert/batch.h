// Converting a batch of files into a destination folder: the checks made
// before anything is written, and one result per file. Shared by the command
// line and the window's Convert command.
//
//   BatchRequest request;
//   request.DestinationFolder = "/drawings/out";
//   request.Settings = settings;
//   AddBatchFile(request, "/drawings/a.jww");
//   BatchReport report = RunBatch(request);
//   if (report.Refusal != BatchRefusal::kNone) { show BatchRefusalText(report.Refusal) }
//   else for (const FileResult& r : report.Results) { ... }
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/drawing_conversion.h"
#include "convert/failure.h"
#include "convert/settings.h"
#include "jww/point_census.h"
#include "util/compact_path.h"
#include "util/file_io.h"

namespace sarumo {

class BatchRecorder;

// One file of a batch.
struct BatchItem {
  CompactPath Source;
  // Folder below the destination folder that receives the result; empty for
  // the destination folder itself (a mirrored sub-folder is created when
  // needed).
  CompactPath Subfolder;
};

struct BatchRequest {
  std::vector<BatchItem> Items;  // converted, and reported, in this order
  std::filesystem::path DestinationFolder;
  ConversionSettings Settings;  // copied once; the batch reads only this copy
  int Jobs = 1;                 // files converted at the same time (1 or more)
  // Writes the converted drawings; null is FileWriter::Default(). A seam for
  // tests that make writes fail.
  const FileWriter* Writer = nullptr;
  // Flushes what the batch wrote to disk at its end; null is
  // DiskSync::Default(). A seam for tests that make flushes fail.
  const DiskSync* Sync = nullptr;
  // Bytes of memory the drawings converted at the same time may take
  // together (a drawing takes about kMemoryPerFileByte times its file size);
  // 0 is a quarter of the machine's physical memory. A file that would go
  // over it waits until the files in hand are done; one larger than the
  // whole budget is converted alone.
  std::uint64_t MemoryBudget = 0;
  // Keeps the batch's record for its undo (convert/batch_record.h): each
  // file is recorded, and the record flushed, before its destination is
  // replaced; a file that cannot be recorded is not written (kNotRecorded).
  // Null keeps no record (a dry run, and the tests of other things).
  BatchRecorder* Recorder = nullptr;
};

// The files a batch converts at the same time unless told otherwise: one for
// each core of the machine, at most kMostDefaultJobs, and 1 when the number
// of cores is unknown. The memory budget still holds them back for large
// drawings.
inline constexpr int kMostDefaultJobs = 4;
int DefaultBatchJobs();

// About how many bytes of memory a conversion takes per byte of its file.
inline constexpr std::uint64_t kMemoryPerFileByte = 3;

void AddBatchFile(BatchRequest& request, const std::filesystem::path& source,
                  const std::filesystem::path& subfolder = {});

// Where an item's result is written.
std::filesystem::path BatchDestination(const BatchRequest& request, const BatchItem& item);

// The backup of each item's destination (ChooseBatchBackups over the
// destinations of the items named like drawings), decided in the order of
// the request before anything is written. The run and the dry run both
// take their backup names from here.
std::vector<BackupChoice> ChooseBatchBackups(const BatchRequest& request, BackupLog& log);

// Why a whole batch was refused before anything was written.
enum class BatchRefusal {
  kNone,
  kNoDestination,        // no destination folder given
  kDestinationMissing,   // the destination folder does not exist (or is not a folder)
  kDestinationIsSource,  // a file would be written into its own source folder
  kSameDestination,      // two sources would be written to the same path
};

// An English sentence for messages, e.g. "the destination folder does not exist".
std::string BatchRefusalText(BatchRefusal refusal);
// A stable lower-case name for machine-readable output, e.g. "destination-missing".
const char* BatchRefusalName(BatchRefusal refusal);

struct BatchCheck {
  BatchRefusal Refusal = BatchRefusal::kNone;
  std::filesystem::path Path;  // the folder or destination path concerned, when there is one
};

// The refusals, in this order: a destination folder must be given and must
// exist; no file may be written into the folder it is read from; no two
// drawings (by extension) may have the same destination path. Folders are
// known by their identity; one seen through another mount (which has an
// identity of its own) is found by a hidden file made in each existing
// destination folder, looked for in the source folders and removed at once.
// Names are compared as each destination folder's file system compares
// them. Reads no file contents; the hidden file is all it writes.
BatchCheck CheckBatch(const BatchRequest& request);

enum class FileOutcome {
  kConverted,
  kNotDrawing,      // extension neither ".JWW" nor ".JWS" (any case)
  kWrongSignature,  // the file does not start with its format's signature
  kLoadFailed,      // the file cannot be opened or read as a drawing
  kSaveFailed,
  // The converted drawing did not read back with the records meant for it;
  // nothing of it is left and a previous destination file is back in place.
  kVerifyFailed,
  kCancelled,  // the batch was cancelled before this file started
};

// "converted", "not a drawing", "wrong signature", "failed to load",
// "failed to save", "failed to verify", "cancelled".
std::string FileOutcomeText(FileOutcome outcome);

struct FileResult {
  CompactPath Source;
  CompactPath Destination;
  FileOutcome Outcome = FileOutcome::kConverted;
  // Why a drawing failed to load, save or verify; kNone otherwise. Messages
  // and machine-readable output are chosen by this, never by Detail.
  FailureKind Kind = FailureKind::kNone;
  std::uint8_t Warnings = kWarnNone;  // FileWarning bits of what Warning says
  WarningFacts WarningCounts;         // the numbers Warning says
  // More about a failure, in English, for the command line; may be empty.
  // The window and the report word it from Facts (FailureDetail).
  std::string Detail;
  FailureFacts Facts;  // what exactly failed, and where; Cause kNone when nothing did
  CompactPath Backup;  // where a previous destination file went, if there was one
  // A converted drawing that lost part of what it held (bound images that
  // could not be kept) says what here; empty otherwise.
  std::string Warning;
  // The drawing's points as loaded and as written (see ConversionResult);
  // nothing where they are not known.
  std::optional<PointCounts> PointsBefore;
  std::optional<PointCounts> PointsAfter;
};

// Sent before each drawing is converted: for files whose extension and
// signature passed.
struct BatchProgress {
  std::size_t Index = 0;  // 0-based position of the item in the request
  std::size_t Total = 0;
  std::filesystem::path Source;
  std::string Text;  // the conversion's progress text for a status bar
};

struct BatchCallbacks {
  // Both are optional. With Jobs 1 they run on the calling thread; with more
  // they run on worker threads, but never two at the same time.
  std::function<void(const BatchProgress&)> Progress;
  std::function<void(std::size_t index, const FileResult&)> Finished;
  // When set and true, files not yet started are reported as cancelled.
  const std::atomic<bool>* Cancel = nullptr;
};

// Where a batch writes: each destination folder examined once and, in a
// real run, the mirrored folders below the destination folder made once.
// The run and the dry run decide alike through it. Safe to share between
// threads.
class DestinationFolders {
 public:
  // `make`: create missing mirrored folders (the run); otherwise only look
  // (the dry run).
  DestinationFolders(const BatchRequest& request, bool make);
  ~DestinationFolders();
  DestinationFolders(const DestinationFolders&) = delete;
  DestinationFolders& operator=(const DestinationFolders&) = delete;

  // Whether `item`'s result can be written into its folder: the destination
  // folder is there, every folder on the way below it is a folder (or is
  // made), and files may be created in the last one. False with `result`'s
  // Outcome (kSaveFailed), Kind, Detail and Facts saying why.
  bool Ready(const BatchItem& item, FileResult& result);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The batch's first two tests of a file: its extension, then its format's
// signature. Returns the format when both pass; otherwise nothing, with
// `result`'s Outcome (and Kind, Detail and Facts) saying why the file is not
// converted.
std::optional<DrawingFormat> ScreenBatchFile(const std::filesystem::path& source,
                                             FileResult& result);

struct BatchReport {
  BatchRefusal Refusal = BatchRefusal::kNone;
  std::filesystem::path RefusalPath;
  std::vector<FileResult> Results;  // one per item, in the order of the request; empty when refused
  // Temporary files an interrupted run of this program on this machine had
  // left in the destination folders, removed before converting.
  std::size_t LeftoversRemoved = 0;

  std::size_t Count(FileOutcome outcome) const;
};

// CheckBatch, then each file: the extension test, the signature test and the
// conversion of its format and the settings' direction. Files are
// independent: a failed file never stops the batch, and with Jobs above 1
// several are converted at the same time, each with documents and a
// temporary image folder of its own, as far as the memory budget allows. A
// file that runs out of memory fails ("not enough memory") and the batch goes
// on. Before it returns, everything the batch wrote is flushed to disk (once
// per file system); a converted file that cannot be known to be on disk is
// reported as failed to save.
BatchReport RunBatch(const BatchRequest& request, const BatchCallbacks& callbacks = {});

}  // namespace sarumo
