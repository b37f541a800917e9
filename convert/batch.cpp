#include "convert/batch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "convert/batch_record.h"
#include "convert/drawing_conversion.h"
#include "convert/in_use.h"
#include "jws/jws_file.h"
#include "jww/jww_file.h"
#include "util/file_io.h"
#include "util/os.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

// A folder in one spelling for comparisons. An existing folder is known by
// its identity, so that no other name of it (a link, "..", or on Windows
// other letter case) passes for another folder; one yet to be made by its
// absolute path, with symbolic links and ".." resolved as far as it exists.
std::string FolderKey(const fs::path& folder) {
  const fs::path given = folder.empty() ? fs::path(".") : folder;
  os::FileIdentity id;
  if (os::IdentityOf(given, id)) {
    return "=" + std::to_string(id.Volume) + ":" + std::to_string(id.Index);
  }
  std::error_code ec;
  fs::path abs = fs::absolute(given, ec);
  if (ec) return "~" + PathText(folder.lexically_normal());
  fs::path key = fs::weakly_canonical(abs, ec);
  if (ec) key = abs.lexically_normal();
  // "/a/b/" and "/a/b" are the same folder.
  if (!key.has_filename() && key.has_parent_path() && key != key.root_path()) {
    key = key.parent_path();
  }
  return "~" + PathText(key);
}

// What a folder of the destination answers when asked with a file: a hidden
// file is made there, looked for in each of `sources` (a source folder seen
// through another path, a second mount of it or a share and its local path,
// has an identity of its own, but shows the file), and looked up in other
// letter case (found: the folder ignores case, whatever kind of file system
// it is); then it is removed again, as long as it is the one made. Nothing
// is known when no file can be made there (nothing will be written there
// either).
struct FolderAnswer {
  bool Asked = false;
  std::optional<fs::path> SourceSeen;  // the first of `sources` that shows the file
  bool IgnoresCase = false;
};

FolderAnswer AskFolder(const fs::path& folder, const std::vector<fs::path>& sources) {
  FolderAnswer answer;
  const fs::path probe = TemporaryPathFor(folder / "probe");
  os::File made = os::CreateNew(probe);
  if (!made.IsOpen()) return answer;
  answer.Asked = true;
  os::FileIdentity mine;
  const bool known = os::IdentityOfFile(made, mine);
  made.Close();
  std::error_code ec;
  for (const fs::path& source : sources) {
    const fs::path there = (source.empty() ? fs::path(".") : source) / probe.filename();
    if (fs::exists(fs::symlink_status(there, ec))) {
      answer.SourceSeen = source;
      break;
    }
  }
  // The probe's name has letters, all in lower case.
  const std::string other = os::CaseFolded(PathText(probe.filename()));
  answer.IgnoresCase =
      fs::exists(fs::symlink_status(probe.parent_path() / PathFromText(other), ec));
  if (known) RemoveIfStill(probe, mine);
  return answer;
}

// The nearest folder of `folder` and its parents that exists.
fs::path ExistingAncestor(fs::path folder) {
  std::error_code ec;
  while (!folder.empty() && !fs::is_directory(folder, ec)) {
    const fs::path parent = folder.parent_path();
    if (parent == folder) break;
    folder = parent;
  }
  return folder.empty() ? fs::path(".") : folder;
}

FileOutcome OutcomeOf(ConversionOutcome outcome) {
  switch (outcome) {
    case ConversionOutcome::kConverted:
      return FileOutcome::kConverted;
    case ConversionOutcome::kLoadFailed:
      return FileOutcome::kLoadFailed;
    case ConversionOutcome::kSaveFailed:
      return FileOutcome::kSaveFailed;
    case ConversionOutcome::kVerifyFailed:
      return FileOutcome::kVerifyFailed;
  }
  return FileOutcome::kSaveFailed;
}

// Keeps the memory of the drawings converted at the same time under a
// budget. Files take their turn in the order they ask, so that a large one
// is not passed over for ever; a file waits while others hold memory and it
// would not fit, and one larger than the whole budget runs alone.
class MemoryGate {
 public:
  explicit MemoryGate(std::uint64_t budget) : budget_(budget) {}

