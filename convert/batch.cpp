#include "convert/batch.h"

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

FileResult ConvertItem(const BatchRequest& request, const BatchItem& item, BackupLog& backups) {
  FileResult result;
  result.Source = item.Source;
  result.Destination = BatchDestination(request, item);

  std::optional<DrawingFormat> format = FormatByName(item.Source);
  if (!format) {
    result.Outcome = FileOutcome::kNotDrawing;
    return result;
  }

  std::string head;
  if (!ReadFilePrefix(item.Source, 8, head)) {
    result.Outcome = FileOutcome::kLoadFailed;
    result.Detail = "cannot open the file";
    return result;
  }
  const bool signatureOk =
      *format == DrawingFormat::kJww ? IsJwwFile(item.Source) : IsJwsFile(item.Source);
  if (!signatureOk) {
    result.Outcome = FileOutcome::kWrongSignature;
    return result;
  }

  if (!item.Subfolder.empty()) {
    std::error_code ec;
    fs::create_directories(result.Destination.parent_path(), ec);
    if (ec) {
      result.Outcome = FileOutcome::kSaveFailed;
      result.Detail = "cannot create folder " + result.Destination.parent_path().string();
      return result;
    }
  }

  ConversionContext context;
  context.Backups = &backups;
  ConversionResult converted =
      ConvertDrawing(*format, item.Source, result.Destination, request.Settings, context);
  switch (converted.Outcome) {
    case ConversionOutcome::kConverted:
      result.Outcome = FileOutcome::kConverted;
      break;
    case ConversionOutcome::kLoadFailed:
      result.Outcome = FileOutcome::kLoadFailed;
      break;
    case ConversionOutcome::kSaveFailed:
      result.Outcome = FileOutcome::kSaveFailed;
      break;
  }
  result.Detail = std::move(converted.Detail);
  result.Backup = std::move(converted.Backup);
  return result;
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
        if (callbacks.Progress) {
          BatchProgress progress;
          progress.Index = i;
          progress.Total = total;
          progress.Source = item.Source;
          progress.Text = ConversionProgressText(item.Source, BatchDestination(request, item));
          std::lock_guard lock(callbackMutex);
          callbacks.Progress(progress);
        }
        try {
          result = ConvertItem(request, item, backups);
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
  return report;
}

}  // namespace sarumo
