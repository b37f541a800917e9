// Little-endian byte cursor and output buffer shared by every file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace sarumo {

// What went wrong while reading a file, and where.
struct FormatError {
  std::string What;         // the field or rule that failed, e.g. "entity count"
  std::size_t Offset = 0;   // byte offset at which the failing read started
  std::size_t Need = 0;     // bytes the read asked for (0 when not a short read)

  std::string Message() const;
};

// Reads fixed-width little-endian fields from a buffer it does not own.
// Every read checks the remaining length first. The first failure is kept
// (sticky): later reads return zero, move nothing, and the error names the
// first place that failed, so a record can be read field by field and
// checked once at its end.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view data) : data_(data) {}
  // The cursor only views its buffer: refuse a temporary that would die first.
  explicit ByteCursor(std::string&&) = delete;

  bool Ok() const { return !failed_; }
  const FormatError& Error() const { return error_; }
  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return failed_ ? 0 : data_.size() - offset_; }
  std::size_t Size() const { return data_.size(); }

  std::uint8_t U8(const char* what) { return Load<std::uint8_t>(what); }
  std::uint16_t U16(const char* what) { return Load<std::uint16_t>(what); }
  std::int16_t I16(const char* what) { return static_cast<std::int16_t>(U16(what)); }
  std::uint32_t U32(const char* what) { return Load<std::uint32_t>(what); }
  std::int32_t I32(const char* what) { return static_cast<std::int32_t>(U32(what)); }
  // Kept bit for bit: the eight bytes are copied, never computed with.
  double F64(const char* what) {
    const std::uint64_t bits = Load<std::uint64_t>(what);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A view of the next n bytes; empty on failure.
  std::string_view Bytes(std::size_t n, const char* what) {
    if (!Take(n, what)) return {};
    std::string_view v = data_.substr(offset_, n);
    offset_ += n;
    return v;
  }
  void Skip(std::size_t n, const char* what) { Bytes(n, what); }

  // True when `count` records of at least `minRecordSize` bytes each can
  // still be in the buffer; otherwise fails with `what`. Use before sizing
  // anything from a count read from the file.
  bool CanHold(std::uint64_t count, std::size_t minRecordSize, const char* what);

  // Marks the cursor failed at the current offset (a value the format
  // cannot accept). Keeps the first failure.
  void Fail(const char* what);

 private:
  bool Take(std::size_t n, const char* what) {
    if (!failed_ && n <= data_.size() - offset_) return true;
    FailShort(n, what);
    return false;
  }
  void FailShort(std::size_t n, const char* what);

  // Little-endian, assembled byte by byte (the compiler makes one load of it).
  template <typename T>
  T Load(const char* what) {
    if (!Take(sizeof(T), what)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + offset_);
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
    offset_ += sizeof(T);
    return v;
  }

  std::string_view data_;
  std::size_t offset_ = 0;
  bool failed_ = false;
  FormatError error_;
};

// A growing little-endian output buffer. Writers put millions of small
// fields, so fields are gathered in a small staging block and appended to
// the buffer a block at a time. Writing itself cannot fail; a writer that
// meets a value the format cannot store marks the output failed with a
// reason (the first one is kept), and the bytes are then not to be used.
class ByteWriter {
 public:
  bool Ok() const { return !failed_; }
  const std::string& Error() const { return error_; }
  void Fail(std::string reason);

  void U8(std::uint8_t v) { PutLittleEndian(v); }
  void U16(std::uint16_t v) { PutLittleEndian(v); }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) { PutLittleEndian(v); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // Bit for bit, as ByteCursor::F64 reads it.
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLittleEndian(bits);
  }
  void Bytes(std::string_view b) { Put(b.data(), b.size()); }
  void Fill(std::size_t n, char c);

  std::size_t Size() const { return buf_.size() + staged_; }
  const std::string& Data() const {
    Flush();
    return buf_;
  }
  std::string Take() {
    Flush();
    return std::move(buf_);
  }
  void Reserve(std::size_t n) { buf_.reserve(n); }

 private:
  static constexpr std::size_t kStageSize = 4096;

  template <typename T>
  void PutLittleEndian(T v) {
    char b[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    Put(b, sizeof(T));
  }
  void Put(const char* p, std::size_t n) {
    if (n <= kStageSize - staged_) {
      std::memcpy(stage_ + staged_, p, n);
      staged_ += n;
    } else {
      PutLong(p, n);
    }
  }
  void PutLong(const char* p, std::size_t n);
  void Flush() const {
    buf_.append(stage_, staged_);
    staged_ = 0;
  }

  mutable std::string buf_;
  mutable char stage_[kStageSize];
  mutable std::size_t staged_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace sarumo
