// The results of a batch as a CSV file for spreadsheets: UTF-8 with a byte
// order mark and CRLF line ends, so that Excel opens it in Japanese, fields
// quoted as RFC 4180 has them. A header row, then one row per file in the
// order of the batch:
//
//   元のファイル, 保存先, 結果, 理由, 詳細, バックアップ,
//   変換前の仮点, 変換前の実点, 変換前の点マーカー,
//   変換後の仮点, 変換後の実点, 変換後の点マーカー, 警告, 警告の詳細
//
// 結果 is OutcomeLabel, 理由 FailureReason, 詳細 FailureDetail and 警告
// WarningReason of the result's warning bits, 警告の詳細 WarningDetail (with
// the numbers of what was left out; convert/result_texts.h). The points are those of
// FileResult::PointsBefore and PointsAfter (実点 counts the point markers
// too, as `sarumo-cli info` does); counts that are not known are left empty.
// Paths are shown as the system shows them, as the results hold them (the
// window and the command line give them absolute).
//
// Every field is text as a spreadsheet shows it, never something it runs:
//  - a byte that is not part of well-formed UTF-8 (a Shift-JIS name on a
//    system that names files in UTF-8, say) is written as the four
//    characters \xHH of its value in hexadecimal (uppercase), so that
//    such names stay told apart: 図面 in Shift-JIS is \x90}\x96\xCA;
//  - a field that starts with "=", "+", "-", "@", a tab or a CR, which
//    Excel would take for a formula, gets a "'" in front.
//
//   SavedResults saved = SaveResultsCsv(path, report.Results);
//   if (saved.Refusal != OutputRefusal::kNone) { OutputRefusalText(saved.Refusal) }
//   else if (!saved.Written) { saved.Error }
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch.h"
#include "convert/output_path.h"
#include "util/file_io.h"

namespace sarumo {

// One field: as it is, or in double quotes with its quotes doubled when it
// holds a comma, a quote, a CR or an LF. Bytes that are not well-formed UTF-8
// become \xHH, so that the file is UTF-8 throughout, and a field that
// starts like a formula gets a "'" in front (see above).
std::string CsvField(std::string_view text);

// The whole file's bytes: the byte order mark, the header row and a row per
// result, each row ending with CRLF.
std::string ResultsCsv(const std::vector<FileResult>& results);

// The refusals (convert/output_path.h) for a results file at `path` of a
// batch with `results`: never a drawing, and never a source, destination or
// backup of the batch under any of its names. Check.Path is where to write.
OutputCheck CheckResultsPath(const std::filesystem::path& path,
                             const std::vector<FileResult>& results);

struct SavedResults {
  OutputRefusal Refusal = OutputRefusal::kNone;
  bool Written = false;  // the file at the path is the new one, on disk
  std::string Error;     // why it was not written, when not refused
};

// CheckResultsPath, then writes ResultsCsv(results) whole through `writer`
// (flushed to disk by default) at the path as resolved: a file already there
// is replaced in one step by the complete new one, or left as it was. A
// symbolic link at the path keeps pointing where it did, to the new file.
SavedResults SaveResultsCsv(const std::filesystem::path& path,
                            const std::vector<FileResult>& results,
                            const FileWriter& writer = FileWriter::Durable());
// The same for any CSV `bytes`, at the path `check` gives (or refused as it says).
SavedResults SaveCsv(const OutputCheck& check, std::string_view bytes,
                     const FileWriter& writer = FileWriter::Durable());

}  // namespace sarumo
