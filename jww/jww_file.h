// Signature test, list information, load and save of JWW drawings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "jww/document.h"
#include "jww/entity_stream.h"
#include "jww/images.h"
#include "util/byte_io.h"
#include "util/file_io.h"

namespace sarumo {

class RecordVisitor;

// The first eight bytes of every JWW drawing.
inline constexpr std::string_view kJwwSignature = "JwwData.";

bool IsJwwFile(const std::filesystem::path& path);
// Clears `doc`, then reads Signature, Version and Memo (the header up to its
// version-dependent block) for the file list.
bool ReadJwwListInfo(const std::filesystem::path& path, JwwDocument& doc);
// The same, reading the file's start into `buffer`, whose memory a lister
// reuses from file to file. Only the start a header needs is read: a few
// kilobytes, more only when its memo or names are longer.
bool ReadJwwListInfo(const std::filesystem::path& path, JwwDocument& doc, std::string& buffer);
// The same list read on the bytes of a file (or a prefix of them).
bool ReadJwwListInfoFromBytes(std::string_view bytes, JwwDocument& doc);
// Gives in `bytes` the first `limit` bytes of a file (fewer only when the
// file is shorter); false when the file cannot be read.
using FileStartReader = std::function<bool(std::size_t limit, std::string_view& bytes)>;
// The list read on the start of a file as `start` gives it: asked first for
// a few kilobytes, then for more only when the header is longer. Only
// Signature, Version and Memo of `doc` are written, the rest is left as it
// was: a lister that looks at no more need not clear a document per file.
bool ReadJwwListFields(const FileStartReader& start, JwwDocument& doc);
// True when `bytes` start with the JWW signature.
bool IsJwwSignature(std::string_view bytes);

// Reads the whole file into `doc`, and from version 7.00 on its bound images
// into `images`. On failure `error`, when given, says what failed and where.
// Bytes after the last section (the images from version 700 on, else the
// block definitions) are not kept; `trailingBytes`, when given, receives how
// many there were (0 when none, and after a failed load).
bool LoadJww(const std::filesystem::path& path, JwwDocument& doc, BoundImageList& images,
             FormatError* error = nullptr, std::size_t* trailingBytes = nullptr);
// `observer`, when given, is told of each record as it is read (see
// StreamOptions::Observer).
bool LoadJwwFromBytes(std::string_view bytes, JwwDocument& doc, BoundImageList& images,
                      FormatError* error = nullptr, std::size_t* trailingBytes = nullptr,
                      RecordVisitor* observer = nullptr);
// The load of LoadJwwFromBytes, with the same checks and failures, giving
// the records of the entity list and the block definitions to `visitor` one
// by one instead of keeping them, and the bound images passed over. Only
// the header is read into `header`, whose memory a caller may reuse from
// file to file. A drawing the load refuses is refused here too.
bool VisitJwwFromBytes(std::string_view bytes, JwwDocument& header, RecordVisitor& visitor,
                       FormatError* error = nullptr);

// Writes `doc` as a file of `version`, through a temporary file renamed over
// `path` at the end: on failure nothing is left at `path` from this save.
bool SaveJww(const std::filesystem::path& path, std::int32_t version, const JwwDocument& doc,
             BoundImageList& images, const FileWriter& writer = FileWriter::Default());
// The bytes of the saved drawing. `sizeHint`, when known, is reserved for the
// output at once. A drawing that cannot be stored (a text too long for any
// length form) gives an empty string, and `error`, when given, the reason.
std::string SaveJwwToBytes(std::int32_t version, const JwwDocument& doc, BoundImageList& images,
                           std::size_t sizeHint = 0, std::string* error = nullptr);
// The same appended to `out`, whose memory a caller may reuse from file to
// file. False when the drawing cannot be stored; out.Error() says why.
bool ComposeJww(ByteWriter& out, std::int32_t version, const JwwDocument& doc,
                BoundImageList& images);

}  // namespace sarumo
