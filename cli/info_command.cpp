// sarumo-cli info: what one drawing holds.

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "jws/jws_file.h"
#include "jww/archive.h"
#include "jww/document.h"
#include "jww/images.h"
#include "jww/jww_file.h"

namespace sarumo::cli {
namespace fs = std::filesystem;

const char* const kInfoHelp =
    "Usage: sarumo-cli info FILE\n"
    "Shows the format, version and memo of a JWW drawing or JWS part file, its entities\n"
    "by kind, its temporary points, real points and point markers (in the entity list,\n"
    "in block definitions and the SXF points of dimensions), its block definitions and\n"
    "its bound images. The format is told by the file's signature.\n"
    "\n"
    "  -h, --help   show this help\n";

namespace {

struct PointCounts {
  std::size_t Total = 0, Temporary = 0, Real = 0, Markers = 0;

  void Add(const TEntTen& p) {
    ++Total;
    if (p.Temporary != 0) {
      ++Temporary;
    } else {
      ++Real;
    }
    if (p.Attr.PenStyle == kMarkerPenStyle) ++Markers;
  }
};

struct DrawingView {
  std::string Format;
  std::int32_t Version = 0;
  bool HasMemo = false;
  ArchiveString Memo;
  const EntityList* Entities = nullptr;
  const std::vector<TEntBlockDef>* BlockDefs = nullptr;
  const BoundImageList* Images = nullptr;
};

// A stored string for one line of output: control characters (line breaks
// in a memo, say) are left out, as the file list leaves them out.
std::string Display(const ArchiveString& s) {
  std::string text = ArchiveStringToUtf8(s);
  std::erase_if(text, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  return text;
}

std::string CountsText(const PointCounts& c) {
  return std::to_string(c.Total) + " (temporary " + std::to_string(c.Temporary) + ", real " +
         std::to_string(c.Real) + ", markers " + std::to_string(c.Markers) + ")";
}

void AddSxf(const EntityList& list, PointCounts& counts) {
  for (const TEntSunpo& d : list.Dimensions) {
    for (const TEntTen& p : d.SxfPoint) counts.Add(p);
  }
}

void Print(const std::string& path, const DrawingView& v) {
  const EntityList& e = *v.Entities;
  std::printf("file: %s\n", PrintablePath(path).c_str());
  std::printf("format: %s\n", v.Format.c_str());
  std::printf("version: %d\n", v.Version);
  std::printf("memo: %s\n", v.HasMemo ? Display(v.Memo).c_str() : "");
  std::printf(
      "entities: %d (lines %zu, arcs %zu, points %zu, texts %zu, dimensions %zu, solids %zu, "
      "blocks %zu)\n",
      e.EntityCount(), e.Lines.size(), e.Arcs.size(), e.Points.size(), e.Texts.size(),
      e.Dimensions.size(), e.Solids.size(), e.Blocks.size());

  PointCounts listPoints, defPoints, listSxf, defSxf;
  for (const TEntTen& p : e.Points) listPoints.Add(p);
  AddSxf(e, listSxf);
  for (const TEntBlockDef& def : *v.BlockDefs) {
    for (const TEntTen& p : def.Entities.Points) defPoints.Add(p);
    AddSxf(def.Entities, defSxf);
  }
  std::printf("points: %s\n", CountsText(listPoints).c_str());
  std::printf("points in block definitions: %s\n", CountsText(defPoints).c_str());
  if (v.Version >= 420) {
    std::printf("SXF points of dimensions: %s\n", CountsText(listSxf).c_str());
    std::printf("SXF points of dimensions in block definitions: %s\n", CountsText(defSxf).c_str());
  } else {
    std::printf("SXF points of dimensions: none before version 420\n");
  }

  std::printf("block definitions: %zu\n", v.BlockDefs->size());
  for (const TEntBlockDef& def : *v.BlockDefs) {
    std::printf("  %s: %d entities, %zu points\n", Display(def.Name).c_str(),
                def.Entities.EntityCount(), def.Entities.Points.size());
  }
  const std::size_t images = v.Images != nullptr ? v.Images->BoundImages.size() : 0;
  std::printf("bound images: %zu\n", images);
  for (std::size_t i = 0; i < images; ++i) {
    const TBindImageType& image = v.Images->BoundImages[i];
    std::printf("  %s: %d bytes\n", Display(image.Name).c_str(), image.Size);
  }
}

// Loads and prints one drawing; false (after a message) when it cannot.
bool ShowDrawing(const std::string& path) {
  FormatError error;
  if (IsJwwFile(path)) {
    JwwDocument doc;
    BoundImageList images;
    if (!LoadJww(path, doc, images, &error)) {
      ErrorLine(PrintablePath(path) + ": cannot read the drawing: " + error.Message());
      return false;
    }
    DrawingView view{"JWW",         doc.Header.Version, true,   doc.Header.Memo,
                     &doc.Entities, &doc.BlockDefs,     &images};
    Print(path, view);
  } else if (IsJwsFile(path)) {
    JwsDocument doc;
    if (!LoadJws(path, doc, &error)) {
      ErrorLine(PrintablePath(path) + ": cannot read the drawing: " + error.Message());
      return false;
    }
    DrawingView view{"JWS", doc.Version, false, {}, &doc.Entities, &doc.BlockDefs, nullptr};
    Print(path, view);
  } else {
    std::error_code ec;
    ErrorLine(PrintablePath(path) +
              (fs::exists(path, ec) ? ": not a JWW or JWS drawing" : ": no such file"));
    return false;
  }
  return true;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed = ScanArgs(args, {}, {"help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  if (!parsed.Options.empty()) {
    std::fputs(kInfoHelp, stdout);
    return kExitOk;
  }
  if (parsed.Operands.size() != 1) return UsageError("info takes exactly one file");
  const std::string& path = parsed.Operands[0];

  // A drawing too large for the memory there is fails like any other that
  // cannot be read.
  bool shown = false;
  try {
    shown = ShowDrawing(path);
  } catch (const std::bad_alloc&) {
    ErrorLine(PrintablePath(path) + ": not enough memory");
  } catch (const std::length_error&) {
    ErrorLine(PrintablePath(path) + ": not enough memory");
  }
  if (!shown) return kExitFailed;
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace sarumo::cli
