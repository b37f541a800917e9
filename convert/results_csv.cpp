#include "convert/results_csv.h"

#include <optional>
#include <system_error>

#include "convert/result_texts.h"
#include "util/os.h"
#include "util/text.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

constexpr const char* kHeader[] = {
    "元のファイル", "保存先",       "結果",
    "理由",         "詳細",         "バックアップ",
    "変換前の仮点", "変換前の実点", "変換前の点マーカー",
    "変換後の仮点", "変換後の実点", "変換後の点マーカー",
    "警告",         "警告の詳細",
};

// `text` with every byte that is not part of well-formed UTF-8 as U+FFFD.
std::string WellFormed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    DecodeUtf8(text, at, length);
    if (length == 0) {
      AppendUtf8(out, U'\uFFFD');
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

class Row {
 public:
  explicit Row(std::string& out) : out_(out) {}
  Row& Field(std::string_view text) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += CsvField(text);
    return *this;
  }
  Row& Path(const CompactPath& path) {
    return Field(path.empty() ? std::string() : ShownPathText(path));
  }
  // The three counts of the columns, or three empty fields.
  Row& Points(const std::optional<PointCounts>& counts) {
    if (!counts) return Field("").Field("").Field("");
    return Field(std::to_string(counts->Temporary))
        .Field(std::to_string(counts->Real))
        .Field(std::to_string(counts->Markers));
  }
  void End() { out_ += kRowEnd; }

 private:
  std::string& out_;
  bool first_ = true;
};

bool NamesDrawing(const fs::path& path) {
  const std::string name = PathText(path.filename());
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.size() - dot == 4 && (name[dot + 1] | 0x20) == 'j' &&
         (name[dot + 2] | 0x20) == 'w';
}

// A path's absolute, normal spelling, folded where its folder ignores case.
std::string PathKey(const fs::path& path, bool ignoresCase) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec) abs = path;
  const std::string text = PathText(abs.lexically_normal());
  return ignoresCase ? os::CaseFolded(text) : text;
}

// Where a symbolic link at `path` points; `path` itself otherwise.
fs::path LinkTarget(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

bool SameIdentity(const os::FileIdentity& a, const fs::path& path) {
  os::FileIdentity b;
  return os::IdentityOf(path, b) && a.Volume == b.Volume && a.Index == b.Index;
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field = WellFormed(text);
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string ResultsCsv(const std::vector<FileResult>& results) {
  std::string out(kByteOrderMark);
  {
    Row header(out);
    for (const char* title : kHeader) header.Field(title);
    header.End();
  }
  for (const FileResult& r : results) {
    const bool warned = r.Warnings != kWarnNone || !r.Warning.empty();
    Row(out)
        .Path(r.Source)
        .Path(r.Destination)
        .Field(OutcomeLabel(r.Outcome))
        .Field(FailureReason(r.Outcome, r.Kind))
        .Field(r.Detail)
        .Path(r.Backup)
        .Points(r.PointsBefore)
        .Points(r.PointsAfter)
        .Field(warned ? WarningReason(r.Warnings) : std::string())
        .Field(r.Warning)
        .End();
  }
  return out;
}

std::string ResultsFileRefusalText(ResultsFileRefusal refusal) {
  switch (refusal) {
    case ResultsFileRefusal::kNone:
      return "";
    case ResultsFileRefusal::kNoName:
      return "the path names no file";
    case ResultsFileRefusal::kNamesDrawing:
      return "its name is that of a drawing";
    case ResultsFileRefusal::kNamesBatchFile:
      return "it is a file the batch read or wrote";
    case ResultsFileRefusal::kIsFolder:
      return "it is a folder";
  }
  return "";
}

std::string ResultsFileRefusalReason(ResultsFileRefusal refusal) {
  switch (refusal) {
    case ResultsFileRefusal::kNone:
      return "";
    case ResultsFileRefusal::kNoName:
      return "ファイル名が指定されていません";
    case ResultsFileRefusal::kNamesDrawing:
      return "図面ファイルの名前には保存できません";
    case ResultsFileRefusal::kNamesBatchFile:
      return "変換元・変換先の図面やそのバックアップには保存できません";
    case ResultsFileRefusal::kIsFolder:
      return "同じ名前のフォルダがあります";
  }
  return "";
}

ResultsFileRefusal CheckResultsPath(const fs::path& path, const std::vector<FileResult>& results) {
  if (path.empty() || !path.has_filename() || path.filename() == "." || path.filename() == "..") {
    return ResultsFileRefusal::kNoName;
  }
  const fs::path target = LinkTarget(path);
  std::error_code ec;
  if (NamesDrawing(path) || NamesDrawing(target)) return ResultsFileRefusal::kNamesDrawing;
  if (fs::is_directory(target, ec)) return ResultsFileRefusal::kIsFolder;

  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const bool ignoresCase = os::FolderIgnoresCase(folder);
  const std::string keys[] = {PathKey(path, ignoresCase), PathKey(target, ignoresCase)};
  os::FileIdentity id;
  const bool exists = os::IdentityOf(target, id);
  auto isBatchFile = [&](const CompactPath& file) {
    if (file.empty()) return false;
    const std::string key = PathKey(file, ignoresCase);
    if (key == keys[0] || key == keys[1]) return true;
    return exists && SameIdentity(id, file);
  };
  for (const FileResult& r : results) {
    if (isBatchFile(r.Source) || isBatchFile(r.Destination) || isBatchFile(r.Backup)) {
      return ResultsFileRefusal::kNamesBatchFile;
    }
  }
  return ResultsFileRefusal::kNone;
}

SavedResults SaveResultsCsv(const fs::path& path, const std::vector<FileResult>& results,
                            const FileWriter& writer) {
  SavedResults saved;
  saved.Refusal = CheckResultsPath(path, results);
  if (saved.Refusal != ResultsFileRefusal::kNone) return saved;
  StagedFile staged = writer.Stage(LinkTarget(path), ResultsCsv(results));
  if (!staged.Ok()) {
    saved.Error = staged.Error();
    return saved;
  }
  switch (staged.CommitInPlace()) {
    case StagedFile::Commit::kDone:
      saved.Written = true;
      return saved;
    case StagedFile::Commit::kNotDurable:
      saved.Error =
          "the file was written but is not known to be safely on disk (" + staged.Error() + ")";
      return saved;
    case StagedFile::Commit::kFailed:
    case StagedFile::Commit::kTaken:
      break;
  }
  saved.Error = staged.Error();
  return saved;
}

}  // namespace sarumo
