// The object stream shared by JWW and JWS files: the entity list and the
// block definitions, with their class tags and running object numbering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jww/records.h"
#include "util/byte_io.h"

namespace sarumo {

// Class numbering for one read or one write of a file; it runs from the
// entity list on through the block definitions.
struct ClassTagState {
  // Remembered class index per EntityKind (1..7, and 8 for CDataList); 0
  // means not seen yet. Slot 0 is unused.
  std::array<std::uint32_t, 9> ClassRegistry{};
  std::uint32_t ObjectIndex = 1;
};

class RecordVisitor;

// Differences between the JWW and the JWS use of the stream.
struct StreamOptions {
  std::size_t ClassNameLimit = 2048;  // a longer class name fails the load (JWS: 200)
  // JWS: a text's String2 that begins "^@BM%temp%" is written without "%temp%"
  // (entity list and block definitions; never a dimension's text).
  bool StripTempFromText = false;
  // Accept the stream only in the form this program writes it, as the check
  // of a written drawing reads it: a class is introduced with the file's
  // version as its schema and its own name by the first object of that
  // class and referred back to in the shortest form after that, the block
  // definitions by CDataList; a block definition never has the extended N3.
  // Any other form fails the read.
  bool WrittenFormOnly = false;
  // Told of each record and block definition as ReadEntityList and
  // ReadBlockDefs read it into the list, in file order; null: nobody.
  RecordVisitor* Observer = nullptr;
};

// Each Read* returns in.Ok(); a failure leaves what was read so far in `list`.
// The entity list calls start `tags` afresh; the block definition calls
// continue from where the entity list left it. An object of a class outside
// the seven, a back-reference to no class, a class name longer than
// ClassNameLimit, a negative count or one the remaining bytes cannot hold
// fails the read at that point.
bool ReadEntityList(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                    const StreamOptions& options = {});
void WriteEntityList(ByteWriter& out, std::int32_t version, const EntityList& list, ClassTagState& tags,
                     const StreamOptions& options = {});

bool ReadBlockDefs(ByteCursor& in, std::int32_t version, std::vector<TEntBlockDef>& defs,
                   ClassTagState& tags, const StreamOptions& options = {});
void WriteBlockDefs(ByteWriter& out, std::int32_t version, const std::vector<TEntBlockDef>& defs,
                    ClassTagState& tags, const StreamOptions& options = {});

// Receives the records of a stream one at a time, in file order, instead of
// a list that keeps them. A record is passed only once read whole, and only
// for the length of the call.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  virtual void Record(const TEntSen& line) = 0;
  virtual void Record(const TEntEnko& arc) = 0;
  virtual void Record(const TEntTen& point) = 0;
  virtual void Record(const TEntMoji& text) = 0;
  virtual void Record(const TEntSunpo& dimension) = 0;
  virtual void Record(const TEntSolid& solid) = 0;
  virtual void Record(const TEntBlock& block) = 0;
  // A block definition's own fields (its Entities empty); its records follow.
  virtual void BlockDef(const TEntBlockDef& def) = 0;
  // Before the first record of an entity list: the version of the stream.
  virtual void BeginEntityList(std::int32_t /*version*/) {}
};

// ReadEntityList and ReadBlockDefs for a visitor: the same checks and the
// same failures, with memory for one record of each kind only.
bool VisitEntityList(ByteCursor& in, std::int32_t version, RecordVisitor& visitor,
                     ClassTagState& tags, const StreamOptions& options = {});
bool VisitBlockDefs(ByteCursor& in, std::int32_t version, RecordVisitor& visitor,
                    ClassTagState& tags, const StreamOptions& options = {});

}  // namespace sarumo
