// The words a batch's results are given in: the stable names that
// machine-readable output uses, and the Japanese the window, the report file
// and the command line show to people. Each is chosen here, by the outcome,
// the kind of failure and the warning bits of a result, never by its detail
// text, so that every caller says the same thing of the same result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/failure.h"

namespace sarumo {

// A stable lower-case name for machine-readable output: "converted",
// "not-drawing", "wrong-signature", "load-failed", "save-failed",
// "verify-failed", "cancelled".
const char* FileOutcomeName(FileOutcome outcome);

// A stable name for each warning bit, e.g. "trailing-bytes"; the names of
// the bits set in `warnings`, in the order of the bits.
const char* FileWarningName(FileWarning warning);
std::vector<const char*> FileWarningNames(std::uint8_t warnings);

// What became of a file, as one short Japanese word for a column:
// "変換済み", "対象外" (not a drawing), "読込失敗" (a wrong signature too),
// "保存失敗", "確認失敗", "未処理" (cancelled).
std::string OutcomeLabel(FileOutcome outcome);

// Why a drawing was not converted, as a short Japanese sentence chosen by the
// outcome and the kind of failure: a file cut short, damaged, of a version
// not read, unreadable, unwritable, a disk full, not enough memory ... Empty
// for outcomes that are not failures of a drawing (converted, not a drawing,
// cancelled).
std::string FailureReason(FileOutcome outcome, FailureKind kind);

// What a converted drawing lost, as short Japanese sentences joined by "。",
// from its FileWarning bits; a general sentence when no known bit is set.
std::string WarningReason(std::uint8_t warnings);
// The same with the numbers of what was left out (WarningCounts), for the
// detail: "図面の終わりより後ろの 12 バイトは保存していません"...
std::string WarningDetail(std::uint8_t warnings, const WarningFacts& counts);
std::string WarningDetail(const FileResult& result);

// More about why a file was not converted, in Japanese, from the kind of the
// failure and its facts (FileResult::Facts): where a drawing ends or stops
// making sense, which record was being read, the version, the file or
// folder concerned, and the system's own words in 「」 where it gave some
// (in the system's language). Empty when nothing failed or nothing more is
// known than FailureReason says. For example:
//   ファイルは 4,998 バイトで終わっています（4,999 バイト目、図形 12 番目の線を読むところ）
//   4,999 バイト目のデータが図面の形式に合いません（ブロック定義 2 の図形 3 番目の文字）
//   バージョン 7.10 の図面です（このプログラムが読めるのはバージョン 7.00 までです）
//   「C:\図面\平面図.BAK」は読み取り専用で置き換えられません
std::string FailureDetail(const FileResult& result);
// The same words for a failure outside a batch, such as a drawing the
// preview cannot load.
std::string FailureDetail(FailureKind kind, const FailureFacts& facts);

// A path as the user's system shows it: UTF-8, with the system's separator
// ("\\" on Windows) throughout.
std::string ShownPathText(const std::filesystem::path& path);

}  // namespace sarumo
