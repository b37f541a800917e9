#include "util/byte_io.h"

#include <cstdio>
#include <cstring>

namespace sarumo {

std::string FormatError::Message() const {
  char buf[128];
  if (Need > 0) {
    std::snprintf(buf, sizeof buf, "unexpected end of data at offset 0x%zx while reading [0x%zx, 0x%zx)",
                  Offset, Offset, Offset + Need);
  } else {
    std::snprintf(buf, sizeof buf, "invalid data at offset 0x%zx", Offset);
  }
  return What.empty() ? std::string(buf) : std::string(buf) + " (" + What + ")";
}

bool ByteCursor::Take(std::size_t n, const char* what) {
  if (failed_) return false;
  if (n > data_.size() - offset_) {
    failed_ = true;
    error_ = FormatError{what, offset_, n};
    return false;
  }
  return true;
}

void ByteCursor::Fail(const char* what) {
  if (failed_) return;
  failed_ = true;
  error_ = FormatError{what, offset_, 0};
}

std::uint8_t ByteCursor::U8(const char* what) {
  if (!Take(1, what)) return 0;
  return static_cast<std::uint8_t>(data_[offset_++]);
}

std::uint16_t ByteCursor::U16(const char* what) {
  if (!Take(2, what)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + offset_);
  offset_ += 2;
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ByteCursor::U32(const char* what) {
  if (!Take(4, what)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + offset_);
  offset_ += 4;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

double ByteCursor::F64(const char* what) {
  if (!Take(8, what)) return 0.0;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | static_cast<unsigned char>(data_[offset_ + static_cast<std::size_t>(i)]);
  }
  offset_ += 8;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string_view ByteCursor::Bytes(std::size_t n, const char* what) {
  if (!Take(n, what)) return {};
  std::string_view v = data_.substr(offset_, n);
  offset_ += n;
  return v;
}

bool ByteCursor::CanHold(std::uint64_t count, std::size_t minRecordSize, const char* what) {
  if (failed_) return false;
  const std::uint64_t rest = data_.size() - offset_;
  if (minRecordSize == 0) return true;
  if (count > rest / minRecordSize) {
    failed_ = true;
    error_ = FormatError{what, offset_, 0};
    return false;
  }
  return true;
}

void ByteWriter::PutLong(const char* p, std::size_t n) {
  Flush();
  if (n <= kStageSize) {
    std::memcpy(stage_, p, n);
    staged_ = n;
  } else {
    buf_.append(p, n);
  }
}

void ByteWriter::Fill(std::size_t n, char c) {
  Flush();
  buf_.append(n, c);
}

}  // namespace sarumo
