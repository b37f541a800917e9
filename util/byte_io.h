// Little-endian byte cursor and output buffer shared by every file format.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace sarumo {

// An unsigned little-endian value at `p`, which may be unaligned.
template <typename T>
inline T LoadLittleEndian(const char* p) {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      v = static_cast<T>(v | (static_cast<T>(static_cast<unsigned char>(p[i])) << (8 * i)));
    }
  }
  return v;
}

// Stores an unsigned value little-endian at `p`, which may be unaligned.
template <typename T>
inline void StoreLittleEndian(char* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// What went wrong while reading a file, and where.
// What kind of fault made a read fail, for callers that explain it.
enum class FormatProblem {
  kDamaged,        // the data is not what the format allows, or ends too soon (Need > 0)
  kNewerVersion,   // a format version newer than any this program reads
  kUnreadVersion,  // an older format version this program does not read
};

// The part of a drawing a failed read was in.
enum class FormatSection : std::uint8_t {
  kUnknown,  // not told
  kHeader,
  kEntityList,
  kBlockDefs,  // the block definitions with their entities
  kBoundImages,
};

// Where in a drawing a read failed, as the readers around the failing read
// tell it: set by them, never taken from What.
struct FormatPlace {
  FormatSection Section = FormatSection::kUnknown;
  std::uint32_t BlockDef = 0;  // 1-based number of the block definition; 0: none
  // 1-based number of the record in its list (the entity list, a block
  // definition's entities, the bound images); 0: not inside a record.
  std::uint32_t Record = 0;
  // The record's kind (EntityKind, 1 to 7: line to block insertion); 0 when
  // not known, as when its class tag is what failed.
  std::int32_t RecordKind = 0;

  friend bool operator==(const FormatPlace&, const FormatPlace&) = default;
};

struct FormatError {
  std::string What;         // the field or rule that failed, e.g. "entity count"
  std::size_t Offset = 0;   // byte offset at which the failing read started
  std::size_t Need = 0;     // bytes the read asked for (0 when not a short read)
  FormatProblem Problem = FormatProblem::kDamaged;
  std::size_t Size = 0;      // bytes the data held in all (a file read whole: its size)
  std::int32_t Version = 0;  // the version read, for kNewerVersion and kUnreadVersion
  FormatPlace Place{};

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

  // The next `n` bytes, all there, for a FixedReader to read a record of
  // known size with one check; the cursor moves past them. nullptr, the
  // cursor left as it was, when fewer remain: the record is then read field
  // by field and fails at the field that does not fit (see ReadFixed).
  const char* Fixed(std::size_t n) {
    if (failed_ || n > data_.size() - offset_) return nullptr;
    const char* at = data_.data() + offset_;
    offset_ += n;
    return at;
  }

  // True when `count` records of at least `minRecordSize` bytes each can
  // still be in the buffer; otherwise fails with `what`. Use before sizing
  // anything from a count read from the file.
  bool CanHold(std::uint64_t count, std::size_t minRecordSize, const char* what);

  // Marks the cursor failed at the current offset (a value the format
  // cannot accept). Keeps the first failure.
  void Fail(const char* what);

  // Where the failure is, told by the readers around the read that failed
  // once they see it fail, from the inside out: each sets its part only
  // when no reader inside it did. Nothing while the cursor is Ok.
  void PlaceFailure(FormatSection section);
  void PlaceFailureInBlockDef(std::uint32_t number);
  void PlaceFailureInRecord(std::uint32_t number, std::int32_t kind);

 private:
  bool Take(std::size_t n, const char* what) {
    if (!failed_ && n <= data_.size() - offset_) return true;
    FailShort(n, what);
    return false;
  }
  void FailShort(std::size_t n, const char* what);

  template <typename T>
  T Load(const char* what) {
    if (!Take(sizeof(T), what)) return 0;
    const T v = LoadLittleEndian<T>(data_.data() + offset_);
    offset_ += sizeof(T);
    return v;
  }

  std::string_view data_;
  std::size_t offset_ = 0;
  bool failed_ = false;
  FormatError error_;
};

// Fields read straight from bytes a ByteCursor has checked are there (see
// ByteCursor::Fixed). It reads as ByteCursor does, so that a record's reader
// can be written once for both.
class FixedReader {
 public:
  explicit FixedReader(const char* at) : at_(at) {}
  std::uint8_t U8(const char*) { return Get<std::uint8_t>(); }
  std::uint16_t U16(const char*) { return Get<std::uint16_t>(); }
  std::int16_t I16(const char*) { return static_cast<std::int16_t>(Get<std::uint16_t>()); }
  std::uint32_t U32(const char*) { return Get<std::uint32_t>(); }
  std::int32_t I32(const char*) { return static_cast<std::int32_t>(Get<std::uint32_t>()); }
  double F64(const char*) {
    const std::uint64_t bits = Get<std::uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  template <typename T>
  T Get() {
    const T v = LoadLittleEndian<T>(at_);
    at_ += sizeof(T);
    return v;
  }
  const char* at_;
};

// Reads a record of `size` bytes with `fields(reader)`, a generic callable
// that reads every field through the reader it is given: a FixedReader when
// the whole record is there, else `in` itself, field by field.
template <typename Fields>
auto ReadFixed(ByteCursor& in, std::size_t size, Fields&& fields) {
  if (const char* at = in.Fixed(size)) {
    FixedReader reader(at);
    return fields(reader);
  }
  return fields(in);
}

// Fields written straight into room a ByteWriter has made for them (see
// ByteWriter::Fixed): a record of known size is checked once, not per field.
class FixedFields {
 public:
  explicit FixedFields(char* at) : at_(at) {}
  void U8(std::uint8_t v) { Put(v); }
  void U16(std::uint16_t v) { Put(v); }
  void I16(std::int16_t v) { Put(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) { Put(v); }
  void I32(std::int32_t v) { Put(static_cast<std::uint32_t>(v)); }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put(bits);
  }

 private:
  template <typename T>
  void Put(T v) {
    StoreLittleEndian(at_, v);
    at_ += sizeof(T);
  }
  char* at_;
};

// A growing little-endian output buffer. Writing itself cannot fail; a
// writer that meets a value the format cannot store marks the output failed
// with a reason (the first one is kept), and the bytes are then not to be
// used. The buffer can be handed in and taken back (Adopt, Release), so that
// a batch composes file after file in the same memory.
class ByteWriter {
 public:
  ByteWriter() = default;
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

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
  void Bytes(std::string_view b) {
    if (b.empty()) return;
    std::memcpy(Extend(b.size()), b.data(), b.size());
  }
  void Fill(std::size_t n, char c) {
    if (n > 0) std::memset(Extend(n), c, n);
  }
  // Room for the next `n` bytes, all of which the caller must write through
  // the returned fields: one check for a whole fixed-size record.
  FixedFields Fixed(std::size_t n) { return FixedFields(Extend(n)); }

  std::size_t Size() const { return size_; }
  std::string_view Data() const { return std::string_view(buf_.data(), size_); }
  std::string Take() {
    buf_.resize(size_);
    size_ = 0;
    return std::move(buf_);
  }
  void Reserve(std::size_t n) {
    if (n > buf_.size()) buf_.resize(n);
  }

  // Starts afresh in `storage`'s memory (its contents are dropped).
  void Adopt(std::string&& storage);
  // Empties the output and forgets a failure; the memory stays.
  void Clear() {
    size_ = 0;
    failed_ = false;
    error_.clear();
  }
  // The memory, for a later Adopt; the writer is left empty.
  std::string Release() {
    size_ = 0;
    return std::move(buf_);
  }

 private:
  char* Extend(std::size_t n) {
    if (n > buf_.size() - size_) Grow(n);
    char* at = buf_.data() + size_;
    size_ += n;
    return at;
  }
  void Grow(std::size_t n);
  template <typename T>
  void PutLittleEndian(T v) {
    StoreLittleEndian(Extend(sizeof(T)), v);
  }

  // Written bytes are [0, size_); the rest of buf_ is room made earlier.
  std::string buf_;
  std::size_t size_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace sarumo
