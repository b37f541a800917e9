// In-memory entity records shared by JWW and JWS drawings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jww/archive.h"

namespace sarumo {

// Entity kinds as stored in an entity order list; BlockDef only ever names
// the kind given to the attribute writer for a block definition.
enum EntityKind : std::int32_t {
  kLine = 1,       // CDataSen
  kArc = 2,        // CDataEnko
  kPoint = 3,      // CDataTen
  kText = 4,       // CDataMoji
  kDimension = 5,  // CDataSunpou
  kSolid = 6,      // CDataSolid
  kBlock = 7,      // CDataBlock
  kBlockDef = 8,   // CDataList
};

// The attribute block every entity record begins with. All seven fields are
// held whatever the version; a field absent from the file holds 0.
struct TEntAttr {
  std::uint32_t AttrLong = 0;
  std::uint8_t PenStyle = 0;  // 100 on a point marks a point marker
  std::uint16_t PenColor = 0;
  std::uint16_t PenWidth = 0;  // in the file from version 351 on
  std::uint16_t LayerA = 0;
  std::uint16_t LayerB = 0;
  std::uint16_t AttrShort = 0;
  friend bool operator==(const TEntAttr&, const TEntAttr&) = default;
};

inline constexpr std::uint8_t kMarkerPenStyle = 100;

// Point record. The three marker fields are in the file only when
// Attr.PenStyle is 100; otherwise they hold 0.
struct TEntTen {
  TEntAttr Attr;
  double X = 0.0;
  double Y = 0.0;
  std::int32_t Temporary = 0;  // non-zero: temporary point (仮点); 0: real point (実点)
  std::int32_t MarkerCode = 0;
  double MarkerAngle = 0.0;
  double MarkerScale = 0.0;
  friend bool operator==(const TEntTen&, const TEntTen&) = default;
};

struct TEntSen {  // line
  TEntAttr Attr;
  double StartX = 0.0, StartY = 0.0, EndX = 0.0, EndY = 0.0;
  friend bool operator==(const TEntSen&, const TEntSen&) = default;
};

struct TEntEnko {  // arc: R1..R7 are R[0]..R[6]
  TEntAttr Attr;
  std::array<double, 7> R{};
  std::int32_t N1 = 0;
  friend bool operator==(const TEntEnko&, const TEntEnko&) = default;
};

struct TEntMoji {  // text: R1..R4 are R[0]..R[3], then N1, then R5..R8 are R[4]..R[7]
  TEntAttr Attr;
  std::array<double, 8> R{};
  std::int32_t N1 = 0;
  ArchiveString String1;
  ArchiveString String2;  // the text itself
  friend bool operator==(const TEntMoji&, const TEntMoji&) = default;
};

struct TEntSolid {  // R1..R8 are R[0]..R[7]
  TEntAttr Attr;
  std::array<double, 8> R{};
  std::int32_t SolidColor = 0;  // in the file only when Attr.PenColor is 10
  friend bool operator==(const TEntSolid&, const TEntSolid&) = default;
};

struct TEntBlock {  // block insertion: R1..R5 are R[0]..R[4]
  TEntAttr Attr;
  std::array<double, 5> R{};
  std::int32_t N1 = 0;
  friend bool operator==(const TEntBlock&, const TEntBlock&) = default;
};

// Dimension. The SXF extension (SxfMode to SxfPoint) is in the file from
// version 420 on; SxfPoint[0] to SxfPoint[3] are SxfPoint1 to SxfPoint4.
struct TEntSunpo {
  TEntAttr Attr;
  TEntSen DimLine;
  TEntMoji DimText;
  std::int16_t SxfMode = 0;
  TEntSen SxfLine1;
  TEntSen SxfLine2;
  std::array<TEntTen, 4> SxfPoint{};
  friend bool operator==(const TEntSunpo&, const TEntSunpo&) = default;
};

// One entry of an entity order list: a kind and an index into its array.
struct TEntRef {
  std::int32_t Kind = 0;
  std::int32_t Index = 0;
  friend bool operator==(const TEntRef&, const TEntRef&) = default;
};

// An entity list: the order in which the objects stand in the file, and the
// records of each kind in file order. EntityCount is EntityOrder.size(), and
// each kind's count is its array's size.
struct EntityList {
  std::vector<TEntRef> EntityOrder;
  std::vector<TEntSen> Lines;
  std::vector<TEntEnko> Arcs;
  std::vector<TEntTen> Points;
  std::vector<TEntMoji> Texts;
  std::vector<TEntSunpo> Dimensions;
  std::vector<TEntSolid> Solids;
  std::vector<TEntBlock> Blocks;

  std::int32_t EntityCount() const { return static_cast<std::int32_t>(EntityOrder.size()); }
  // Empties every array and keeps its memory for the next drawing.
  void Clear() {
    EntityOrder.clear();
    Lines.clear();
    Arcs.clear();
    Points.clear();
    Texts.clear();
    Dimensions.clear();
    Solids.clear();
    Blocks.clear();
  }
  friend bool operator==(const EntityList&, const EntityList&) = default;
};

// The one place that maps an entity kind to its records: calls `f` with the
// array of `kind` (1 to 7) and returns true, or returns false for any other
// kind. `List` is EntityList or const EntityList.
template <typename List, typename F>
bool WithRecordsOf(List& list, std::int32_t kind, F&& f) {
  switch (kind) {
    case kLine:
      f(list.Lines);
      return true;
    case kArc:
      f(list.Arcs);
      return true;
    case kPoint:
      f(list.Points);
      return true;
    case kText:
      f(list.Texts);
      return true;
    case kDimension:
      f(list.Dimensions);
      return true;
    case kSolid:
      f(list.Solids);
      return true;
    case kBlock:
      f(list.Blocks);
      return true;
    default:
      return false;
  }
}

// Calls `f(kind, records)` for each of the seven kinds in turn.
template <typename List, typename F>
void ForEachKind(List& list, F&& f) {
  for (std::int32_t kind = kLine; kind <= kBlock; ++kind) {
    WithRecordsOf(list, kind, [&](auto& records) { f(kind, records); });
  }
}

// The number of records of `kind` (0 for a kind outside the seven).
inline std::size_t RecordCount(const EntityList& list, std::int32_t kind) {
  std::size_t n = 0;
  WithRecordsOf(list, kind, [&](const auto& records) { n = records.size(); });
  return n;
}

// True when `ref` names a record of `list`: a kind of the seven and an index
// inside its array. Entries that name none are not written.
inline bool NamesRecord(const EntityList& list, const TEntRef& ref) {
  return ref.Index >= 0 && static_cast<std::size_t>(ref.Index) < RecordCount(list, ref.Kind);
}

// The entries of the order list that the writer writes.
inline std::int32_t WrittenEntityCount(const EntityList& list) {
  std::int32_t n = 0;
  for (const TEntRef& ref : list.EntityOrder) n += NamesRecord(list, ref) ? 1 : 0;
  return n;
}

// Block definition (class CDataList) with its own entity list.
struct TEntBlockDef {
  TEntAttr Attr;
  std::int32_t N1 = 0;
  std::int32_t N2 = 0;
  std::uint32_t N3 = 0;
  ArchiveString Name;
  EntityList Entities;
  friend bool operator==(const TEntBlockDef&, const TEntBlockDef&) = default;
};

}  // namespace sarumo
