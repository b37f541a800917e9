#include "convert/drawing_conversion.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "convert/point_rules.h"
#include "jws/jws_file.h"
#include "jww/document.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "util/byte_io.h"
#include "util/file_io.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class PrivateTempFolder {
 public:
  PrivateTempFolder() = default;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  bool Make() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "sarumo-images-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return false;
    path_ = name;
    return true;
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Bound images exist from version 7.00 on. A drawing that says it is older
// needs no folder for them (making and removing one for each drawing costs
// more than the rest of a small conversion).
bool MayHoldImages(const fs::path& source) {
  std::string head;
  if (!ReadFilePrefix(source, 12, head) || head.size() < 12) return true;
  ByteCursor in(head);
  in.Skip(8, "signature");
  return in.I32("version") >= 700;
}

// Applies the rule of the direction to every point of one entity list, and
// to the four SXF points of its dimensions when `withSxf`.
void ConvertList(EntityList& list, bool forward, bool asMarker, bool withSxf,
                 const ConversionSettings& settings) {
  for (TEntTen& point : list.Points) {
    if (forward) {
      ToRealPoint(settings, asMarker, point);
    } else {
      ToTemporaryPoint(settings, point);
    }
  }
  if (!withSxf) return;
  for (TEntSunpo& dim : list.Dimensions) {
    if (forward) {
      // The first two are end points of the dimension and get end-marker codes.
      ToRealEndPoint(settings, asMarker, dim.SxfPoint[0]);
      ToRealEndPoint(settings, asMarker, dim.SxfPoint[1]);
      ToRealPoint(settings, asMarker, dim.SxfPoint[2]);
      ToRealPoint(settings, asMarker, dim.SxfPoint[3]);
    } else {
      for (TEntTen& point : dim.SxfPoint) ToTemporaryPoint(settings, point);
    }
  }
}

void ConvertPoints(EntityList& entities, std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                   bool forward, const ConversionSettings& settings) {
  const bool asMarker = forward && settings.MakeMarkers != 0 && version >= 300;
  const bool withSxf = settings.IncludeSxfDimensions != 0 && version >= 420;
  ConvertList(entities, forward, asMarker, withSxf, settings);
  if (settings.IncludeBlocks == 0) return;
  for (TEntBlockDef& def : blockDefs)
    ConvertList(def.Entities, forward, asMarker, withSxf, settings);
}

void Report(const ConversionContext& context, const fs::path& source, const fs::path& destination) {
  if (context.Progress) context.Progress(ConversionProgressText(source, destination));
}

const FileWriter& WriterOf(const ConversionContext& context) {
  return context.Writer != nullptr ? *context.Writer : FileWriter::Default();
}

ConversionResult Failed(ConversionOutcome outcome, std::string detail) {
  ConversionResult result;
  result.Outcome = outcome;
  result.Detail = std::move(detail);
  return result;
}

ConversionResult ConvertJww(const fs::path& source, const fs::path& destination, bool forward,
                            const ConversionSettings& settings, const ConversionContext& context) {
  Report(context, source, destination);
  PrivateTempFolder privateFolder;
  BoundImageList images;
  if (context.ImageTempFolder.empty() && MayHoldImages(source)) {
    // Without a folder for its bound images a drawing would be written
    // without them; better not to convert it at all.
    if (!privateFolder.Make()) {
      return Failed(ConversionOutcome::kLoadFailed, "no temporary folder for bound images");
    }
    images.ImageTempFolder = privateFolder.Path() / "";
  } else {
    images.ImageTempFolder = context.ImageTempFolder;
  }

  JwwDocument doc;
  FormatError error;
  if (!LoadJww(source, doc, images, &error)) {
    FreeJwwDocument(doc);
    return Failed(ConversionOutcome::kLoadFailed, error.Message());
  }

  if (doc.Header.Version >= 700 && images.ImageTempFolder.empty()) {
    // The file said otherwise a moment ago: its images were not kept.
    FreeJwwDocument(doc);
    return Failed(ConversionOutcome::kLoadFailed, "the file changed while it was read");
  }

  ConversionResult result;
  if (!BackupExisting(destination, context.Backups, &result.Backup)) {
    result = Failed(ConversionOutcome::kSaveFailed, "no free backup name (.BAK, .BK1 to .BK9)");
  } else {
    ConvertPoints(doc.Entities, doc.BlockDefs, doc.Header.Version, forward, settings);
    if (!SaveJww(destination, doc.Header.Version, doc, images, WriterOf(context))) {
      fs::path backup = result.Backup;
      result = Failed(ConversionOutcome::kSaveFailed, "could not write " + destination.string());
      result.Backup = backup;
    }
  }
  DeleteImageTempFiles(images);
  FreeJwwDocument(doc);
  return result;
}

