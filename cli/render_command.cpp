// sarumo-cli render: a drawing as an SVG picture, before or after the
// conversion that the settings would make.
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/settings_options.h"
#include "convert/output_path.h"
#include "convert/settings.h"
#include "listing/list_texts.h"
#include "preview/display_model.h"
#include "preview/svg_writer.h"
#include "util/file_io.h"
#include "util/os.h"

namespace sarumo::cli {

const char* const kRenderHelp =
    "Usage: sarumo-cli render [OPTION]... DRAWING -o OUT.svg\n"
    "Draws a JWW drawing or JWS part file as an SVG picture: lines, arcs, texts, solids,\n"
    "dimensions, block insertions and points, fitted to the picture. Nothing is\n"
    "converted or written but the picture.\n"
    "\n"
    "  -o, --output FILE        the SVG file to write (\"-\" for standard output);\n"
    "                           never the drawing itself (under any name) nor a\n"
    "                           file named *.jww, *.jws or *.jw?, judged as the\n"
    "                           system resolves the path\n"
    "  --background black|white the paper (default black); pens 1 to 9 take their\n"
    "                           usual screen colours on it\n"
    "  --after                  draw the points as the conversion would leave them,\n"
    "                           with the settings of the options below\n"
    "\n"
    "Settings for --after start from the defaults, then the settings file, then the\n"
    "options, as for convert:\n"
    "  --settings FILE.set      read the settings of FILE (section JW)\n"
    "  --to real|temporary      temporary points to real points (default), or back\n"
    "  --markers, --no-markers  real points become point markers (format 3.00 and later)\n"
    "  --shape 0-6              marker shape: 0 ＊, 1 ○, 2 ・, 3 ＋, 4 □, 5 △, 6 ×\n"
    "  --scale X                marker scale, from 1e-8 to 1e8\n"
    "  --sxf-dimensions, --no-sxf-dimensions\n"
    "                           also the points of SXF dimensions (format 4.20 and later)\n"
    "  --blocks, --no-blocks    also the points inside block definitions\n"
    "  --reverse-markers        back to temporary: point markers too\n"
    "  --reverse-end-markers    back to temporary: marker end points (dots, arrows) too\n"
    "  -h, --help               show this help\n"
    "\n"
    "Points have colours of their own: temporary points (仮点) are orange rings\n"
    "(#ff8c00), real points (実点) pink dots (#ff1493), point markers azure (#1e90ff)\n"
    "in their shape, at their scale (held within 0.2 to 20). A marker code of no\n"
    "shape is drawn as a diamond. The counts of temporary points, real points and\n"
    "markers are printed on standard error.\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when the drawing could not be\n"
    "read or the picture not written (no file is left then), 2 for a usage error\n"
    "(an output that would write over a drawing is one; nothing is written then).\n";

// Works in three stages: the options and the output path are checked, the drawing is turned into
// SVG text in memory, and then the text is written. Nothing is opened for output before the whole
// picture exists, so a drawing that fails to load leaves no half-written file behind.
int RunRender(const std::vector<std::string>& args) {
  // The first list holds the options whose Value is dereferenced without a test, here and in
  // ApplySettingsOptions. The second holds plain switches that are recognised by name alone. An
  // option must stand in the list that matches how it is read.
  const ParsedArgs parsed =
      ScanArgs(args, {"settings", "to", "shape", "scale", "background", "output", "o"},
               {"after", "markers", "no-markers", "sxf-dimensions", "no-sxf-dimensions", "blocks",
                "no-blocks", "reverse-markers", "reverse-end-markers", "help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  // Help gets a pass of its own before any value is examined, so "render --scale abc --help" still
  // prints the help. An error from ScanArgs comes earlier and wins over it.
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "help" || o.Name == "h") {
      std::fputs(kRenderHelp, stdout);
      return kExitOk;
    }
  }

  ConversionSettings settings;
  // The defaults must be in place first, because ApplySettingsOptions changes only what the
  // options mention.
  ResetSettings(settings);
  // The settings are checked even when --after is absent, although only After() uses them. A bad
  // --shape is therefore a usage error for a plain picture too.
  if (std::string error = ApplySettingsOptions(parsed, settings); !error.empty()) {
    return UsageError(error);
  }
  bool after = false;
  SvgOptions svg;
  std::string output;
  // A repeated option replaces the earlier one: "-o a.svg -o b.svg" writes b.svg.
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "after") {
      after = true;
    } else if (o.Name == "output" || o.Name == "o") {
      output = *o.Value;
    } else if (o.Name == "background") {
      if (*o.Value == "black") {
        svg.Paper = Background::kBlack;
      } else if (*o.Value == "white") {
        svg.Paper = Background::kWhite;
      } else {
        return UsageError("--background takes 'black' or 'white', not '" + *o.Value + "'");
      }
    }
  }
  if (parsed.Operands.size() != 1) return UsageError("render takes exactly one drawing");
  // A missing -o and one with an empty value both arrive here as an empty string.
  if (output.empty()) return UsageError("no output file (-o OUT.svg)");
  const std::string& path = parsed.Operands[0];
  // The picture is never written over a drawing: neither over the one drawn
  // (by any of its names: a link, another spelling, on Windows other letter
  // case or trailing dots) nor over any file named like a drawing.
  std::filesystem::path outPath;
  // "-" means standard output, so there is no path to check and outPath stays empty. The branch
  // for "-" below returns before outPath would be used.
  if (output != "-") {
    const OutputCheck check = CheckOutputPath(PathFromText(output), {PathFromText(path)});
    if (check.Refusal != OutputRefusal::kNone) {
      return UsageError("refused -o '" + PrintablePath(output) +
                        "': " + OutputRefusalText(check.Refusal));
    }
    // The path that came out of the check is kept and written to later, rather than the text as
    // typed, so that the check and the write agree on the file.
    outPath = check.Path;
  }

  std::string svgText;
  // Loading, converting and rendering may each run out of memory on a large drawing, so one
  // handler covers them all and ends with kExitFailed. The drawing and its models live inside the
  // block and are freed before the output is written; svgText is declared outside because it must
  // survive.
  try {
    PreviewDrawing drawing;
    std::string why;
    if (!LoadPreviewDrawing(PathFromText(path), drawing, why)) {
      ErrorLine(PrintablePath(path) + ": " + why);
      return kExitFailed;
    }
    // The unconverted model is needed with --after as well, for the left side of the "before →
    // after" counts.
    const DisplayModel before = drawing.Before();
    DisplayModel shown = after ? drawing.After(settings) : before;
    std::string counts = PointCountsText(before.Counts);
    if (after) counts += " → " + PointCountsText(shown.Counts);
    // The counts go to stderr because with "-o -" stdout must carry the SVG and nothing else.
    std::fprintf(stderr, "%s\n", counts.c_str());
    // An incomplete picture is still written and does not change the exit status; this warning is
    // the only sign of it.
    if (shown.Truncated) {
      ErrorLine(
          "warning: the picture is incomplete: block insertions nested too deep or too "
          "many to expand; some are not drawn");
    }
    svgText = RenderSvg(shown, svg);
  } catch (const std::bad_alloc&) {
    ErrorLine(PrintablePath(path) + ": not enough memory to draw the drawing");
    return kExitFailed;
  }

  if (output == "-") {
    // The SVG goes out as raw bytes. In text mode Windows would turn each "\n" into "\r\n", and
    // the output would differ from the one written to a file.
    os::BinaryOutput(stdout);
    // A short write skips the flush and fails at once. The flush is part of the test because
    // fwrite may only have filled the buffer, and a full disk or closed pipe can show up as late
    // as here.
    const bool ok = std::fwrite(svgText.data(), 1, svgText.size(), stdout) == svgText.size() &&
                    std::fflush(stdout) == 0;
    return ok ? kExitOk : kExitFailed;
  }
  if (!FileWriter::Default().WriteWhole(outPath, svgText)) {
    ErrorLine("cannot write '" + PrintablePath(output) + "'");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace sarumo::cli
