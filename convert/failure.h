// Why a file was not converted, or what a converted drawing could not keep,
// as kinds that callers switch on. The detail texts beside them are for
// people and are never parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "util/byte_io.h"
#include "util/compact_path.h"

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
  kNotDurable,  // written, but not known to be safely on disk
  // The batch's record for its undo cannot be written: the destination is
  // not replaced then.
  kNotRecorded,
  kCheckFailed,    // the written drawing does not read back as meant
  kCannotCompose,  // a value of the drawing cannot be written in its format
  kOther,          // anything else; the detail says what
};

// A stable lower-case name for machine-readable output, e.g. "disk-full".
const char* FailureKindName(FailureKind kind);

// What exactly failed, finer than the kind: the words people read are
// chosen by it (convert/result_texts.h FailureDetail), never by a detail
// text. Path and SystemText are those of FailureFacts.
enum class FailureCause : std::uint8_t {
  kNone,  // nothing failed, or nothing more is known than the kind
  // Reading the source (Path: the source).
  kNotFound,        // no file there
  kNotDrawing,      // neither a JWW nor a JWS drawing
  kCannotOpen,      // the file cannot be opened (SystemText)
  kCannotReadFile,  // its bytes cannot be read (SystemText)
  kSourceInUse,     // another program holds it (SystemText)
  kDrawingData,     // its data is cut short, damaged or of a version not read (Format)
  kNotEnoughMemory,
  // The folder the drawing goes into (Path: that folder).
  kDestinationFolderGone,  // the destination folder is not there any more
  kFileInFolderWay,        // a mirrored folder cannot be made: a file has its name
  kLinkInFolderWay,        // the same for a symbolic link that leads nowhere
  kCannotMakeFolder,       // it cannot be made for another reason (SystemText)
  kCannotWriteInFolder,    // no file may be created in it
  // The previous file at the destination and its backup (Path: the file named).
  kCannotTellIfExists,      // whether the destination exists cannot be told (SystemText)
  kFolderAtDestination,     // a folder has the destination's name
  kNoFreeBackupName,        // .BAK and .BK1 to .BK9 are all taken (Path: the destination)
  kBackupIsFolder,          // a folder has the backup's name
  kBackupProtected,         // the older backup is read-only (Windows) or immutable (Linux)
  kBackupIsBatchFile,       // the backup's name is a file this batch wrote or kept
  kDestinationIsSource,     // the destination is the drawing being converted
  kDestinationIsBatchFile,  // the destination is a file this batch read or wrote
  kInUse,                   // another program holds the file, which is not replaced (SystemText)
  kCannotKeepBackup,        // its second name or copy cannot be made (Path: the backup; SystemText)
  kReplacedMeanwhile,       // another program replaced the destination before it was kept
  kReplacedWhileBackedUp,   // the same while it was kept; what it held is the backup
  // Writing the new file (Path: the destination).
  kCannotCompose,       // a value of the drawing cannot be written in its format
  kCheckFailed,         // the composed drawing does not read back as meant
  kCannotWriteFile,     // the new file cannot be written beside it (SystemText)
  kWrittenFileDiffers,  // the written file does not hold what was written into it
  kCannotPutInPlace,    // the new file cannot take the name; the previous one stays (SystemText)
  kNotDurable,          // written, but not known to be on disk (SystemText)
  kCannotRecord,        // the undo record cannot be written (SystemText)
  kOther,               // anything else (SystemText: what was said of it)
};

// The facts of a failure, set where it is decided.
struct FailureFacts {
  FailureCause Cause = FailureCause::kNone;
  CompactPath Path;        // the file or folder the cause names; may be empty
  std::string SystemText;  // the system's own words for the error, as it gave them
  FormatError Format;      // kDrawingData: what failed in the drawing, and where

  static FailureFacts Of(FailureCause cause, const std::filesystem::path& path = {},
                         std::string systemText = {}) {
    return FailureFacts{cause, path, std::move(systemText), {}};
  }
  static FailureFacts OfDrawing(FormatError format) {
    return FailureFacts{FailureCause::kDrawingData, {}, {}, std::move(format)};
  }
};

// The kind of a failed load.
FailureKind FailureKindOf(const FormatError& error);

// What a converted drawing could not keep; several may apply (bits).
enum FileWarning : std::uint8_t {
  kWarnNone = 0,
  kWarnTrailingBytes = 1,  // bytes after the end of the drawing were left out
  kWarnImagesLeftOut = 2,  // bound images a text refers to were left out
};

// What a converted drawing could not keep, counted: the numbers its
// warnings are worded with.
struct WarningFacts {
  std::uint64_t TrailingBytes = 0;  // bytes after the end of the drawing, left out
  std::size_t ImagesLeftOut = 0;    // bound images a text refers to, left out
};

// The sentence of each warning, as the results and the dry run word it.
std::string TrailingBytesWarning(std::size_t bytes);
std::string ImagesLeftOutWarning(std::size_t images);

}  // namespace sarumo
