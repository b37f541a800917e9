#include "jww/entity_stream.h"

#include <string_view>

#include "jww/archive.h"
#include "jww/attr.h"
#include "jww/dimension.h"
#include "jww/entity_records.h"

namespace sarumo {
namespace {

// Class names by EntityKind; 8 is the block definition.
constexpr std::array<std::string_view, 9> kClassNames = {
    "",           "CDataSen",   "CDataEnko", "CDataTen", "CDataMoji", "CDataSunpou",
    "CDataSolid", "CDataBlock", "CDataList",
};

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kLongReferenceTag = 0x7FFF;
constexpr std::uint16_t kShortReferenceBase = 0x8000;
constexpr std::uint32_t kLongReferenceFlag = 0x80000000u;
constexpr std::uint32_t kBlockDefExtendedN3 = 0x80000000u;
constexpr std::size_t kBlockDefN3Extension = 8;

// The smallest tagged object: a back-reference and a point without marker.
std::size_t MinObjectSize(std::int32_t version) {
  return 2 + EntityAttrSize(version) + 20;
}

// The smallest block definition: back-reference, attributes, N1-N3, an
// empty name and an entity count.
std::size_t MinBlockDefSize(std::int32_t version) {
  return 2 + EntityAttrSize(version) + 12 + 1 + 2;
}

struct ClassTag {
  bool IsNew = false;
  std::string_view Name;    // a new class
  std::uint32_t Index = 0;  // a back-reference; 0 refers to no class
};

ClassTag ReadClassTag(ByteCursor& in, const StreamOptions& options) {
  ClassTag t;
  const std::uint16_t tag = in.U16("class tag");
  if (tag == kNewClassTag) {
    t.IsNew = true;
    in.U16("class schema");  // not checked
    const std::uint16_t length = in.U16("class name length");
    if (in.Ok() && length > options.ClassNameLimit) {
      in.Fail("class name longer than the name buffer");
      return t;
    }
    t.Name = in.Bytes(length, "class name");
  } else if (tag == kLongReferenceTag) {
    t.Index = in.U32("class index") & ~kLongReferenceFlag;
  } else if (tag >= kShortReferenceBase) {
    t.Index = tag - kShortReferenceBase;
  }
  return t;
}

std::int32_t KindOfClassName(std::string_view name) {
  for (std::int32_t k = kLine; k <= kBlock; ++k) {
    if (kClassNames[k] == name) return k;
  }
  return 0;
}

// Slots are compared from kind 1 to 7 and the last equal one wins.
std::int32_t KindOfClassIndex(const ClassTagState& tags, std::uint32_t index) {
  std::int32_t kind = 0;
  if (index == 0) return kind;  // every slot not yet taken holds 0
  for (std::int32_t k = kLine; k <= kBlock; ++k) {
    if (tags.ClassRegistry[k] == index) kind = k;
  }
  return kind;
}

template <typename Record>
void Append(std::vector<Record>& records, Record&& r, std::int32_t kind, EntityList& list) {
  records.push_back(std::move(r));
  list.EntityOrder.push_back(TEntRef{kind, static_cast<std::int32_t>(records.size() - 1)});
}

// Reads the record of `kind` and appends it when it was read whole.
void ReadRecord(ByteCursor& in, std::int32_t version, std::int32_t kind, EntityList& list) {
  switch (kind) {
    case kLine: {
      TEntSen r = ReadLineRecord(in, version);
      if (in.Ok()) Append(list.Lines, std::move(r), kind, list);
      break;
    }
    case kArc: {
      TEntEnko r = ReadArcRecord(in, version);
      if (in.Ok()) Append(list.Arcs, std::move(r), kind, list);
      break;
    }
    case kPoint: {
      TEntTen r = ReadPointRecord(in, version);
      if (in.Ok()) Append(list.Points, std::move(r), kind, list);
      break;
    }
    case kText: {
      TEntMoji r = ReadTextRecord(in, version);
      if (in.Ok()) Append(list.Texts, std::move(r), kind, list);
      break;
    }
    case kDimension: {
      TEntSunpo r = ReadDimensionRecord(in, version);
      if (in.Ok()) Append(list.Dimensions, std::move(r), kind, list);
      break;
    }
    case kSolid: {
      TEntSolid r = ReadSolidRecord(in, version);
      if (in.Ok()) Append(list.Solids, std::move(r), kind, list);
      break;
    }
    case kBlock: {
      TEntBlock r = ReadBlockRecord(in, version);
      if (in.Ok()) Append(list.Blocks, std::move(r), kind, list);
      break;
    }
    default:
      break;
  }
}

// One tagged entity object. Nothing tells the length of an object of
// another class, so such an object (or a back-reference no class took)
// ends the read.
bool ReadObject(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                const StreamOptions& options) {
  const ClassTag tag = ReadClassTag(in, options);
  if (!in.Ok()) return false;
  std::int32_t kind = 0;
  if (tag.IsNew) {
    kind = KindOfClassName(tag.Name);
    if (kind == 0) {
      in.Fail("object of an unknown class");
      return false;
    }
    tags.ClassRegistry[kind] = tags.ObjectIndex++;
  } else {
    kind = KindOfClassIndex(tags, tag.Index);
    if (kind == 0) {
      in.Fail("class back-reference to no entity class");
      return false;
    }
  }
  ReadRecord(in, version, kind, list);
  if (!in.Ok()) return false;
  ++tags.ObjectIndex;
  return true;
}

// Reads a count that sizes a list, refusing one the rest of the data could
// not hold.
bool ReadListCount(ByteCursor& in, std::size_t minItemSize, const char* what, std::int32_t& count) {
  count = ReadArchiveCount(in, what);
  if (!in.Ok()) return false;
  if (count < 0) {
    in.Fail(what);
    return false;
  }
  return in.CanHold(static_cast<std::uint64_t>(count), minItemSize, what);
}

// Lists at least this long are counted by kind before they are read.
constexpr std::int32_t kCountKindsFrom = 4096;

// Reads the next `count` objects from a copy of the cursor and the tags, one
// at a time into a scratch list, and counts them by kind. With the counts the
// real read sizes each array once; growing them by doubling would, for a
// moment, hold two copies of the largest array beside the file's bytes.
std::array<std::size_t, 8> CountKinds(ByteCursor in, std::int32_t version, ClassTagState tags,
                                      const StreamOptions& options, std::int32_t count) {
  std::array<std::size_t, 8> kinds{};
  EntityList scratch;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!ReadObject(in, version, scratch, tags, options)) break;
    ++kinds[static_cast<std::size_t>(scratch.EntityOrder.back().Kind)];
    scratch.EntityOrder.clear();
    scratch.Lines.clear();
    scratch.Arcs.clear();
    scratch.Points.clear();
    scratch.Texts.clear();
    scratch.Dimensions.clear();
    scratch.Solids.clear();
    scratch.Blocks.clear();
  }
  return kinds;
}

