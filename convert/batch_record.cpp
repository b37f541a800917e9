/*
 * Keeps a batch's record as an append-only text file of JSON lines and reads it back.
 * BatchRecorder::Begin writes and flushes a header line, then Add appends one line per file under
 * a mutex. ReadBatchRecord replays those lines in order into a BatchRecord, and
 * MarkBatchRecordUndone rewrites the file with one more line. The Put and Json helpers and the Get
 * helpers are pairs: a key or form changed in one must change in the other, or records already on
 * disk read as damaged.
 */
#include "convert/batch_record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <nlohmann/json.hpp>

#include "util/file_io.h"
#include "util/text.h"

namespace sarumo {

namespace fs = std::filesystem;
using Json = nlohmann::json;
// Written in the order given, so that a record begins with what it is.
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr const char* kRecordExtension = ".sarumo-batch";
// Must equal the first bytes of the header that Begin dumps, which holds because the ordered JSON
// type keeps that key first and dump() adds no spaces. If they drift apart, Begin no longer
// recognises old records and stops removing them.
constexpr std::string_view kRecordStart = "{\"sarumo_batch_record\":";

ContentDigest FromHash(const XXH128_hash_t& hash, std::uint64_t size) {
  return ContentDigest{hash.high64, hash.low64, size};
}

// A path as a record holds it: absolute, so that an undo from another
// working folder finds it; its text when that is UTF-8 (always on Windows),
// and its bytes in hexadecimal beside it when not.
void PutPath(OrderedJson& object, const char* key, const fs::path& given) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(given, ec);
  const std::string text = PathText(ec ? given : absolute);
  // The JSON library's dump() throws on a string that is not valid UTF-8, so such text may not be
  // stored as it is.
  if (IsUtf8(text)) {
    object[key] = text;
  } else {
    object[key] = nullptr;
    object[std::string(key) + "_hex"] = HexBytes(text);
  }
}

// Looks for the hexadecimal form first, because PutPath leaves null under the plain key in that
// case, and null alone means "no path". A missing or null path clears `path` and succeeds only
// when `optional` is set; malformed hexadecimal fails either way.
bool GetPath(const Json& object, const char* key, fs::path& path, bool optional = false) {
  const std::string hexKey = std::string(key) + "_hex";
  if (const auto hex = object.find(hexKey); hex != object.end()) {
    std::string bytes;
    if (!hex->is_string() || !FromHexBytes(hex->get<std::string>(), bytes)) return false;
    path = PathFromText(bytes);
    return true;
  }
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    path.clear();
    return optional;
  }
  if (!it->is_string()) return false;
  path = PathFromText(it->get<std::string>());
  return true;
}

OrderedJson DigestJson(const ContentDigest& digest) {
  // Room for 32 digits and the terminating zero. Zero padding keeps the length fixed: High 1 and
  // Low 255 give fifteen zeros, "1", fourteen zeros, "ff". GetDigest refuses anything that is not
  // 16 bytes.
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(digest.High),
                static_cast<unsigned long long>(digest.Low));
  return OrderedJson{{"xxh3_128", hex}, {"size", digest.Size}};
}

// Sets `digest` only when every part is good. A negative or fractional size is refused because it
// is not an unsigned number.
bool GetDigest(const Json& value, ContentDigest& digest) {
  if (!value.is_object()) return false;
  const auto hash = value.find("xxh3_128");
  const auto size = value.find("size");
  if (hash == value.end() || size == value.end() || !hash->is_string() ||
      !size->is_number_unsigned()) {
    return false;
  }
  std::string bytes;
  if (!FromHexBytes(hash->get<std::string>(), bytes) || bytes.size() != 16) return false;
  std::uint64_t high = 0, low = 0;
  // Rebuilds both halves with the most significant byte first, as DigestJson prints them: bytes 01
  // 02 make 0x01, then 0x0102. The cast to unsigned char matters where char is signed, since a
  // byte of 0x80 or more would otherwise be sign-extended and set all the higher bits.
  for (int i = 0; i < 8; ++i) {
    high = (high << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    low = (low << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i + 8)]);
  }
  digest = ContentDigest{high, low, size->get<std::uint64_t>()};
  return true;
}