  // Waits for `bytes` (at most the whole budget) and takes them.
  std::uint64_t Take(std::uint64_t bytes) {
    if (bytes > budget_) bytes = budget_;
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    changed_.wait(lock,
                  [&] { return ticket == serving_ && (held_ == 0 || bytes <= budget_ - held_); });
    ++serving_;
    held_ += bytes;
    changed_.notify_all();
    return bytes;
  }

  void Give(std::uint64_t bytes) {
    {
      std::lock_guard lock(mutex_);
      held_ -= bytes;
    }
    changed_.notify_all();
  }

 private:
  const std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t held_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

// The memory one job (a thread of the batch) holds at the gate: that of the
// file in hand while it is converted, and between files that of the
// workspace it keeps for the next one. A job whose workspace is larger than
// its share of the budget gives it back after the file, and one that needs
// more than it holds gives back what it holds before it waits, so that jobs
// never wait on each other's kept memory.
class JobMemory {
 public:
  JobMemory(MemoryGate& gate, std::uint64_t share) : gate_(gate), share_(share) {}
  ~JobMemory() { gate_.Give(held_); }
  JobMemory(const JobMemory&) = delete;
  JobMemory& operator=(const JobMemory&) = delete;

  // Before converting a file of `size` bytes in `workspace`.
  void Take(std::uint64_t size, ConversionWorkspace& workspace) {
    std::uint64_t need = std::numeric_limits<std::uint64_t>::max();
    if (size <= need / kMemoryPerFileByte) need = size * kMemoryPerFileByte;
    if (need <= held_) return;
    workspace.Shrink();
    gate_.Give(std::exchange(held_, 0));
    held_ = gate_.Take(need);
  }
  // After a file.
  void Done(ConversionWorkspace& workspace) {
    if (held_ <= share_) return;
    workspace.Shrink();
    gate_.Give(std::exchange(held_, 0));
  }
  // The workspace is gone.
  void GiveAll() { gate_.Give(std::exchange(held_, 0)); }

