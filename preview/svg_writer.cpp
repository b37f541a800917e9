/*
 * Writes a display model as SVG text in one string. RenderSvg settles the view, derives the size
 * of a pixel in drawing units from it, and appends the groups in painting order, solids first and
 * points last, so later groups cover earlier ones. Coordinates stay in drawing units, with y
 * negated on output because SVG's y points down; angles change sign for the same reason. Stroke
 * widths and point sizes are multiples of the pixel size, so they look alike at any drawing scale.
 */
#include "preview/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sarumo {
namespace {

// A number of SVG text: nine significant digits, never "-0", "nan" or "inf".
std::string Num(double v) {
  if (!std::isfinite(v)) v = 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  std::string s = text;
  // Negating a y of 0 gives a negative zero, which the format prints with its sign.
  if (s == "-0") s = "0";
  return s;
}

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // A single pass, so the ampersands it inserts are not escaped again. The four characters are
  // ASCII and cannot occur inside a multi-byte UTF-8 sequence.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

class Svg {
 public:
  Svg(const SvgOptions& options, const Bounds& view)
      : options_(options), view_(view) {
    // The longer side of the view fills SizePx: a view of 200 by 100 at 800 pixels gives 0.25
    // units to a pixel. A view without size uses 1, which avoids a zero stroke width.
    const double longer = std::max(view.Width(), view.Height());
    px_ = longer > 0 ? longer / std::max(options.SizePx, 1.0) : 1.0;
  }

  // One pixel of the picture in drawing units.
  double Px() const { return px_; }

  std::string Begin() const {
    const double longer = std::max(view_.Width(), view_.Height());
    const double scale = longer > 0 ? options_.SizePx / longer : 1.0;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Each side is at least one pixel, however flat the view. The viewBox begins at the negated
    // upper edge: a view with y from 10 to 30 starts at -30 and is 20 high.
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Num(std::max(1.0, std::round(view_.Width() * scale))) + "\" height=\"" +
         Num(std::max(1.0, std::round(view_.Height() * scale))) + "\" viewBox=\"" +
         Num(view_.MinX) + " " + Num(-view_.MaxY) + " " + Num(view_.Width()) + " " +
         Num(view_.Height()) + "\">\n";
    s += "<rect class=\"background\" x=\"" + Num(view_.MinX) + "\" y=\"" + Num(-view_.MaxY) +
         "\" width=\"" + Num(view_.Width()) + "\" height=\"" + Num(view_.Height()) +
         "\" fill=\"" + RgbHex(BackgroundColor(options_.Paper)) + "\"/>\n";
    return s;
  }

  // Every coordinate pair goes through here to have its y flipped, including the marker figures,
  // which are also drawn with y up.
  static std::string Point(Vec2 p) { return Num(p.X) + "," + Num(-p.Y); }

