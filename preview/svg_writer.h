// The display list as an SVG document: plain text written here, with no
// library behind it. Drawing coordinates are kept (y negated, since SVG's y
// axis points down), so one user unit is one drawing unit.
#pragma once

#include <optional>
#include <string>

#include "preview/display_model.h"
#include "preview/style.h"

namespace sarumo {

struct SvgOptions {
  Background Paper = Background::kBlack;
  // The longer side of the picture in pixels; line widths, points and
  // markers are sized in these pixels.
  double SizePx = 1600.0;
  // The part of the drawing to show. Unset: the model's extent with a margin
  // of 3% on each side.
  std::optional<Bounds> View;
};

// Half the size of a point marker at scale 1, and the radius of a point, in
// pixels of the picture.
inline constexpr double kMarkerHalfSizePx = 5.0;
inline constexpr double kPointRadiusPx = 2.5;

// The area an SVG of `model` shows by default: its extent with the margin,
// or a unit square around the origin for an empty drawing.
Bounds DefaultView(const DisplayModel& model);

// The document. Elements carry a class naming what they are ("line",
// "arc", "text", "solid", "point temporary", "point real", "marker"), and
// markers their shape ("data-shape") and code ("data-code"), so the picture
// can be inspected as well as looked at.
std::string RenderSvg(const DisplayModel& model, const SvgOptions& options = {});

}  // namespace sarumo
