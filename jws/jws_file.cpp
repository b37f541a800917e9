/*
 * Reads and writes JWS drawings: a header of fixed layout, then the entity list, then the block
 * definitions. Loading and visiting share ReadJwsSections, which reads the header and leaves the
 * stream to a callback that either fills the document or passes records to a visitor. ComposeJws
 * writes the same layout, so its header fields must be kept in step with ReadJwsHeader. Failures
 * stay in the cursor or the writer, which is why many reads or writes are followed by a single Ok
 * test.
 */
#include "jws/jws_file.h"

#include <string>

#include "jww/entity_stream.h"
#include "jww/header.h"

namespace sarumo {
namespace {

constexpr std::size_t kUnusedHeaderBytes = 193;  // written as '.'
// The 7 is the length of the signature, so the version stands at byte 200.
constexpr std::size_t kVersionOffset = 7 + kUnusedHeaderBytes;
constexpr char kUnusedHeaderFill = '.';
// The list info ends after the version and two reals, at 7 + 193 + 4 + 8 + 8 = 220 bytes; a prefix
// of that length is enough for ReadJwsListInfoFromBytes.
static_assert(kJwsListInfoBytes == 7 + kUnusedHeaderBytes + 4 + 8 + 8);
constexpr std::size_t kClassNameLimit = 200;

}  // namespace

bool HasJwsHeaderFill(std::string_view bytes) {
  if (bytes.size() < kVersionOffset) return false;
  const std::string_view unused = bytes.substr(kJwsSignature.size(), kUnusedHeaderBytes);
  return unused.find_first_not_of(kUnusedHeaderFill) == std::string_view::npos;
}

// Any other length, such as the empty signature of a cleared document, gives way to the standard
// one, so the version keeps its place at byte 200. The view may point into doc and must not
// outlive it.
std::string_view JwsStoredSignature(const JwsDocument& doc) {
  // A loaded document always holds 7 signature bytes.
  return doc.Signature.size() == kJwsSignature.size() ? std::string_view(doc.Signature)
                                                      : kJwsSignature;
}

// Loading, composing and the check of written bytes all start from these options, so they agree on
// the limit and the text rule.
StreamOptions JwsStreamOptions() {
  StreamOptions o;
  o.ClassNameLimit = kClassNameLimit;
  o.StripTempFromText = true;
  return o;
}

void ClearJwsDocument(JwsDocument& doc) {
  // The lists keep their memory for the next drawing read into `doc`.
  doc.Signature.clear();
  doc.Version = 0;
  doc.R1 = doc.R2 = 0.0;
  doc.GroupReal.fill(0.0);
  doc.N.fill(0);
  doc.R.fill(0.0);
  doc.Entities.Clear();
  doc.BlockDefs.clear();
}

void FreeJwsDocument(JwsDocument& doc) {
  // Assigning a fresh document also gives back the memory of every list.
  doc = JwsDocument{};
}

bool IsJwsFile(const std::filesystem::path& path) {
  std::string head;
  return ReadFilePrefix(path, kJwsSignature.size(), head) && head == kJwsSignature;
}

bool ReadJwsListInfo(const std::filesystem::path& path, JwsDocument& doc) {
  std::string head;
  return ReadFilePrefix(path, kJwsListInfoBytes, head) && ReadJwsListInfoFromBytes(head, doc);
}

// The values are read into locals and stored only once all reads have succeeded, so a short or
// foreign file leaves doc untouched.
bool ReadJwsListInfoFromBytes(std::string_view bytes, JwsDocument& doc) {
  ByteCursor in(bytes);
  if (in.Bytes(kJwsSignature.size(), "signature") != kJwsSignature) return false;
  in.Skip(kUnusedHeaderBytes, "header");
  const std::int32_t version = in.I32("version");
  const double r1 = in.F64("header");
  const double r2 = in.F64("header");
  if (!in.Ok()) return false;
  doc.Version = version;
  doc.R1 = r1;
  doc.R2 = r2;
  return true;
}

bool ReadJwsHeader(ByteCursor& in, JwsDocument& doc, FormatError* error) {
  // The signature is kept, not tested: callers test it first.
  doc.Signature = std::string(in.Bytes(kJwsSignature.size(), "signature"));
  in.Skip(kUnusedHeaderBytes, "header");
  doc.Version = in.I32("version");
  // Tested only while the cursor is good, so a header cut short is not reported as an unreadable
  // version.
  if (in.Ok() && doc.Version > kNewestKnownVersion) {
    if (error) *error = UnreadableVersionError(doc.Version, kVersionOffset);
    return false;
  }
  doc.R1 = in.F64("header");
  doc.R2 = in.F64("header");
  for (double& g : doc.GroupReal) g = in.F64("layer group");
  // Entries N[0] and R[0] to R[2] are not in the file; ComposeJws uses the same bounds.
  for (std::size_t i = 1; i <= 6; ++i) doc.N[i] = in.I32("header");
  for (std::size_t i = 3; i <= 12; ++i) doc.R[i] = in.F64("header");
  if (!in.Ok()) {
    in.PlaceFailure(FormatSection::kHeader);
    if (error) *error = in.Error();
    return false;
  }
  return true;
}

namespace {

// The load of a part file, with what becomes of its object stream left to
// `readStream(in, version, tags, options)`: the full load and the point
// count take every step and every check here alike. `observer`, when
// given, is told of each record as it is read.
template <typename ReadStream>
bool ReadJwsSections(std::string_view bytes, JwsDocument& doc, FormatError* error,
                     std::size_t* trailingBytes, RecordVisitor* observer,
                     ReadStream&& readStream) {
  // Zeroed before anything can fail, so the caller does not see the count of an earlier load.
  if (trailingBytes != nullptr) *trailingBytes = 0;
  ClearJwsDocument(doc);
  ByteCursor in(bytes);
  if (!ReadJwsHeader(in, doc, error)) return false;

  StreamOptions options = JwsStreamOptions();
  options.Observer = observer;
  ClassTagState tags;
  // No result is needed from the callback, as a failure stays in the cursor and is tested next.
  readStream(in, doc.Version, tags, options);
  if (!in.Ok()) {
    if (error) *error = in.Error();
    return false;
  }
  // Nothing after the block definitions is kept; the caller is told how much there was.
  if (trailingBytes != nullptr) *trailingBytes = in.Remaining();
  return true;
}

}  // namespace

bool LoadJwsFromBytes(std::string_view bytes, JwsDocument& doc, FormatError* error,
                      std::size_t* trailingBytes, RecordVisitor* observer) {
  return ReadJwsSections(
      bytes, doc, error, trailingBytes, observer,
      [&](ByteCursor& in, std::int32_t version, ClassTagState& tags, const StreamOptions& options) {
        if (ReadEntityList(in, version, doc.Entities, tags, options)) {
          ReadBlockDefs(in, version, doc.BlockDefs, tags, options);
        }
      });
}

bool VisitJwsFromBytes(std::string_view bytes, JwsDocument& header, RecordVisitor& visitor,
                       FormatError* error) {
  // Only the header fields of `header` are filled; its lists stay empty because the records go to
  // the visitor.
  return ReadJwsSections(
      bytes, header, error, nullptr, nullptr,
      [&](ByteCursor& in, std::int32_t version, ClassTagState& tags, const StreamOptions& options) {
        if (VisitEntityList(in, version, visitor, tags, options)) {
          VisitBlockDefs(in, version, visitor, tags, options);
        }
      });
}

bool LoadJws(const std::filesystem::path& path, JwsDocument& doc, FormatError* error,
             std::size_t* trailingBytes) {
  if (trailingBytes != nullptr) *trailingBytes = 0;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    // This early return never reaches ReadJwsSections, so the document and the count have to be
    // reset here as well.
    ClearJwsDocument(doc);
    if (error) *error = FormatError{"cannot read the file", 0, 0};
    return false;
  }
  return LoadJwsFromBytes(bytes, doc, error, trailingBytes);
}

