// Why a file was not converted, or what a converted drawing could not keep,
// as kinds that callers switch on. The detail texts beside them are for
// people and are never parsed.
#pragma once

#include <cstdint>
#include <string>

#include "util/byte_io.h"

namespace sarumo {

enum class FailureKind : std::uint8_t {
  kNone,
  kCannotRead,     // the source cannot be opened or read
  kDamaged,        // the drawing's data is not what its format allows
  kCutShort,       // the drawing ends before its data does
  kNewerVersion,   // a format version newer than any this program reads
  kUnreadVersion,  // an older format version this program does not read
  kNotEnoughMemory,
  kCannotWrite,        // the destination, or a folder on its way, cannot be written
  kDiskFull,           // no space (or no quota) left for the written file
  kBackupNotPossible,  // the previous destination file cannot be kept as its backup
  // The destination (or its backup's name) is, by its identity, a file this
  // batch has read or written: two drawings of the batch would be one file.
  kSameFile,
  // Another program kept the file open, without letting it be read or
  // replaced, for as long as the batch waited for it.
  kInUse,
  kNotDurable,         // written, but not known to be safely on disk
  kCheckFailed,        // the written drawing does not read back as meant
  kCannotCompose,      // a value of the drawing cannot be written in its format
  kOther,              // anything else; the detail says what
};

// A stable lower-case name for machine-readable output, e.g. "disk-full".
const char* FailureKindName(FailureKind kind);

// The kind of a failed load.
FailureKind FailureKindOf(const FormatError& error);

// What a converted drawing could not keep; several may apply (bits).
enum FileWarning : std::uint8_t {
  kWarnNone = 0,
  kWarnTrailingBytes = 1,  // bytes after the end of the drawing were left out
  kWarnImagesLeftOut = 2,  // bound images a text refers to were left out
};

// The sentence of each warning, as the results and the dry run word it.
std::string TrailingBytesWarning(std::size_t bytes);
std::string ImagesLeftOutWarning(std::size_t images);

}  // namespace sarumo
