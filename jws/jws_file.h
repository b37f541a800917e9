// JWS part files: a fixed 452-byte header, then the same object stream as JWW.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "jww/entity_stream.h"
#include "jww/records.h"
#include "util/byte_io.h"
#include "util/file_io.h"

namespace sarumo {

struct JwsDocument {
  std::string Signature;  // the first 7 bytes as read
  std::int32_t Version = 0;
  double R1 = 0.0, R2 = 0.0;
  std::array<double, 16> GroupReal{};  // GroupReal of layer groups 0..15
  std::array<std::int32_t, 7> N{};     // N[1]..N[6]
  std::array<double, 13> R{};          // R[3]..R[12]; R[0..2] unused
  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;

  std::int32_t BlockDefCount() const { return static_cast<std::int32_t>(BlockDefs.size()); }
  friend bool operator==(const JwsDocument&, const JwsDocument&) = default;
};

void ClearJwsDocument(JwsDocument& doc);
void FreeJwsDocument(JwsDocument& doc);

// The first seven bytes of every JWS part file.
inline constexpr std::string_view kJwsSignature = "JwsData";

bool IsJwsFile(const std::filesystem::path& path);
// Tests the signature and reads Version, R1, R2 into `doc` (nothing else
// changes). Any version is shown, also one newer than the load accepts.
bool ReadJwsListInfo(const std::filesystem::path& path, JwsDocument& doc);
// The same on the bytes of a file's start, of which it needs the first
// kJwsListInfoBytes (signature, unused bytes, Version, R1, R2).
inline constexpr std::size_t kJwsListInfoBytes = 7 + 193 + 4 + 8 + 8;
bool ReadJwsListInfoFromBytes(std::string_view bytes, JwsDocument& doc);
// Reads the whole file into `doc`. Every version up to the newest known
// (7.00) is read, newer ones are refused. Bytes after the block definitions
// are not kept; `trailingBytes`, when given, receives how many there were (0
// when none, and after a failed load).
bool LoadJws(const std::filesystem::path& path, JwsDocument& doc, FormatError* error = nullptr,
             std::size_t* trailingBytes = nullptr);
// `observer`, when given, is told of each record as it is read (see
// StreamOptions::Observer).
bool LoadJwsFromBytes(std::string_view bytes, JwsDocument& doc, FormatError* error = nullptr,
                      std::size_t* trailingBytes = nullptr, RecordVisitor* observer = nullptr);
// The load of LoadJwsFromBytes, with the same checks and failures, giving
// the records of the entity list and the block definitions to `visitor` one
// by one instead of keeping them; the lists of `header` stay empty. Like
// the load, it does not test the signature.
bool VisitJwsFromBytes(std::string_view bytes, JwsDocument& header, RecordVisitor& visitor,
                       FormatError* error = nullptr);
// The fixed header alone, into `doc` (its lists untouched): what
// LoadJwsFromBytes reads before the entity list, with the same failures.
bool ReadJwsHeader(ByteCursor& in, JwsDocument& doc, FormatError* error = nullptr);
// Whether the header's unused bytes (those after the signature, up to the
// version) are as the writer fills them; the load does not look at them.
bool HasJwsHeaderFill(std::string_view bytes);
// The signature the writer stores for `doc`: the one read, or the proper
// one for a document never loaded.
std::string_view JwsStoredSignature(const JwsDocument& doc);
// How JWS files use the object stream shared with JWW.
StreamOptions JwsStreamOptions();
// 230 or less becomes 230, then 300 becomes 351.
std::int32_t JwsWriteVersion(std::int32_t version);
bool SaveJws(const std::filesystem::path& path, std::int32_t version, const JwsDocument& doc,
             const FileWriter& writer = FileWriter::Default());
// The bytes of the saved file. `sizeHint`, when known, is reserved for the
// output at once. A drawing that cannot be stored (a text too long for any
// length form) gives an empty string, and `error`, when given, the reason.
std::string SaveJwsToBytes(std::int32_t version, const JwsDocument& doc, std::size_t sizeHint = 0,
                           std::string* error = nullptr);
// The same appended to `out`, whose memory a caller may reuse from file to
// file. False when the drawing cannot be stored; out.Error() says why.
bool ComposeJws(ByteWriter& out, std::int32_t version, const JwsDocument& doc);

}  // namespace sarumo
