#include "jww/jww_file.h"

#include <algorithm>
#include <string>

#include "jww/entity_stream.h"
#include "jww/header.h"

namespace sarumo {
namespace {

constexpr std::int32_t kFirstVersionWithImages = 700;

// The list read needs the header only: about 4 to 5 KB with its names and
// memo, which are short in practice, so a small prefix nearly always holds it. A
// longer header is read again with a prefix large enough for what was
// missing, and larger.
constexpr std::size_t kListInfoFirstPrefix = 6 * 1024;

void SetError(FormatError* error, FormatError value) {
  if (error != nullptr) *error = std::move(value);
}

}  // namespace

bool IsJwwSignature(std::string_view bytes) {
  // A zero byte anywhere in the eight fails too.
  return bytes.substr(0, kJwwSignature.size()) == kJwwSignature;
}

bool IsJwwFile(const std::filesystem::path& path) {
  std::string start;
  if (!ReadFilePrefix(path, kJwwSignature.size(), start)) return false;
  return IsJwwSignature(start);
}

bool ReadJwwListInfoFromBytes(std::string_view bytes, JwwDocument& doc) {
  ClearJwwDocument(doc);
  ByteCursor in(bytes);
  return ReadJwwHeaderListPart(in, doc);
}

bool ReadJwwListInfo(const std::filesystem::path& path, JwwDocument& doc) {
  std::string buffer;
  return ReadJwwListInfo(path, doc, buffer);
}

bool ReadJwwListFields(const FileStartReader& start, JwwDocument& doc) {
  for (std::size_t limit = kListInfoFirstPrefix;;) {
    std::string_view bytes;
    if (!start(limit, bytes)) return false;
    ByteCursor in(bytes);
    if (ReadJwwHeaderListPart(in, doc)) return true;
    if (bytes.size() < limit) return false;  // the whole file was there: it is too short
    // At least up to the end of the read that failed, and never less than double.
    const FormatError& error = in.Error();
    const std::size_t needed = error.Offset + error.Need;
    limit = std::max(2 * limit, needed + kListInfoFirstPrefix);
  }
}

bool ReadJwwListInfo(const std::filesystem::path& path, JwwDocument& doc, std::string& prefix) {
  ClearJwwDocument(doc);
  bool unreadable = false;
  const bool ok = ReadJwwListFields(
      [&](std::size_t limit, std::string_view& bytes) {
        unreadable = !ReadFilePrefix(path, limit, prefix);
        bytes = prefix;
        return !unreadable;
      },
      doc);
  if (unreadable) ClearJwwDocument(doc);
  return ok;
}

namespace {

// The load of a drawing, section by section, with what becomes of the
// sections left to the caller: `readStream(in, version, tags)` reads the
// entity list and the block definitions, `readImages(in)` the bound images.
// The full load and the point count take every step and every check here,
// so that a drawing one of them refuses the other refuses too.
template <typename ReadStream, typename ReadImages>
bool ReadJwwSections(std::string_view bytes, JwwDocument& doc, FormatError* error,
                     std::size_t* trailingBytes, ReadStream&& readStream, ReadImages&& readImages) {
  if (trailingBytes != nullptr) *trailingBytes = 0;
  ClearJwwDocument(doc);
  ByteCursor in(bytes);
  if (!ReadJwwHeader(in, doc)) {
    if (in.Ok()) {
      SetError(error, UnreadableVersionError(doc.Header.Version, 8));
    } else {
      in.PlaceFailure(FormatSection::kHeader);
      SetError(error, in.Error());
    }
    return false;
  }
  const std::int32_t version = doc.Header.Version;
  ClassTagState tags;
  if (!readStream(in, version, tags)) {
    SetError(error, in.Error());
    return false;
  }
  if (version >= kFirstVersionWithImages && !readImages(in)) {
    in.PlaceFailure(FormatSection::kBoundImages);
    SetError(error, in.Error());
    return false;
  }
  // Bytes after the last section are not kept; the caller is told how many.
  if (trailingBytes != nullptr) *trailingBytes = in.Remaining();
  return true;
}

}  // namespace

bool LoadJwwFromBytes(std::string_view bytes, JwwDocument& doc, BoundImageList& images,
                      FormatError* error, std::size_t* trailingBytes, RecordVisitor* observer) {
  StreamOptions options;
  options.Observer = observer;
  return ReadJwwSections(
      bytes, doc, error, trailingBytes,
      [&](ByteCursor& in, std::int32_t version, ClassTagState& tags) {
        return ReadEntityList(in, version, doc.Entities, tags, options) &&
               ReadBlockDefs(in, version, doc.BlockDefs, tags, options);
      },
      [&](ByteCursor& in) { return ReadBoundImages(in, images); });
}

bool VisitJwwFromBytes(std::string_view bytes, JwwDocument& header, RecordVisitor& visitor,
                       FormatError* error) {
  return ReadJwwSections(
      bytes, header, error, nullptr,
      [&](ByteCursor& in, std::int32_t version, ClassTagState& tags) {
        return VisitEntityList(in, version, visitor, tags) &&
               VisitBlockDefs(in, version, visitor, tags);
      },
      [&](ByteCursor& in) { return SkipBoundImages(in); });
}

bool LoadJww(const std::filesystem::path& path, JwwDocument& doc, BoundImageList& images,
             FormatError* error, std::size_t* trailingBytes) {
  if (trailingBytes != nullptr) *trailingBytes = 0;
  ClearJwwDocument(doc);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    SetError(error, FormatError{"cannot read the file", 0, 0});
    return false;
  }
  return LoadJwwFromBytes(bytes, doc, images, error, trailingBytes);
}

bool ComposeJww(ByteWriter& out, std::int32_t version, const JwwDocument& doc,
                BoundImageList& images) {
  WriteJwwHeader(out, doc, version);
  ClassTagState tags;
  WriteEntityList(out, version, doc.Entities, tags);
  WriteBlockDefs(out, version, doc.BlockDefs, tags);
  if (version >= kFirstVersionWithImages) WriteBoundImages(out, doc, images);
  return out.Ok();
}

std::string SaveJwwToBytes(std::int32_t version, const JwwDocument& doc, BoundImageList& images,
                           std::size_t sizeHint, std::string* error) {
  ByteWriter out;
  out.Reserve(sizeHint);
  if (!ComposeJww(out, version, doc, images)) {
    if (error != nullptr) *error = out.Error();
    return {};
  }
  return out.Take();
}

bool SaveJww(const std::filesystem::path& path, std::int32_t version, const JwwDocument& doc,
             BoundImageList& images, const FileWriter& writer) {
  std::string error;
  const std::string bytes = SaveJwwToBytes(version, doc, images, 0, &error);
  return error.empty() && writer.WriteWhole(path, bytes);
}

}  // namespace sarumo
