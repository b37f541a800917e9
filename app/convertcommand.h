// The texts of the Convert command that depend on the outcome of a batch.
#pragma once

#include <string>

#include <QString>

#include "convert/batch.h"

namespace sarumo {

// The message for a batch refused before anything was written.
QString batchRefusalMessage(BatchRefusal refusal);

// Why a drawing was not converted, as a short Japanese sentence for the user,
// from the outcome and the conversion's (English, technical) detail: a file
// cut short, damaged, of a version not read, unreadable, unwritable, a disk
// full, not enough memory ... Empty for outcomes that are not failures of a
// drawing (converted, not a drawing, cancelled).
QString failureReason(FileOutcome outcome, const std::string& detail = {});

// What a converted drawing lost, as short Japanese sentences, from its
// warning text (one or more warnings joined by "; ").
QString warningReason(const std::string& warning);

// The text of the box listing the drawings that failed, and then those that
// converted with a loss: one line each, the Japanese reason first, the
// technical detail after it in brackets. Empty when there is nothing to say.
QString failedFilesText(const BatchReport& report);

}  // namespace sarumo
