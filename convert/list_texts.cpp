/*
 * Lists the drawings of a folder and forms the text of each column. ListDrawingFolder filters
 * names by a wildcard pattern, then makes one row per regular file. Version and memo come from
 * DrawingInfoReader, whose Read chooses a format by the upper-case extension, or by content for
 * backup files. One reader serves a whole listing and reuses its documents and buffer, so results
 * are copied out before the next file is read.
 */
#include "convert/list_texts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

#include "jww/jww_file.h"
#include "util/encoding.h"
#include "util/os.h"
#include "util/text.h"

namespace sarumo {
namespace {

char AsciiUpper(char c) {
  // Bytes outside a to z pass unchanged, including those of multi-byte UTF-8 characters.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBackupType(std::string_view type) {
  // Expects upper case, as FileTypeText gives it. The prefix test takes ".BK1" and anything else
  // that starts with ".BK".
  return type == ".BAK" || type.substr(0, 3) == ".BK";
}

// CleanListText for either string form; wide strings drop UTF-16 control
// characters (surrogate pairs are never below 0x20, so they stay whole).
ArchiveString CleanListArchiveText(const ArchiveString& s) {
  if (!s.Wide) return ArchiveString(CleanListText(s.Bytes));
  std::string out;
  out.reserve(s.Bytes.size());
  // Rounds down to whole 16-bit units: of 5 bytes, 4 are read and the last is dropped.
  const std::size_t n = s.Bytes.size() / 2 * 2;
  for (std::size_t i = 0; i < n; i += 2) {
    const unsigned lo = static_cast<unsigned char>(s.Bytes[i]);
    const unsigned hi = static_cast<unsigned char>(s.Bytes[i + 1]);
    // The low byte comes first. Bytes 0A 00 form 0x000A and are dropped; 0A 30 form 0x300A and
    // stay, which a test of single bytes would get wrong.
    if ((lo | (hi << 8)) >= 0x20) out.append(s.Bytes, i, 2);
  }
  return ArchiveString(std::move(out), true);
}

ArchiveString LegacyMemo(const std::string& memo1, const std::string& memo2) {
  return ArchiveString(CleanListText(memo1 + " " + memo2));
}

bool MatchFrom(std::string_view name, std::string_view pattern) {
  // Iterative match with one back-track point for the last '*'.
  std::size_t n = 0, p = 0;
  // npos means that no star has been met, so a mismatch is final.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so a '*' in the name cannot use up the pattern's star.
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Lets the last star take one more byte and tries again after it. With "a.b.jww" and
      // "*.jww", the first dot matches but 'b' fails against 'j'; the star grows until ".jww"
      // lines up.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only stars may remain: "a.jw" fails "*.jw?" because '?' needs a byte.
  return p == pattern.size();
}

}  // namespace

std::string_view FileTypePattern(int filterIndex) {
  switch (filterIndex) {
    case 1:
      // Takes exactly one byte after "jw", so .jwc and .jwk files match as well as .jww and .jws.
      return "*.jw?";
    case 2:
      return "*.jww";
    case 3:
      return "*.jws";
    default:
      return "*.*";
  }
}

bool MatchesFileTypePattern(std::string_view name, std::string_view pattern) {
  // "*.*" also accepts names without a dot, which MatchFrom would reject.
  if (pattern == "*.*" || pattern == "*") return true;
  return MatchFrom(name, pattern);
}

std::string FileTypeText(std::string_view fileName) {
  // The last dot counts: "plan.old.jww" gives ".JWW".
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string type(fileName.substr(dot));
  std::transform(type.begin(), type.end(), type.begin(), AsciiUpper);
  return type;
}

int SizeFieldWidth(int columnWidthPixels, int charWidthPixels) {
  // The lower limit of 3 also prevents a division by zero: 70 pixels with width 0 give 70 / 3 = 23
  // characters.
  const int c = std::max(charWidthPixels, 3);
  return std::max(columnWidthPixels / c, 3);
}

std::string SizeText(std::uint64_t size, int fieldWidth) {
  std::string digits = std::to_string(size);
  // Pads on the left and never cuts: 1234 in width 6 gets two spaces. Testing for a positive width
  // first keeps a negative one from becoming a huge size_t.
  if (fieldWidth > 0 && digits.size() < static_cast<std::size_t>(fieldWidth)) {
    digits.insert(0, static_cast<std::size_t>(fieldWidth) - digits.size(), ' ');
  }
  return digits;
}

std::string RepadSizeText(std::string_view cell, int fieldWidth) {
  if (cell.empty()) return {};
  // Sizes are parsed in 64 bits: a file of 2 GiB or more must not turn into 0.
  std::string_view digits = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  // The largest 64-bit value has 20 digits, so longer runs are turned away here; the loop below
  // catches 20-digit values that are still too large.
  bool plain =
      !digits.empty() && digits.size() <= 20 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (plain) {
    std::uint64_t value = 0;
    for (char c : digits) {
      const auto d = static_cast<std::uint64_t>(c - '0');
      // Checked before multiplying, since unsigned arithmetic would wrap silently. At
      // 1844674407370955161 a next digit 5 still fits, 6 does not.
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        plain = false;
        break;
      }
      value = value * 10 + d;
    }
    if (plain) return SizeText(value, fieldWidth);
  }
  // Cells of blanks only, with other characters or beyond 64 bits end up here.
  std::string text = std::to_string(IntOrZero(cell));
  if (fieldWidth > 0 && text.size() < static_cast<std::size_t>(fieldWidth)) {
    text.insert(0, static_cast<std::size_t>(fieldWidth) - text.size(), ' ');
  }
  return text;
}

