#include "jww/entity_stream.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "jww/archive.h"
#include "jww/attr.h"
#include "jww/dimension.h"
#include "jww/entity_records.h"
#include "jww/stored_form.h"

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
  std::uint16_t Schema = 0;  // a new class
  std::string_view Name;     // a new class
  bool Long = false;         // a back-reference in the long form
  std::uint32_t Stored = 0;  // the long form's index as stored, flag included
  std::uint32_t Index = 0;   // a back-reference; 0 refers to no class
};

ClassTag ReadClassTag(ByteCursor& in, const StreamOptions& options) {
  ClassTag t;
  const std::uint16_t tag = in.U16("class tag");
  if (tag == kNewClassTag) {
    t.IsNew = true;
    t.Schema = in.U16("class schema");  // checked only for the written form
    const std::uint16_t length = in.U16("class name length");
    if (in.Ok() && length > options.ClassNameLimit) {
      in.Fail("class name longer than the name buffer");
      return t;
    }
    t.Name = in.Bytes(length, "class name");
  } else if (tag == kLongReferenceTag) {
    t.Long = true;
    t.Stored = in.U32("class index");
    t.Index = t.Stored & ~kLongReferenceFlag;
  } else if (tag >= kShortReferenceBase) {
    t.Index = tag - kShortReferenceBase;
  }
  return t;
}

