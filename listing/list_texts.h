// What the drawing file list shows for each file, without any window: the
// column texts, the file-type filter and the listing of one folder. The
// desktop window and `sarumo-cli list` both build their rows from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jws/jws_file.h"
#include "jww/archive.h"
#include "jww/document.h"
#include "legacy/jwc.h"
#include "legacy/jwk.h"
#include "util/os.h"

namespace sarumo {

// Headings of the seven columns, left to right.
inline constexpr std::array<std::string_view, 7> kFileListHeadings = {
    "ファイル名", "Bytes", "種類", "Ver", "図面メモ", "更新日時", "属性"};

// Items of the file-type box, in index order.
inline constexpr std::array<std::string_view, 4> kFileTypeFilterItems = {"全てのファイル(*.*)",
                                                                         "*.JW?", "*.JWW", "*.JWS"};

// The name pattern of a file-type box index: 0 "*.*", 1 "*.jw?", 2 "*.jww",
// 3 "*.jws"; any other index (no selection is -1) "*.*".
std::string_view FileTypePattern(int filterIndex);

// Wildcard match of a bare file name: '*' any run of characters, '?' exactly
// one, ASCII letters compared without regard to case. "*.*" matches every
// name, with or without a dot.
bool MatchesFileTypePattern(std::string_view name, std::string_view pattern);

// "種類": the extension from the last ".", with the dot, ASCII letters in
// upper case; empty when the name has no dot.
std::string FileTypeText(std::string_view fileName);

// Width in characters of the size field for a column `columnWidthPixels`
// wide, with characters `charWidthPixels` wide (at least 3): at least 3.
// Listing uses 8 pixels a character; re-padding uses the font's "0".
int SizeFieldWidth(int columnWidthPixels, int charWidthPixels = 8);

// "Bytes": the size in decimal, right-aligned with leading blanks in a field
// of `fieldWidth` characters; never cut when longer.
std::string SizeText(std::uint64_t size, int fieldWidth);

// Re-pads a size cell to a new field width. An empty cell stays empty; a
// cell that is not a number (blanks before it allowed) becomes "0".
std::string RepadSizeText(std::string_view cell, int fieldWidth);

// "更新日時": local time as "yyyy/mm/dd hh:mm:ss", seconds rounded down to
// an even number as in a directory entry's date and time.
std::string DateTimeText(std::int64_t unixSeconds);

// "属性": "A " when the archive attribute is set, then "R " when read-only.
std::string AttributeText(bool archive, bool readOnly);

// "Ver" and "図面メモ" of one file. `Memo` is cleaned of control characters
// and stays in the drawing's own encoding (Shift-JIS, or UTF-16LE when `Wide`).
struct DrawingTexts {
  std::string Version;
  ArchiveString Memo;
};

// Reads version and memo of drawings with stores of its own that it reuses
// from file to file. Which reader runs depends on the upper-case extension:
// .JWW and .JW$ the JWW list read, .JWS the JWS one, .JWC and .JWK the legacy
// readers, .BAK and .BK* by content (JWC signature first, then JWW).
class DrawingInfoReader {
 public:
  DrawingInfoReader();
  ~DrawingInfoReader();
  DrawingInfoReader(const DrawingInfoReader&) = delete;
  DrawingInfoReader& operator=(const DrawingInfoReader&) = delete;

  // "---" for .JWC and .JWK without reading the file.
  std::string VersionText(const std::filesystem::path& path);
  ArchiveString MemoText(const std::filesystem::path& path);
  // Both at once, reading the file once.
  DrawingTexts Texts(const std::filesystem::path& path);
  // Both at once, for a file of upper-case extension `type` (FileTypeText)
  // that a lister has opened for reading, `size` bytes long when opened: the
  // same texts as for its path. When it could not be opened, `file` is not
  // open and the texts are those of a file that cannot be read.
  DrawingTexts Texts(std::string_view type, os::File& file, std::uint64_t size);

 private:
  struct Stores;
  class FileStart;
  DrawingTexts Read(const std::filesystem::path& path, bool wantVersion, bool wantMemo);
  DrawingTexts Read(std::string_view type, FileStart& start, bool wantVersion, bool wantMemo);
  std::unique_ptr<Stores> stores_;
};

std::string DrawingVersionText(const std::filesystem::path& path);
ArchiveString DrawingMemoText(const std::filesystem::path& path);
// The memo decoded to UTF-8 for display.
std::string DrawingMemoTextUtf8(const std::filesystem::path& path);

// One row of the list: the seven column texts and the keys a window sorts by.
struct FileListRow {
  std::string Name;           // "ファイル名": the bare name as the file system gives it
  std::string SizeText;       // "Bytes"
  std::string TypeText;       // "種類"
  std::string VersionText;    // "Ver"
  ArchiveString Memo;         // "図面メモ", cleaned, in the drawing's encoding
  std::string MemoUtf8;       // the memo decoded for display
  std::string DateText;       // "更新日時"
  std::string AttributeText;  // "属性"
  std::uint64_t Size = 0;
  std::int64_t ModifiedTime = 0;  // seconds since 1970-01-01 UTC, as the file system has it
  std::size_t ListingOrder = 0;   // 0-based position in the file system's order
  // Only a placeholder is here (a file in the cloud): nothing of it was
  // read, so version and memo are empty, and nothing should read it
  // unasked (os::FileInfo::OnlineOnly).
  bool OnlineOnly = false;
};

// The order of file and folder names wherever they are listed: the window's
// file list and folder tree, and `sarumo-cli list`. Names (UTF-8; bytes that
// are not UTF-8 are taken one by one) compare as people read them, the same
// whatever the locale:
// - first by what they say: letters by the alphabet whatever their case and
//   width ("Ａ" with "a"), katakana with the hiragana of the same sound,
//   runs of digits by their value ("図面2" before "図面10"), punctuation and
//   blanks before digits, digits before letters, and other characters by
//   their code point, so that kana come in the order of the syllabary and
//   characters outside the Basic Multilingual Plane after all others;
// - then lower case before upper case, hiragana before katakana, normal
//   width before full width;
// - and last by code point, so that no two different names are equal.
// The key of a name: keys compare as bytes in that order.
std::string NameOrderKey(std::string_view name);
// True when name `a` comes before name `b`.
bool NameComesBefore(std::string_view a, std::string_view b);
// Sorts rows into that order of their names (stable).
void SortRowsByName(std::vector<FileListRow>& rows);

// The display text (UTF-8) of column 0 to 6 of a row; empty for any other.
std::string ColumnText(const FileListRow& row, int column);

struct FolderListing {
  std::vector<FileListRow> Rows;
  bool Opened = false;     // the folder could be enumerated
  bool Completed = false;  // not stopped by `stopRequested`
};

// Lists the files of `folder` that match the pattern of `filterIndex`, in the
// file system's order, one row each. Leaves out folders, anything that is not
// a regular file, and hidden entries (names beginning with "."). On Linux no
// file has an archive attribute, so "A " never shows; "R " shows when the
// current user may not write the file. `stopRequested`, when given, is asked
// before each file; true stops the listing and keeps the rows so far. A file
// that is online-only is listed without being read. `seam` is for tests.
FolderListing ListDrawingFolder(const std::filesystem::path& folder, int filterIndex,
                                int sizeFieldWidth, const std::function<bool()>& stopRequested = {},
                                const os::FolderSeam* seam = nullptr);

// Status texts of a listing; `folderText` is the folder as shown, with its
// trailing separator.
std::string ListingProgressText(std::string_view folderText);
std::string ListingResultText(std::size_t fileCount, std::string_view folderText, bool completed);

}  // namespace sarumo
