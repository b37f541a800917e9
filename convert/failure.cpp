/*
 * Maps failure kinds to fixed names, load errors to kinds and warning counts to English sentences,
 * with no state kept between calls.
 */
#include "convert/failure.h"

namespace sarumo {

const char* FailureKindName(FailureKind kind) {
  // There is no default case, so a compiler can point out an enumerator added without a name.
  switch (kind) {
    case FailureKind::kNone:
      return "none";
    case FailureKind::kCannotRead:
      return "cannot-read";
    case FailureKind::kDamaged:
      return "damaged";
    case FailureKind::kCutShort:
      return "cut-short";
    case FailureKind::kNewerVersion:
      return "newer-version";
    case FailureKind::kUnreadVersion:
      return "unread-version";
    case FailureKind::kNotEnoughMemory:
      return "not-enough-memory";
    case FailureKind::kCannotWrite:
      return "cannot-write";
    case FailureKind::kDiskFull:
      return "disk-full";
    case FailureKind::kBackupNotPossible:
      return "backup-not-possible";
    case FailureKind::kSameFile:
      return "same-file";
    case FailureKind::kInUse:
      return "in-use";
    case FailureKind::kNotDurable:
      return "not-durable";
    case FailureKind::kNotRecorded:
      return "not-recorded";
    case FailureKind::kCheckFailed:
      return "check-failed";
    case FailureKind::kCannotCompose:
      return "cannot-compose";
    case FailureKind::kOther:
      return "other";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a number.
  return "other";
}

FailureKind FailureKindOf(const FormatError& error) {
  switch (error.Problem) {
    case FormatProblem::kNewerVersion:
      return FailureKind::kNewerVersion;
    case FormatProblem::kUnreadVersion:
      return FailureKind::kUnreadVersion;
    case FormatProblem::kDamaged:
      break;
  }
  // Damage with a positive Need means that data ran out: Need 4 gives kCutShort, Need 0 gives
  // kDamaged.
  return error.Need > 0 ? FailureKind::kCutShort : FailureKind::kDamaged;
}

std::string TrailingBytesWarning(std::size_t bytes) {
  // Noun and verb both follow the count: 1 gives "1 byte ... was left out", 2 gives "2 bytes ...
  // were left out".
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
         " after the end of the drawing " + (bytes == 1 ? "was" : "were") + " left out";
}

std::string ImagesLeftOutWarning(std::size_t images) {
  // Decided once, so that noun, verb and pronouns agree.
  const bool one = images == 1;
  return std::to_string(images) + (one ? " bound image is" : " bound images are") +
         " left out of the written drawing: a text refers to " + (one ? "it" : "them") + ", but " +
         (one ? "its" : "their") + " stored name is not a plain file name";
}

}  // namespace sarumo