// Whether a tag is the one WriteClassTag writes for an object of `kind`
// (kBlockDef for a block definition) with `tags` as they stand.
bool IsWrittenTag(const ClassTag& tag, std::int32_t version, std::int32_t kind,
                  const ClassTagState& tags) {
  const std::uint32_t slot = tags.ClassRegistry[static_cast<std::size_t>(kind)];
  if (slot == 0) {
    return tag.IsNew && tag.Schema == static_cast<std::uint16_t>(version) &&
           tag.Name == kClassNames[static_cast<std::size_t>(kind)];
  }
  if (tag.IsNew || tag.Index != slot) return false;
  return slot < kLongReferenceTag ? !tag.Long
                                  : tag.Long && tag.Stored == (slot | kLongReferenceFlag);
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

// The record reader and writer of each kind, picked by the record's type.
// Each reads into the record it is given, reusing the memory of its strings.
void ReadInto(ByteCursor& in, std::int32_t v, TEntSen& r) { r = ReadLineRecord(in, v); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntEnko& r) { r = ReadArcRecord(in, v); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntTen& r) { r = ReadPointRecord(in, v); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntMoji& r) { ReadTextRecordInto(in, v, r); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntSunpo& r) { ReadDimensionRecordInto(in, v, r); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntSolid& r) { r = ReadSolidRecord(in, v); }
void ReadInto(ByteCursor& in, std::int32_t v, TEntBlock& r) { r = ReadBlockRecord(in, v); }

void WriteFrom(ByteWriter& out, std::int32_t v, const TEntSen& r, const TextWriteRules&) {
  WriteLineRecord(out, v, r);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntEnko& r, const TextWriteRules&) {
  WriteArcRecord(out, v, r);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntTen& r, const TextWriteRules&) {
  WritePointRecord(out, v, r);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntMoji& r, const TextWriteRules& rules) {
  WriteTextRecord(out, v, r, rules);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntSunpo& r, const TextWriteRules&) {
  WriteDimensionRecord(out, v, r);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntSolid& r, const TextWriteRules&) {
  WriteSolidRecord(out, v, r);
}
void WriteFrom(ByteWriter& out, std::int32_t v, const TEntBlock& r, const TextWriteRules&) {
  WriteBlockRecord(out, v, r);
}

// Where the records of a read go. Each target reads the record of `kind`
// itself: into its place in a list, or into one record of each kind that is
// read over and over.
class ListTarget {
 public:
  ListTarget(EntityList& list, RecordVisitor* observer) : list_(list), observer_(observer) {}
  // Appends the record when it was read whole.
  void Read(ByteCursor& in, std::int32_t version, std::int32_t kind) {
    WithRecordsOf(list_, kind, [&](auto& records) {
      records.emplace_back();
      ReadInto(in, version, records.back());
      if (!in.Ok()) {
        records.pop_back();
        return;
      }
      list_.EntityOrder.push_back(TEntRef{kind, static_cast<std::int32_t>(records.size() - 1)});
      if (observer_ != nullptr) observer_->Record(std::as_const(records.back()));
    });
  }

 private:
  EntityList& list_;
  RecordVisitor* observer_;
};

// One record of each kind, read over and over.
struct RecordScratch {
  TEntSen Line;
  TEntEnko Arc;
  TEntTen Point;
  TEntMoji Text;
  TEntSunpo Dimension;
  TEntSolid Solid;
  TEntBlock Block;

  // Reads a record of `kind` into its slot and calls f with it when read whole.
  template <typename F>
  void Read(ByteCursor& in, std::int32_t version, std::int32_t kind, F&& f) {
    auto read = [&](auto& record) {
      ReadInto(in, version, record);
      if (in.Ok()) f(static_cast<const std::decay_t<decltype(record)>&>(record));
    };
    switch (kind) {
      case kLine:
        return read(Line);
      case kArc:
        return read(Arc);
      case kPoint:
        return read(Point);
      case kText:
        return read(Text);
      case kDimension:
        return read(Dimension);
      case kSolid:
        return read(Solid);
      case kBlock:
        return read(Block);
      default:
        return;
    }
  }
};

class VisitTarget {
 public:
  explicit VisitTarget(RecordVisitor& visitor) : visitor_(visitor) {}
  void Read(ByteCursor& in, std::int32_t version, std::int32_t kind) {
    scratch_.Read(in, version, kind, [&](const auto& record) { visitor_.Record(record); });
  }

 private:
  RecordVisitor& visitor_;
  RecordScratch scratch_;
};

class CountTarget {
 public:
  void Read(ByteCursor& in, std::int32_t version, std::int32_t kind) {
    scratch_.Read(in, version, kind, [&](const auto&) { ++kinds_[static_cast<std::size_t>(kind)]; });
  }
  const std::array<std::size_t, 8>& Kinds() const { return kinds_; }

 private:
  std::array<std::size_t, 8> kinds_{};
  RecordScratch scratch_;
};

// One tagged entity object; `kind` receives its kind once its tag names
// one. Nothing tells the length of an object of another class, so such an
// object (or a back-reference no class took) ends the read.
template <typename Target>
bool ReadObject(ByteCursor& in, std::int32_t version, Target& target, ClassTagState& tags,
                const StreamOptions& options, std::int32_t& kind) {
  kind = 0;
  const ClassTag tag = ReadClassTag(in, options);
  if (!in.Ok()) return false;
  if (tag.IsNew) {
    kind = KindOfClassName(tag.Name);
    if (kind == 0) {
      in.Fail("object of an unknown class");
      return false;
    }
  } else {
    kind = KindOfClassIndex(tags, tag.Index);
    if (kind == 0) {
      in.Fail("class back-reference to no entity class");
      return false;
    }
  }
  if (options.WrittenFormOnly && !IsWrittenTag(tag, version, kind, tags)) {
    in.Fail("class tag not in the form it is written");
    return false;
  }
  if (tag.IsNew) tags.ClassRegistry[kind] = tags.ObjectIndex++;
  target.Read(in, version, kind);
  if (!in.Ok()) return false;
  ++tags.ObjectIndex;
  return true;
}

// The `count` objects of a list; a failure is placed in the record it is in.
template <typename Target>
bool ReadListObjects(ByteCursor& in, std::int32_t version, Target& target, ClassTagState& tags,
                     const StreamOptions& options, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t kind = 0;
    if (!ReadObject(in, version, target, tags, options, kind)) {
      in.PlaceFailureInRecord(static_cast<std::uint32_t>(i) + 1, kind);
      return false;
    }
  }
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
// at a time into scratch records, and counts them by kind. With the counts
// the real read sizes each array once; growing them by doubling would, for a
// moment, hold two copies of the largest array beside the file's bytes.
std::array<std::size_t, 8> CountKinds(ByteCursor in, std::int32_t version, ClassTagState tags,
                                      const StreamOptions& options, std::int32_t count) {
  CountTarget counter;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t kind = 0;
    if (!ReadObject(in, version, counter, tags, options, kind)) break;
  }
  return counter.Kinds();
}

