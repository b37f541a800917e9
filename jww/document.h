// A JWW drawing held whole in memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jww/archive.h"
#include "jww/records.h"

namespace sarumo {

struct TLayerGroup {
  std::int32_t N1 = 0, N2 = 0;
  double GroupReal = 0.0;
  std::int32_t N3 = 0;
  ArchiveString Name;
  friend bool operator==(const TLayerGroup&, const TLayerGroup&) = default;
};

struct TLayer {
  std::int32_t N1 = 0, N2 = 0;
  ArchiveString Name;
  friend bool operator==(const TLayer&, const TLayer&) = default;
};

struct TColorExNo {
  std::int32_t N1 = 0, N2 = 0;
  ArchiveString Name;
  std::int32_t N3 = 0, N4 = 0;
  double R1 = 0.0;
  friend bool operator==(const TColorExNo&, const TColorExNo&) = default;
};

struct TLineTypeExNo {
  std::array<std::int32_t, 4> N{};  // N1..N4
  ArchiveString Name;
  std::int32_t N5 = 0;
  std::array<double, 10> R{};  // R1..R10
  friend bool operator==(const TLineTypeExNo&, const TLineTypeExNo&) = default;
};

struct TTableAF {  // entries of TableA and TableF
  double R1 = 0.0, R2 = 0.0, R3 = 0.0;
  std::int32_t N1 = 0;
  friend bool operator==(const TTableAF&, const TTableAF&) = default;
};

struct TTableB {
  std::array<std::int32_t, 4> N{};  // N1..N4
  double R1 = 0.0;
  friend bool operator==(const TTableB&, const TTableB&) = default;
};

struct TTableCE {  // entries of TableC and TableE
  std::array<std::int32_t, 4> N{};
  friend bool operator==(const TTableCE&, const TTableCE&) = default;
};

struct TTableD {
  std::array<std::int32_t, 5> N{};
  friend bool operator==(const TTableD&, const TTableD&) = default;
};

struct THeader {
  std::string Signature;  // the first 8 bytes as read
  std::int32_t Version = 0;
  ArchiveString Memo;
  std::array<std::int32_t, 50> N{};  // N[1]..N[49]; N[0] unused
  std::array<double, 57> R{};        // R[1]..R[56]; R[0] unused
  std::int32_t SplitTens = 0;
  std::int32_t SplitUnits = 0;
  std::array<TTableAF, 8> TableA{};
  friend bool operator==(const THeader&, const THeader&) = default;
};

struct JwwDocument {
  THeader Header;
  std::array<TLayerGroup, 16> LayerGroups{};
  std::array<TLayer, 256> Layers{};  // layer k of group g is entry 16 * g + k
  std::array<TTableB, 10> TableB{};
  std::array<TTableCE, 8> TableC{};
  std::array<TTableD, 5> TableD{};
  std::array<TTableCE, 4> TableE{};
  std::array<TColorExNo, 257> ColorTable{};
  std::array<TLineTypeExNo, 33> LineTypeTable{};
  std::array<TTableAF, 10> TableF{};

  EntityList Entities;
  std::vector<TEntBlockDef> BlockDefs;

  std::int32_t BlockDefCount() const { return static_cast<std::int32_t>(BlockDefs.size()); }
  friend bool operator==(const JwwDocument&, const JwwDocument&) = default;
};

// Sets the initial values: everything zero or empty, except R3, R4, R5, R6,
// R14 and R17 (1.0) and every TableA entry (1.0, 0.0, 0.0, -1).
void ClearJwwDocument(JwwDocument& doc);
// Releases every block definition and entity, then clears.
void FreeJwwDocument(JwwDocument& doc);

}  // namespace sarumo
