/*
 * Turns a drawing's records into a flat display list, and loads a drawing from disk for that.
 * Builder walks a list in its stored order while carrying an affine map; a block insertion
 * composes its own map onto that one and sends the definition's records through the same walk, so
 * nesting needs no separate pass. Records with unusable numbers are dropped, and the others append
 * items and widen the extent as they go. Limits on items, visits and depth, and a stop flag, cut
 * the work short and leave Truncated set in the shared model.
 */
#include "preview/display_model.h"

#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "convert/drawing_conversion.h"
#include "convert/point_rules.h"
#include "jww/archive.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "util/file_io.h"
#include "util/os.h"

namespace sarumo {
namespace {

constexpr double kMaxCoordinate = 1e15;
constexpr double kDegrees = 180.0 / std::numbers::pi;

// x' = A x + B y + E, y' = C x + D y + F.
struct Affine {
  // The defaults are the identity, so the walk starts with a map that leaves top-level records
  // where they are.
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

  Vec2 Apply(Vec2 p) const { return {A * p.X + B * p.Y + E, C * p.X + D * p.Y + F}; }
  // For directions and axis vectors: E and F are left out, since the place of an insertion must
  // not shift a vector.
  Vec2 Linear(Vec2 v) const { return {A * v.X + B * v.Y, C * v.X + D * v.Y}; }
  // this after `inner`: applies `inner` first.
  Affine Then(const Affine& inner) const {
    // With this a move by (10, 0) and inner a scaling by 2, A is 2 and E is 10, so x = 1 goes to
    // 12. The other order would give 22.
    return {A * inner.A + B * inner.C, A * inner.B + B * inner.D,
            C * inner.A + D * inner.C, C * inner.B + D * inner.D,
            A * inner.E + B * inner.F + E, C * inner.E + D * inner.F + F};
  }
  // The direction the x axis ends up in. Mirroring in y does not show here, while a negative x
  // scale counts as half a turn.
  double RotationDegrees() const { return std::atan2(C, A) * kDegrees; }
  // One factor for a map that may scale unevenly: scales 2 and 8 give 4. Mirroring makes the
  // determinant negative, hence the fabs.
  double AreaScale() const { return std::sqrt(std::fabs(A * D - B * C)); }
};

bool Usable(Vec2 p) {
  return UsableCoordinate(p.X) && UsableCoordinate(p.Y);
}

double Length(Vec2 v) {
  return std::hypot(v.X, v.Y);
}

std::string DisplayString(const ArchiveString& s) {
  std::string text = ArchiveStringToUtf8(s);
  // Working byte by byte cannot split a character, because the bytes of a multi-byte UTF-8
  // sequence are all 0x80 or above. Tabs and line breaks go too.
  std::erase_if(text, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  return text;
}

class Builder {
 public:
  Builder(const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
          const std::atomic<bool>* stop, DisplayModel& model)
      : defs_(blockDefs), version_(version), stop_(stop), model_(model) {
    // try_emplace keeps the first entry, so of several definitions with the same N1 the earliest
    // is the one drawn.
    for (std::size_t i = 0; i < defs_.size(); ++i) byNumber_.try_emplace(defs_[i].N1, i);
  }

  // Draws the records of one list, with m mapping its coordinates to those of the drawing. Block
  // calls this again for a definition, so List and Block recurse through each other and depth
  // counts the insertions entered.
  void List(const EntityList& list, const Affine& m, int depth) {
    for (const TEntRef& ref : list.EntityOrder) {
      // Nothing below checks Index again before using it. A reference skipped here does not count
      // as a visit.
      if (!NamesRecord(list, ref)) continue;
      // Tested before a record, so a drawing that ends exactly at a limit is not marked Truncated.
      // The return leaves this list only, but the enclosing ones stop at their next record, since
      // no limit once reached is undone.
      if (Full() || !Visit()) return;
      const auto i = static_cast<std::size_t>(ref.Index);
      switch (ref.Kind) {
        case kLine:
          Line(list.Lines[i], m);
          break;
        case kArc:
          Arc(list.Arcs[i], m);
          break;
        case kPoint:
          Point(list.Points[i], m);
          break;
        case kText:
          Text(list.Texts[i], m);
          break;
        case kDimension:
          Dimension(list.Dimensions[i], m);
          break;
        case kSolid:
          Solid(list.Solids[i], m);
          break;
        case kBlock:
          Block(list.Blocks[i], m, depth);
          break;
        default:
          break;
      }
    }
  }

 private:
  // How often a build looks at its stop flag, in record visits.
  static constexpr std::size_t kStopCheckInterval = 4096;

  // Counts one record visit; false, with the model marked Truncated, once
  // the visits are used up or the build is to stop.
  bool Visit() {
    if (model_.RecordsVisited >= kMaxRecordVisits || stopped_) {
      model_.Truncated = true;
      return false;
    }
    ++model_.RecordsVisited;
    // The remainder is 1 so that the very first visit looks at the flag, then visits 4097, 8193
    // and so on. A build whose flag is already set therefore draws nothing.
    if (stop_ != nullptr && model_.RecordsVisited % kStopCheckInterval == 1 &&
        stop_->load(std::memory_order_relaxed)) {
      stopped_ = true;
      model_.Truncated = true;
      return false;
    }
    return true;
  }

  bool Full() {
    const std::size_t n = model_.Lines.size() + model_.Arcs.size() + model_.Texts.size() +
                          model_.Solids.size() + model_.Points.size();
    // Asked once for a record, while a dimension can add several items, so the total may end
    // somewhat above the limit.
    if (n < kMaxDisplayItems) return false;
    model_.Truncated = true;
    return true;
  }

  void Line(const TEntSen& l, const Affine& m) {
    const Vec2 a = m.Apply({l.StartX, l.StartY});
    const Vec2 b = m.Apply({l.EndX, l.EndY});
    if (!Usable(a) || !Usable(b)) return;
    model_.Lines.push_back({a, b, l.Attr.PenColor});
    model_.Extent.Add(a);
    model_.Extent.Add(b);
  }

  // R1, R2 centre; R3 radius; R4 start and R5 sweep (radians); R6 tilt
  // (radians); R7 flatness, the minor axis over the major (1 on a circle);
  // N1 non-zero for a whole circle or ellipse.
  void Arc(const TEntEnko& a, const Affine& m) {
    const double r = std::fabs(a.R[2]);
    const double tilt = a.R[5];
    const double flat = a.R[6];
    const double start = a.R[3];
    const double sweep = a.R[4];
    // Start and sweep do not enter the axes, so the Usable tests further down would not catch a
    // bad value in them.
    if (!std::isfinite(r) || !std::isfinite(tilt) || !std::isfinite(flat) ||
        !std::isfinite(start) || !std::isfinite(sweep)) {
      return;
    }
    DisplayArc d;
    d.Centre = m.Apply({a.R[0], a.R[1]});
    // Radius, tilt and flatness are folded into two axis vectors: r 10, flatness 0.5 and tilt 0
    // give (10, 0) and (0, 5). After an uneven scaling the two need not be perpendicular, yet
    // Centre + AxisU cos t + AxisV sin t still traces the mapped ellipse.
    d.AxisU = m.Linear({r * std::cos(tilt), r * std::sin(tilt)});
    d.AxisV = m.Linear({-r * flat * std::sin(tilt), r * flat * std::cos(tilt)});
    d.Closed = a.N1 != 0 || std::fabs(sweep) >= 2 * std::numbers::pi;
    // Brings the start within half a turn of 0 without moving the point: 7 becomes about 0.717.
    // The sweep keeps its sign, which gives the direction.
    d.Start = d.Closed ? 0.0 : std::remainder(start, 2 * std::numbers::pi);
    d.Sweep = d.Closed ? 2 * std::numbers::pi : sweep;
    d.Pen = a.Attr.PenColor;
    if (!Usable(d.Centre) || !Usable(d.AxisU) || !Usable(d.AxisV)) return;
    // The extent of the whole ellipse, which holds the arc.
    const double ex = std::hypot(d.AxisU.X, d.AxisV.X);
    // Over a whole turn a cos t + b sin t peaks at hypot(a, b), so a tilted ellipse gets its exact
    // half sizes: parts of 3 and 4 give 5.
    const double ey = std::hypot(d.AxisU.Y, d.AxisV.Y);
    if (!UsableCoordinate(d.Centre.X + ex) || !UsableCoordinate(d.Centre.Y + ey)) return;
    if (d.Closed) {
      model_.Extent.Add({d.Centre.X - ex, d.Centre.Y - ey});
      model_.Extent.Add({d.Centre.X + ex, d.Centre.Y + ey});
    } else {
      // An open arc adds points along itself, so that a short arc of a huge circle does not
      // stretch the extent to the whole circle. Steps are at most 11.25 degrees, so on a circle a
      // peak between two samples is missed by less than half a percent of the radius.
      constexpr int kSteps = 32;
      for (int k = 0; k <= kSteps; ++k) {
        const double t = d.Start + d.Sweep * k / kSteps;
        model_.Extent.Add({d.Centre.X + d.AxisU.X * std::cos(t) + d.AxisV.X * std::sin(t),
                           d.Centre.Y + d.AxisU.Y * std::cos(t) + d.AxisV.Y * std::sin(t)});
      }
    }
    model_.Arcs.push_back(d);
  }

  void Point(const TEntTen& p, const Affine& m) {
    DisplayPoint d;
    d.At = m.Apply({p.X, p.Y});
    if (!Usable(d.At)) return;
    d.Sort = SortOf(p);
    // Other sorts keep the defaults of DisplayPoint, with code 0 and shape -1.
    if (d.Sort == PointSort::kMarker) {
      d.MarkerCode = p.MarkerCode;
      d.Shape = MarkerShapeOfCode(p.MarkerCode);
      // A marker at 15 degrees in a block turned by 30 gets 45. A non-finite angle or scale falls
      // back to 0 or 1 without the block's share, and the point is still drawn.
      d.Angle = std::isfinite(p.MarkerAngle) ? p.MarkerAngle + m.RotationDegrees() : 0.0;
      d.Scale = std::isfinite(p.MarkerScale) ? p.MarkerScale * m.AreaScale() : 1.0;
    }
    model_.Points.push_back(d);
    model_.Extent.Add(d.At);
  }

  // R1, R2 start of the baseline; R3, R4 its end; R5 width and R6 height of
  // a character; R7 spacing; R8 angle in degrees; String2 the text.
  void Text(const TEntMoji& t, const Affine& m) {
    const double angle = t.R[7];
    const double height = t.R[5];
    if (!std::isfinite(angle) || !std::isfinite(height)) return;
    const double rad = angle / kDegrees;
    DisplayText d;
    d.At = m.Apply({t.R[0], t.R[1]});
    d.End = m.Apply({t.R[2], t.R[3]});
    if (!Usable(d.At) || !Usable(d.End)) return;
    // The two directions are mapped separately, so the height follows the scale across the
    // baseline only: a horizontal text in a block scaled 1 by 3 becomes three times as high and
    // keeps its angle.
    const Vec2 along = m.Linear({std::cos(rad), std::sin(rad)});
    const Vec2 up = m.Linear({-std::sin(rad), std::cos(rad)});
    d.Angle = std::atan2(along.Y, along.X) * kDegrees;
    d.Height = std::fabs(height) * Length(up);
    d.Length = Length({d.End.X - d.At.X, d.End.Y - d.At.Y});
    if (!UsableCoordinate(d.Height) || !UsableCoordinate(d.Length)) return;
    d.Text = DisplayString(t.String2);
    d.Pen = t.Attr.PenColor;
    // A text whose end is its start has not been laid out by the CAD program
    // (it keeps settings in such texts far off the drawing): drawn, but left
    // out of the extent, which it would otherwise stretch.
    if (d.Length > 0.0 || d.Text.empty()) {
      // Height already holds the stretch of `up`, so `up` is brought back to unit length first;
      // otherwise the scale would count twice. A map that flattens `up` to nothing gives no lift.
      const double n = Length(up);
      const Vec2 lift = n > 0 ? Vec2{up.X / n * d.Height, up.Y / n * d.Height} : Vec2{};
      model_.Extent.Add(d.At);
      model_.Extent.Add(d.End);
      model_.Extent.Add({d.At.X + lift.X, d.At.Y + lift.Y});
      model_.Extent.Add({d.End.X + lift.X, d.End.Y + lift.Y});
    }
    model_.Texts.push_back(std::move(d));
  }

  // The parts are judged one by one: a dimension line with an unusable end is dropped while its
  // text can still be drawn.
  void Dimension(const TEntSunpo& s, const Affine& m) {
    Line(s.DimLine, m);
    Text(s.DimText, m);
    if (version_ < 420 || s.SxfMode == 0) return;
    for (const TEntTen& p : s.SxfPoint) Point(p, m);
  }

  // R1 to R8: the four corners in order.
  void Solid(const TEntSolid& s, const Affine& m) {
    DisplaySolid d;
    for (std::size_t k = 0; k < 4; ++k) {
      d.Corners[k] = m.Apply({s.R[2 * k], s.R[2 * k + 1]});
      // One bad corner drops the whole solid, and the extent is touched only after all four have
      // passed.
      if (!Usable(d.Corners[k])) return;
    }
    if (s.Attr.PenColor == 10) {
      // Stored as 0x00BBGGRR.
      const auto c = static_cast<std::uint32_t>(s.SolidColor);
      // Swaps the outer bytes: 0x112233 becomes 0x332211. The top byte is dropped, so the result
      // is never negative and cannot be mistaken for the -1 that means the pen colour applies.
      d.Rgb = static_cast<std::int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
    d.Pen = s.Attr.PenColor;
    for (const Vec2& c : d.Corners) model_.Extent.Add(c);
    model_.Solids.push_back(d);
  }

  // R1, R2 position; R3, R4 scale in x and y; R5 rotation (radians); N1 the
  // number (N1) of the block definition.
  void Block(const TEntBlock& b, const Affine& m, int depth) {
    const auto it = byNumber_.find(b.N1);
    // An insertion without a definition draws nothing and does not mark the model Truncated.
    if (it == byNumber_.end()) return;
    // Top-level insertions have depth 0, so kMaxBlockDepth levels are expanded and the next is
    // refused. This also ends a definition that inserts itself.
    if (depth >= kMaxBlockDepth) {
      model_.Truncated = true;
      return;
    }
    const double rot = b.R[4];
    const double sx = b.R[2];
    const double sy = b.R[3];
    if (!std::isfinite(rot) || !UsableCoordinate(sx) || !UsableCoordinate(sy) ||
        !UsableCoordinate(b.R[0]) || !UsableCoordinate(b.R[1])) {
      return;
    }
    const double c = std::cos(rot);
    const double s = std::sin(rot);
    // Scales first, then rotates, then moves. With a quarter turn, scales 2 and 1 and position (5,
    // 0), the point (1, 0) goes to (5, 2). Negative scales mirror.
    const Affine local{c * sx, -s * sy, s * sx, c * sy, b.R[0], b.R[1]};
    List(defs_[it->second].Entities, m.Then(local), depth + 1);
  }

  // Borrowed, like the stop flag and the model: all three must outlive the builder, which exists
  // for a single expression in BuildDisplayModel.
  const std::vector<TEntBlockDef>& defs_;
  std::int32_t version_;
  const std::atomic<bool>* stop_;
  bool stopped_ = false;
  DisplayModel& model_;
  std::unordered_map<std::int32_t, std::size_t> byNumber_;
};

}  // namespace

bool UsableCoordinate(double v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

void Bounds::Add(Vec2 p) {
  if (!Usable(p)) return;
  // The bounds start inverted, minima at plus and maxima at minus infinity, so the first point
  // sets all four sides.
  MinX = std::min(MinX, p.X);
  MinY = std::min(MinY, p.Y);
  MaxX = std::max(MaxX, p.X);
  MaxY = std::max(MaxY, p.Y);
}

PointSort SortOf(const TEntTen& point) {
  // The temporary test comes first and wins when a point would pass both.
  if (IsTemporaryPoint(point)) return PointSort::kTemporary;
  return IsPointMarker(point) ? PointSort::kMarker : PointSort::kReal;
}

int MarkerShapeOfCode(std::int32_t code) {
  // -1 gives 0 and -3 gives 2. The lower limit also keeps the negation from overflowing on the
  // smallest 32-bit value.
  if (code <= -1 && code >= -kMarkerShapeCount) return -code - 1;
  if (code > 0) {
    // Positive codes are found by searching the shapes for the one that yields the code. Zero
    // reaches neither branch and gives -1.
    for (int shape = 0; shape < kMarkerShapeCount; ++shape) {
      if (EndMarkerCode(shape) == code) return shape;
    }
  }
  return -1;
}

std::string PointCountsText(const PointCounts& c) {
  return "仮点 " + std::to_string(c.Temporary) + " / 実点 " + std::to_string(c.Real) +
         " / 点マーカー " + std::to_string(c.Markers);
}

DisplayModel BuildDisplayModel(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const std::atomic<bool>* stop) {
  DisplayModel model;
  Builder(blockDefs, version, stop, model).List(entities, Affine{}, 0);
  // Counted from the records and not from the items built, so the counts do not shrink when the
  // walk was cut short.
  model.Counts = CountPoints(entities, blockDefs).All(version);
  return model;
}

DisplayModel BuildDisplayModel(const JwwDocument& doc) {
  return BuildDisplayModel(doc.Entities, doc.BlockDefs, doc.Header.Version);
}

DisplayModel BuildDisplayModel(const JwsDocument& doc) {
  return BuildDisplayModel(doc.Entities, doc.BlockDefs, doc.Version);
}

DisplayModel BuildConvertedDisplayModel(const EntityList& entities,
                                        const std::vector<TEntBlockDef>& blockDefs,
                                        std::int32_t version, const ConversionSettings& settings,
                                        const std::atomic<bool>* stop) {
  // The conversion changes its arguments in place, so it works on full copies, which are held in
  // memory until the model is built.
  EntityList list = entities;
  std::vector<TEntBlockDef> defs = blockDefs;
  ConvertDrawingPoints(list, defs, version, settings);
  return BuildDisplayModel(list, defs, version, stop);
}

// The signature picks the loader. A path with neither signature falls out of the try block to the
// tests at the end, which find out why. `why` is written only on failure.
bool LoadPreviewDrawing(const std::filesystem::path& path, PreviewDrawing& drawing,
                        std::string& why, PreviewLoadFailure* failure) {
  drawing = PreviewDrawing{};
  PreviewLoadFailure unused;
  PreviewLoadFailure& failed = failure != nullptr ? *failure : unused;
  failed = PreviewLoadFailure{};
  // Each return of false goes through here, so it comes with a reason and an empty drawing.
  auto fail = [&](std::string english, FailureKind kind, FailureFacts facts) {
    why = std::move(english);
    failed.Kind = kind;
    failed.Facts = std::move(facts);
    drawing = PreviewDrawing{};
    return false;
  };
  FormatError error;
  // Holds `error` by reference, so it must be called after a loader has filled it.
  auto cannotLoad = [&] {
    return fail("cannot read the drawing: " + error.Message(), FailureKindOf(error),
                FailureFacts::OfDrawing(error));
  };
  try {
    const bool jww = IsJwwFile(path);
    if (jww || IsJwsFile(path)) {
      std::string bytes;
      if (!ReadWholeFile(path, bytes)) {
        // Taken before the message is built, since further calls could replace the system's last
        // error.
        std::string system = os::LastErrorText();
        return fail(
            "cannot read the drawing: " + FormatError{"cannot read the file", 0, 0}.Message(),
            FailureKind::kCannotRead,
            FailureFacts::Of(FailureCause::kCannotReadFile, path, std::move(system)));
      }
      if (jww) {
        JwwDocument doc;
        // The loader needs somewhere to put the images, but the preview keeps none of them.
        BoundImageList images;
        if (!LoadJwwFromBytes(bytes, doc, images, &error)) return cannotLoad();
        drawing.Version = doc.Header.Version;
        drawing.Entities = std::move(doc.Entities);
        drawing.BlockDefs = std::move(doc.BlockDefs);
        return true;
      }
      JwsDocument doc;
      if (!LoadJwsFromBytes(bytes, doc, &error)) return cannotLoad();
      drawing.Jws = true;
      drawing.Version = doc.Version;
      drawing.Entities = std::move(doc.Entities);
      drawing.BlockDefs = std::move(doc.BlockDefs);
      return true;
    }
  } catch (const std::bad_alloc&) {
    return fail("not enough memory to read the drawing", FailureKind::kNotEnoughMemory,
                FailureFacts::Of(FailureCause::kNotEnoughMemory, path));
  } catch (const std::length_error&) {
    // Containers throw this rather than bad_alloc when asked for more than they can ever hold, so
    // it is reported as lack of memory too.
    return fail("not enough memory to read the drawing", FailureKind::kNotEnoughMemory,
                FailureFacts::Of(FailureCause::kNotEnoughMemory, path));
  }
  std::error_code ec;
  // The overload with an error code does not throw; a path whose state cannot be determined also
  // counts as missing.
  if (!std::filesystem::exists(path, ec)) {
    return fail("no such file", FailureKind::kCannotRead,
                FailureFacts::Of(FailureCause::kNotFound, path));
  }
  // There, but its start cannot be read, or it is no drawing.
  std::string start;
  // Reading a single byte tells a file that cannot be opened from one of another format. The
  // English words are the same, but the kind and facts differ.
  if (!ReadFilePrefix(path, 1, start)) {
    std::string system = os::LastErrorText();
    return fail("not a JWW or JWS drawing", FailureKind::kCannotRead,
                FailureFacts::Of(FailureCause::kCannotOpen, path, std::move(system)));
  }
  return fail("not a JWW or JWS drawing", FailureKind::kNone,
              FailureFacts::Of(FailureCause::kNotDrawing, path));
}

}  // namespace sarumo