 private:
  MemoryGate& gate_;
  const std::uint64_t share_;
  std::uint64_t held_ = 0;
};

std::uint64_t BudgetOf(const BatchRequest& request) {
  if (request.MemoryBudget != 0) return request.MemoryBudget;
  const std::uint64_t physical = os::PhysicalMemoryBytes();
  return physical != 0 ? physical / 4 : std::numeric_limits<std::uint64_t>::max();
}

// ScreenBatchFile's tests, keeping the file open: `size` is its size on
// opening, and `bytes` holds its signature when the format is returned.
std::optional<DrawingFormat> OpenBatchFile(const fs::path& source, FileResult& result,
                                           os::File& file, std::uint64_t& size,
                                           std::string& bytes) {
  const std::optional<DrawingFormat> format = DrawingFormatOfName(source);
  if (!format) {
    result.Outcome = FileOutcome::kNotDrawing;
    return std::nullopt;
  }
  bool inUse = false;
  RetryWhileInUse(
      [&] {
        file = os::OpenForReading(source, size);
        return file.IsOpen();
      },
      inUse);
  if (!file.IsOpen()) {
    result.Outcome = FileOutcome::kLoadFailed;
    result.Kind = inUse ? FailureKind::kInUse : FailureKind::kCannotRead;
    result.Detail = inUse ? "the file is in use by another program" : "cannot open the file";
    result.Facts = FailureFacts::Of(inUse ? FailureCause::kSourceInUse : FailureCause::kCannotOpen,
                                    source, os::LastErrorText());
    return std::nullopt;
  }
  const std::string_view signature = *format == DrawingFormat::kJww ? kJwwSignature : kJwsSignature;
  if (!ReadOpenFile(file, size, 0, signature.size(), bytes)) {
    result.Outcome = FileOutcome::kLoadFailed;
    result.Kind = FailureKind::kCannotRead;
    result.Detail = "cannot read the file";
    result.Facts = FailureFacts::Of(FailureCause::kCannotReadFile, source, os::LastErrorText());
    return std::nullopt;
  }
  if (std::string_view(bytes) != signature) {
    result.Outcome = FileOutcome::kWrongSignature;
    return std::nullopt;
  }
  return format;
}

// `started` is called once the file is known to be a drawing of its format.
FileResult ConvertItem(const BatchRequest& request, const BatchItem& item, const FileWriter& writer,
                       BackupLog& backups, const BackupChoice& plannedBackup,
                       DestinationFolders& folders, JobMemory& memory,
                       ConversionWorkspace& workspace, const std::function<void()>& started) {
  FileResult result;
  result.Source = item.Source;
  result.Destination = BatchDestination(request, item);

  // The file is opened once: its size for the memory it takes, its start
  // for the signature, then the rest into the workspace.
  os::File file;
  std::uint64_t size = 0;
  std::string& bytes = workspace.Source();
  const std::optional<DrawingFormat> format = OpenBatchFile(item.Source, result, file, size, bytes);
  if (!format) return result;
  started();
  if (!folders.Ready(item, result)) return result;

  // The source is known by the file that was opened, whatever names it
  // has: no step of the batch may replace it or move it aside.
  os::FileIdentity sourceId;
  const bool sourceKnown = os::IdentityOfFile(file, sourceId);
  if (sourceKnown) backups.RecordSource(sourceId);

  ConversionContext context;
  context.Backups = &backups;
  context.PlannedBackup = &plannedBackup;
  context.SourceIdentity = sourceKnown ? &sourceId : nullptr;
  context.Workspace = &workspace;
  context.SourceRead = true;
  context.Writer = &writer;
  if (request.Recorder != nullptr) {
    // Each file in the batch's record, flushed, before its name is given
    // the new drawing: what it will hold, and what its backup holds.
    context.BeforeReplace = [&request, &item](const fs::path& destination, const fs::path& backup,
                                              std::string_view written, std::string& why) {
      RecordedFile recorded{item.Source, destination, backup, DigestOf(written), std::nullopt};
      if (!backup.empty()) {
        ContentDigest held;
        if (!DigestOfFile(backup, held)) {
          why = "cannot read " + PathText(backup) + ": " + os::LastErrorText();
          return false;
        }
        recorded.BackupHolds = held;
      }
      if (request.Recorder->Add(recorded)) return true;
      why = PathText(request.Recorder->Path()) + ": " + os::LastErrorText();
      return false;
    };
  }
  memory.Take(size, workspace);
  if (!ReadOpenFile(file, size, bytes.size(), std::numeric_limits<std::size_t>::max(), bytes)) {
    result.Outcome = FileOutcome::kLoadFailed;
    result.Kind = FailureKind::kCannotRead;
    result.Detail = "cannot read the file";
    result.Facts =
        FailureFacts::Of(FailureCause::kCannotReadFile, item.Source, os::LastErrorText());
    return result;
  }
  file.Close();
  ConversionResult converted =
      ConvertDrawing(*format, item.Source, result.Destination, request.Settings, context);
  result.Outcome = OutcomeOf(converted.Outcome);
  result.Kind = converted.Kind;
  result.Warnings = converted.Warnings;
  result.Detail = std::move(converted.Detail);
  result.Facts = std::move(converted.Facts);
  result.Backup = std::move(converted.Backup);
  result.Warning = std::move(converted.Warning);
  result.WarningCounts = converted.WarningCounts;
  result.PointsBefore = converted.PointsBefore;
  result.PointsAfter = converted.PointsAfter;
  return result;
}

// Marks a converted file whose data or name may not be on disk yet;
// `systemText` is the system's own words for the failure that tells so.
void NotDurable(FileResult& result, const std::string& why, const std::string& systemText) {
  result.Outcome = FileOutcome::kSaveFailed;
  result.Kind = FailureKind::kNotDurable;
  result.Warnings = kWarnNone;
  result.Detail = "the file was written but is not known to be safely on disk (" + why + ")";
  result.Facts = FailureFacts::Of(FailureCause::kNotDurable, result.Destination, systemText);
  result.Warning.clear();
  result.PointsAfter.reset();
}

// Flushes what the batch wrote: one flush per file system holding a
// destination. When a flush fails, each converted file there is flushed on
// its own with the folder that holds its name. A converted file that cannot
// be known to be on disk by either way is reported as failed to save.
void FlushWritten(std::vector<FileResult>& results, const DiskSync& sync) {
  struct Device {
    fs::path Folder;                     // one folder on it, to flush it by
    std::vector<std::size_t> Converted;  // results written there
  };
  std::map<std::uint64_t, Device> devices;
  // Results come folder by folder: each folder is examined once in a row.
  fs::path lastFolder;
  bool lastKnown = false;
  std::uint64_t lastId = 0;
  std::string lastWhy;
  for (std::size_t i = 0; i < results.size(); ++i) {
    FileResult& r = results[i];
    const bool converted = r.Outcome == FileOutcome::kConverted;
    // A failed file may still have moved a previous file to its backup.
    if (!converted && r.Backup.empty()) continue;
    fs::path folder = r.Destination.parent_path();
    if (folder.empty()) folder = ".";
    if (folder != lastFolder) {
      lastWhy.clear();
      lastKnown = sync.FileSystemOf(folder, lastId, lastWhy);
      lastFolder = folder;
    }
    if (!lastKnown) {
      if (converted) NotDurable(r, "cannot examine its folder: " + lastWhy, lastWhy);
      continue;
    }
    Device& device = devices[lastId];
    if (device.Folder.empty()) device.Folder = folder;
    if (converted) device.Converted.push_back(i);
  }
  for (const auto& [id, device] : devices) {
    std::string whole;
    if (sync.FileSystem(device.Folder, whole)) continue;
    std::map<fs::path, std::string> folderErrors;  // each folder flushed once; "" when it was
    for (std::size_t i : device.Converted) {
      FileResult& r = results[i];
      std::string why;
      if (!sync.File(r.Destination, why)) {
        NotDurable(
            r, "the file system could not be flushed: " + whole + "; nor the file itself: " + why,
            why);
        continue;
      }
      fs::path folder = r.Destination.parent_path();
      if (folder.empty()) folder = ".";
      auto it = folderErrors.find(folder);
      if (it == folderErrors.end()) {
        std::string folderWhy;
        if (!sync.Folder(folder, folderWhy) && folderWhy.empty()) folderWhy = "failed";
        it = folderErrors.emplace(folder, folderWhy).first;
      }
      if (!it->second.empty()) {
        NotDurable(r,
                   "the file system could not be flushed: " + whole +
                       "; nor the folder that holds the file: " + it->second,
                   it->second);
      }
    }
  }
}

}  // namespace