OrderedJson SettingsJson(const ConversionSettings& s) {
  return OrderedJson{{"direction", s.Direction},
                     {"markers", s.MakeMarkers},
                     {"shape", s.MarkerShape},
                     {"scale", s.DisplayScale},
                     {"sxf_dimensions", s.IncludeSxfDimensions},
                     {"blocks", s.IncludeBlocks},
                     {"reverse_markers", s.ReverseMarkers},
                     {"reverse_end_markers", s.ReverseEndMarkers}};
}

// On false, `s` may already be partly filled, so the caller must not use it. Each key is required;
// the integer keys refuse booleans and fractions, while the scale may be any JSON number.
bool GetSettings(const Json& value, ConversionSettings& s) {
  if (!value.is_object()) return false;
  ResetSettings(s);
  auto integer = [&value](const char* key, std::int32_t& target) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer()) return false;
    target = it->get<std::int32_t>();
    return true;
  };
  const auto scale = value.find("scale");
  if (scale == value.end() || !scale->is_number()) return false;
  s.DisplayScale = scale->get<double>();
  return integer("direction", s.Direction) && integer("markers", s.MakeMarkers) &&
         integer("shape", s.MarkerShape) && integer("sxf_dimensions", s.IncludeSxfDimensions) &&
         integer("blocks", s.IncludeBlocks) && integer("reverse_markers", s.ReverseMarkers) &&
         integer("reverse_end_markers", s.ReverseEndMarkers);
}

// Seconds since 1970-01-01 UTC of a time as records write it.
bool ParseRecordTime(const std::string& text, std::int64_t& seconds) {
  int y = 0;
  unsigned mo = 0, d = 0;
  int h = 0, mi = 0, se = 0;
  char zone = 0;
  // The length is tested as well as the seven fields, because the widths in the format are only
  // upper limits and sscanf ignores text after the last field. "2026-12-18T07:12:03Z" has exactly
  // 20 characters.
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &zone) !=
          7 ||
      zone != 'Z') {
    return false;
  }
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(mo),
                                         std::chrono::day(d)};
  // ok() refuses days such as 30 February. A second of 60 is let through for leap seconds and
  // counts as the start of the next minute: 23:59:60 adds 86400, the same as midnight of the next
  // day.
  if (!date.ok() || h > 23 || mi > 59 || se > 60) return false;
  // Whole days since the epoch, then the time of day: "1970-01-02T01:00:05Z" gives 1 * 86400 +
  // 3600 + 5 = 90005.
  seconds =
      std::chrono::sys_days(date).time_since_epoch().count() * 86400 + h * 3600 + mi * 60 + se;
  return true;
}

bool GetString(const Json& object, const char* key, std::string& target) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  target = it->get<std::string>();
  return true;
}

// A record's name: the time it started, to the nanosecond as far as the
// clock tells, then something of its own, so that names sort as the
// records started and two batches never share one.
std::string RecordName(std::chrono::system_clock::time_point started) {
  const auto ticks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
  // Drawn anew on each call, so a second try in Begin with the same start time gets a different
  // name.
  std::random_device random;
  char name[64];
  // Zero padding to 20 digits makes the order of the text the order of the numbers; without it
  // "12" would sort before "5".
  std::snprintf(name, sizeof name, "%020lld-%08x", static_cast<long long>(ticks),
                static_cast<unsigned>(random()));
  return std::string(name) + kRecordExtension;
}

