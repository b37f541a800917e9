// Converting one drawing file: load it whole, apply the point rules the
// settings ask for, check that the composed drawing reads back with the
// records meant for it, back up what it would replace, write it to the
// destination and check that the file holds what was composed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/failure.h"
#include "convert/settings.h"
#include "jww/point_census.h"
#include "jww/records.h"
#include "util/file_io.h"

namespace sarumo {

// Receives the progress text of each conversion, e.g. for a status bar.
using ProgressReport = std::function<void(const std::string& text)>;

// "ファイル「source」→「destination」変換中です。"
std::string ConversionProgressText(const std::filesystem::path& source,
                                   const std::filesystem::path& destination);

// What one batch has written so far: the backups it made (in a dry run:
// would have made) and the files it wrote. A JWW and a JWS drawing of the
// same base name share one backup name, so a ".BAK" that the batch made
// earlier is never replaced: the next free ".BK1" to ".BK9" is used instead.
// A backup is known by its name, compared as its folder compares names
// (without regard to case where the folder ignores it), and once made also
// by the file's identity, however its name is spelled. Every file the batch
// wrote, and every source it read, is known by its identity as well: a step
// that would replace or move aside one of them fails that file, whatever the
// names say (two names of one file on a file system that ignores case where
// nothing told so, a second mount of a folder). Safe to share between threads.
class BackupLog {
 public:
  bool Contains(const std::filesystem::path& backup) const;
  std::vector<std::filesystem::path> Made() const;
  // Records a backup the batch makes (a dry run: would make).
  void Record(const std::filesystem::path& backup);
  // Records a file the batch has read or written, by the identity it has now.
  void RecordSource(const os::FileIdentity& id);
  void RecordWritten(const std::filesystem::path& file);
  // Whether `id` is that of a backup the batch made, a file it wrote or a
  // source it read.
  bool IsBatchFile(const os::FileIdentity& id) const;
  // A recorded backup that was not made after all.
  void Forget(const std::filesystem::path& backup);
  // Once made there: the backup is known by its identity as well.
  void Identify(const std::filesystem::path& backup) noexcept;

  // Held while a drawing takes its destination's name: the backup is chosen
  // and made, the new file renamed into place and recorded, so that two
  // threads never take the same free name, nor one replace what another has
  // just written without knowing it.
  std::unique_lock<std::mutex> HoldNames() { return std::unique_lock(moving_); }

 private:
  std::string NameKeyLocked(const std::filesystem::path& backup) const;
  bool ContainsLocked(const std::filesystem::path& backup) const;

  mutable std::mutex mutex_;
  std::mutex moving_;  // see HoldNames
  // Native names: a batch may move aside thousands of files, and a path
  // object keeps a list of its components besides.
  std::vector<std::filesystem::path::string_type> made_;
  std::set<std::string> names_;  // folder + name, folded where the folder ignores case
  std::set<std::pair<std::uint64_t, std::uint64_t>> files_;    // backups: volume, index
  std::set<std::pair<std::uint64_t, std::uint64_t>> touched_;  // written and read files
  mutable std::map<std::filesystem::path::string_type, bool> folderIgnoresCase_;
};

// What is to become of a file at a destination before a new file takes its
// name. Decided alike for the run and the dry run.
struct BackupChoice {
  bool Possible = true;          // false: the new file cannot take the name (Kind, Detail, Facts)
  std::filesystem::path Backup;  // where the previous file goes; empty: nothing there to move
  FailureKind Kind = FailureKind::kNone;
  std::string Detail;
  FailureFacts Facts;
};

// Nothing to move when no file is at `destination`. Otherwise the file goes
// to the same name with the extension ".BAK" (a.jww becomes a.BAK),
// replacing an older ".BAK" that this batch did not make; when `log` holds
// that ".BAK", to the first of ".BK1" to ".BK9" that is neither there nor in
// the log. Not possible when a folder is in the way at the destination, when
// no backup name is free, when the backup's name is held by a folder, or
// when the older file there is marked to refuse being replaced (read-only on
// Windows, immutable on Linux). `log` may be null. Renames nothing.
BackupChoice ChooseBackup(const std::filesystem::path& destination, const BackupLog* log);

// The backup of each destination of a batch, chosen in the order of the
// batch before anything is written, with `log` recording each name chosen:
// so the names do not depend on the order in which conversions finish, and
// the dry run names the same ones. `destinations[i]` empty: the item is not
// written (not a drawing by its name). One choice per destination.
std::vector<BackupChoice> ChooseBatchBackups(const std::vector<std::filesystem::path>& destinations,
                                             BackupLog& log);

// Keeps the file at `destination` as the backup ChooseBackup picks, leaving
// it at `destination` too: a second name for it (a hard link), or a copy
// where the file system has no such names, takes the backup's name in one
// step, replacing an older ".BAK". The destination's name is never without
// a file. Returns false when the backup could not be made; nothing is then
// changed but for an older backup already replaced, and `error` and
// `kind`, when given, say why. `backup`, when given, receives the name of
// the backup (empty when there was nothing to keep or it failed).
bool BackupExisting(const std::filesystem::path& destination, BackupLog* log = nullptr,
                    std::filesystem::path* backup = nullptr, std::string* error = nullptr,
                    FailureKind* kind = nullptr);

// The backup path BackupExisting uses for `destination` without a log.
std::filesystem::path BackupPath(const std::filesystem::path& destination);

enum class ConversionOutcome {
  kConverted,
  kLoadFailed,  // the source could not be read; nothing was written or renamed
  // The destination could not be written, or a previous file there could not
  // be moved to its backup: the destination is as it was (or, when only the
  // final flush failed, holds the new file with the previous one as backup).
  kSaveFailed,
  // The composed or the written drawing does not hold what was meant to be
  // written: nothing is left of it, and a previous destination file is back
  // under its own name.
  kVerifyFailed,
};

struct ConversionResult {
  ConversionOutcome Outcome = ConversionOutcome::kConverted;
  FailureKind Kind = FailureKind::kNone;  // why it failed
  std::string Detail;                     // what failed, for messages; empty on success
  FailureFacts Facts;                     // what failed, as facts (FileResult::Facts)
  std::filesystem::path Backup;  // where the previous destination file went, if there was one
  // Set when the drawing was written without part of what it held (bound
  // images that could not be kept); says what is missing.
  std::string Warning;
  std::uint8_t Warnings = kWarnNone;  // FileWarning bits of what Warning says
  WarningFacts WarningCounts;         // the numbers Warning says
  // The points of the drawing (CountPoints(...).All(version)) as it was
  // loaded, and as it was written. Nothing for a drawing that did not load;
  // nothing after for one that was not converted.
  std::optional<PointCounts> PointsBefore;
  std::optional<PointCounts> PointsAfter;
};

// Memory kept from one conversion to the next: the buffer that holds a
// file's bytes and then the drawing composed from them, and the arrays of
// the documents. A batch gives each of its threads one, so that file after
// file is converted in memory already in use; nothing of one drawing is read
// by the next. Not to be shared between threads.
class ConversionWorkspace {
 public:
  ConversionWorkspace();
  ~ConversionWorkspace();
  ConversionWorkspace(const ConversionWorkspace&) = delete;
  ConversionWorkspace& operator=(const ConversionWorkspace&) = delete;