int DefaultBatchJobs() {
  const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
  return static_cast<int>(std::clamp(cores, 1u, static_cast<unsigned>(kMostDefaultJobs)));
}

void AddBatchFile(BatchRequest& request, const fs::path& source, const fs::path& subfolder) {
  request.Items.push_back(BatchItem{source, subfolder});
}

fs::path BatchDestination(const BatchRequest& request, const BatchItem& item) {
  fs::path folder = request.DestinationFolder;
  if (!item.Subfolder.empty()) folder /= item.Subfolder;
  return folder / item.Source.filename();
}

std::vector<BackupChoice> ChooseBatchBackups(const BatchRequest& request, BackupLog& log) {
  std::vector<fs::path> destinations(request.Items.size());
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    const BatchItem& item = request.Items[i];
    if (DrawingFormatOfName(item.Source)) destinations[i] = BatchDestination(request, item);
  }
  return ChooseBatchBackups(destinations, log);
}

const char* BatchRefusalName(BatchRefusal refusal) {
  switch (refusal) {
    case BatchRefusal::kNone:
      return "none";
    case BatchRefusal::kNoDestination:
      return "no-destination";
    case BatchRefusal::kDestinationMissing:
      return "destination-missing";
    case BatchRefusal::kDestinationIsSource:
      return "destination-is-source";
    case BatchRefusal::kSameDestination:
      return "same-destination";
  }
  return "none";
}

std::string BatchRefusalText(BatchRefusal refusal) {
  switch (refusal) {
    case BatchRefusal::kNone:
      return "";
    case BatchRefusal::kNoDestination:
      return "no destination folder was given";
    case BatchRefusal::kDestinationMissing:
      return "the destination folder does not exist";
    case BatchRefusal::kDestinationIsSource:
      return "the destination folder is the folder of a source file";
    case BatchRefusal::kSameDestination:
      return "two source files would be written to the same destination path";
  }
  return "";
}

struct DestinationFolders::State {
  struct Verdict {
    FailureKind Kind = FailureKind::kNone;  // kNone: ready
    std::string Detail;
    FailureFacts Facts;
  };
  fs::path Destination;
  bool Make = false;
  std::mutex Mutex;
  std::map<fs::path::string_type, Verdict> Folders;

