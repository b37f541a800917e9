// Checking a composed drawing before it replaces anything: read back with a
// fresh document, it must hold every field of every record that was meant to
// be written, after the writer's documented normalisations.
//
//   ExpectationAtLoad gathered(false);                    // digests while loading
//   LoadJwwFromBytes(file, doc, images, &error, nullptr, &gathered);
//   ... change the points of doc ...
//   WrittenRecords want = ExpectedJww(doc, gathered.Take(), changedKinds);
//   std::string bytes = SaveJwwToBytes(version, doc, images);
//   AddWrittenImages(want, images);                      // JWW 7.00 and later
//   std::string problem = CheckWrittenJww(bytes, want);  // empty: it holds them
//
// The expectation is never made by running the writer: records are digested
// as jww/stored_form.h says the writer stores them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jww/archive.h"
#include "jww/entity_stream.h"
#include "jww/images.h"
#include "jww/records.h"

namespace sarumo {

struct JwwDocument;
struct JwsDocument;

// What a reader must find in one entity list of the written file. The
// records are kept as digests (64 bits each, every field, reals bit for bit,
// strings byte for byte), so that checking a drawing needs next to no memory
// of its own.
struct WrittenList {
  std::array<std::size_t, 8> Counts{};   // records of each kind (by EntityKind)
  std::uint64_t Order = 0;               // the kinds in file order
  std::array<std::uint64_t, 8> Kinds{};  // every record of each kind, in file order
  friend bool operator==(const WrittenList&, const WrittenList&) = default;
};

// The records a written drawing must hold. Kept apart from the document so
// that the document can be released before the written bytes are read back.
struct WrittenRecords {
  std::int32_t Version = 0;  // the version written
  // Every header field the file holds, as JwwHeaderWords gives them (empty:
  // not compared).
  std::vector<std::uint64_t> Header;
  WrittenList Entities;
  // Each definition's own fields, and its entity list.
  std::vector<std::uint64_t> BlockDefFields;
  std::vector<WrittenList> BlockDefs;
  // Name, size and contents of each bound image written, in order (JWW 7.00
  // and later).
  struct Image {
    ArchiveString Name;
    std::int32_t Size = 0;
    std::uint64_t Bytes = 0;
    friend bool operator==(const Image&, const Image&) = default;
  };
  std::vector<Image> Images;
  friend bool operator==(const WrittenRecords&, const WrittenRecords&) = default;
};

// How the writer stores the strings of a list's texts.
struct ExpectedTextRules {
  // JWS: "^@BM%temp%..." in a text's String2 loses "%temp%" (not in dimensions).
  bool StripTempFromText = false;
};

// The records of an entity list and its block definitions written as
// `version` (the version that goes into the file: for JWS after its version
// rule). The header is left 0; ExpectedJww and ExpectedJws add it.
WrittenRecords ExpectedRecords(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ExpectedTextRules& rules = {});
// A whole document, its header included.
WrittenRecords ExpectedJww(const JwwDocument& doc, std::int32_t version);
WrittenRecords ExpectedJws(const JwsDocument& doc);

// The records expected of a drawing, gathered while it loads: given to
// LoadJwwFromBytes or LoadJwsFromBytes as the observer, it digests each
// record as the writer will store it while the loader has it in hand, so
// that the document need not be gone through again. The header, and the
// records a conversion changed, are added after the load by the ExpectedJww
// and ExpectedJws below.
class ExpectationAtLoad : public RecordVisitor {
 public:
  // `jws`: the drawing is a JWS part (its version rule and text rules).
  explicit ExpectationAtLoad(bool jws);
  ~ExpectationAtLoad() override;
  ExpectationAtLoad(const ExpectationAtLoad&) = delete;
  ExpectationAtLoad& operator=(const ExpectationAtLoad&) = delete;

  void BeginEntityList(std::int32_t version) override;
  void Record(const TEntSen& line) override;
  void Record(const TEntEnko& arc) override;
  void Record(const TEntTen& point) override;
  void Record(const TEntMoji& text) override;
  void Record(const TEntSunpo& dimension) override;
  void Record(const TEntSolid& solid) override;
  void Record(const TEntBlock& block) override;
  void BlockDef(const TEntBlockDef& def) override;

  // What was gathered (once the load succeeded); starts afresh.
  WrittenRecords Take();

 private:
  struct Digests;
  std::unique_ptr<Digests> d_;
};

// The kinds of records (a bit for each EntityKind) a change after the load
// may have touched: in the entity list, and in every block definition.
struct ChangedRecords {
  std::uint8_t EntityKinds = 0;
  std::uint8_t BlockDefKinds = 0;
};

// ExpectedJww and ExpectedJws from what ExpectationAtLoad gathered of `doc`:
// the records of the `changed` kinds digested again from `doc`, and the
// header added. Equal to ExpectedJww(doc, version) (ExpectedJws(doc)) when
// nothing else changed.
WrittenRecords ExpectedJww(const JwwDocument& doc, WrittenRecords gathered,
                           const ChangedRecords& changed);
WrittenRecords ExpectedJws(const JwsDocument& doc, WrittenRecords gathered,
                           const ChangedRecords& changed);

// After the drawing was composed: the images its writer kept (those still
// marked referenced), with their bytes.
void AddWrittenImages(WrittenRecords& records, const BoundImageList& images);

// Empty when `bytes`, read as a JWW (or JWS) file with a fresh document,
// load and hold `records`; otherwise what differs first, for messages. An
// empty Header is not compared (lists built without a document). Every
// byte counts: the reader must end exactly at the end of `bytes`, and what
// the load passes over is held to the form the writer gives it (each class
// tag with its schema word and name, a JWS header's unused bytes).
std::string CheckWrittenJww(std::string_view bytes, const WrittenRecords& records);
std::string CheckWrittenJws(std::string_view bytes, const WrittenRecords& records);

}  // namespace sarumo
