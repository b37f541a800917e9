#include "convert/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "convert/drawing_conversion.h"
#include "jws/jws_file.h"
#include "jww/jww_file.h"
#include "util/file_io.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

// The format a file name asks for: its extension from the last "." in any case.
std::optional<DrawingFormat> FormatByName(const fs::path& source) {
  std::string name = source.filename().string();
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = name.substr(dot);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ext == ".JWW") return DrawingFormat::kJww;
  if (ext == ".JWS") return DrawingFormat::kJws;
  return std::nullopt;
}

// A folder in one spelling for comparisons: absolute, symbolic links and
// ".." resolved as far as the folder exists.
fs::path FolderKey(const fs::path& folder) {
  std::error_code ec;
  fs::path abs = fs::absolute(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return folder.lexically_normal();
  fs::path key = fs::weakly_canonical(abs, ec);
  if (ec) key = abs.lexically_normal();
  // "/a/b/" and "/a/b" are the same folder.
  if (!key.has_filename() && key.has_parent_path() && key != key.root_path()) {
    key = key.parent_path();
  }
  return key;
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

// `started` is called once the file is known to be a drawing of its format.
FileResult ConvertItem(const BatchRequest& request, const BatchItem& item, BackupLog& backups,
                       const std::function<void()>& started) {
  FileResult result;
  result.Source = item.Source;
  result.Destination = BatchDestination(request, item);

  std::optional<DrawingFormat> format = FormatByName(item.Source);
  if (!format) {
    result.Outcome = FileOutcome::kNotDrawing;
    return result;
  }

  const bool signatureOk =
      *format == DrawingFormat::kJww ? IsJwwFile(item.Source) : IsJwsFile(item.Source);
  if (!signatureOk) {
    // A file that cannot be read at all is not one with a wrong signature.
    std::string head;
    if (ReadFilePrefix(item.Source, 8, head)) {
      result.Outcome = FileOutcome::kWrongSignature;
    } else {
      result.Outcome = FileOutcome::kLoadFailed;
      result.Detail = "cannot open the file";
    }
    return result;
  }
  started();

  if (!item.Subfolder.empty()) {
    std::error_code ec;
    // Mirrored folders are made below the destination folder, never the
    // destination folder itself: gone in the middle of a batch (a removed
    // disk, say), it must not come back as an ordinary folder in its place.
    if (!fs::is_directory(request.DestinationFolder, ec)) {
      result.Outcome = FileOutcome::kSaveFailed;
      result.Detail = "the destination folder is gone";
      return result;
    }
    fs::create_directories(result.Destination.parent_path(), ec);
    if (ec) {
      result.Outcome = FileOutcome::kSaveFailed;
      result.Detail = "cannot create folder " + result.Destination.parent_path().string();
      return result;
    }
  }

  ConversionContext context;
  context.Backups = &backups;
  if (request.Writer != nullptr) context.Writer = request.Writer;
  ConversionResult converted =
      ConvertDrawing(*format, item.Source, result.Destination, request.Settings, context);
  result.Outcome = OutcomeOf(converted.Outcome);
  result.Detail = std::move(converted.Detail);
  result.Backup = std::move(converted.Backup);
  result.Warning = std::move(converted.Warning);
  return result;
}

// Flushes what the batch wrote: one flush per file system holding a
// destination. When a flush fails, each converted file there is flushed on
// its own, and one that cannot be is reported as failed to save.
void FlushWritten(std::vector<FileResult>& results) {
  std::map<dev_t, std::vector<std::size_t>> byDevice;  // converted results per file system
  std::map<dev_t, fs::path> folders;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FileOutcome o = results[i].Outcome;
    // A failed save or check may still have renamed a backup.
    if (o != FileOutcome::kConverted && o != FileOutcome::kSaveFailed &&
        o != FileOutcome::kVerifyFailed) {
      continue;
    }
    const fs::path folder = results[i].Destination.parent_path();
    struct stat st {};
    if (::stat((folder.empty() ? fs::path(".") : folder).c_str(), &st) != 0) continue;
    folders.emplace(st.st_dev, folder.empty() ? fs::path(".") : folder);
    if (o == FileOutcome::kConverted) byDevice[st.st_dev].push_back(i);
  }
  for (const auto& [device, folder] : folders) {
    if (SyncFileSystem(folder)) continue;
    for (std::size_t i : byDevice[device]) {
      if (SyncFile(results[i].Destination)) continue;
      results[i].Outcome = FileOutcome::kSaveFailed;
      results[i].Detail = "could not be flushed to disk";
      results[i].Warning.clear();
    }
  }
}

}  // namespace

void AddBatchFile(BatchRequest& request, const fs::path& source, const fs::path& subfolder) {
  request.Items.push_back(BatchItem{source, subfolder});
}

fs::path BatchDestination(const BatchRequest& request, const BatchItem& item) {
  fs::path folder = request.DestinationFolder;
  if (!item.Subfolder.empty()) folder /= item.Subfolder;
  return folder / item.Source.filename();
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
  std::map<fs::path, fs::path> keys;
  auto keyOf = [&keys](const fs::path& folder) -> const fs::path& {
    auto it = keys.find(folder);
    if (it == keys.end()) it = keys.emplace(folder, FolderKey(folder)).first;
    return it->second;
  };

  std::set<fs::path> sourceFolders;
  std::map<fs::path, fs::path> writtenFolders;  // key -> folder as given
  writtenFolders.emplace(keyOf(request.DestinationFolder), request.DestinationFolder);
  for (const BatchItem& item : request.Items) {
    fs::path sourceFolder = item.Source.parent_path();
    sourceFolders.insert(keyOf(sourceFolder));
    fs::path destFolder = BatchDestination(request, item).parent_path();
    writtenFolders.emplace(keyOf(destFolder), destFolder);
  }
  for (const auto& [key, folder] : writtenFolders) {
    if (sourceFolders.count(key) != 0) {
      check.Refusal = BatchRefusal::kDestinationIsSource;
      check.Path = folder;
      return check;
    }
  }

  std::set<fs::path> destinations;
  for (const BatchItem& item : request.Items) {
    if (!FormatByName(item.Source)) continue;  // never written
    fs::path dest = BatchDestination(request, item);
    if (!destinations.insert(keyOf(dest.parent_path()) / dest.filename()).second) {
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

  const std::size_t total = request.Items.size();
  report.Results.resize(total);
  BackupLog backups;
  std::mutex callbackMutex;
  std::atomic<std::size_t> next{0};

  auto work = [&] {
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
        try {
          result = ConvertItem(request, item, backups, started);
        } catch (const std::exception& e) {
          // One file running out of memory (say) must not end the others.
          result.Source = item.Source;
          result.Destination = BatchDestination(request, item);
          result.Outcome = FileOutcome::kLoadFailed;
          result.Detail = e.what();
        }
      }
      if (callbacks.Finished) {
        std::lock_guard lock(callbackMutex);
        callbacks.Finished(i, result);
      }
      report.Results[i] = std::move(result);
    }
  };

  const std::size_t jobs =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(request.Jobs, 1)), total);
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
  FlushWritten(report.Results);
  return report;
}

}  // namespace sarumo