std::string DateTimeText(std::int64_t unixSeconds) {
  std::tm tm{};
  if (!os::LocalTime(unixSeconds, tm)) return {};
  // Rounds seconds down to an even number, 37 to 36, so the minute never changes.
  tm.tm_sec -= tm.tm_sec % 2;
  char buf[80];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string AttributeText(bool archive, bool readOnly) {
  std::string text;
  // Each letter brings its own space: both flags give "A R ", neither gives an empty text.
  if (archive) text += "A ";
  if (readOnly) text += "R ";
  return text;
}

struct DrawingInfoReader::Stores {
  std::string Prefix;  // the start of a file, kept from file to file
  JwwDocument Jww;
  JwsDocument Jws;
  jwc::THeader Jwc;
  jwk::THeader Jwk;
};

DrawingInfoReader::DrawingInfoReader() : stores_(std::make_unique<Stores>()) {}
// Defined after Stores, because unique_ptr needs the complete type to delete it.
DrawingInfoReader::~DrawingInfoReader() = default;

std::string DrawingInfoReader::VersionText(const std::filesystem::path& path) {
  return Read(path, true, false).Version;
}

ArchiveString DrawingInfoReader::MemoText(const std::filesystem::path& path) {
  return Read(path, false, true).Memo;
}

DrawingTexts DrawingInfoReader::Texts(const std::filesystem::path& path) {
  return Read(path, true, true);
}

DrawingTexts DrawingInfoReader::Read(const std::filesystem::path& path, bool wantVersion,
                                     bool wantMemo) {
  DrawingTexts out;
  Stores& s = *stores_;
  const std::string type = FileTypeText(PathText(path.filename()));

  auto fromJww = [&] {
    // A failed read leaves both texts empty.
    if (!ReadJwwListInfo(path, s.Jww, s.Prefix)) return;
    out.Version = std::to_string(s.Jww.Header.Version);
    if (wantMemo) out.Memo = CleanListArchiveText(s.Jww.Header.Memo);
  };

  if (type == ".JWC" || type == ".JWK") {
    // Set without opening the file, so an unreadable .JWC or .JWK file still shows "---", with an
    // empty memo.
    out.Version = "---";
    if (!wantMemo) return out;
    if (type == ".JWC") {
      if (ReadJwcInfo(path, s.Jwc)) out.Memo = LegacyMemo(s.Jwc.Memo1, s.Jwc.Memo2);
    } else {
      if (ReadJwkInfo(path, s.Jwk)) out.Memo = LegacyMemo(s.Jwk.Memo1, s.Jwk.Memo2);
    }
  } else if (type == ".JWW" || type == ".JW$") {
    fromJww();
  } else if (type == ".JWS") {
    // No memo is given for this type, so the file is read only when the version is wanted.
    if (wantVersion && ReadJwsListInfo(path, s.Jws)) out.Version = std::to_string(s.Jws.Version);
  } else if (IsBackupType(type)) {
    // A backup extension does not tell the format, so the content decides. A file that passes
    // neither test keeps both texts empty.
    if (IsJwcFile(path)) {
      if (ReadJwcInfo(path, s.Jwc)) {
        out.Version = "---";
        out.Memo = LegacyMemo(s.Jwc.Memo1, s.Jwc.Memo2);
      }
    } else if (IsJwwFile(path)) {
      fromJww();
    }
  }
  // Some branches set the version unasked; it is removed here.
  if (!wantVersion) out.Version.clear();
  return out;
}

std::string DrawingVersionText(const std::filesystem::path& path) {
  // Made for one call. For many files, keep one DrawingInfoReader so its stores are reused.
  DrawingInfoReader reader;
  return reader.VersionText(path);
}

ArchiveString DrawingMemoText(const std::filesystem::path& path) {
  DrawingInfoReader reader;
  return reader.MemoText(path);
}

std::string DrawingMemoTextUtf8(const std::filesystem::path& path) {
  return ArchiveStringToUtf8(DrawingMemoText(path));
}

std::string ColumnText(const FileListRow& row, int column) {
  switch (column) {
    case 0:
      return row.Name;
    case 1:
      return row.SizeText;
    case 2:
      return row.TypeText;
    case 3:
      return row.VersionText;
    case 4:
      return row.MemoUtf8;
    case 5:
      return row.DateText;
    case 6:
      return row.AttributeText;
    default:
      return {};
  }
}

FolderListing ListDrawingFolder(const std::filesystem::path& folder, int filterIndex,
                                int sizeFieldWidth, const std::function<bool()>& stopRequested) {
  FolderListing listing;
  const std::string_view pattern = FileTypePattern(filterIndex);
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return listing;
  listing.Opened = true;
  listing.Completed = true;

  DrawingInfoReader reader;
  // increment(ec) reports an error through ec instead of throwing, and the loop then ends with the
  // rows found so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path path = it->path();
    std::string name = PathText(path.filename());
    // Hidden entries are the dot files; folders and anything but regular
    // files (followed through symbolic links) are not listed.
    if (name.empty() || name.front() == '.') continue;
    if (!MatchesFileTypePattern(name, pattern)) continue;
    os::FileInfo info;
    if (!os::RegularFileInfo(path, info)) continue;

    // Asked only for files that passed the filters, before their contents are read. Rows already
    // gathered are kept.
    if (stopRequested && stopRequested()) {
      listing.Completed = false;
      break;
    }

    FileListRow row;
    row.Size = info.Size;
    row.ModifiedTime = info.ModifiedTime;
    // Counts from 0 in the order the directory gives its entries, which is not sorted by any rule.
    row.ListingOrder = listing.Rows.size();
    row.SizeText = SizeText(row.Size, sizeFieldWidth);
    row.TypeText = FileTypeText(name);
    DrawingTexts texts = reader.Texts(path);
    row.VersionText = std::move(texts.Version);
    // Must come before the next line, which moves the memo away.
    row.MemoUtf8 = ArchiveStringToUtf8(texts.Memo);
    row.Memo = std::move(texts.Memo);
    row.DateText = DateTimeText(row.ModifiedTime);
    row.AttributeText = AttributeText(info.Archive, info.ReadOnly);
    // Moved last, because the type text above still reads the name.
    row.Name = std::move(name);
    listing.Rows.push_back(std::move(row));
  }
  return listing;
}

std::string ListingProgressText(std::string_view folderText) {
  std::string text = "フォルダ「";
  text += folderText;
  text += "」を検索中(ESC:中断)";
  return text;
}

std::string ListingResultText(std::size_t fileCount, std::string_view folderText, bool completed) {
  // A stopped listing shows neither count nor folder, as the count would be partial.
  if (!completed) return "検索を中断しました。";
  std::string text = std::to_string(fileCount);
  text += " Files  パス名「";
  text += folderText;
  text += "」";
  return text;
}

}  // namespace sarumo