 private:
  SvgOptions options_;
  Bounds view_;
  double px_ = 1.0;
};

void Solids(std::string& out, const DisplayModel& model, Background paper) {
  for (const DisplaySolid& s : model.Solids) {
    // 0 is a colour of its own, black, so only negative values fall back to the pen.
    const Rgb fill = s.Rgb >= 0 ? static_cast<Rgb>(s.Rgb) : PenColor(s.Pen, paper);
    out += "<polygon class=\"solid\" points=\"";
    for (std::size_t k = 0; k < 4; ++k) {
      if (k > 0) out += ' ';
      out += Svg::Point(s.Corners[k]);
    }
    out += "\" fill=\"" + RgbHex(fill) + "\"/>\n";
  }
}

void Lines(std::string& out, const DisplayModel& model, Background paper) {
  for (const DisplayLine& l : model.Lines) {
    out += "<line class=\"line\" x1=\"" + Num(l.From.X) + "\" y1=\"" + Num(-l.From.Y) +
           "\" x2=\"" + Num(l.To.X) + "\" y2=\"" + Num(-l.To.Y) + "\" stroke=\"" +
           RgbHex(PenColor(l.Pen, paper)) + "\"/>\n";
  }
}

void Arcs(std::string& out, const DisplayModel& model, Background paper) {
  for (const DisplayArc& a : model.Arcs) {
    const std::vector<Vec2> points = ArcPolyline(a);
    out += "<path class=\"arc\" d=\"M";
    for (std::size_t k = 0; k < points.size(); ++k) {
      out += k == 0 ? "" : " L";
      out += Svg::Point(points[k]);
    }
    if (a.Closed) out += " Z";
    out += "\" stroke=\"" + RgbHex(PenColor(a.Pen, paper)) + "\"/>\n";
  }
}

void Texts(std::string& out, const DisplayModel& model, Background paper) {
  for (const DisplayText& t : model.Texts) {
    // Such a text writes no element, though an empty one may have widened the extent when the
    // model was built.
    if (t.Text.empty() || !(t.Height > 0)) continue;
    const std::string x = Num(t.At.X);
    const std::string y = Num(-t.At.Y);
    out += "<text class=\"text\" x=\"" + x + "\" y=\"" + y + "\" font-size=\"" + Num(t.Height) +
           "\"";
    // Turns about the text's own start point; without that centre the rotation would swing it
    // around the origin.
    if (t.Angle != 0.0) out += " transform=\"rotate(" + Num(-t.Angle) + " " + x + " " + y + ")\"";
    // Makes the viewer fit the text to the baseline stored in the drawing, whatever font it uses.
    // With length 0 the font's natural width stands.
    if (t.Length > 0) {
      out += " textLength=\"" + Num(t.Length) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    }
    out += " fill=\"" + RgbHex(PenColor(t.Pen, paper)) + "\">" + Escaped(t.Text) + "</text>\n";
  }
}

void Points(std::string& out, const DisplayModel& model, double px) {
  for (const DisplayPoint& p : model.Points) {
    const std::string color = RgbHex(PointColor(p.Sort));
    if (p.Sort != PointSort::kMarker) {
      // Temporary points are hollow and real ones filled, so the two differ by more than colour.
      const bool temporary = p.Sort == PointSort::kTemporary;
      out += std::string("<circle class=\"point ") + (temporary ? "temporary" : "real") +
             "\" cx=\"" + Num(p.At.X) + "\" cy=\"" + Num(-p.At.Y) + "\" r=\"" +
             Num(kPointRadiusPx * px) + "\"" +
             (temporary ? " fill=\"none\" stroke=\"" + color + "\"" : " fill=\"" + color + "\"") +
             "/>\n";
      continue;
    }
    // Half the marker's width in drawing units; a stored scale of 50 is drawn as 20.
    const double size = kMarkerHalfSizePx * MarkerDrawScale(p.Scale) * px;
    const MarkerGlyph glyph = MarkerGlyphOf(p.Shape);
    out += "<g class=\"marker\" data-shape=\"" + MarkerShapeName(p.Shape) + "\" data-code=\"" +
           std::to_string(p.MarkerCode) + "\" transform=\"translate(" + Svg::Point(p.At) + ")";
    // SVG applies the last transform first, so the figure turns about its own centre and is then
    // moved into place.
    if (p.Angle != 0.0 && std::isfinite(p.Angle)) out += " rotate(" + Num(-p.Angle) + ")";
    out += "\" stroke=\"" + color + "\">";
    // The glyph is scaled here rather than by a transform, so that its
    // strokes keep the width of the picture's other lines.
    for (const std::vector<Vec2>& line : glyph.Polylines) {
      out += "<polyline points=\"";
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (k > 0) out += ' ';
        out += Svg::Point({line[k].X * size, line[k].Y * size});
      }
      out += "\"/>";
    }
    if (glyph.CircleRadius > 0) {
      // Without a fill of its own the circle inherits "none" from the points group and stays an
      // outline.
      out += "<circle r=\"" + Num(glyph.CircleRadius * size) + "\"" +
             (glyph.FillCircle ? " fill=\"" + color + "\"" : std::string()) + "/>";
    }
    out += "</g>\n";
  }
}

}  // namespace

// The extent plus 3 percent of its longer side all round: 200 by 100 becomes 212 by 112. As the
// margin is above 0 on every side, even a single horizontal line gets a view with some height. An
// empty model gets a unit square around the origin.
Bounds DefaultView(const DisplayModel& model) {
  if (model.Extent.Empty()) return Bounds{-0.5, -0.5, 0.5, 0.5};
  Bounds view = model.Extent;
  double margin = 0.03 * std::max(view.Width(), view.Height());
  if (!(margin > 0)) margin = 1.0;  // a single point, or items all at one place
  view.MinX -= margin;
  view.MinY -= margin;
  view.MaxX += margin;
  view.MaxY += margin;
  return view;
}

std::string RenderSvg(const DisplayModel& model, const SvgOptions& options) {
  Bounds view = options.View && !options.View->Empty() ? *options.View : DefaultView(model);
  // A requested view of zero width or height does not count as Empty, but it has no area to show,
  // so it is replaced as well.
  if (!(view.Width() > 0) || !(view.Height() > 0)) view = DefaultView(model);
  const Svg svg(options, view);
  const double px = svg.Px();
  std::string out = svg.Begin();
  // Shared attributes sit on the groups and are inherited, so the functions below write just what
  // differs between elements and depend on being called inside the right group.
  out += "<g class=\"solids\" stroke=\"none\">\n";
  Solids(out, model, options.Paper);
  out += "</g>\n<g class=\"strokes\" fill=\"none\" stroke-width=\"" + Num(px) +
         "\" stroke-linecap=\"round\">\n";
  Lines(out, model, options.Paper);
  Arcs(out, model, options.Paper);
  out += "</g>\n<g class=\"texts\" font-family=\"sans-serif\" stroke=\"none\">\n";
  Texts(out, model, options.Paper);
  out += "</g>\n<g class=\"points\" fill=\"none\" stroke-width=\"" + Num(1.5 * px) + "\">\n";
  Points(out, model, px);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace sarumo
