// Checking a composed drawing before it replaces anything: read back with a
// fresh document, it must hold the records that were meant to be written.
//
//   WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, version);
//   AddWrittenImages(want, images);            // JWW 7.00 and later
//   std::string bytes = SaveJwwToBytes(version, doc, images);
//   std::string problem = CheckWrittenJww(bytes, want);   // empty: it holds them
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jww/archive.h"
#include "jww/images.h"
#include "jww/records.h"

namespace sarumo {

// What a reader must find in one entity list of the written file. The
// records themselves are kept as digests (64 bits, every field, reals bit for
// bit), so that checking a drawing needs next to no memory of its own.
struct WrittenList {
  std::array<std::size_t, 8> Counts{};  // records of each kind (by EntityKind)
  std::uint64_t Order = 0;              // digest of the kinds in file order
  // Every point, in file order, as the writer stores it (attribute mapping
  // and normalisation applied, PenWidth dropped below 3.51).
  std::uint64_t Points = 0;
  // The four SXF points of every dimension in file order (4.20 and later).
  std::uint64_t SxfPoints = 0;
};

// The records a written drawing must hold. Kept apart from the document so
// that the document can be released before the written bytes are read back.
struct WrittenRecords {
  std::int32_t Version = 0;  // the version written
  WrittenList Entities;
  std::vector<WrittenList> BlockDefs;
  // Name and size of each bound image written, in order (JWW 7.00 and later).
  std::vector<std::pair<ArchiveString, std::int32_t>> Images;
};

// The records of a document written as `version` (the version that goes
// into the file: for JWS after its version rule).
WrittenRecords ExpectedRecords(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version);

// After the drawing was composed: the images its writer kept (those still
// marked referenced), each with the size of its temporary file.
void AddWrittenImages(WrittenRecords& records, const BoundImageList& images);

// Empty when `bytes`, read as a JWW (or JWS) file with a fresh document,
// load and hold `records`; otherwise what differs, for messages. Makes no
// temporary image files.
std::string CheckWrittenJww(std::string_view bytes, const WrittenRecords& records);
std::string CheckWrittenJws(std::string_view bytes, const WrittenRecords& records);

}  // namespace sarumo
