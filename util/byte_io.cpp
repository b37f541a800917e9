/*
 * Holds the less travelled paths of the byte cursor and writer: recording failures, checking
 * record counts and growing the buffer. Both classes keep their first failure, so a caller can run
 * through many fields and check once at the end.
 */
#include "util/byte_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace sarumo {

std::string FormatError::Message() const {
  char buf[128];
  if (Need > 0) {
    // The range is half open: Offset 16 with Need 4 prints [0x10, 0x14).
    std::snprintf(buf, sizeof buf, "unexpected end of data at offset 0x%zx while reading [0x%zx, 0x%zx)",
                  Offset, Offset, Offset + Need);
  } else {
    std::snprintf(buf, sizeof buf, "invalid data at offset 0x%zx", Offset);
  }
  return What.empty() ? std::string(buf) : std::string(buf) + " (" + What + ")";
}

void ByteCursor::FailShort(std::size_t n, const char* what) {
  if (failed_) return;
  failed_ = true;
  error_ = FormatError{what, offset_, n};
  error_.Size = data_.size();
}

void ByteCursor::Fail(const char* what) {
  if (failed_) return;
  failed_ = true;
  error_ = FormatError{what, offset_, 0};
  error_.Size = data_.size();
}

void ByteCursor::PlaceFailure(FormatSection section) {
  // Readers report from the inside out, so a place already set is the more exact one and stays.
  if (failed_ && error_.Place.Section == FormatSection::kUnknown) error_.Place.Section = section;
}

void ByteCursor::PlaceFailureInBlockDef(std::uint32_t number) {
  if (failed_ && error_.Place.BlockDef == 0) error_.Place.BlockDef = number;
}

void ByteCursor::PlaceFailureInRecord(std::uint32_t number, std::int32_t kind) {
  if (!failed_ || error_.Place.Record != 0) return;
  error_.Place.Record = number;
  error_.Place.RecordKind = kind;
}

bool ByteCursor::CanHold(std::uint64_t count, std::size_t minRecordSize, const char* what) {
  if (failed_) return false;
  const std::uint64_t rest = data_.size() - offset_;
  if (minRecordSize == 0) return true;
  // Dividing avoids the overflow that count * minRecordSize could hit. With 100 bytes left and
  // records of 30, a count of 3 passes and 4 fails.
  if (count > rest / minRecordSize) {
    failed_ = true;
    error_ = FormatError{what, offset_, 0};
    error_.Size = data_.size();
    return false;
  }
  return true;
}

void ByteWriter::Fail(std::string reason) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(reason);
}

void ByteWriter::Grow(std::size_t n) {
  std::size_t want = size_ + n;
  // Within the memory already held the room costs nothing; beyond it the
  // buffer doubles, so that appending stays linear.
  if (want <= buf_.capacity()) {
    // With 40 bytes in use, capacity 100 and 10 more wanted, this gives 80, without reallocating.
    want = std::max(want, std::min(buf_.capacity(), 2 * buf_.size()));
  } else {
    want = std::max(want, 2 * buf_.size());
  }
  buf_.resize(want);
}

void ByteWriter::Adopt(std::string&& storage) {
  buf_ = std::move(storage);
  // Drops the contents but keeps the capacity, which Grow then uses first.
  buf_.clear();
  Clear();
}

}  // namespace sarumo
