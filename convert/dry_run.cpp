/*
 * Works out what a batch would do by running its decisions on copies in memory. PlanBatch checks
 * the request, plans the backups of the whole batch at once, then hands the items in order to
 * PlanItem, which screens, loads and counts each. Counting compares snapshots: CountPointChanges
 * flattens the points into a list before and after the conversion and pairs them by index. The
 * folder checks share one DestinationFolders object, and planned backup i belongs to item i.
 */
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
  // SXF points follow the list's own points, dimension by dimension. The order must be the same in
  // every call, because CountPointChanges pairs points by position alone.
  for (const TEntSunpo& dim : list.Dimensions) {
    out.insert(out.end(), dim.SxfPoint.begin(), dim.SxfPoint.end());
  }
}

std::vector<TEntTen> AllPoints(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs) {
  // The points are copied, so a snapshot taken before the conversion keeps its old values.
  std::vector<TEntTen> points;
  AppendPoints(entities, points);
  for (const TEntBlockDef& def : blockDefs) AppendPoints(def.Entities, points);
  return points;
}

// An entity list with only what the point rules look at.
EntityList PointsOnly(const EntityList& list) {
  // The other entity lists stay empty, which spares copying them.
  EntityList copy;
  copy.Points = list.Points;
  copy.Dimensions = list.Dimensions;
  return copy;
}

// Loads the drawing and counts the changes; false, with `result`'s Kind,
// Detail and Facts set, when the real run would fail to load it. The
// warnings are those the conversion gives.
bool LoadAndCount(DrawingFormat format, const fs::path& source, const ConversionSettings& settings,
                  PointChanges& changes, FileResult& result) {
  std::string bytes;
  if (!ReadWholeFile(source, bytes)) {
    result.Kind = FailureKind::kCannotRead;
    result.Detail = "cannot read the file";
    // The system's error text is fetched here, before further file access can replace it.
    result.Facts = FailureFacts::Of(FailureCause::kCannotReadFile, source, os::LastErrorText());
    return false;
  }
  FormatError error;
  // Both counts start at 0, so a format that has no such loss gives no warning: the JWS branch
  // never sets lostImages.
  std::size_t trailing = 0;
  std::size_t lostImages = 0;
  bool loaded = false;
  if (format == DrawingFormat::kJww) {
    JwwDocument doc;
    BoundImageList images;
    loaded = LoadJwwFromBytes(bytes, doc, images, &error, &trailing);
    // Swapping with an empty string releases the buffer, which clear() need not do, so the file's
    // bytes are gone before counting copies the points.
    std::string().swap(bytes);
    if (loaded) {
      changes = CountPointChanges(doc.Entities, doc.BlockDefs, doc.Header.Version, settings);
      lostImages = ReferencedImagesLeftOut(doc, images);
    }
    // Must follow the two calls above, which still read the document.
    FreeJwwDocument(doc);
    ClearBoundImages(images);
  } else {
    JwsDocument doc;
    loaded = LoadJwsFromBytes(bytes, doc, &error, &trailing);
    std::string().swap(bytes);
    if (loaded) changes = CountPointChanges(doc.Entities, doc.BlockDefs, doc.Version, settings);
    FreeJwsDocument(doc);
  }
  if (!loaded) {
    result.Kind = FailureKindOf(error);
    result.Detail = error.Message();
    result.Facts = FailureFacts::OfDrawing(error);
    return false;
  }
  // Texts are joined with "; " and kinds are combined as bits: both warnings together give "first;
  // second" and 1 | 2 = 3.
  auto warn = [&result](FileWarning kind, const std::string& text) {
    result.Warning += (result.Warning.empty() ? "" : "; ") + text;
    result.Warnings |= kind;
  };
  if (trailing > 0) warn(kWarnTrailingBytes, TrailingBytesWarning(trailing));
  if (lostImages > 0) warn(kWarnImagesLeftOut, ImagesLeftOutWarning(lostImages));
  result.WarningCounts = WarningFacts{trailing, lostImages};
  return true;
}

