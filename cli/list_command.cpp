// sarumo-cli list: the rows of the drawing file list as tab-separated lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "listing/list_texts.h"
#include "listing/point_columns.h"
#include "util/os.h"

namespace sarumo::cli {

const char* const kListHelp =
    "Usage: sarumo-cli list [--type all|jw?|jww|jws] [--points] [--json] DIR\n"
    "Lists the files of the folder DIR, one tab-separated line per file:\n"
    "name, size in bytes, type, format version, drawing memo, modification time\n"
    "(yyyy/mm/dd hh:mm:ss, local time) and attributes (on Windows \"A \" when the\n"
    "archive attribute is set, then \"R \" when read-only; elsewhere \"R \" when this\n"
    "user may not write the file).\n"
    "The memo is read from the drawing and shown in UTF-8.\n"
    "\n"
    "  --type all|jw?|jww|jws   which files: all (default), *.jw?, *.jww or *.jws\n"
    "  --points                 three more columns: the temporary points, real points\n"
    "                           (markers included) and point markers of each JWW\n"
    "                           drawing and JWS part file, counted as info counts them\n"
    "                           (entity list, block definitions and the SXF points of\n"
    "                           dimensions); empty for any other file and for a drawing\n"
    "                           that cannot be read\n"
    "  --json                   print one JSON document instead: {\"folder\": DIR,\n"
    "                           \"files\": [{\"name\", \"size\", \"type\", \"version\", \"memo\",\n"
    "                           \"modified\", \"attributes\"}, ...]}, the same texts in UTF-8;\n"
    "                           a name that is not valid UTF-8 shows U+FFFD for each byte\n"
    "                           that does not fit, and \"name_bytes\" beside it holds the\n"
    "                           name's bytes as lowercase hexadecimal (only then). On\n"
    "                           Windows names are UTF-16 and always given as UTF-8, with\n"
    "                           no \"name_bytes\"; an unpaired surrogate shows as U+FFFD.\n"
    "                           With --points each file has \"points\": {\"total\",\n"
    "                           \"temporary\", \"real\", \"markers\"}, or null\n"
    "A file that is only in the cloud (Windows: a OneDrive or SharePoint file that is\n"
    "online-only) is not read, since reading would download it: its version, memo\n"
    "and points are empty, and in JSON it has \"online_only\": true.\n"
    "  -h, --help               show this help\n";

namespace {

// The rows as JSON. Names are given whole (control characters escaped, not
// replaced as on a text line). A name that is not UTF-8, which only POSIX
// systems allow, cannot be a JSON string as it is: "name" has U+FFFD for
// the bytes that do not fit, and "name_bytes" the bytes themselves.
// The points of each row, in the order of `rows`; empty without --points.
using RowPoints = std::vector<std::optional<DrawingPoints>>;

// Asks for the counts of all rows in one call. The names are in row order, so the index passed to
// the callback is also the index of the row.
RowPoints CountRowPoints(const std::string& folder, const std::vector<const FileListRow*>& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const FileListRow* row : rows) names.push_back(PointCountName(*row));
  // Full size from the start, so the callback can store by index in whatever order results arrive
  // without moving the vector. A slot that gets no result stays empty, which ListJson shows as
  // null.
  RowPoints points(rows.size());
  CountFolderPoints(PathFromText(folder), names, PointCountThreads(),
                    [&](std::size_t i, const std::optional<DrawingPoints>& p) { points[i] = p; });
  return points;
}

// The points are either empty, meaning that --points was not given, or hold one entry per row;
// they are indexed by row without a further check.
std::string ListJson(const std::string& folder, const std::vector<const FileListRow*>& rows,
                     const RowPoints& points) {
  JsonWriter json;
  json.BeginObject();
  json.Key("folder").String(folder);
  json.Key("files").BeginArray();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FileListRow& row = *rows[i];
    json.BeginObject();
    json.Key("name").String(row.Name);
    // Written beside the name only when JsonString had to replace bytes in it, so the presence of
    // this key tells a reader that "name" is not exact.
    if (!IsUtf8(row.Name)) json.Key("name_bytes").String(HexBytes(row.Name));
    json.Key("size").Number(row.Size);
    json.Key("type").String(ColumnText(row, 2));
    json.Key("version").String(ColumnText(row, 3));
    json.Key("memo").String(ColumnText(row, 4));
    json.Key("modified").String(ColumnText(row, 5));
    json.Key("attributes").String(ColumnText(row, 6));
    if (row.OnlineOnly) json.Key("online_only").Bool(true);
    if (!points.empty()) {
      // The key is written before the choice, since either branch supplies exactly one value for
      // it: the object or null.
      json.Key("points");
      if (points[i]) {
        // The fields of info's point counts.
        const PointCounts shown = points[i]->Shown();
        json.BeginObject();
        json.Key("total").Number(shown.Total);
        json.Key("temporary").Number(shown.Temporary);
        json.Key("real").Number(shown.Real);
        json.Key("markers").Number(shown.Markers);
        json.EndObject();
      } else {
        json.Null();
      }
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.Text();
}

void AppendNumber(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so the buffer fits any input;
  // no terminating zero is stored.
  char digits[20];
  std::size_t n = 0;
  // Digits come out lowest first and are read back in reverse: 305 is stored as 5, 0, 3 and
  // appended as "305". The test stands at the end so that 0 still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace

int RunList(const std::vector<std::string>& args) {
  ParsedArgs parsed = ScanArgs(args, {"type"}, {"json", "points", "help", "h"});
  if (!parsed.Error.empty()) return UsageError(parsed.Error);
  // Code for ListDrawingFolder: 0 for all, 1 for jw?, 2 for jww, 3 for jws. When --type is
  // repeated, the last one counts.
  int filter = 0;
  bool json = false;
  bool withPoints = false;
  // Options act in the order given. "--help --type x" prints the help, while "--type x --help"
  // stops at the bad type. Help also returns before the operands are counted, so it needs no
  // folder.
  for (const ParsedOption& o : parsed.Options) {
    if (o.Name == "help" || o.Name == "h") {
      std::fputs(kListHelp, stdout);
      return kExitOk;
    }
    if (o.Name == "json") json = true;
    if (o.Name == "points") withPoints = true;
    if (o.Name == "type") {
      // type is the one name passed to ScanArgs as taking a value; the dereference relies on a
      // missing value having been reported through parsed.Error above.
      const std::string& t = *o.Value;
      if (t == "all") {
        filter = 0;
      } else if (t == "jw?") {
        filter = 1;
      } else if (t == "jww") {
        filter = 2;
      } else if (t == "jws") {
        filter = 3;
      } else {
        return UsageError("--type takes all, jw?, jww or jws, not '" + t + "'");
      }
    }
  }
  if (parsed.Operands.size() != 1) return UsageError("list takes exactly one folder");
  const std::string& folder = parsed.Operands[0];

  FolderListing listing = ListDrawingFolder(PathFromText(folder), filter, 0);
  // A folder that cannot be opened is an error, whereas an opened one without matching files gives
  // no lines, or an empty "files" array, and succeeds.
  if (!listing.Opened) {
    ErrorLine("cannot read the folder '" + PrintablePath(folder) + "'");
    return kExitFailed;
  }
  // In the window's order of names, so that the output does not depend on
  // the order the file system happens to keep.
  SortRowsByName(listing.Rows);
  // Pointers into listing.Rows, taken only after sorting because sorting moves the rows. Rows must
  // not be sorted, grown or shrunk from here on, or the pointers would name other rows or none.
  std::vector<const FileListRow*> order;
  order.reserve(listing.Rows.size());
  for (const FileListRow& row : listing.Rows) order.push_back(&row);
  // Counting is skipped without --points, and the empty result is what tells ListJson to leave the
  // field out.
  const RowPoints points = withPoints ? CountRowPoints(folder, order) : RowPoints();
  if (json) {
    std::fputs(ListJson(folder, order, points).c_str(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }
  // The lines are gathered and written some tens of kilobytes at a time.
  constexpr std::size_t kWriteAt = 64 * 1024;
  std::string out;
  // The extra 4096 bytes leave room for the line that crosses the mark, so the string seldom has
  // to grow; a longer line merely makes it reallocate.
  out.reserve(kWriteAt + 4096);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const FileListRow& row = *order[i];
    // Names and texts go through AppendPrintable because a raw tab or line break in one of them
    // would shift the columns or split the row.
    AppendPrintable(out, row.Name);
    out += '\t';
    AppendNumber(out, row.Size);
    // The texts of columns 2 to 6 (see ColumnText).
    for (const std::string* text :
         {&row.TypeText, &row.VersionText, &row.MemoUtf8, &row.DateText, &row.AttributeText}) {
      out += '\t';
      AppendPrintable(out, *text);
    }
    // withPoints is part of the loop condition because points is empty without it, and points[i]
    // would then read out of range. With it, three columns are added even when the entry has no
    // counts, which keeps the column number the same on each line.
    for (int column = 0; withPoints && column < 3; ++column) {
      out += '\t';
      out += PointColumnText(points[i], column);
    }
    out += '\n';
    // Tested after a whole line has been added, so a block passed to fwrite ends at a line break
    // and may be somewhat longer than kWriteAt.
    if (out.size() >= kWriteAt) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // Writes what is left below the mark. For an empty folder, or when the last line has just been
  // written, the size is 0 and nothing is output.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace sarumo::cli
