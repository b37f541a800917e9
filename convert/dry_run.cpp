#include "convert/dry_run.h"

#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "convert/drawing_conversion.h"
#include "jws/jws_file.h"
#include "jww/document.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "util/byte_io.h"
#include "util/file_io.h"
#include "util/os.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

// The points of one entity list that a conversion may touch, in one order.
void AppendPoints(const EntityList& list, std::vector<TEntTen>& out) {
  out.insert(out.end(), list.Points.begin(), list.Points.end());
  for (const TEntSunpo& dim : list.Dimensions) {
    out.insert(out.end(), dim.SxfPoint.begin(), dim.SxfPoint.end());
  }
}

std::vector<TEntTen> AllPoints(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs) {
  std::vector<TEntTen> points;
  AppendPoints(entities, points);
  for (const TEntBlockDef& def : blockDefs) AppendPoints(def.Entities, points);
  return points;
}

// An entity list with only what the point rules look at.
EntityList PointsOnly(const EntityList& list) {
  EntityList copy;
  copy.Points = list.Points;
  copy.Dimensions = list.Dimensions;
  return copy;
}


// Loads the drawing and counts the changes; false, with `detail` set, when
// the real run would fail to load it.
bool LoadAndCount(DrawingFormat format, const fs::path& source, const ConversionSettings& settings,
                  PointChanges& changes, std::string& warning, std::string& detail) {
  std::string bytes;
  if (!ReadWholeFile(source, bytes)) {
    detail = "cannot read the file";
    return false;
  }
  FormatError error;
  std::size_t trailing = 0;
  std::string imagesWarning;
  if (format == DrawingFormat::kJww) {
    JwwDocument doc;
    BoundImageList images;
    const bool loaded = LoadJwwFromBytes(bytes, doc, images, &error, &trailing);
    std::string().swap(bytes);
    std::size_t lostImages = 0;
    if (loaded) {
      changes = CountPointChanges(doc.Entities, doc.BlockDefs, doc.Header.Version, settings);
      lostImages = ReferencedImagesLeftOut(doc, images);
    }
    FreeJwwDocument(doc);
    ClearBoundImages(images);
    if (!loaded) {
      detail = error.Message();
      return false;
    }
    if (lostImages > 0) {
      imagesWarning = std::to_string(lostImages) +
                      (lostImages == 1 ? " bound image is" : " bound images are") +
                      " left out of the written drawing: a text refers to " +
                      (lostImages == 1 ? "it" : "them") + ", but " +
                      (lostImages == 1 ? "its" : "their") + " stored name is not a plain file name";
    }
  } else {
    JwsDocument doc;
    const bool loaded = LoadJwsFromBytes(bytes, doc, &error, &trailing);
    std::string().swap(bytes);
    if (loaded) changes = CountPointChanges(doc.Entities, doc.BlockDefs, doc.Version, settings);
    FreeJwsDocument(doc);
    if (!loaded) {
      detail = error.Message();
      return false;
    }
  }
  // Worded, and joined, as the conversion words them.
  if (trailing > 0) {
    warning = std::to_string(trailing) + (trailing == 1 ? " byte" : " bytes") +
              " after the end of the drawing " + (trailing == 1 ? "was" : "were") + " left out";
  }
  if (!imagesWarning.empty()) warning += (warning.empty() ? "" : "; ") + imagesWarning;
  return true;
}

PlannedFile PlanItem(const BatchRequest& request, const BatchItem& item,
                     std::set<fs::path>& backups) {
  PlannedFile planned;
  FileResult& result = planned.Result;
  result.Source = item.Source;
  result.Destination = BatchDestination(request, item);

  const std::optional<DrawingFormat> format = ScreenBatchFile(item.Source, result);
  if (!format) return planned;

  bool loaded = false;
  try {
    loaded = LoadAndCount(*format, item.Source, request.Settings, planned.Changes, result.Warning,
                          result.Detail);
  } catch (const std::bad_alloc&) {
    result.Detail = "not enough memory";
  } catch (const std::length_error&) {
    result.Detail = "not enough memory";
  }
  if (!loaded) {
    result.Outcome = FileOutcome::kLoadFailed;
    result.Warning.clear();
    planned.Changes = {};
    return planned;
  }

  fs::path backup;
  if (!PlannedBackup(result.Destination, backups, backup)) {
    result.Outcome = FileOutcome::kSaveFailed;
    result.Detail = "no free backup name (.BAK, .BK1 to .BK9)";
    result.Warning.clear();
    return planned;
  }
  std::error_code ec;
  if (!backup.empty() && fs::is_directory(backup, ec)) {
    // The rename onto a folder fails in the real run.
    result.Outcome = FileOutcome::kSaveFailed;
    result.Detail = "cannot keep the previous file as " + PathText(backup) + ": it is a folder";
    result.Warning.clear();
    return planned;
  }
  if (fs::is_directory(result.Destination, ec)) {
    result.Outcome = FileOutcome::kSaveFailed;
    result.Detail = "a folder is in the way at " + PathText(result.Destination);
    result.Warning.clear();
    return planned;
  }
  if (!backup.empty()) backups.insert(backup);
  result.Backup = backup;
  return planned;
}

}  // namespace

PointChanges CountPointChanges(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ConversionSettings& settings) {
  EntityList list = PointsOnly(entities);
  std::vector<TEntBlockDef> defs(blockDefs.size());
  for (std::size_t i = 0; i < blockDefs.size(); ++i) {
    defs[i].Entities = PointsOnly(blockDefs[i].Entities);
  }
  const std::vector<TEntTen> before = AllPoints(list, defs);
  ConvertDrawingPoints(list, defs, version, settings);
  const std::vector<TEntTen> after = AllPoints(list, defs);

  PointChanges changes;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const bool wasTemporary = before[i].Temporary != 0;
    const bool isTemporary = after[i].Temporary != 0;
    if (wasTemporary && !isTemporary) {
      ++changes.ToReal;
      if (after[i].Attr.PenStyle == kMarkerPenStyle) ++changes.MarkersMade;
    } else if (!wasTemporary && isTemporary) {
      ++changes.ToTemporary;
    }
  }
  return changes;
}

DryRunReport PlanBatch(const BatchRequest& request) {
  DryRunReport report;
  const BatchCheck check = CheckBatch(request);
  if (check.Refusal != BatchRefusal::kNone) {
    report.Refusal = check.Refusal;
    report.RefusalPath = check.Path;
    return report;
  }
  std::set<fs::path> backups;  // made by the items before, in the real run
  report.Files.reserve(request.Items.size());
  for (const BatchItem& item : request.Items) {
    report.Files.push_back(PlanItem(request, item, backups));
  }
  return report;
}

}  // namespace sarumo
