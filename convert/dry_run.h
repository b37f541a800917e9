// What a batch would do, worked out without writing, renaming or creating
// anything: where each drawing would be written, what would become a backup
// and how many points would change.
//
//   DryRunReport plan = PlanBatch(request);
//   if (plan.Refusal != BatchRefusal::kNone) { as RunBatch would refuse }
//   else for (const PlannedFile& f : plan.Files) { ... }
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/settings.h"
#include "jww/records.h"

namespace sarumo {

struct PointChanges {
  std::size_t ToReal = 0;       // temporary points that would become real
  std::size_t MarkersMade = 0;  // of those, the ones that would become point markers
  std::size_t ToTemporary = 0;  // real points that would become temporary

  friend bool operator==(const PointChanges&, const PointChanges&) = default;
};

// The changes ConvertDrawingPoints would make to one drawing, counted over
// every point of its entity list, of its block definitions and the SXF points
// of their dimensions (those the settings leave alone count as unchanged).
// The drawing itself is not changed.
PointChanges CountPointChanges(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ConversionSettings& settings);

struct PlannedFile {
  // Outcome is kConverted for a drawing that would be converted; otherwise
  // the reason the real run would skip it, as far as it can be told without
  // writing (not a drawing, wrong signature, failed to load, and failed to
  // save when the previous file could not be moved aside). Backup and
  // Warning are those the real run would report.
  FileResult Result;
  PointChanges Changes;  // for a drawing that would be converted
};

struct DryRunReport {
  BatchRefusal Refusal = BatchRefusal::kNone;
  std::filesystem::path RefusalPath;
  std::vector<PlannedFile> Files;  // one per item, in the order of the request; empty when refused
};

// CheckBatch, then for each item the tests RunBatch makes and the load of the
// drawing, with its points converted in memory. Backup names are those the
// real run uses: ChooseBatchBackups, in the order of the batch. Reads the sources; writes nothing but the probe files
// with which CheckBatch asks the destination folders, each removed at once.
DryRunReport PlanBatch(const BatchRequest& request);

}  // namespace sarumo