bool ReadObjects(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                 const StreamOptions& options, const char* what) {
  std::int32_t count = 0;
  if (!ReadListCount(in, MinObjectSize(version), what, count)) return false;
  list.EntityOrder.reserve(static_cast<std::size_t>(count));
  if (count >= kCountKindsFrom) {
    const auto kinds = CountKinds(in, version, tags, options, count);
    ForEachKind(list, [&](std::int32_t kind, auto& records) {
      records.reserve(kinds[static_cast<std::size_t>(kind)]);
    });
  }
  ListTarget target(list, options.Observer);
  return ReadListObjects(in, version, target, tags, options, count);
}

// One block definition, the `number`th: its own fields into `def`, which
// `begin(def)` receives once read and gives the target its entities are
// read into, then its entities.
template <typename Begin>
bool ReadBlockDef(ByteCursor& in, std::int32_t version, ClassTagState& tags,
                  const StreamOptions& options, std::int32_t number, TEntBlockDef& def,
                  Begin& begin) {
  // Every object of this section is a block definition, whatever its tag
  // names; a new class still takes its number.
  const ClassTag tag = ReadClassTag(in, options);
  if (!in.Ok()) return false;
  if (options.WrittenFormOnly && !IsWrittenTag(tag, version, kBlockDef, tags)) {
    in.Fail("block definition tag not in the form it is written");
    return false;
  }
  if (tag.IsNew) tags.ClassRegistry[kBlockDef] = tags.ObjectIndex++;

  def.Attr = ReadEntityAttr(in, version);
  def.N1 = in.I32("block definition");
  def.N2 = in.I32("block definition");
  def.N3 = in.U32("block definition");
  if (def.N3 & kBlockDefExtendedN3) {
    if (options.WrittenFormOnly) {
      in.Fail("block definition in the extended form, which is never written");
      return false;
    }
    in.Skip(kBlockDefN3Extension, "block definition");
    def.N3 = static_cast<std::uint32_t>(number);
  }
  ReadArchiveStringInto(in, def.Name, "block definition name");
  if (!in.Ok()) return false;
  auto& target = begin(def);

  std::int32_t entities = 0;
  if (!ReadListCount(in, MinObjectSize(version), "block definition entity count", entities)) {
    return false;
  }
  ++tags.ObjectIndex;  // the definition object itself
  target.Reserve(entities);
  return ReadListObjects(in, version, target, tags, options, entities);
}

// The block definition section. `begin(def)` receives each definition's own
// fields once read and gives the target its entities are read into.
template <typename Begin>
bool ReadBlockDefSection(ByteCursor& in, std::int32_t version, ClassTagState& tags,
                         const StreamOptions& options, std::int32_t& count, Begin&& begin) {
  if (!ReadListCount(in, MinBlockDefSize(version), "block definition count", count)) return false;
  TEntBlockDef def;
  for (std::int32_t number = 1; number <= count; ++number) {
    if (!ReadBlockDef(in, version, tags, options, number, def, begin)) {
      in.PlaceFailureInBlockDef(static_cast<std::uint32_t>(number));
      return false;
    }
  }
  return in.Ok();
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

// One tagged entity object. An entry that names no record writes nothing
// (and is not counted: see WrittenEntityCount).
void WriteObject(ByteWriter& out, std::int32_t version, const TEntRef& ref, const EntityList& list,
                 ClassTagState& tags, const StreamOptions& options) {
  if (!NamesRecord(list, ref)) return;
  const TextWriteRules textRules{options.StripTempFromText};
  WithRecordsOf(list, ref.Kind, [&](const auto& records) {
    WriteClassTag(out, version, ref.Kind, tags);
    WriteFrom(out, version, records[static_cast<std::size_t>(ref.Index)], textRules);
  });
  ++tags.ObjectIndex;
}

}  // namespace