  Verdict Examine(const BatchItem& item) const {
    auto fail = [](std::string detail, FailureFacts facts) {
      return Verdict{FailureKind::kCannotWrite, std::move(detail), std::move(facts)};
    };
    std::error_code ec;
    // Mirrored folders are made below the destination folder, never the
    // destination folder itself: gone in the middle of a batch (a removed
    // disk, say), it must not come back as an ordinary folder in its place.
    if (!fs::is_directory(Destination, ec)) {
      return fail("the destination folder is gone",
                  FailureFacts::Of(FailureCause::kDestinationFolderGone, Destination));
    }
    fs::path folder = Destination;
    for (const fs::path& part : fs::path(item.Subfolder)) {
      const fs::path parent = folder;
      folder /= part;
      const fs::file_status status = fs::status(folder, ec);
      if (fs::is_directory(status)) continue;
      if (fs::exists(status)) {
        return fail("cannot create folder " + PathText(folder) + ": a file is in the way",
                    FailureFacts::Of(FailureCause::kFileInFolderWay, folder));
      }
      if (fs::is_symlink(fs::symlink_status(folder, ec))) {
        return fail("cannot create folder " + PathText(folder) +
                        ": a symbolic link that leads nowhere is in the way",
                    FailureFacts::Of(FailureCause::kLinkInFolderWay, folder));
      }
      if (!Make) {
        // The rest would be made inside this one.
        if (!os::CanCreateIn(parent)) {
          return fail("cannot create folder " + PathText(folder) + ": " +
                          std::make_error_code(std::errc::permission_denied).message(),
                      FailureFacts::Of(FailureCause::kCannotMakeFolder, folder));
        }
        return {};
      }
      if (!fs::create_directory(folder, ec) && !fs::is_directory(folder)) {
        return fail(
            "cannot create folder " + PathText(folder) + (ec ? ": " + ec.message() : std::string()),
            FailureFacts::Of(FailureCause::kCannotMakeFolder, folder,
                             ec ? ec.message() : std::string()));
      }
    }
    if (!os::CanCreateIn(folder)) {
      return fail("cannot write in the folder " + PathText(folder) + ": " +
                      std::make_error_code(std::errc::permission_denied).message(),
                  FailureFacts::Of(FailureCause::kCannotWriteInFolder, folder));
    }
    return {};
  }
};

DestinationFolders::DestinationFolders(const BatchRequest& request, bool make)
    : state_(std::make_unique<State>()) {
  state_->Destination = request.DestinationFolder;
  state_->Make = make;
}

DestinationFolders::~DestinationFolders() = default;

bool DestinationFolders::Ready(const BatchItem& item, FileResult& result) {
  const fs::path folder = fs::path(result.Destination).parent_path();
  std::lock_guard lock(state_->Mutex);
  auto it = state_->Folders.find(folder.native());
  if (it == state_->Folders.end()) {
    it = state_->Folders.emplace(folder.native(), state_->Examine(item)).first;
  }
  if (it->second.Kind == FailureKind::kNone) return true;
  result.Outcome = FileOutcome::kSaveFailed;
  result.Kind = it->second.Kind;
  result.Detail = it->second.Detail;
  result.Facts = it->second.Facts;
  return false;
}

std::optional<DrawingFormat> ScreenBatchFile(const fs::path& source, FileResult& result) {
  os::File file;
  std::uint64_t size = 0;
  std::string head;
  return OpenBatchFile(source, result, file, size, head);
}