ConversionResult ConvertJws(const fs::path& source, const fs::path& destination, bool forward,
                            const ConversionSettings& settings, const ConversionContext& context) {
  Report(context, source, destination);
  JwsDocument doc;
  FormatError error;
  if (!LoadJws(source, doc, &error)) {
    FreeJwsDocument(doc);
    return Failed(ConversionOutcome::kLoadFailed, error.Message());
  }

  ConversionResult result;
  if (!BackupExisting(destination, context.Backups, &result.Backup)) {
    result = Failed(ConversionOutcome::kSaveFailed, "no free backup name (.BAK, .BK1 to .BK9)");
  } else {
    ConvertPoints(doc.Entities, doc.BlockDefs, doc.Version, forward, settings);
    if (!SaveJws(destination, doc.Version, doc, WriterOf(context))) {
      fs::path backup = result.Backup;
      result = Failed(ConversionOutcome::kSaveFailed, "could not write " + destination.string());
      result.Backup = backup;
    }
  }
  FreeJwsDocument(doc);
  return result;
}

}  // namespace

std::string ConversionProgressText(const fs::path& source, const fs::path& destination) {
  return "ファイル「" + source.string() + "」→「" + destination.string() + "」変換中です。";
}

bool BackupLog::Contains(const fs::path& backup) const {
  std::lock_guard lock(mutex_);
  return made_.count(backup) != 0;
}

std::vector<fs::path> BackupLog::Made() const {
  std::lock_guard lock(mutex_);
  return {made_.begin(), made_.end()};
}

fs::path BackupPath(const fs::path& destination) {
  fs::path backup = destination;
  backup.replace_extension(".BAK");
  return backup;
}

bool BackupExisting(const fs::path& destination, BackupLog* log, fs::path* made) {
  if (made != nullptr) made->clear();
  std::unique_lock<std::mutex> lock;
  if (log != nullptr) lock = std::unique_lock(log->mutex_);

  std::error_code ec;
  const fs::file_status status = fs::symlink_status(destination, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return true;

  fs::path backup = BackupPath(destination);
  if (log != nullptr && log->made_.count(backup) != 0) {
    // That .BAK holds a drawing this batch has already moved aside; keep it.
    fs::path free;
    for (int n = 1; n <= 9 && free.empty(); ++n) {
      fs::path candidate = destination;
      candidate.replace_extension(".BK" + std::to_string(n));
      if (!Exists(candidate)) free = candidate;
    }
    if (free.empty()) return false;
    backup = free;
  } else {
    fs::remove(backup, ec);
  }
  fs::rename(destination, backup, ec);
  if (ec) return true;
  if (log != nullptr) log->made_.insert(backup);
  if (made != nullptr) *made = backup;
  return true;
}

void ConvertDrawingPoints(EntityList& entities, std::vector<TEntBlockDef>& blockDefs,
                          std::int32_t version, const ConversionSettings& settings) {
  ConvertPoints(entities, blockDefs, version, settings.Direction == 0, settings);
}

ConversionResult ConvertJwwToReal(const fs::path& source, const fs::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context) {
  return ConvertJww(source, destination, true, settings, context);
}

ConversionResult ConvertJwwToTemporary(const fs::path& source, const fs::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context) {
  return ConvertJww(source, destination, false, settings, context);
}

ConversionResult ConvertJwsToReal(const fs::path& source, const fs::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context) {
  return ConvertJws(source, destination, true, settings, context);
}

ConversionResult ConvertJwsToTemporary(const fs::path& source, const fs::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context) {
  return ConvertJws(source, destination, false, settings, context);
}

ConversionResult ConvertDrawing(DrawingFormat format, const fs::path& source,
                                const fs::path& destination, const ConversionSettings& settings,
                                const ConversionContext& context) {
  const bool forward = settings.Direction == 0;
  if (format == DrawingFormat::kJww) {
    return forward ? ConvertJwwToReal(source, destination, settings, context)
                   : ConvertJwwToTemporary(source, destination, settings, context);
  }
  return forward ? ConvertJwsToReal(source, destination, settings, context)
                 : ConvertJwsToTemporary(source, destination, settings, context);
}

}  // namespace sarumo
