// The texts of the Convert command that depend on the outcome of a batch.
#pragma once

#include <cstdint>

#include <QString>

#include "convert/batch.h"

namespace sarumo {

// The message for a batch refused before anything was written.
QString batchRefusalMessage(BatchRefusal refusal);

// FailureReason and WarningReason (convert/result_texts.h) as the window
// shows them.
QString failureReason(FileOutcome outcome, FailureKind kind);
QString warningReason(std::uint8_t warnings);

// The text of the box listing the drawings that failed, and then those that
// converted with a loss: one line each, the Japanese reason first, the
// technical detail after it in brackets. Empty when there is nothing to say.
QString failedFilesText(const BatchReport& report);

// The counts of a batch for the status bar, after its first sentence:
// "変換 N件、バックアップ N件、失敗・スキップ N件", the three always; then
// "、未処理 N件" for files a cancel left alone and "、残っていた一時ファイル
// N件を削除" for leftovers removed, each only when there were some. Files
// that were not drawings count as skipped.
QString batchSummaryText(const BatchReport& report);

}  // namespace sarumo