// A time as records write it: UTC, "2026-12-18T07:12:03Z".
std::string RecordTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day within 0 to 86399 seconds even before
  // 1970. For 90005 seconds the day is 1 and the rest is 3605, which prints as 01:00:05.
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto days = floor<std::chrono::days>(seconds);
  const year_month_day date{days};
  const hh_mm_ss clock{seconds - days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

bool IsRecordName(const fs::path& path) {
  const std::string name = PathText(path.filename());
  const std::string extension = kRecordExtension;
  // The length test comes first so that the subtraction below cannot wrap; it also refuses a name
  // that is only the extension. Names that begin with a dot are not taken as records.
  return name.size() > extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
         name[0] != '.';
}

// The records in `folder`, oldest first by name (their names begin with the
// time they started).
std::vector<fs::path> RecordFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  os::FolderReader reader(folder);
  std::string name;
  os::EntryKind kind = os::EntryKind::kUnknown;
  while (reader.Next(name, kind)) {
    const fs::path path = folder / PathFromText(name);
    if (kind == os::EntryKind::kRegular && IsRecordName(path)) files.push_back(path);
  }
  // All paths share the same folder, so this compares file names. ListBatchRecords and the removal
  // in Begin both rely on the oldest coming first.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

ContentDigest DigestOf(std::string_view bytes) {
  return FromHash(XXH3_128bits(bytes.data(), bytes.size()), bytes.size());
}

// Hashes in pieces of 64 KiB, which gives the same digest as hashing everything at once, so the
// result can be compared with one from DigestOf. `digest` is left alone on failure.
bool DigestOfFile(const fs::path& path, ContentDigest& digest) {
  std::uint64_t size = 0;
  os::File file = os::OpenForReading(path, size);
  if (!file.IsOpen()) return false;
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  std::string buffer(1 << 16, '\0');
  // The size is counted from the bytes hashed, not taken from the size found at opening, so that
  // Size and the hash describe the same bytes.
  std::uint64_t total = 0;
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(buffer.data(), buffer.size(), got)) return false;
    if (got == 0) break;
    XXH3_128bits_update(&state, buffer.data(), got);
    total += got;
  }
  digest = FromHash(XXH3_128bits_digest(&state), total);
  return true;
}

std::string RecordProblemText(RecordProblem problem) {
  switch (problem) {
    case RecordProblem::kNone:
      return "";
    case RecordProblem::kCannotRead:
      return "the record cannot be read";
    case RecordProblem::kDamaged:
      return "the record is damaged";
    case RecordProblem::kNewer:
      return "the record was written by a newer version of this program";
  }
  return "";
}