bool ReadObjects(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                 const StreamOptions& options, const char* what) {
  std::int32_t count = 0;
  if (!ReadListCount(in, MinObjectSize(version), what, count)) return false;
  list.EntityOrder.reserve(static_cast<std::size_t>(count));
  if (count >= kCountKindsFrom) {
    const auto kinds = CountKinds(in, version, tags, options, count);
    list.Lines.reserve(kinds[kLine]);
    list.Arcs.reserve(kinds[kArc]);
    list.Points.reserve(kinds[kPoint]);
    list.Texts.reserve(kinds[kText]);
    list.Dimensions.reserve(kinds[kDimension]);
    list.Solids.reserve(kinds[kSolid]);
    list.Blocks.reserve(kinds[kBlock]);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (!ReadObject(in, version, list, tags, options)) return false;
  }
  return true;
}

void WriteClassTag(ByteWriter& out, std::int32_t version, std::int32_t kind, ClassTagState& tags) {
  std::uint32_t& slot = tags.ClassRegistry[static_cast<std::size_t>(kind)];
  if (slot == 0) {
    const std::string_view name = kClassNames[static_cast<std::size_t>(kind)];
    out.U16(kNewClassTag);
    out.U16(static_cast<std::uint16_t>(version));
    out.U16(static_cast<std::uint16_t>(name.size()));
    out.Bytes(name);
    slot = tags.ObjectIndex++;
  } else if (slot < kLongReferenceTag) {
    out.U16(static_cast<std::uint16_t>(slot + kShortReferenceBase));
  } else {
    out.U16(kLongReferenceTag);
    out.U32(slot | kLongReferenceFlag);
  }
}

template <typename Record>
const Record* At(const std::vector<Record>& records, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return nullptr;
  return &records[static_cast<std::size_t>(index)];
}

