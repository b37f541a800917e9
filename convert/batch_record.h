// A record of each batch that writes drawings, kept so that the batch can
// be undone file by file (convert/undo.h). One file per batch in the
// records folder (BatchRecordsFolder), one JSON object per line:
//
//   {"sarumo_batch_record":1,"started":"2026-12-18T07:12:03Z",...}   the batch
//   {"file":{"source":...,"destination":...,"backup":...,
//            "written":{"xxh3_128":"<32 hex digits>","size":N},
//            "backup_holds":{...}}}                                   a file, just
//                                                    before its destination is replaced
//   {"undone":{"at":"2026-12-18T08:00:00Z"}}                          the undo
//
// Each line is written whole, in one write, before the step it tells of, so
// that a batch that was killed can still be undone for the files it
// replaced; the record is flushed to disk when it begins (before any file
// is replaced) and when the batch ends, as the batch flushes what it wrote.
// A record holds names and digests, never a drawing's bytes. The digest is
// XXH3's 128-bit hash (xxHash), with the size beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/settings.h"
#include "util/os.h"

namespace sarumo {

// What a file holds, as far as an undo needs to tell: its size and the
// 128-bit digest of its bytes.
struct ContentDigest {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;
  std::uint64_t Size = 0;
  friend bool operator==(const ContentDigest&, const ContentDigest&) = default;
};

ContentDigest DigestOf(std::string_view bytes);
// The digest of the regular file at `path`, read piece by piece. False when
// it is not there or cannot be read.
bool DigestOfFile(const std::filesystem::path& path, ContentDigest& digest);

// One file of a batch, as recorded just before its destination was replaced.
struct RecordedFile {
  std::filesystem::path Source;
  std::filesystem::path Destination;
  std::filesystem::path Backup;              // empty: there was nothing at the destination
  ContentDigest Written;                     // what the batch put at the destination
  std::optional<ContentDigest> BackupHolds;  // what the backup held when made
};

struct BatchRecord {
  std::filesystem::path Path;       // the record's own file
  std::string Started;              // UTC, "2026-12-18T07:12:03Z"
  std::int64_t StartedSeconds = 0;  // the same, in seconds since 1970-01-01 UTC
  std::string Program;              // "sarumo 1.02", "sarumo-cli 1.02"
  std::filesystem::path DestinationFolder;
  ConversionSettings Settings;
  std::size_t Planned = 0;          // the files the batch was given
  std::vector<RecordedFile> Files;  // in the order they were replaced
  std::string Undone;               // when it was undone; empty when not
};

// Why a record cannot be taken.
enum class RecordProblem : std::uint8_t {
  kNone,
  kCannotRead,  // the file is not there or cannot be read
  kDamaged,     // not a record, or one that was changed since it was written
  kNewer,       // written by a newer version of this program
};
// The English sentence for messages, e.g. "the record is damaged".
std::string RecordProblemText(RecordProblem problem);

// The version of the record's form this program writes and reads.
inline constexpr int kBatchRecordVersion = 1;
// The records kept: a new one removes the oldest beyond this many.
inline constexpr std::size_t kBatchRecordsKept = 50;

// Reads the record at `path`. A last line without its line end (the batch
// was killed while writing it) is not taken; any other line that is not
// what this program writes makes the record damaged.
RecordProblem ReadBatchRecord(const std::filesystem::path& path, BatchRecord& record);

// The records in `folder`, newest first, at most `limit`, each read (with
// its problem when it cannot be taken): every file named as a record, so
// that a damaged newest record is seen, not passed over.
struct ListedRecord {
  BatchRecord Record;  // Record.Path is always set
  RecordProblem Problem = RecordProblem::kNone;
};
std::vector<ListedRecord> ListBatchRecords(const std::filesystem::path& folder,
                                           std::size_t limit = kBatchRecordsKept);

// Where batch records are kept: the folder the environment variable
// SARUMO_BATCH_RECORDS names, when it is set; otherwise, where the program
// keeps its files beside itself (a portable copy, see
// os::KeepsFilesBesideProgram), a "batches" folder there; otherwise
// "batches" in the user's state folder (os::UserStateFolder). Empty when
// there is none.
std::filesystem::path BatchRecordsFolder();

// Writes the record of one batch as it runs. Safe to call from the batch's
// threads.
class BatchRecorder {
 public:
  // Starts a record in `folder` (made when missing) for a batch into
  // `destinationFolder` of `planned` files with `settings`, and removes the
  // oldest records beyond kBatchRecordsKept (only files named as records
  // are). Null, with `why` saying why, when it cannot be written.
  static std::unique_ptr<BatchRecorder> Begin(const std::filesystem::path& folder,
                                              std::string_view program,
                                              const std::filesystem::path& destinationFolder,
                                              const ConversionSettings& settings,
                                              std::size_t planned, std::string& why);
  // Flushes the record to disk.
  ~BatchRecorder();
  BatchRecorder(const BatchRecorder&) = delete;
  BatchRecorder& operator=(const BatchRecorder&) = delete;

  // Adds a file, written before this returns (flushed to disk with the
  // rest when the recorder goes). False when it could not be written: the
  // destination must not be replaced then.
  bool Add(const RecordedFile& file);
  const std::filesystem::path& Path() const { return path_; }

 private:
  BatchRecorder(std::filesystem::path path, os::File file);
  bool AppendLine(const std::string& line);

  std::mutex mutex_;
  std::filesystem::path path_;
  os::File file_;
  bool failed_ = false;
};

// Marks the record at `path` as undone, at the time `when` (UTC, as in
// Started): a line added and flushed.
bool MarkBatchRecordUndone(const std::filesystem::path& path, std::string_view when);

// The current time in UTC as records write it.
std::string RecordTimeNow();

}  // namespace sarumo
