// The results of a batch as a CSV file for spreadsheets: UTF-8 with a byte
// order mark and CRLF line ends, so that Excel opens it in Japanese, fields
// quoted as RFC 4180 has them. A header row, then one row per file in the
// order of the batch:
//
//   元のファイル, 保存先, 結果, 理由, 詳細, バックアップ,
//   変換前の仮点, 変換前の実点, 変換前の点マーカー,
//   変換後の仮点, 変換後の実点, 変換後の点マーカー, 警告, 警告の詳細
//
// 結果 is OutcomeLabel, 理由 FailureReason and 警告 WarningReason of the
// result's warning bits (convert/result_texts.h); 詳細 and 警告の詳細 are the
// result's Detail and Warning as they are. The points are those of
// FileResult::PointsBefore and PointsAfter (実点 counts the point markers
// too, as `sarumo-cli info` does); counts that are not known are left empty. Paths are shown as the system shows them.
//
//   SavedResults saved = SaveResultsCsv(path, report.Results);
//   if (saved.Refusal != ResultsFileRefusal::kNone) { ResultsFileRefusalText(saved.Refusal) }
//   else if (!saved.Written) { saved.Error }
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "util/file_io.h"

namespace sarumo {

// One field: as it is, or in double quotes with its quotes doubled when it
// holds a comma, a quote, a CR or an LF. Bytes that are not well-formed UTF-8
// become U+FFFD, so that the file is UTF-8 throughout.
std::string CsvField(std::string_view text);

// The whole file's bytes: the byte order mark, the header row and a row per
// result, each row ending with CRLF.
std::string ResultsCsv(const std::vector<FileResult>& results);

// Why a path is not taken for the results file. A results file is the
// program's own and may replace a file at its path, but never a drawing.
enum class ResultsFileRefusal {
  kNone,
  kNoName,          // the path names no file
  kNamesDrawing,    // its extension is that of a drawing (".jw" and one more letter, any case)
  kNamesBatchFile,  // it is a source, destination or backup of the batch
  kIsFolder,        // a folder is at the path
};

// An English sentence for the command line, e.g. "it names a drawing".
std::string ResultsFileRefusalText(ResultsFileRefusal refusal);
// The same as a Japanese sentence for the window.
std::string ResultsFileRefusalReason(ResultsFileRefusal refusal);

// The refusals, for a results file at `path` of a batch with `results`. A
// path that is a symbolic link is judged by what it points to as well. A
// file of the batch is recognised by its identity where both exist, and
// otherwise by its path.
ResultsFileRefusal CheckResultsPath(const std::filesystem::path& path,
                                    const std::vector<FileResult>& results);

struct SavedResults {
  ResultsFileRefusal Refusal = ResultsFileRefusal::kNone;
  bool Written = false;  // the file at the path is the new one, on disk
  std::string Error;     // why it was not written, when not refused
};

// CheckResultsPath, then writes ResultsCsv(results) whole through `writer`
// (flushed to disk by default): a file already at the path is replaced in
// one step by the complete new one, or left as it was. A symbolic link at
// the path keeps pointing where it did, to the new file.
SavedResults SaveResultsCsv(const std::filesystem::path& path,
                            const std::vector<FileResult>& results,
                            const FileWriter& writer = FileWriter::Durable());

}  // namespace sarumo
