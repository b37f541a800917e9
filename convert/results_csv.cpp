/*
 * Builds the table of a batch's results as CSV text and saves it where that cannot replace a
 * drawing of the batch. Row passes each cell through CsvField, which makes the text displayable
 * and then quotes it. SaveResultsCsv joins the two halves: CheckResultsPath judges the path
 * against the files of the results, and SaveCsv stages the bytes and commits them at the resolved
 * path.
 */
#include "convert/results_csv.h"

#include <optional>
#include <system_error>

#include "convert/result_texts.h"
#include "util/os.h"
#include "util/text.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

// Spreadsheet programs commonly recognise UTF-8 by this mark; without it the Japanese may be read
// in the system's code page.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

// The titles must stay in step with the chain of calls in ResultsCsv, where each Points call fills
// three columns: 14 in all.
constexpr const char* kHeader[] = {
    "元のファイル", "保存先",       "結果",
    "理由",         "詳細",         "バックアップ",
    "変換前の仮点", "変換前の実点", "変換前の点マーカー",
    "変換後の仮点", "変換後の実点", "変換後の点マーカー",
    "警告",         "警告の詳細",
};

// `text` with every byte that is not part of well-formed UTF-8 as the text
// \xHH, and a "'" in front when it starts as a formula would.
std::string ShownAsText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 1);
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    out += '\'';
  }
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    DecodeUtf8(text, at, length);
    // A length of 0 marks a malformed byte. Stepping over that one byte keeps the loop moving and
    // lets decoding resume at the next: 0x83 alone becomes the four characters \x83.
    if (length == 0) {
      const auto b = static_cast<unsigned char>(text[at]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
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
    // Empty fields, not fewer fields, keep the later columns under their titles.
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

}  // namespace

std::string CsvField(std::string_view text) {
  // Escaping comes before quoting, so the test below sees the final text. For example, a"b becomes
  // "a""b".
  std::string field = ShownAsText(text);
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
    // WarningReason returns a sentence even for a mask of 0, so this test keeps the warning
    // columns of a clean result empty. A warning text without any bit counts too.
    const bool warned = r.Warnings != kWarnNone || !r.Warning.empty();
    Row(out)
        .Path(r.Source)
        .Path(r.Destination)
        .Field(OutcomeLabel(r.Outcome))
        .Field(FailureReason(r.Outcome, r.Kind))
        .Field(FailureDetail(r))
        .Path(r.Backup)
        .Points(r.PointsBefore)
        .Points(r.PointsAfter)
        .Field(warned ? WarningReason(r.Warnings) : std::string())
        .Field(warned ? WarningDetail(r) : std::string())
        .End();
  }
  return out;
}

OutputCheck CheckResultsPath(const fs::path& path, const std::vector<FileResult>& results) {
  std::vector<fs::path> inUse;
  inUse.reserve(results.size() * 3);
  for (const FileResult& r : results) {
    for (const CompactPath* file : {&r.Source, &r.Destination, &r.Backup}) {
      // An empty path means there is no such file for this result, so it is left out.
      if (!file->empty()) inUse.push_back(file->Path());
    }
  }
  return CheckOutputPath(path, inUse);
}

SavedResults SaveResultsCsv(const fs::path& path, const std::vector<FileResult>& results,
                            const FileWriter& writer) {
  return SaveCsv(CheckResultsPath(path, results), ResultsCsv(results), writer);
}

SavedResults SaveCsv(const OutputCheck& check, std::string_view bytes, const FileWriter& writer) {
  SavedResults saved;
  saved.Refusal = check.Refusal;
  if (saved.Refusal != OutputRefusal::kNone) return saved;
  StagedFile staged = writer.Stage(check.Path, bytes);
  if (!staged.Ok()) {
    saved.Error = staged.Error();
    return saved;
  }
  switch (staged.CommitInPlace()) {
    case StagedFile::Commit::kDone:
      saved.Written = true;
      return saved;
    // The new content is in place but Written is not set, so the caller has to read Error to tell
    // this from a failed write.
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