// The steps of the run, each decided by the function the run decides it
// with, but with the writes left out.
PlannedFile PlanItem(const BatchRequest& request, const BatchItem& item,
                     DestinationFolders& folders, const BackupChoice& plannedBackup) {
  PlannedFile planned;
  // A reference into the returned object, so what the helpers write is there on each early return.
  FileResult& result = planned.Result;
  result.Source = item.Source;
  result.Destination = BatchDestination(request, item);

  const std::optional<DrawingFormat> format = ScreenBatchFile(item.Source, result);
  if (!format) return planned;
  if (!folders.Ready(item, result)) return planned;

  bool loaded = false;
  // Running out of memory fails this one item, not the whole plan. Containers throw length_error
  // when asked for more than they can ever hold; it counts as the same failure. `loaded` stays
  // false either way.
  try {
    loaded = LoadAndCount(*format, item.Source, request.Settings, planned.Changes, result);
  } catch (const std::bad_alloc&) {
    result.Kind = FailureKind::kNotEnoughMemory;
    result.Detail = "not enough memory";
    result.Facts = FailureFacts::Of(FailureCause::kNotEnoughMemory);
  } catch (const std::length_error&) {
    result.Kind = FailureKind::kNotEnoughMemory;
    result.Detail = "not enough memory";
    result.Facts = FailureFacts::Of(FailureCause::kNotEnoughMemory);
  }
  // Takes back what a successful load has already filled in, since a backup failure is found only
  // after it. Returns a copy of `planned`.
  auto fail = [&](FileOutcome outcome) {
    result.Outcome = outcome;
    result.Warning.clear();
    result.Warnings = kWarnNone;
    planned.Changes = {};
    return planned;
  };
  if (!loaded) return fail(FileOutcome::kLoadFailed);

  // Tested after the load, so a drawing with both troubles is reported as failed to load.
  if (!plannedBackup.Possible) {
    result.Kind = plannedBackup.Kind;
    result.Detail = plannedBackup.Detail;
    result.Facts = plannedBackup.Facts;
    return fail(FileOutcome::kSaveFailed);
  }
  result.Backup = plannedBackup.Backup;
  return planned;
}

}  // namespace

PointChanges CountPointChanges(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ConversionSettings& settings) {
  EntityList list = PointsOnly(entities);
  // Same count and order as the source definitions; only their entities are filled.
  std::vector<TEntBlockDef> defs(blockDefs.size());
  for (std::size_t i = 0; i < blockDefs.size(); ++i) {
    defs[i].Entities = PointsOnly(blockDefs[i].Entities);
  }
  // ConvertDrawingPoints changes its arguments in place, so this snapshot has to be taken first.
  const std::vector<TEntTen> before = AllPoints(list, defs);
  ConvertDrawingPoints(list, defs, version, settings);
  const std::vector<TEntTen> after = AllPoints(list, defs);

  PointChanges changes;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const bool wasTemporary = before[i].Temporary != 0;
    const bool isTemporary = after[i].Temporary != 0;
    // Only zero against nonzero matters: 1 to 0 adds one to ToReal, 0 to 1 adds one to
    // ToTemporary, 1 to 2 adds nothing. MarkersMade is a part of ToReal, not a further count.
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
  DestinationFolders folders(request, false);
  BackupLog backups;
  // Indexed by item below, so it needs an entry for each item, even one that later fails to load.
  const std::vector<BackupChoice> plannedBackups = ChooseBatchBackups(request, backups);
  report.Files.reserve(request.Items.size());
  for (std::size_t i = 0; i < request.Items.size(); ++i) {
    report.Files.push_back(PlanItem(request, request.Items[i], folders, plannedBackups[i]));
  }
  return report;
}

}  // namespace sarumo