// `record` is emptied first and its Path set before anything can fail, so a caller can name the
// file whatever the problem. After a problem, the other fields may be partly filled.
RecordProblem ReadBatchRecord(const fs::path& path, BatchRecord& record) {
  record = BatchRecord{};
  record.Path = path;
  std::string text;
  if (!ReadWholeFile(path, text)) return RecordProblem::kCannotRead;
  // A last line without its end was being written when the batch ended.
  const std::size_t end = text.rfind('\n');
  // From here each line ends in '\n', so the search in the loop always finds one. "A\nB" becomes
  // "A\n"; text with no line end becomes empty, leaves `first` set and is reported as damaged.
  text.erase(end == std::string::npos ? 0 : end + 1);
  bool first = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find('\n', at);
    const std::string_view line(text.data() + at, next - at);
    at = next + 1;
    // With exceptions turned off, text that does not parse comes back as a discarded value.
    Json value = Json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return RecordProblem::kDamaged;
    if (first) {
      first = false;
      const auto version = value.find("sarumo_batch_record");
      if (version == value.end() || !version->is_number_integer()) return RecordProblem::kDamaged;
      // Tested before the other header fields, which a newer form may have changed: version 2 is
      // reported as newer, not as damaged, whatever else the line holds.
      if (version->get<int>() > kBatchRecordVersion) return RecordProblem::kNewer;
      if (version->get<int>() < 1) return RecordProblem::kDamaged;
      const auto planned = value.find("files");
      const auto settings = value.find("settings");
      // The order of the tests matters: `planned` and `settings` are compared with end() before
      // they are dereferenced.
      if (!GetString(value, "started", record.Started) ||
          !ParseRecordTime(record.Started, record.StartedSeconds) ||
          !GetString(value, "program", record.Program) ||
          !GetPath(value, "destination", record.DestinationFolder) || planned == value.end() ||
          !planned->is_number_unsigned() || settings == value.end() ||
          !GetSettings(*settings, record.Settings)) {
        return RecordProblem::kDamaged;
      }
      record.Planned = planned->get<std::size_t>();
      continue;
    }
    if (const auto file = value.find("file"); file != value.end() && file->is_object()) {
      RecordedFile f;
      const auto written = file->find("written");
      const auto holds = file->find("backup_holds");
      if (!GetPath(*file, "source", f.Source) || !GetPath(*file, "destination", f.Destination) ||
          !GetPath(*file, "backup", f.Backup, true) || written == file->end() ||
          !GetDigest(*written, f.Written)) {
        return RecordProblem::kDamaged;
      }
      if (holds != file->end() && !holds->is_null()) {
        ContentDigest digest;
        if (!GetDigest(*holds, digest)) return RecordProblem::kDamaged;
        f.BackupHolds = digest;
      }
      // A backup and its digest come together or not at all; a line with only one of them is
      // refused.
      if (f.Backup.empty() != !f.BackupHolds.has_value()) return RecordProblem::kDamaged;
      // A destination found taken after it was recorded as new is recorded
      // again with its backup: the later line holds.
      std::erase_if(record.Files, [&f](const RecordedFile& earlier) {
        return earlier.Destination == f.Destination;
      });
      // Each destination now appears once, at the place of its latest line: A, B, A again leaves
      // B, A.
      record.Files.push_back(std::move(f));
    } else if (const auto undone = value.find("undone"); undone != value.end()) {
      // If there are several such lines, the last one's time holds. The text is not checked to be
      // a time.
      if (!undone->is_object() || !GetString(*undone, "at", record.Undone)) {
        return RecordProblem::kDamaged;
      }
    } else {
      return RecordProblem::kDamaged;
    }
  }
  return first ? RecordProblem::kDamaged : RecordProblem::kNone;
}

std::vector<ListedRecord> ListBatchRecords(const fs::path& folder, std::size_t limit) {
  std::vector<fs::path> files = RecordFiles(folder);
  std::vector<ListedRecord> records;
  // Records with a problem count toward `limit` too.
  for (auto it = files.rbegin(); it != files.rend() && records.size() < limit; ++it) {
    ListedRecord listed;
    listed.Problem = ReadBatchRecord(*it, listed.Record);
    records.push_back(std::move(listed));
  }
  return records;
}

fs::path BatchRecordsFolder() {
  // A variable that is set but empty counts as not set.
  if (const std::optional<std::string> given = os::EnvironmentVariable("SARUMO_BATCH_RECORDS");
      given && !given->empty()) {
    return PathFromText(*given);
  }
  if (os::KeepsFilesBesideProgram()) {
    const fs::path program = os::ProgramFolder();
    if (!program.empty() && os::IsUsersFolder(program)) return program / "batches";
  }
  const fs::path state = os::UserStateFolder();
  // Appending to an empty path would give a relative "batches" in the current folder; Begin
  // refuses the empty path instead.
  return state.empty() ? fs::path() : state / "batches";
}

std::string RecordTimeNow() {
  return RecordTime(std::chrono::system_clock::now());
}

BatchRecorder::BatchRecorder(fs::path path, os::File file)
    : path_(std::move(path)), file_(std::move(file)) {}

BatchRecorder::~BatchRecorder() {
  // The batch has ended: what it recorded goes to disk with what it wrote.
  if (!failed_) os::FlushFile(path_);
}