BatchCheck CheckBatch(const BatchRequest& request) {
  BatchCheck check;
  if (request.DestinationFolder.empty()) {
    check.Refusal = BatchRefusal::kNoDestination;
    return check;
  }
  std::error_code ec;
  if (!fs::is_directory(request.DestinationFolder, ec)) {
    check.Refusal = BatchRefusal::kDestinationMissing;
    check.Path = request.DestinationFolder;
    return check;
  }

  // Folders are resolved once each: a batch usually has few folders and
  // many files.
  std::map<fs::path, std::string> keys;
  auto keyOf = [&keys](const fs::path& folder) -> const std::string& {
    auto it = keys.find(folder);
    if (it == keys.end()) it = keys.emplace(folder, FolderKey(folder)).first;
    return it->second;
  };

  std::map<std::string, fs::path> sourceFolders;   // key -> folder as given
  std::map<std::string, fs::path> writtenFolders;  // key -> folder as given
  // The folder each source folder's drawings are written into.
  std::set<std::pair<std::string, std::string>> pairs;
  writtenFolders.emplace(keyOf(request.DestinationFolder), request.DestinationFolder);
  for (const BatchItem& item : request.Items) {
    fs::path sourceFolder = item.Source.parent_path();
    const std::string& sourceKey = keyOf(sourceFolder);
    sourceFolders.emplace(sourceKey, sourceFolder);
    fs::path destFolder = BatchDestination(request, item).parent_path();
    const std::string& destKey = keyOf(destFolder);
    writtenFolders.emplace(destKey, destFolder);
    pairs.emplace(destKey, sourceKey);
  }
  for (const auto& [key, folder] : writtenFolders) {
    if (sourceFolders.count(key) != 0) {
      check.Refusal = BatchRefusal::kDestinationIsSource;
      check.Path = folder;
      return check;
    }
  }
  // A folder seen through two mounts has two identities: the file system is
  // asked instead. The destination folder is looked for among all source
  // folders, each existing folder below it among the folders whose drawings
  // it receives.
  std::vector<fs::path> allSources;
  for (const auto& [key, folder] : sourceFolders) allSources.push_back(folder);
  std::map<fs::path, FolderAnswer> answers;  // by existing folder
  answers[request.DestinationFolder] = AskFolder(request.DestinationFolder, allSources);
  if (answers[request.DestinationFolder].SourceSeen) {
    check.Refusal = BatchRefusal::kDestinationIsSource;
    check.Path = request.DestinationFolder;
    return check;
  }
  const std::string& topKey = keyOf(request.DestinationFolder);
  for (const auto& [key, folder] : writtenFolders) {
    if (key == topKey || key.empty() || key[0] != '=') continue;  // not there yet, or done
    std::vector<fs::path> sources;
    for (auto it = pairs.lower_bound({key, std::string()}); it != pairs.end() && it->first == key;
         ++it) {
      sources.push_back(sourceFolders[it->second]);
    }
    const FolderAnswer& answer = answers[folder] = AskFolder(folder, sources);
    if (answer.SourceSeen) {
      check.Refusal = BatchRefusal::kDestinationIsSource;
      check.Path = folder;
      return check;
    }
  }

  // Names are compared as each destination folder's file system compares
  // them: two names that differ only in case are one file where it ignores
  // case. The folder tells, when asked with a file; else what is known of
  // its kind of file system. A folder yet to be made is asked of its
  // nearest existing parent, on whose file system it will be.
  std::map<fs::path, bool> ignoresCase;
  auto spelling = [&](const fs::path& folder, const std::string& text) {
    auto it = ignoresCase.find(folder);
    if (it == ignoresCase.end()) {
      const fs::path existing = ExistingAncestor(folder);
      auto asked = answers.find(existing);
      if (asked == answers.end()) asked = answers.emplace(existing, AskFolder(existing, {})).first;
      const bool ignores =
          asked->second.Asked ? asked->second.IgnoresCase : os::FolderIgnoresCase(existing);
      it = ignoresCase.emplace(folder, ignores).first;
    }
    return it->second ? os::CaseFolded(text) : text;
  };
  std::set<std::string> destinations;
  for (const BatchItem& item : request.Items) {
    if (!DrawingFormatOfName(item.Source)) continue;  // never written
    fs::path dest = BatchDestination(request, item);
    const fs::path folder = dest.parent_path();
    if (!destinations
             .insert(spelling(folder, keyOf(folder)) + "/" +
                     spelling(folder, PathText(dest.filename())))
             .second) {
      check.Refusal = BatchRefusal::kSameDestination;
      check.Path = dest;
      return check;
    }
  }
  return check;
}

std::string FileOutcomeText(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kConverted:
      return "converted";
    case FileOutcome::kNotDrawing:
      return "not a drawing";
    case FileOutcome::kWrongSignature:
      return "wrong signature";
    case FileOutcome::kLoadFailed:
      return "failed to load";
    case FileOutcome::kSaveFailed:
      return "failed to save";
    case FileOutcome::kVerifyFailed:
      return "failed to verify";
    case FileOutcome::kCancelled:
      return "cancelled";
  }
  return "";
}

std::size_t BatchReport::Count(FileOutcome outcome) const {
  return static_cast<std::size_t>(
      std::count_if(Results.begin(), Results.end(),
                    [outcome](const FileResult& r) { return r.Outcome == outcome; }));
}