  // Gives back the memory kept from earlier drawings; what Source() holds
  // stays.
  void Shrink();

  // The buffer a conversion reads its source file into. A caller that has
  // read the file itself leaves its bytes here and sets
  // ConversionContext::SourceRead.
  std::string& Source();

  struct Parts;
  Parts& Held() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

// What a conversion needs besides the two paths and the settings.
struct ConversionContext {
  // Receives the progress text before the file is loaded; may be empty.
  ProgressReport Progress;
  // Backups made earlier in the same batch; null outside a batch.
  BackupLog* Backups = nullptr;
  // Writes the converted drawing; null is FileWriter::Default().
  const FileWriter* Writer = &FileWriter::Default();
  // The backup chosen for the destination when the batch began
  // (ChooseBatchBackups); null: chosen when the destination is found taken.
  const BackupChoice* PlannedBackup = nullptr;
  // The source file's identity as it was opened; null when not known.
  const os::FileIdentity* SourceIdentity = nullptr;
  // Memory to convert in; null: memory of its own for this one file.
  ConversionWorkspace* Workspace = nullptr;
  // The workspace's Source() holds the source file's bytes, read by the
  // caller (a batch reads each file once: its start for the signature, then
  // the rest).
  bool SourceRead = false;
  // Called just before the destination's name is given the new drawing's
  // `bytes`: with `backup` empty when nothing is there, else with the
  // backup the previous file is kept as, made already. False (with `why`
  // set: the system's words) leaves the destination as it is and fails the
  // file (FailureKind::kNotRecorded). The batch records each file here for
  // its undo; null: nothing is called.
  std::function<bool(const std::filesystem::path& destination, const std::filesystem::path& backup,
                     std::string_view bytes, std::string& why)>
      BeforeReplace;
};

enum class DrawingFormat { kJww, kJws };

// The format a file's name asks for: its extension from the last "." in any
// case, ".JWW" or ".JWS"; nothing for any other name.
std::optional<DrawingFormat> DrawingFormatOfName(const std::filesystem::path& source);

// Applies the point rules to one drawing's entity list and block definitions,
// in place, as the settings say for a drawing of `version`: forward when
// settings.Direction is 0, reverse otherwise. Markers only from version 300,
// the SXF points of dimensions only from version 420.
void ConvertDrawingPoints(EntityList& entities, std::vector<TEntBlockDef>& blockDefs,
                          std::int32_t version, const ConversionSettings& settings);

// The four members: by format, and by direction regardless of settings.Direction.
ConversionResult ConvertJwwToReal(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context = {});
ConversionResult ConvertJwwToTemporary(const std::filesystem::path& source,
                                       const std::filesystem::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context = {});
ConversionResult ConvertJwsToReal(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context = {});
ConversionResult ConvertJwsToTemporary(const std::filesystem::path& source,
                                       const std::filesystem::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context = {});

// Picks the member for `format` and settings.Direction.
ConversionResult ConvertDrawing(DrawingFormat format, const std::filesystem::path& source,
                                const std::filesystem::path& destination,
                                const ConversionSettings& settings,
                                const ConversionContext& context = {});

}  // namespace sarumo
