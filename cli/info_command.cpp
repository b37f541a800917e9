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
#include "cli/json.h"
#include "jws/jws_file.h"
#include "jww/archive.h"
#include "jww/document.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "jww/point_census.h"
#include "util/os.h"

namespace sarumo::cli {
namespace fs = std::filesystem;

const char* const kInfoHelp =
    "Usage: sarumo-cli info [--json] FILE\n"
    "Shows the format, version and memo of a JWW drawing or JWS part file, its entities\n"
    "by kind, its temporary points, real points and point markers (in the entity list,\n"
    "in block definitions and the SXF points of dimensions), its block definitions and\n"
    "its bound images. The format is told by the file's signature.\n"
    "\n"
    "  --json       print one JSON document with the same fields instead, in UTF-8\n"
    "               (the memo whole, line breaks included)\n"
    "  -h, --help   show this help\n";

namespace {

// Gives a JWW and a JWS document the same shape, so that Print and PrintJson need not know which
// loader ran. The three pointers own nothing: they refer to objects local to ShowDrawing, so a
// view must not outlive the document it was built from. Entities and BlockDefs must be set, since
// Summarize dereferences them without a check; Images alone may stay null.
struct DrawingView {
  std::string Format;
  std::int32_t Version = 0;
  // False for JWS; both outputs then give an empty text, the same as for a JWW drawing whose memo
  // is empty.
  bool HasMemo = false;
  ArchiveString Memo;
  const EntityList* Entities = nullptr;
  const std::vector<TEntBlockDef>* BlockDefs = nullptr;
  const BoundImageList* Images = nullptr;
};

// A stored string for one line of output: control characters (line breaks
// in a memo, say) are left out, as the file list leaves them out.
std::string Display(const ArchiveString& s) {
  // Conversion comes before filtering: in UTF-8 the bytes of a multi-byte character are all 0x80
  // or above, so dropping single control bytes cannot cut a character in two. "A\r\nB" becomes
  // "AB".
  std::string text = ArchiveStringToUtf8(s);
  std::erase_if(text, [](char c) {
    // Where char is signed, a byte such as 0xE3 would compare as negative and be erased as if it
    // were below 0x20.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  return text;
}

std::string CountsText(const PointCounts& c) {
  return std::to_string(c.Total) + " (temporary " + std::to_string(c.Temporary) + ", real " +
         std::to_string(c.Real) + ", markers " + std::to_string(c.Markers) + ")";
}

// What a drawing holds, counted once for either output.
struct DrawingSummary : PointCensus {
  bool HasSxf = false;  // format version 420 or later
};

DrawingSummary Summarize(const DrawingView& v) {
  DrawingSummary s;
  // The cast assigns the census to the base part alone; HasSxf is not part of it and is set from
  // the version below.
  static_cast<PointCensus&>(s) = CountPoints(*v.Entities, *v.BlockDefs);
  s.HasSxf = v.Version >= kSxfDimensionVersion;
  return s;
}

// Counts a null list as 0, which also keeps the loops in Print and PrintJson from reaching through
// the null pointer.
std::size_t ImageCount(const DrawingView& v) {
  return v.Images != nullptr ? v.Images->BoundImages.size() : 0;
}

// Summarize runs ahead of the first printf, so running out of memory while counting leaves no
// partial report on stdout. The strings from Display and CountsText are temporaries that live
// until their printf call ends, so their c_str() pointers stay valid there.
void Print(const std::string& path, const DrawingView& v) {
  const EntityList& e = *v.Entities;
  const DrawingSummary s = Summarize(v);
  std::printf("file: %s\n", PrintablePath(path).c_str());
  std::printf("format: %s\n", v.Format.c_str());
  std::printf("version: %d\n", v.Version);
  std::printf("memo: %s\n", v.HasMemo ? Display(v.Memo).c_str() : "");
  std::printf(
      "entities: %d (lines %zu, arcs %zu, points %zu, texts %zu, dimensions %zu, solids %zu, "
      "blocks %zu)\n",
      e.EntityCount(), e.Lines.size(), e.Arcs.size(), e.Points.size(), e.Texts.size(),
      e.Dimensions.size(), e.Solids.size(), e.Blocks.size());

  std::printf("points: %s\n", CountsText(s.ListPoints).c_str());
  std::printf("points in block definitions: %s\n", CountsText(s.DefPoints).c_str());
  if (s.HasSxf) {
    std::printf("SXF points of dimensions: %s\n", CountsText(s.ListSxf).c_str());
    std::printf("SXF points of dimensions in block definitions: %s\n",
                CountsText(s.DefSxf).c_str());
  } else {
    std::printf("SXF points of dimensions: none before version 420\n");
  }

  std::printf("block definitions: %zu\n", v.BlockDefs->size());
  for (const TEntBlockDef& def : *v.BlockDefs) {
    // The point number here is the plain length of the definition's own point list, without the
    // split into kinds that CountsText shows.
    std::printf("  %s: %d entities, %zu points\n", Display(def.Name).c_str(),
                def.Entities.EntityCount(), def.Entities.Points.size());
  }
  const std::size_t images = ImageCount(v);
  std::printf("bound images: %zu\n", images);
  for (std::size_t i = 0; i < images; ++i) {
    const TBindImageType& image = v.Images->BoundImages[i];
    std::printf("  %s: %d bytes\n", Display(image.Name).c_str(), image.Size);
  }
}

// Opens and closes its own object, so the writer is back at the caller's level afterwards and the
// next Key gets its comma as usual.
void CountsJson(JsonWriter& json, const char* key, const PointCounts& c) {
  json.Key(key).BeginObject();
  json.Key("total").Number(c.Total);
  json.Key("temporary").Number(c.Temporary);
  json.Key("real").Number(c.Real);
  json.Key("markers").Number(c.Markers);
  json.EndObject();
}

// The fields of Print as one JSON document; the SXF counts are null before
// version 420, and texts are given whole.
void PrintJson(const std::string& path, const DrawingView& v) {
  const EntityList& e = *v.Entities;
  const DrawingSummary s = Summarize(v);
  JsonWriter json;
  json.BeginObject();
  // The raw path goes in, not the PrintablePath form; bytes that are not UTF-8 come out as U+FFFD,
  // so this text can differ from the argument.
  json.Key("file").String(path);
  json.Key("format").String(v.Format);
  json.Key("version").Number(v.Version);
  json.Key("memo").String(v.HasMemo ? ArchiveStringToUtf8(v.Memo) : std::string());
  json.Key("entities").BeginObject();
  json.Key("total").Number(e.EntityCount());
  json.Key("lines").Number(e.Lines.size());
  json.Key("arcs").Number(e.Arcs.size());
  json.Key("points").Number(e.Points.size());
  json.Key("texts").Number(e.Texts.size());
  json.Key("dimensions").Number(e.Dimensions.size());
  json.Key("solids").Number(e.Solids.size());
  json.Key("blocks").Number(e.Blocks.size());
  json.EndObject();
  CountsJson(json, "points", s.ListPoints);
  CountsJson(json, "points_in_block_definitions", s.DefPoints);
  if (s.HasSxf) {
    CountsJson(json, "sxf_points_of_dimensions", s.ListSxf);
    CountsJson(json, "sxf_points_of_dimensions_in_block_definitions", s.DefSxf);
  } else {
    // The keys are kept with null, so that a reader finds the same fields for each version and can
    // tell "not applicable" from a count of zero.
    json.Key("sxf_points_of_dimensions").Null();
    json.Key("sxf_points_of_dimensions_in_block_definitions").Null();
  }
  json.Key("block_definitions").BeginArray();
  for (const TEntBlockDef& def : *v.BlockDefs) {
    json.BeginObject();
    json.Key("name").String(ArchiveStringToUtf8(def.Name));
    json.Key("entities").Number(def.Entities.EntityCount());
    json.Key("points").Number(def.Entities.Points.size());
    json.EndObject();
  }
  json.EndArray();
  json.Key("bound_images").BeginArray();
  for (std::size_t i = 0; i < ImageCount(v); ++i) {
    const TBindImageType& image = v.Images->BoundImages[i];
    json.BeginObject();
    json.Key("name").String(ArchiveStringToUtf8(image.Name));
    json.Key("size").Number(image.Size);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::fputs(json.Text().c_str(), stdout);
}

// Loads and prints one drawing; false (after a message) when it cannot.
bool ShowDrawing(const std::string& path, bool json) {
  const fs::path file = PathFromText(path);
  FormatError error;
  if (IsJwwFile(file)) {
    JwwDocument doc;
    BoundImageList images;
    if (!LoadJww(file, doc, images, &error)) {
      ErrorLine(PrintablePath(path) + ": cannot read the drawing: " + error.Message());
      return false;
    }
    // The view borrows from doc and images, which are declared ahead of it in this block and so
    // outlive both print calls.
    DrawingView view{"JWW",         doc.Header.Version, true,   doc.Header.Memo,
                     &doc.Entities, &doc.BlockDefs,     &images};
    if (json) {
      PrintJson(path, view);
    } else {
      Print(path, view);
    }
  } else if (IsJwsFile(file)) {
    JwsDocument doc;
    if (!LoadJws(file, doc, &error)) {
      ErrorLine(PrintablePath(path) + ": cannot read the drawing: " + error.Message());
      return false;
    }
    DrawingView view{"JWS", doc.Version, false, {}, &doc.Entities, &doc.BlockDefs, nullptr};
    if (json) {
      PrintJson(path, view);
    } else {
      Print(path, view);
    }
  } else {
    // The error_code form of exists does not throw; if the check itself fails it returns false,
    // and the message is then "no such file".
    std::error_code ec;
    ErrorLine(PrintablePath(path) +
              (fs::exists(file, ec) ? ": not a JWW or JWS drawing" : ": no such file"));
    return false;
  }
  return true;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  ParsedArgs parsed = ScanArgs(args, {}, {"json", "help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  bool json = false;
  // ScanArgs was given three names, so an option other than json is help or h. Help returns at
  // once, before the operands are counted, which lets "info --help" work without a file.
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "json") {
      json = true;
      continue;
    }
    std::fputs(kInfoHelp, stdout);
    return kExitOk;
  }
  if (parsed.Operands.size() != 1) return UsageError("info takes exactly one file");
  const std::string& path = parsed.Operands[0];

  // A drawing too large for the memory there is fails like any other that
  // cannot be read.
  bool shown = false;
  // Catching here turns a failed allocation into a message and kExitFailed. length_error is what
  // standard containers throw when asked for more elements than they can ever hold.
  try {
    shown = ShowDrawing(path, json);
  } catch (const std::bad_alloc&) {
    ErrorLine(PrintablePath(path) + ": not enough memory");
  } catch (const std::length_error&) {
    ErrorLine(PrintablePath(path) + ": not enough memory");
  }
  if (!shown) return kExitFailed;
  // stdout may still hold buffered text, so a write that fails at this last step shows up here and
  // changes the exit code.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace sarumo::cli