// One tagged entity object. An entry that names no record writes nothing.
void WriteObject(ByteWriter& out, std::int32_t version, const TEntRef& ref, const EntityList& list,
                 ClassTagState& tags, const StreamOptions& options) {
  const TextWriteRules textRules{options.StripTempFromText};
  switch (ref.Kind) {
    case kLine:
      if (const auto* r = At(list.Lines, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteLineRecord(out, version, *r);
        break;
      }
      return;
    case kArc:
      if (const auto* r = At(list.Arcs, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteArcRecord(out, version, *r);
        break;
      }
      return;
    case kPoint:
      if (const auto* r = At(list.Points, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WritePointRecord(out, version, *r);
        break;
      }
      return;
    case kText:
      if (const auto* r = At(list.Texts, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteTextRecord(out, version, *r, textRules);
        break;
      }
      return;
    case kDimension:
      if (const auto* r = At(list.Dimensions, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteDimensionRecord(out, version, *r);
        break;
      }
      return;
    case kSolid:
      if (const auto* r = At(list.Solids, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteSolidRecord(out, version, *r);
        break;
      }
      return;
    case kBlock:
      if (const auto* r = At(list.Blocks, ref.Index)) {
        WriteClassTag(out, version, ref.Kind, tags);
        WriteBlockRecord(out, version, *r);
        break;
      }
      return;
    default:
      return;
  }
  ++tags.ObjectIndex;
}

}  // namespace

bool ReadEntityList(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                    const StreamOptions& options) {
  list.Clear();
  tags = ClassTagState{};
  return ReadObjects(in, version, list, tags, options, "entity count");
}

void WriteEntityList(ByteWriter& out, std::int32_t version, const EntityList& list,
                     ClassTagState& tags, const StreamOptions& options) {
  tags = ClassTagState{};
  WriteArchiveCount(out, list.EntityCount());
  for (const TEntRef& ref : list.EntityOrder) WriteObject(out, version, ref, list, tags, options);
}

bool ReadBlockDefs(ByteCursor& in, std::int32_t version, std::vector<TEntBlockDef>& defs,
                   ClassTagState& tags, const StreamOptions& options) {
  defs.clear();
  std::int32_t count = 0;
  if (!ReadListCount(in, MinBlockDefSize(version), "block definition count", count)) return false;
  defs.reserve(static_cast<std::size_t>(count));
  for (std::int32_t number = 1; number <= count; ++number) {
    // Every object of this section is a block definition, whatever its tag
    // names; a new class still takes its number.
    const ClassTag tag = ReadClassTag(in, options);
    if (tag.IsNew) ++tags.ObjectIndex;

    TEntBlockDef def;
    def.Attr = ReadEntityAttr(in, version);
    def.N1 = in.I32("block definition");
    def.N2 = in.I32("block definition");
    def.N3 = in.U32("block definition");
    if (def.N3 & kBlockDefExtendedN3) {
      in.Skip(kBlockDefN3Extension, "block definition");
      def.N3 = static_cast<std::uint32_t>(number);
    }
    def.Name = ReadArchiveString(in, "block definition name");
    if (!in.Ok()) return false;
    defs.push_back(std::move(def));
    TEntBlockDef& stored = defs.back();

    std::int32_t entities = 0;
    if (!ReadListCount(in, MinObjectSize(version), "block definition entity count", entities)) {
      return false;
    }
    ++tags.ObjectIndex;  // the definition object itself
    stored.Entities.EntityOrder.reserve(static_cast<std::size_t>(entities));
    for (std::int32_t i = 0; i < entities; ++i) {
      if (!ReadObject(in, version, stored.Entities, tags, options)) return false;
    }
  }
  return in.Ok();
}

void WriteBlockDefs(ByteWriter& out, std::int32_t version, const std::vector<TEntBlockDef>& defs,
                    ClassTagState& tags, const StreamOptions& options) {
  WriteArchiveCount(out, static_cast<std::int32_t>(defs.size()));
  for (const TEntBlockDef& def : defs) {
    WriteClassTag(out, version, kBlockDef, tags);
    WriteEntityAttr(out, version, kBlockDef, def.Attr);
    out.I32(def.N1);
    out.I32(def.N2);
    out.U32(def.N3);
    WriteArchiveString(out, CleanStoredText(def.Name));
    WriteArchiveCount(out, def.Entities.EntityCount());
    ++tags.ObjectIndex;  // the definition object itself, before its entities
    for (const TEntRef& ref : def.Entities.EntityOrder) {
      WriteObject(out, version, ref, def.Entities, tags, options);
    }
  }
}

}  // namespace sarumo
