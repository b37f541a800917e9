#include "listing/list_texts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "jww/jww_file.h"
#include "util/encoding.h"
#include "util/file_io.h"
#include "util/os.h"
#include "util/text.h"

namespace sarumo {
namespace {

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBackupType(std::string_view type) {
  return type == ".BAK" || type.substr(0, 3) == ".BK";
}

// CleanListText for either string form; wide strings drop UTF-16 control
// characters (surrogate pairs are never below 0x20, so they stay whole).
ArchiveString CleanListArchiveText(const ArchiveString& s) {
  if (!s.Wide) return ArchiveString(CleanListText(s.Bytes));
  std::string out;
  out.reserve(s.Bytes.size());
  const std::size_t n = s.Bytes.size() / 2 * 2;
  for (std::size_t i = 0; i < n; i += 2) {
    const unsigned lo = static_cast<unsigned char>(s.Bytes[i]);
    const unsigned hi = static_cast<unsigned char>(s.Bytes[i + 1]);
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
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string_view FileTypePattern(int filterIndex) {
  switch (filterIndex) {
    case 1:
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
  if (pattern == "*.*" || pattern == "*") return true;
  return MatchFrom(name, pattern);
}

std::string FileTypeText(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string type(fileName.substr(dot));
  std::transform(type.begin(), type.end(), type.begin(), AsciiUpper);
  return type;
}

int SizeFieldWidth(int columnWidthPixels, int charWidthPixels) {
  const int c = std::max(charWidthPixels, 3);
  return std::max(columnWidthPixels / c, 3);
}

std::string SizeText(std::uint64_t size, int fieldWidth) {
  std::string digits = std::to_string(size);
  if (fieldWidth > 0 && digits.size() < static_cast<std::size_t>(fieldWidth)) {
    digits.insert(0, static_cast<std::size_t>(fieldWidth) - digits.size(), ' ');
  }
  return digits;
}

std::string RepadSizeText(std::string_view cell, int fieldWidth) {
  if (cell.empty()) return {};
  // Sizes are parsed in 64 bits: a file of 2 GiB or more must not turn into 0.
  std::string_view digits = cell.substr(std::min(cell.find_first_not_of(' '), cell.size()));
  bool plain =
      !digits.empty() && digits.size() <= 20 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (plain) {
    std::uint64_t value = 0;
    for (char c : digits) {
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        plain = false;
        break;
      }
      value = value * 10 + d;
    }
    if (plain) return SizeText(value, fieldWidth);
  }
  std::string text = std::to_string(IntOrZero(cell));
  if (fieldWidth > 0 && text.size() < static_cast<std::size_t>(fieldWidth)) {
    text.insert(0, static_cast<std::size_t>(fieldWidth) - text.size(), ' ');
  }
  return text;
}

std::string DateTimeText(std::int64_t unixSeconds) {
  std::tm tm{};
  if (!os::LocalTime(unixSeconds, tm)) return {};
  tm.tm_sec -= tm.tm_sec % 2;
  const int year = tm.tm_year + 1900;
  if (year >= 0 && year <= 9999) {
    // The common case without the cost of a format: every field in range,
    // each digit written in place.
    char text[] = "0000/00/00 00:00:00";
    auto put = [&](std::size_t at, int value, int digits) {
      for (int i = digits - 1; i >= 0; --i, value /= 10) {
        text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      }
    };
    const int fields[] = {tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    bool inRange = true;
    for (int f : fields) inRange = inRange && f >= 0 && f <= 99;
    if (inRange) {
      put(0, year, 4);
      put(5, fields[0], 2);
      put(8, fields[1], 2);
      put(11, fields[2], 2);
      put(14, fields[3], 2);
      put(17, fields[4], 2);
      return std::string(text, sizeof text - 1);
    }
  }
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string AttributeText(bool archive, bool readOnly) {
  std::string text;
  if (archive) text += "A ";
  if (readOnly) text += "R ";
  return text;
}

namespace {

// Which read the file list does for a file, by its upper-case extension.
enum class ListRead { kNone, kJww, kJws, kJwc, kJwk, kBackup };

ListRead ListReadOf(std::string_view type) {
  if (type == ".JWW" || type == ".JW$") return ListRead::kJww;
  if (type == ".JWS") return ListRead::kJws;
  if (type == ".JWC") return ListRead::kJwc;
  if (type == ".JWK") return ListRead::kJwk;
  if (IsBackupType(type)) return ListRead::kBackup;
  return ListRead::kNone;
}

// Whether the texts of a file of `read` need its content.
bool ReadsContent(ListRead read, bool wantVersion, bool wantMemo) {
  switch (read) {
    case ListRead::kJww:
    case ListRead::kBackup:
      return true;
    case ListRead::kJws:
      return wantVersion;
    case ListRead::kJwc:
    case ListRead::kJwk:
      return wantMemo;
    case ListRead::kNone:
      break;
  }
  return false;
}

// What the first read of a file takes: what its reader needs at least. A
// JWW header takes about 4 to 5 KB; a backup may be one, or a JWC drawing.
std::size_t FirstReadOf(ListRead read) {
  switch (read) {
    case ListRead::kJws:
      return kJwsListInfoBytes;
    case ListRead::kJwc:
      return kJwcHeaderBytes;
    case ListRead::kJwk:
      return kJwkHeaderBytes;
    default:
      return 6 * 1024;
  }
}

}  // namespace

// The start of one open file, read into a buffer kept from file to file as
// far as the readers ask and no further: for each limit the bytes that
// ReadFilePrefix gives, with the file opened once. The first read takes at
// least `firstRead` bytes, so that one read nearly always does.
class DrawingInfoReader::FileStart {
 public:
  FileStart(os::File& file, std::uint64_t size, std::size_t firstRead, std::string& buffer)
      : file_(file), size_(size), firstRead_(firstRead), buffer_(buffer) {}

  // The first `limit` bytes (fewer when the file is shorter); false when
  // the file cannot be read.
  bool Get(std::size_t limit, std::string_view& bytes) {
    bytes = {};
    if (!file_.IsOpen() || failed_) return false;
    if (limit > have_ && !atEnd_) {
      const std::size_t want = std::max(limit, firstRead_);
      if (!ReadOpenFile(file_, size_, have_, want, buffer_)) {
        failed_ = true;
        return false;
      }
      have_ = buffer_.size();
      atEnd_ = have_ < want;
    }
    bytes = std::string_view(buffer_.data(), std::min(have_, limit));
    return true;
  }

 private:
  os::File& file_;
  const std::uint64_t size_;
  const std::size_t firstRead_;
  std::string& buffer_;
  std::size_t have_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

struct DrawingInfoReader::Stores {
  std::string Prefix;  // the start of a file, kept from file to file
  JwwDocument Jww;
  JwsDocument Jws;
  jwc::THeader Jwc;
  jwk::THeader Jwk;
};

DrawingInfoReader::DrawingInfoReader() : stores_(std::make_unique<Stores>()) {}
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

DrawingTexts DrawingInfoReader::Texts(std::string_view type, os::File& file, std::uint64_t size) {
  FileStart start(file, size, FirstReadOf(ListReadOf(type)), stores_->Prefix);
  return Read(type, start, true, true);
}

DrawingTexts DrawingInfoReader::Read(const std::filesystem::path& path, bool wantVersion,
                                     bool wantMemo) {
  const std::string type = FileTypeText(PathText(path.filename()));
  const ListRead read = ListReadOf(type);
  std::uint64_t size = 0;
  os::File file;
  if (ReadsContent(read, wantVersion, wantMemo)) file = os::OpenForReading(path, size);
  FileStart start(file, size, FirstReadOf(read), stores_->Prefix);
  return Read(type, start, wantVersion, wantMemo);
}

DrawingTexts DrawingInfoReader::Read(std::string_view type, FileStart& start, bool wantVersion,
                                     bool wantMemo) {
  DrawingTexts out;
  Stores& s = *stores_;
  std::string_view bytes;

  auto fromJww = [&] {
    const bool ok = ReadJwwListFields(
        [&](std::size_t limit, std::string_view& got) { return start.Get(limit, got); }, s.Jww);
    if (!ok) return;
    out.Version = std::to_string(s.Jww.Header.Version);
    if (wantMemo) out.Memo = CleanListArchiveText(s.Jww.Header.Memo);
  };

  switch (ListReadOf(type)) {
    case ListRead::kJwc:
    case ListRead::kJwk:
      out.Version = "---";
      if (!wantMemo) return out;
      if (type == ".JWC") {
        if (start.Get(kJwcHeaderBytes, bytes) && ReadJwcInfoFromBytes(bytes, s.Jwc)) {
          out.Memo = LegacyMemo(s.Jwc.Memo1, s.Jwc.Memo2);
        }
      } else if (start.Get(kJwkHeaderBytes, bytes) && ReadJwkInfoFromBytes(bytes, s.Jwk)) {
        out.Memo = LegacyMemo(s.Jwk.Memo1, s.Jwk.Memo2);
      }
      break;
    case ListRead::kJww:
      fromJww();
      break;
    case ListRead::kJws:
      if (wantVersion && start.Get(kJwsListInfoBytes, bytes) &&
          ReadJwsListInfoFromBytes(bytes, s.Jws)) {
        out.Version = std::to_string(s.Jws.Version);
      }
      break;
    case ListRead::kBackup:
      // By content: the JWC signature first, then the JWW one.
      if (!start.Get(kJwcHeaderBytes, bytes)) break;
      if (IsJwcSignature(bytes)) {
        if (ReadJwcInfoFromBytes(bytes, s.Jwc)) {
          out.Version = "---";
          out.Memo = LegacyMemo(s.Jwc.Memo1, s.Jwc.Memo2);
        }
      } else if (IsJwwSignature(bytes)) {
        fromJww();
      }
      break;
    case ListRead::kNone:
      break;
  }
  if (!wantVersion) out.Version.clear();
  return out;
}

std::string DrawingVersionText(const std::filesystem::path& path) {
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

namespace {

// The next character of a name, and how many bytes it takes. A byte that
// does not start valid UTF-8 stands for itself, above every code point.
char32_t NextCharacter(std::string_view text, std::size_t at, std::size_t& length) {
  const char32_t c = DecodeUtf8(text, at, length);
  if (length > 0) return c;
  length = 1;
  return 0x110000 + static_cast<unsigned char>(text[at]);
}

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}

bool IsPunctuation(char32_t c) {
  if (c < 0x80) return !IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
  return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x3004) ||
         (c >= 0x3008 && c <= 0x3020) || c == 0x30FB;
}

void AppendCharacter(std::string& key, char32_t c) {
  key += static_cast<char>((c >> 16) & 0xFF);
  key += static_cast<char>((c >> 8) & 0xFF);
  key += static_cast<char>(c & 0xFF);
}

}  // namespace

std::string NameOrderKey(std::string_view name) {
  // Element classes of the first level; 0 ends a level.
  constexpr char kPunctuation = 1, kNumber = 2, kOther = 3;
  std::string first, second;
  std::string digits;  // the digit run being read, without leading zeros
  std::size_t runLength = 0;
  const auto endRun = [&] {
    if (runLength == 0) return;
    first += kNumber;
    for (int shift = 24; shift >= 0; shift -= 8) {
      first += static_cast<char>((digits.size() >> shift) & 0xFF);
    }
    first += digits;
    digits.clear();
    runLength = 0;
  };
  for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
    char32_t c = NextCharacter(name, at, length);
    char variant = 0;  // the second level
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFEE0;  // full-width ASCII
      variant = 4;
    } else if (c == 0x3000) {
      c = ' ';
      variant = 4;
    }
    if (c >= 'A' && c <= 'Z') {
      c += 'a' - 'A';
      variant += 1;
    } else if (c >= 0x30A1 && c <= 0x30F6) {
      c -= 0x60;  // katakana as hiragana
      variant += 2;
    }
    second += static_cast<char>(variant + 1);
    if (IsDigit(c)) {
      if (!(digits.empty() && c == '0')) digits += static_cast<char>(c);
      ++runLength;
      continue;
    }
    endRun();
    first += IsPunctuation(c) ? kPunctuation : kOther;
    AppendCharacter(first, c);
  }
  endRun();
  std::string key = std::move(first);
  key += '\0';
  key += second;
  key += '\0';
  key += name;
  return key;
}

bool NameComesBefore(std::string_view a, std::string_view b) {
  return NameOrderKey(a) < NameOrderKey(b);
}

void SortRowsByName(std::vector<FileListRow>& rows) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(NameOrderKey(rows[i].Name), i);
  std::sort(keys.begin(), keys.end());  // the index keeps equal keys in order
  std::vector<FileListRow> sorted;
  sorted.reserve(rows.size());
  for (const auto& key : keys) sorted.push_back(std::move(rows[key.second]));
  rows = std::move(sorted);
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

namespace {

// An entry of the folder that may be listed.
struct FolderEntry {
  std::string Name;
  os::EntryKind Kind;
};

// Makes the row of `entry`, all but its ListingOrder; false when it is not
// listed after all (not a regular file, or gone). A drawing is opened once:
// its size, date and attributes are taken from the open file, and its start
// is read from it. Other files are only looked at.
bool MakeRow(os::FolderReader& entries, DrawingInfoReader& reader, FolderEntry& entry,
             int sizeFieldWidth, FileListRow& row) {
  std::string type = FileTypeText(entry.Name);
  os::FileInfo info;
  os::File file;
  const bool listed = ReadsContent(ListReadOf(type), true, true)
                          ? entries.OpenRegularFile(entry.Name, entry.Kind, info, file)
                          : entries.RegularFileInfo(entry.Name, entry.Kind, info);
  if (!listed) return false;
  row.Size = info.Size;
  row.ModifiedTime = info.ModifiedTime;
  row.SizeText = SizeText(row.Size, sizeFieldWidth);
  DrawingTexts texts = reader.Texts(type, file, info.Size);
  file.Close();
  row.TypeText = std::move(type);
  row.VersionText = std::move(texts.Version);
  row.MemoUtf8 = ArchiveStringToUtf8(texts.Memo);
  row.Memo = std::move(texts.Memo);
  row.DateText = DateTimeText(row.ModifiedTime);
  row.AttributeText = AttributeText(info.Archive, info.ReadOnly);
  row.OnlineOnly = info.OnlineOnly;
  row.Name = std::move(entry.Name);
  return true;
}

// Files are taken in runs of this many, by the caller's thread and, for a
// folder of at least kHelpFrom files, one helper thread besides.
constexpr std::size_t kRunLength = 32;
constexpr std::size_t kHelpFrom = 256;

}  // namespace

FolderListing ListDrawingFolder(const std::filesystem::path& folder, int filterIndex,
                                int sizeFieldWidth, const std::function<bool()>& stopRequested,
                                const os::FolderSeam* seam) {
  FolderListing listing;
  const std::string_view pattern = FileTypePattern(filterIndex);
  os::FolderReader entries(folder, seam);
  if (!entries.IsOpen()) return listing;
  listing.Opened = true;
  listing.Completed = true;

  // The names first, then the files, each row made in its place.
  std::vector<FolderEntry> names;
  std::string name;
  os::EntryKind kind = os::EntryKind::kUnknown;
  while (entries.Next(name, kind)) {
    // Hidden entries are the dot files; folders and anything but regular
    // files (followed through symbolic links) are not listed.
    if (name.empty() || name.front() == '.') continue;
    if (kind == os::EntryKind::kFolder || kind == os::EntryKind::kOther) continue;
    if (!MatchesFileTypePattern(name, pattern)) continue;
    names.push_back(FolderEntry{name, kind});
  }
  const std::size_t count = names.size();
  std::vector<FileListRow>& rows = listing.Rows;
  rows.resize(count);
  std::vector<unsigned char> listed(count, 0);

  // Runs are handed out in order, to whichever thread asks next; the rows of
  // a run are kept once it is done and every run before it is kept. Only
  // the caller's thread keeps them, asking before each file whether to
  // stop: `stopRequested` is asked on that thread alone, in the listing's
  // order.
  const std::size_t runs = (count + kRunLength - 1) / kRunLength;
  std::atomic<std::size_t> nextRun{0};
  std::atomic<bool> stopping{false};
  std::mutex mutex;  // guards runDone and helperFailure
  std::condition_variable runFinished;
  std::vector<unsigned char> runDone(runs, 0);
  std::exception_ptr helperFailure;

  // Makes the rows of the next run; false when there is none to make.
  auto makeRun = [&](DrawingInfoReader& reader) {
    if (stopping.load(std::memory_order_relaxed)) return false;
    const std::size_t run = nextRun.fetch_add(1);
    if (run >= runs) return false;
    const std::size_t end = std::min(count, (run + 1) * kRunLength);
    for (std::size_t i = run * kRunLength; i < end; ++i) {
      listed[i] = MakeRow(entries, reader, names[i], sizeFieldWidth, rows[i]) ? 1 : 0;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      runDone[run] = 1;
    }
    runFinished.notify_all();
    return true;
  };

  std::thread helper;
  if (count >= kHelpFrom) {
    try {
      helper = std::thread([&] {
        try {
          DrawingInfoReader helperReader;
          while (makeRun(helperReader)) {
          }
        } catch (...) {
          // The run it held stays undone: the caller stops there.
          stopping = true;
          std::lock_guard<std::mutex> lock(mutex);
          helperFailure = std::current_exception();
          runFinished.notify_all();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the caller's thread makes every row.
    }
  }
  // However this ends, the helper is stopped and waited for.
  struct Join {
    std::thread& Thread;
    std::atomic<bool>& Stopping;
    void Now() {
      Stopping = true;
      if (Thread.joinable()) Thread.join();
    }
    ~Join() { Now(); }
  } join{helper, stopping};

  std::size_t kept = 0;
  std::size_t keptRuns = 0;
  // Keeps the rows of the runs done so far; with `wait`, waits for each.
  auto keepDone = [&](bool wait) {
    while (keptRuns < runs && listing.Completed) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait) {
          runFinished.wait(lock, [&] { return runDone[keptRuns] || helperFailure; });
        }
        if (!runDone[keptRuns]) return;
      }
      const std::size_t end = std::min(count, (keptRuns + 1) * kRunLength);
      for (std::size_t i = keptRuns * kRunLength; i < end; ++i) {
        if (!listed[i]) continue;
        if (stopRequested && stopRequested()) {
          listing.Completed = false;
          stopping = true;
          break;
        }
        if (kept != i) rows[kept] = std::move(rows[i]);
        rows[kept].ListingOrder = kept;
        ++kept;
      }
      ++keptRuns;
    }
  };
  DrawingInfoReader reader;
  while (listing.Completed && makeRun(reader)) keepDone(false);
  keepDone(true);
  // The helper may be making rows past a stop: it is done before any goes.
  join.Now();
  if (helperFailure) std::rethrow_exception(helperFailure);
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(kept), rows.end());
  return listing;
}

std::string ListingProgressText(std::string_view folderText) {
  std::string text = "フォルダ「";
  text += folderText;
  text += "」を検索中(ESC:中断)";
  return text;
}

std::string ListingResultText(std::size_t fileCount, std::string_view folderText, bool completed) {
  if (!completed) return "検索を中断しました。";
  std::string text = std::to_string(fileCount);
  text += " Files  パス名「";
  text += folderText;
  text += "」";
  return text;
}

}  // namespace sarumo
