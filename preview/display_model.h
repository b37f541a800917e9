// What a drawing shows: its entities as a flat display list in drawing
// coordinates (y up), block insertions expanded, with the bounds of what is
// drawn and the counts of its points by sort. Built from a loaded drawing;
// nothing here reads or writes files except LoadPreviewDrawing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "convert/failure.h"
#include "convert/settings.h"
#include "jww/document.h"
#include "jww/point_census.h"
#include "jww/records.h"
#include "jws/jws_file.h"

namespace sarumo {

struct Vec2 {
  double X = 0.0;
  double Y = 0.0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// A coordinate the display takes: finite and within ±1e15, beyond which a
// value is taken for damage and the item it belongs to is left out.
bool UsableCoordinate(double v);

struct Bounds {
  double MinX = std::numeric_limits<double>::infinity();
  double MinY = std::numeric_limits<double>::infinity();
  double MaxX = -std::numeric_limits<double>::infinity();
  double MaxY = -std::numeric_limits<double>::infinity();

  bool Empty() const { return !(MinX <= MaxX && MinY <= MaxY); }
  void Add(Vec2 p);
  double Width() const { return Empty() ? 0.0 : MaxX - MinX; }
  double Height() const { return Empty() ? 0.0 : MaxY - MinY; }
};

// How a point record is drawn: the sorts of the census (jww/point_census.h,
// IsTemporaryPoint and IsPointMarker), a plain real point being a real point
// that is no marker.
enum class PointSort : std::uint8_t { kTemporary, kReal, kMarker };

PointSort SortOf(const TEntTen& point);

// "仮点 n / 実点 n / 点マーカー n": the columns of the file list, with 実点
// counting the markers too.
std::string PointCountsText(const PointCounts& counts);

// Pen colours are kept as stored (Attr.PenColor); the palette maps them.

struct DisplayLine {
  Vec2 From, To;
  std::uint16_t Pen = 0;
};

// An arc of an ellipse: the points Centre + AxisU cos t + AxisV sin t for t
// from Start through Start + Sweep (radians). A circle of radius r at tilt 0
// has AxisU (r, 0) and AxisV (0, r); block transforms act on the two axes.
// A closed arc is the whole ellipse.
struct DisplayArc {
  Vec2 Centre, AxisU, AxisV;
  double Start = 0.0;
  double Sweep = 0.0;
  bool Closed = false;
  std::uint16_t Pen = 0;
};

// A text laid along the baseline from At towards End. Height is the height
// of a character; Angle the baseline's direction in degrees counter-clockwise.
// Length is the distance from At to End, 0 when the record does not give it.
struct DisplayText {
  Vec2 At, End;
  double Height = 0.0;
  double Angle = 0.0;
  double Length = 0.0;
  std::string Text;  // UTF-8
  std::uint16_t Pen = 0;
};

// A filled quadrilateral. Rgb is the solid's own colour (0xRRGGBB) when its
// pen colour is 10, otherwise -1 and the pen colour applies.
struct DisplaySolid {
  std::array<Vec2, 4> Corners{};
  std::int32_t Rgb = -1;
  std::uint16_t Pen = 0;
};

// A point. Markers carry the shape of their code (0 to 6, the order of the
// settings' shape list; -1 for a code no shape has), their angle in degrees
// (with the rotation of the block insertions they stand in) and their scale
// (multiplied by the scale of those insertions).
struct DisplayPoint {
  Vec2 At;
  PointSort Sort = PointSort::kReal;
  std::int32_t MarkerCode = 0;
  int Shape = -1;
  double Angle = 0.0;
  double Scale = 1.0;
};

// The shape index (0 to 6) that a marker code stands for: negative codes
// -1 to -7 by the forward rule, positive ones by the end-marker codes; -1
// for any other code.
int MarkerShapeOfCode(std::int32_t code);

struct DisplayModel {
  std::vector<DisplayLine> Lines;
  std::vector<DisplayArc> Arcs;
  std::vector<DisplayText> Texts;
  std::vector<DisplaySolid> Solids;
  std::vector<DisplayPoint> Points;
  Bounds Extent;  // of everything drawn; empty for an empty drawing
  // The census of the records: those of the entity list, of every block
  // definition (each once, not per insertion) and, from version 420 on, the
  // SXF points of every dimension (PointCensus::All).
  PointCounts Counts;
  // Set when the picture is incomplete: block insertions were left
  // unexpanded because they were nested deeper than kMaxBlockDepth, there
  // were more than kMaxDisplayItems items, expanding them took more than
  // kMaxRecordVisits visits of records, or the build was stopped.
  bool Truncated = false;
  // The records visited in building: those of the entity list and, for
  // every block insertion expanded, those of its definition again.
  std::size_t RecordsVisited = 0;
};

inline constexpr int kMaxBlockDepth = 16;
inline constexpr std::size_t kMaxDisplayItems = 4'000'000;
// The bound on the work of a build, whatever the drawing draws: a
// definition that inserts itself (or others) K times would otherwise be
// visited K to the power of kMaxBlockDepth times, each visit drawing
// nothing. Twice kMaxDisplayItems, so that any drawing whose records each
// draw something reaches the item limit first; a few tenths of a second.
inline constexpr std::size_t kMaxRecordVisits = 2 * kMaxDisplayItems;

// The display list of one entity list with its block definitions. Block
// insertions refer to a definition by its N1; SXF points count from version
// 420 on and are drawn when the dimension's SxfMode is non-zero. A build
// looks at `stop` now and then and, once it is set, returns what it has,
// marked Truncated.
DisplayModel BuildDisplayModel(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const std::atomic<bool>* stop = nullptr);
DisplayModel BuildDisplayModel(const JwwDocument& doc);
DisplayModel BuildDisplayModel(const JwsDocument& doc);

// The points of a drawing as they stand in memory after a conversion with
// `settings` would change them; the drawing itself is not touched.
DisplayModel BuildConvertedDisplayModel(const EntityList& entities,
                                        const std::vector<TEntBlockDef>& blockDefs,
                                        std::int32_t version, const ConversionSettings& settings,
                                        const std::atomic<bool>* stop = nullptr);

// A drawing loaded for display: JWW or JWS, told apart by the signature.
struct PreviewDrawing {
  bool Jws = false;
  std::int32_t Version = 0;
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;

  DisplayModel Before(const std::atomic<bool>* stop = nullptr) const {
    return BuildDisplayModel(Entities, BlockDefs, Version, stop);
  }
  DisplayModel After(const ConversionSettings& settings,
                     const std::atomic<bool>* stop = nullptr) const {
    return BuildConvertedDisplayModel(Entities, BlockDefs, Version, settings, stop);
  }
};

// Why a drawing could not be loaded for display, as kinds and facts the
// batch gives the same failure (a cause of kNotFound, kNotDrawing,
// kCannotOpen, kCannotReadFile, kDrawingData or kNotEnoughMemory); the
// window's words for it are FailureDetail(Kind, Facts)
// (convert/result_texts.h).
struct PreviewLoadFailure {
  FailureKind Kind = FailureKind::kNone;
  FailureFacts Facts;
};

// Loads the drawing at `path`. False, with the reason in `why` (in English,
// for the command line) and in `failure` when given, when it is missing, not
// a JWW or JWS drawing, or cannot be read (also when memory runs out).
bool LoadPreviewDrawing(const std::filesystem::path& path, PreviewDrawing& drawing,
                        std::string& why, PreviewLoadFailure* failure = nullptr);

}  // namespace sarumo