// Turns 100 into 230 and 300 into 351, and leaves 420 as it is. Applying it twice changes nothing
// more, so a version already adjusted may be passed to ComposeJws.
std::int32_t JwsWriteVersion(std::int32_t version) {
  if (version <= 230) version = 230;
  if (version == 300) version = 351;
  return version;
}

bool ComposeJws(ByteWriter& out, std::int32_t version, const JwsDocument& doc) {
  const std::int32_t v = JwsWriteVersion(version);
  out.Bytes(JwsStoredSignature(doc));
  out.Fill(kUnusedHeaderBytes, kUnusedHeaderFill);
  // The size must match the fields below: 4 + 8 + 8 + 128 + 24 + 80 = 252 bytes, for the version,
  // two reals, 16 group reals, N[1] to N[6] and R[3] to R[12].
  FixedFields fields = out.Fixed(4 + 8 + 8 + 16 * 8 + 6 * 4 + 10 * 8);
  fields.I32(v);
  fields.F64(doc.R1);
  fields.F64(doc.R2);
  for (double g : doc.GroupReal) fields.F64(g);
  for (std::size_t i = 1; i <= 6; ++i) fields.I32(doc.N[i]);
  for (std::size_t i = 3; i <= 12; ++i) fields.F64(doc.R[i]);

  const StreamOptions options = JwsStreamOptions();
  ClassTagState tags;
  // The stream is written for v, the version put in the header, not for doc.Version; a reader goes
  // by the header.
  WriteEntityList(out, v, doc.Entities, tags, options);
  WriteBlockDefs(out, v, doc.BlockDefs, tags, options);
  return out.Ok();
}

// On failure the result is empty and error, when given, holds the writer's message; on success
// error is not touched.
std::string SaveJwsToBytes(std::int32_t version, const JwsDocument& doc, std::size_t sizeHint,
                           std::string* error) {
  ByteWriter out;
  out.Reserve(sizeHint);
  if (!ComposeJws(out, version, doc)) {
    if (error) *error = out.Error();
    return {};
  }
  return out.Take();
}

bool SaveJws(const std::filesystem::path& path, std::int32_t version, const JwsDocument& doc,
             const FileWriter& writer) {
  std::string error;
  const std::string bytes = SaveJwsToBytes(version, doc, 0, &error);
  // Relies on error staying empty after a successful compose; if composing failed, the file writer
  // is not called.
  return error.empty() && writer.WriteWhole(path, bytes);
}

}  // namespace sarumo
