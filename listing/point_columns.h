// The point columns of the drawing file list: how many temporary points,
// real points and point markers each drawing holds, counted as
// `sarumo-cli info` counts them. The window fills them in after a listing,
// `sarumo-cli list --points` prints them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jww/point_census.h"
#include "listing/list_texts.h"
#include "util/os.h"

namespace sarumo {

// Headings of the three point columns, left to right, after the seven of
// kFileListHeadings.
inline constexpr std::array<std::string_view, 3> kPointColumnHeadings = {"仮点", "実点",
                                                                         "点マーカー"};

// The points of one drawing: the census of its entity list, its block
// definitions and the SXF points of its dimensions, and its version.
struct DrawingPoints {
  PointCensus Census;
  std::int32_t Version = 0;

  // What the columns show, as info shows it: the points of the entity list
  // and of the block definitions, and from version 420 on the SXF points of
  // dimensions in either. Real counts every point that is not temporary,
  // markers included; Markers every point drawn as a marker.
  PointCounts Shown() const;
  friend bool operator==(const DrawingPoints&, const DrawingPoints&) = default;
};

// Whether the list counts the points of a file of upper-case extension
// `type` (FileTypeText): drawings the conversion takes, ".JWW" and ".JWS".
bool CountsPointsOf(std::string_view type);
// The name CountFolderPoints is to count for a listed row: its own, or none
// (nothing counted, nothing read) for a file that is only in the cloud,
// which reading would download.
std::string PointCountName(const FileListRow& row);

// Counts the points of drawings with memory of its own that it reuses from
// file to file: the file's bytes, a header, the census. A file is read as
// the conversion would read it, by its extension: its signature tested,
// then the whole load's every check made while the points are counted, and
// no record kept. Nothing for a file whose points the list does not count,
// one that cannot be read, and a drawing the load would refuse.
class DrawingPointReader {
 public:
  DrawingPointReader();
  ~DrawingPointReader();
  DrawingPointReader(const DrawingPointReader&) = delete;
  DrawingPointReader& operator=(const DrawingPointReader&) = delete;

  std::optional<DrawingPoints> Count(const std::filesystem::path& path);
  // The same for a file of upper-case extension `type` that the caller has
  // opened for reading, `size` bytes long when opened.
  std::optional<DrawingPoints> Count(std::string_view type, os::File& file, std::uint64_t size);
  // The same on the bytes of a whole file.
  std::optional<DrawingPoints> CountBytes(std::string_view type, std::string_view bytes);

 private:
  struct Stores;
  std::unique_ptr<Stores> stores_;
};

// The text of point column `column` (0 仮点, 1 実点, 2 点マーカー): the count
// in decimal; empty for a drawing without counts.
std::string PointColumnText(const std::optional<DrawingPoints>& points, int column);

// Receives the counts of file `index` of a CountFolderPoints call.
using PointsCounted = std::function<void(std::size_t index, const std::optional<DrawingPoints>&)>;

// Counts the points of the files `names` of `folder`, in that order, on
// `threads` threads (1 or more; the calling thread is one of them), each with
// a reader of its own. `counted` is called once for each file counted, on
// whichever thread counted it, never on two at once. `stopRequested`, when
// given, is asked before each file, on the counting threads, never on two
// at once; it may wait (to let other work go first); true stops the count,
// and files not started then are not counted. Returns false when stopped.
bool CountFolderPoints(const std::filesystem::path& folder, const std::vector<std::string>& names,
                       int threads, const PointsCounted& counted,
                       const std::function<bool()>& stopRequested = {});

// The threads a count takes on this machine: one for each processor.
int PointCountThreads();

}  // namespace sarumo
