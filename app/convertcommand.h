// The texts of the Convert command that depend on the outcome of a batch.
#pragma once

#include <QString>

#include "convert/batch.h"

namespace sarumo {

// The message for a batch refused before anything was written.
QString batchRefusalMessage(BatchRefusal refusal);

// Why a drawing was not converted, for the list of failed files; empty for
// outcomes that are not failures of a drawing (converted, not a drawing,
// cancelled).
QString failureReason(FileOutcome outcome);

// The text of the box listing the drawings that failed, one line each with
// its reason; empty when none failed.
QString failedFilesText(const BatchReport& report);

}  // namespace sarumo