std::unique_ptr<BatchRecorder> BatchRecorder::Begin(const fs::path& folder,
                                                    std::string_view program,
                                                    const fs::path& destinationFolder,
                                                    const ConversionSettings& settings,
                                                    std::size_t planned, std::string& why) {
  if (folder.empty()) {
    why = "the system names no folder for records";
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    why = "cannot make the folder " + PathText(folder) + ": " + ec.message();
    return nullptr;
  }
  // Taken once, so that the record's name and its "started" field tell the same moment.
  const auto started = std::chrono::system_clock::now();
  OrderedJson header{{"sarumo_batch_record", kBatchRecordVersion},
                     {"started", RecordTime(started)},
                     {"program", std::string(program)}};
  PutPath(header, "destination", destinationFolder);
  header["files"] = planned;
  header["settings"] = SettingsJson(settings);
  os::File file;
  fs::path path;
  for (int attempt = 0; attempt < 8 && !file.IsOpen(); ++attempt) {
    path = folder / RecordName(started);
    file = os::CreateNew(path);
  }
  if (!file.IsOpen()) {
    why = "cannot make a record in " + PathText(folder) + ": " + os::LastErrorText();
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it. `path` is copied because it is
  // still needed below.
  std::unique_ptr<BatchRecorder> recorder(new BatchRecorder(path, std::move(file)));
  // No lock is needed for this AppendLine: no other thread has the recorder yet.
  if (!recorder->AppendLine(header.dump()) || !os::FlushFile(path)) {
    why = "cannot write the record " + PathText(path) + ": " + os::LastErrorText();
    return nullptr;
  }
  // The oldest records beyond those kept go: only files named as records
  // that begin as one.
  const std::vector<fs::path> files = RecordFiles(folder);
  // The new record is counted: with 52 files and 50 kept, indexes 0 and 1 go. Adding on the left
  // avoids an unsigned subtraction that would wrap with fewer than 50 files.
  for (std::size_t i = 0; i + kBatchRecordsKept < files.size(); ++i) {
    std::string start;
    // The new record is skipped by its path, since a clock set back could sort it among the
    // oldest.
    if (files[i] != path && ReadFilePrefix(files[i], kRecordStart.size(), start) &&
        start == kRecordStart) {
      os::Remove(files[i]);
    }
  }
  return recorder;
}

// Once the recorder is shared, the caller must hold mutex_. A failure is final: the failed write
// may have left part of a line, and a further line would join onto it and make the whole record
// damaged.
bool BatchRecorder::AppendLine(const std::string& line) {
  if (failed_) return false;
  failed_ = !file_.WriteAll(line + "\n");
  return !failed_;
}

bool BatchRecorder::Add(const RecordedFile& file) {
  OrderedJson entry;
  PutPath(entry, "source", file.Source);
  PutPath(entry, "destination", file.Destination);
  if (file.Backup.empty()) {
    entry["backup"] = nullptr;
  } else {
    PutPath(entry, "backup", file.Backup);
  }
  entry["written"] = DigestJson(file.Written);
  // The caller must set Backup and BackupHolds together, or ReadBatchRecord will refuse the line.
  entry["backup_holds"] = file.BackupHolds ? DigestJson(*file.BackupHolds) : OrderedJson(nullptr);
  // The text is built before the lock is taken, so threads wait for one another only during the
  // write. dump() escapes line breaks inside strings, so an entry is always a single line.
  const std::string line = OrderedJson{{"file", std::move(entry)}}.dump();
  std::lock_guard lock(mutex_);
  return AppendLine(line);
}

bool MarkBatchRecordUndone(const fs::path& path, std::string_view when) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  // Whatever a killed batch left after its last whole line is not kept. The
  // record is written anew whole, and takes the place of the old one in
  // one step.
  const std::size_t end = text.rfind('\n');
  // Cuts at the same place as ReadBatchRecord; otherwise the new line would be glued to the
  // unfinished one and neither could be parsed.
  text.erase(end == std::string::npos ? 0 : end + 1);
  text += OrderedJson{{"undone", {{"at", std::string(when)}}}}.dump() + "\n";
  return FileWriter::Durable().WriteWhole(path, text);
}

}  // namespace sarumo