bool ReadEntityList(ByteCursor& in, std::int32_t version, EntityList& list, ClassTagState& tags,
                    const StreamOptions& options) {
  list.Clear();
  tags = ClassTagState{};
  if (options.Observer != nullptr) options.Observer->BeginEntityList(version);
  if (ReadObjects(in, version, list, tags, options, "entity count")) return true;
  in.PlaceFailure(FormatSection::kEntityList);
  return false;
}

void WriteEntityList(ByteWriter& out, std::int32_t version, const EntityList& list,
                     ClassTagState& tags, const StreamOptions& options) {
  tags = ClassTagState{};
  WriteArchiveCount(out, WrittenEntityCount(list));
  for (const TEntRef& ref : list.EntityOrder) WriteObject(out, version, ref, list, tags, options);
}

namespace {

// A definition's entities, read into its list.
class DefListTarget : public ListTarget {
 public:
  DefListTarget(EntityList& list, RecordVisitor* observer)
      : ListTarget(list, observer), list_(list) {}
  void Reserve(std::int32_t entities) {
    list_.EntityOrder.reserve(static_cast<std::size_t>(entities));
  }

 private:
  EntityList& list_;
};

class DefVisitTarget : public VisitTarget {
 public:
  using VisitTarget::VisitTarget;
  void Reserve(std::int32_t) {}
};

}  // namespace

bool ReadBlockDefs(ByteCursor& in, std::int32_t version, std::vector<TEntBlockDef>& defs,
                   ClassTagState& tags, const StreamOptions& options) {
  defs.clear();
  std::int32_t count = 0;
  std::optional<DefListTarget> target;
  if (ReadBlockDefSection(in, version, tags, options, count,
                          [&](const TEntBlockDef& def) -> DefListTarget& {
                            if (defs.empty()) defs.reserve(static_cast<std::size_t>(count));
                            defs.push_back(def);
                            if (options.Observer != nullptr) options.Observer->BlockDef(def);
                            target.emplace(defs.back().Entities, options.Observer);
                            return *target;
                          })) {
    return true;
  }
  in.PlaceFailure(FormatSection::kBlockDefs);
  return false;
}

bool VisitEntityList(ByteCursor& in, std::int32_t version, RecordVisitor& visitor,
                     ClassTagState& tags, const StreamOptions& options) {
  tags = ClassTagState{};
  std::int32_t count = 0;
  VisitTarget target(visitor);
  if (ReadListCount(in, MinObjectSize(version), "entity count", count) &&
      ReadListObjects(in, version, target, tags, options, count)) {
    return true;
  }
  in.PlaceFailure(FormatSection::kEntityList);
  return false;
}

bool VisitBlockDefs(ByteCursor& in, std::int32_t version, RecordVisitor& visitor,
                    ClassTagState& tags, const StreamOptions& options) {
  std::int32_t count = 0;
  DefVisitTarget target(visitor);
  if (ReadBlockDefSection(in, version, tags, options, count,
                          [&](const TEntBlockDef& def) -> DefVisitTarget& {
                            visitor.BlockDef(def);
                            return target;
                          })) {
    return true;
  }
  in.PlaceFailure(FormatSection::kBlockDefs);
  return false;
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
    std::string cleaned;
    WriteArchiveString(out, StoredBlockDefName(def.Name, cleaned));
    WriteArchiveCount(out, WrittenEntityCount(def.Entities));
    ++tags.ObjectIndex;  // the definition object itself, before its entities
    for (const TEntRef& ref : def.Entities.EntityOrder) {
      WriteObject(out, version, ref, def.Entities, tags, options);
    }
  }
}

}  // namespace sarumo
