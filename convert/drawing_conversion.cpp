#include "convert/drawing_conversion.h"

#include <stdlib.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "convert/point_rules.h"
#include "convert/verify.h"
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

// About what the written drawing takes: the file it came from, with room for
// the marker fields (20 bytes) of every point and two more bytes per record
// for an attribute block that gains its pen width. Reserving it at once keeps
// the output from holding two copies of itself while it grows.
std::size_t WrittenSizeHint(std::size_t sourceSize, const EntityList& entities,
                            const std::vector<TEntBlockDef>& blockDefs) {
  auto grow = [](const EntityList& e) {
    return 20 * (e.Points.size() + 4 * e.Dimensions.size()) + 2 * e.EntityOrder.size();
  };
  std::size_t size = sourceSize + grow(entities);
  for (const TEntBlockDef& def : blockDefs) size += grow(def.Entities);
  return size;
}

// Bound images exist from version 7.00 on. A drawing that says it is older
// needs no folder for them (making and removing one for each drawing costs
// more than the rest of a small conversion).
bool MayHoldImages(std::string_view bytes) {
  if (bytes.size() < 12) return false;  // the load stops at the version anyway
  ByteCursor in(bytes);
  in.Skip(8, "signature");
  return in.I32("version") >= 700;
}

// The images of a loaded drawing that had bytes but got no temporary file,
// so that the writer cannot put them back: what the user loses, or empty.
std::string LostImagesWarning(const BoundImageList& images, bool noFolder) {
  std::size_t lost = 0;
  for (const TBindImageType& entry : images.BoundImages) {
    if (entry.Size == 0 || !IsPlainFileName(entry.Name)) continue;
    std::error_code ec;
    if (noFolder || !fs::exists(ImageTempPath(images, entry.Name), ec)) ++lost;
  }
  if (lost == 0) return {};
  const std::string count = std::to_string(lost) + (lost == 1 ? " bound image" : " bound images");
  if (noFolder) {
    return "no temporary folder for bound images could be made: " + count +
           " left out of the written drawing";
  }
  return count + " could not be kept in temporary files and " + (lost == 1 ? "is" : "are") +
         " left out of the written drawing";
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

constexpr const char* kNotEnoughMemory = "not enough memory";

// Writes the composed drawing into a staged file beside the destination and
// checks it, moves a previous destination file to its backup, and only then
// renames the new file into place; when that last step fails the previous
// file is put back. Until the rename the destination is never touched.
ConversionResult WriteInPlace(const std::string& bytes, const fs::path& destination,
                              const ConversionContext& context) {
  StagedFile staged = WriterOf(context).Stage(destination, bytes);
  if (!staged.Ok()) {
    return Failed(ConversionOutcome::kSaveFailed,
                  "could not write " + destination.string() + ": " + staged.Error());
  }
  if (!FileHoldsBytes(staged.Path(), bytes)) {
    return Failed(ConversionOutcome::kVerifyFailed,
                  "the written file does not hold the drawing written into it; the destination "
                  "was left as it was");
  }

  ConversionResult result;
  std::string why;
  if (!BackupExisting(destination, context.Backups, &result.Backup, &why)) {
    return Failed(ConversionOutcome::kSaveFailed, why);
  }
  switch (staged.CommitInPlace()) {
    case StagedFile::Commit::kDone:
      return result;
    case StagedFile::Commit::kNotDurable:
      result.Outcome = ConversionOutcome::kSaveFailed;
      result.Detail = "the file was written but is not known to be safely on disk (" +
                      staged.Error() + ")";
      return result;
    case StagedFile::Commit::kFailed:
      break;
  }
  result.Outcome = ConversionOutcome::kSaveFailed;
  result.Detail = "could not put the new file in place as " + destination.string() + ": " +
                  staged.Error();
  if (!result.Backup.empty()) {
    std::error_code ec;
    fs::rename(result.Backup, destination, ec);
    if (ec) {
      result.Detail += "; the previous file is left as " + result.Backup.string();
    } else {
      result.Backup.clear();
      result.Detail += "; the previous file is back in its place";
    }
  }
  return result;
}

// The steps after composing: refuse a drawing that does not read back as
// meant, then write it in place with its backup. Running out of memory here
// fails the save and leaves the destination as it was.
ConversionResult WriteChecked(const std::string& bytes, const std::string& problem,
                              const fs::path& destination, const ConversionContext& context) {
  if (!problem.empty()) return Failed(ConversionOutcome::kVerifyFailed, problem);
  try {
    return WriteInPlace(bytes, destination, context);
  } catch (const std::bad_alloc&) {
    return Failed(ConversionOutcome::kSaveFailed, kNotEnoughMemory);
  } catch (const std::length_error&) {
    return Failed(ConversionOutcome::kSaveFailed, kNotEnoughMemory);
  }
}

ConversionResult ConvertJww(const fs::path& source, const fs::path& destination, bool forward,
                            const ConversionSettings& settings, const ConversionContext& context) {
  Report(context, source, destination);
  std::string bytes;
  if (!ReadWholeFile(source, bytes)) {
    return Failed(ConversionOutcome::kLoadFailed, "cannot read the file");
  }

  PrivateTempFolder privateFolder;
  BoundImageList images;
  images.ImageTempFolder = context.ImageTempFolder;
  bool noImageFolder = false;
  if (images.ImageTempFolder.empty() && MayHoldImages(bytes)) {
    // Without a folder the drawing still converts, without its images.
    if (privateFolder.Make()) {
      images.ImageTempFolder = privateFolder.Path() / "";
    } else {
      noImageFolder = true;
    }
  }

  JwwDocument doc;
  FormatError error;
  const std::size_t sourceSize = bytes.size();
  const bool loaded = LoadJwwFromBytes(bytes, doc, images, &error);
  std::string().swap(bytes);  // the document holds it all now
  if (!loaded) {
    FreeJwwDocument(doc);
    return Failed(ConversionOutcome::kLoadFailed, error.Message());
  }
  const std::string lostImages = LostImagesWarning(images, noImageFolder);

  const std::int32_t version = doc.Header.Version;
  ConvertPoints(doc.Entities, doc.BlockDefs, version, forward, settings);
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, version);
  const std::string out =
      SaveJwwToBytes(version, doc, images, WrittenSizeHint(sourceSize, doc.Entities, doc.BlockDefs));
  AddWrittenImages(want, images);
  // The images are in `out` now; nothing needs the document or the
  // temporary files any more, and reading back needs the memory.
  DeleteImageTempFiles(images);
  FreeJwwDocument(doc);

  ConversionResult result = WriteChecked(out, CheckWrittenJww(out, want), destination, context);
  if (result.Outcome == ConversionOutcome::kConverted) result.Warning = lostImages;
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

  ConvertPoints(doc.Entities, doc.BlockDefs, doc.Version, forward, settings);
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, JwsWriteVersion(doc.Version));
  std::error_code ec;
  const std::uintmax_t sourceSize = fs::file_size(source, ec);
  const std::string out = SaveJwsToBytes(
      doc.Version, doc,
      WrittenSizeHint(ec ? 0 : static_cast<std::size_t>(sourceSize), doc.Entities, doc.BlockDefs));
  FreeJwsDocument(doc);
  return WriteChecked(out, CheckWrittenJws(out, want), destination, context);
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

bool BackupExisting(const fs::path& destination, BackupLog* log, fs::path* made,
                    std::string* error) {
  if (made != nullptr) made->clear();
  if (error != nullptr) error->clear();
  auto fail = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  std::unique_lock<std::mutex> lock;
  if (log != nullptr) lock = std::unique_lock(log->mutex_);

  std::error_code ec;
  const fs::file_status status = fs::symlink_status(destination, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    return fail("cannot tell whether " + destination.string() + " exists: " + ec.message());
  }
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
    if (free.empty()) return fail("no free backup name (.BAK, .BK1 to .BK9)");
    backup = free;
  }
  // Recorded before the rename, so that nothing after it can fail.
  std::string why = "cannot keep the previous file as " + backup.string() + ": ";
  if (made != nullptr) *made = backup;
  bool recorded = false;
  if (log != nullptr) recorded = log->made_.insert(backup).second;
  // The rename replaces an older backup in one step, and fails, leaving both
  // files as they are, when that backup cannot be replaced (a folder, say).
  fs::rename(destination, backup, ec);
  if (!ec) return true;
  if (made != nullptr) made->clear();
  if (recorded) log->made_.erase(backup);
  return fail(why + ec.message());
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