BatchReport RunBatch(const BatchRequest& request, const BatchCallbacks& callbacks) {
  BatchReport report;
  BatchCheck check = CheckBatch(request);
  if (check.Refusal != BatchRefusal::kNone) {
    report.Refusal = check.Refusal;
    report.RefusalPath = check.Path;
    return report;
  }

  // A killed run may have left its hidden temporary files where this batch
  // writes; those this machine's processes wrote and that have ended are
  // removed.
  std::set<fs::path> staleFolders{request.DestinationFolder};
  for (const BatchItem& item : request.Items) {
    staleFolders.insert(BatchDestination(request, item).parent_path());
  }
  for (const fs::path& folder : staleFolders) {
    report.LeftoversRemoved += RemoveStaleTemporaryFiles(folder);
  }

  const std::size_t total = request.Items.size();
  report.Results.resize(total);
  BackupLog backups;
  // Backup names are the batch's, given in its order before any file is
  // converted, whatever order the conversions finish in.
  const std::vector<BackupChoice> plannedBackups = ChooseBatchBackups(request, backups);
  DestinationFolders folders(request, true);
  const std::size_t jobs =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(request.Jobs, 1)), total);
  const std::uint64_t budget = BudgetOf(request);
  MemoryGate memory(budget);
  // The files' write-out starts on a thread of its own while the next ones
  // are converted; the flush at the end then has little left to do.
  WriteOutQueue writeOut;
  const FileWriter queuedWriter(FileWriter::kNoFailure, false, nullptr, &writeOut);
  const FileWriter& writer = request.Writer != nullptr ? *request.Writer : queuedWriter;
  std::mutex callbackMutex;
  std::atomic<std::size_t> next{0};

  auto work = [&] {
    // Each thread converts its files in memory of its own, kept from file to
    // file as far as its share of the budget allows.
    std::optional<ConversionWorkspace> workspace;
    JobMemory held(memory, budget / std::max<std::size_t>(jobs, 1));
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= total) return;
      const BatchItem& item = request.Items[i];
      FileResult result;
      if (callbacks.Cancel != nullptr && callbacks.Cancel->load()) {
        result.Source = item.Source;
        result.Destination = BatchDestination(request, item);
        result.Outcome = FileOutcome::kCancelled;
      } else {
        auto started = [&] {
          if (!callbacks.Progress) return;
          BatchProgress progress;
          progress.Index = i;
          progress.Total = total;
          progress.Source = item.Source;
          progress.Text = ConversionProgressText(item.Source, BatchDestination(request, item));
          std::lock_guard lock(callbackMutex);
          callbacks.Progress(progress);
        };
        // One file running out of memory (say) must not end the others.
        auto failed = [&](FailureKind kind, const char* detail, FailureFacts facts) {
          result = FileResult();
          result.Source = item.Source;
          result.Destination = BatchDestination(request, item);
          result.Outcome = FileOutcome::kLoadFailed;
          result.Kind = kind;
          result.Detail = detail;
          result.Facts = std::move(facts);
        };
        try {
          if (!workspace) workspace.emplace();
          result = ConvertItem(request, item, writer, backups, plannedBackups[i], folders, held,
                               *workspace, started);
          held.Done(*workspace);
        } catch (const std::bad_alloc&) {
          workspace.reset();  // give its memory back to the files that follow
          held.GiveAll();
          failed(FailureKind::kNotEnoughMemory, "not enough memory",
                 FailureFacts::Of(FailureCause::kNotEnoughMemory));
        } catch (const std::length_error&) {
          workspace.reset();
          held.GiveAll();
          failed(FailureKind::kNotEnoughMemory, "not enough memory",
                 FailureFacts::Of(FailureCause::kNotEnoughMemory));
        } catch (const std::exception& e) {
          failed(FailureKind::kOther, e.what(),
                 FailureFacts::Of(FailureCause::kOther, item.Source, e.what()));
        }
      }
      if (callbacks.Finished) {
        std::lock_guard lock(callbackMutex);
        callbacks.Finished(i, result);
      }
      report.Results[i] = std::move(result);
    }
  };

  if (jobs <= 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (std::size_t j = 0; j < jobs; ++j) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads; those running take the remaining files
      }
    }
    if (threads.empty()) work();
    for (std::thread& t : threads) t.join();
  }
  writeOut.Finish();
  FlushWritten(report.Results, request.Sync != nullptr ? *request.Sync : DiskSync::Default());
  return report;
}

}  // namespace sarumo
