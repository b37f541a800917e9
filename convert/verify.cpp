#include "convert/verify.h"

#include <sys/stat.h>

#include <cstring>

#include "jws/jws_file.h"
#include "jww/attr.h"
#include "jww/document.h"
#include "jww/jww_file.h"
#include "util/byte_io.h"

namespace sarumo {
namespace {

constexpr std::int32_t kSxfVersion = 420;
constexpr std::int32_t kImageVersion = 700;

template <typename Record>
bool Names(const std::vector<Record>& records, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < records.size();
}

bool NamesRecord(const EntityList& list, const TEntRef& ref) {
  switch (ref.Kind) {
    case kLine:
      return Names(list.Lines, ref.Index);
    case kArc:
      return Names(list.Arcs, ref.Index);
    case kPoint:
      return Names(list.Points, ref.Index);
    case kText:
      return Names(list.Texts, ref.Index);
    case kDimension:
      return Names(list.Dimensions, ref.Index);
    case kSolid:
      return Names(list.Solids, ref.Index);
    case kBlock:
      return Names(list.Blocks, ref.Index);
    default:
      return false;
  }
}

// A running digest of a sequence of values. Each step mixes the value in
// completely, so that differences do not cancel out and the order counts.
class Digest {
 public:
  void Add(std::uint64_t v) {
    std::uint64_t z = state_ ^ (v + 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = z ^ (z >> 31);
  }
  void AddReal(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
  }
  void AddPoint(const TEntTen& p) {
    const TEntAttr& a = p.Attr;
    Add(a.AttrLong);
    Add((std::uint64_t{a.PenStyle} << 48) | (std::uint64_t{a.PenColor} << 32) |
        (std::uint64_t{a.PenWidth} << 16) | a.LayerA);
    Add((std::uint64_t{a.LayerB} << 16) | a.AttrShort);
    AddReal(p.X);
    AddReal(p.Y);
    Add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Temporary)) << 32) |
        static_cast<std::uint32_t>(p.MarkerCode));
    AddReal(p.MarkerAngle);
    AddReal(p.MarkerScale);
  }
  std::uint64_t Value() const { return state_; }

 private:
  std::uint64_t state_ = 0;
};

// Points as a reader of the written file sees them: written with the
// writer's rules and read back, a batch at a time.
class NormalisedPoints {
 public:
  explicit NormalisedPoints(std::int32_t version) : version_(version) {}
  void Add(const TEntTen& point) {
    WritePointRecord(out_, version_, point);
    if (++pending_ == kBatch) Flush();
  }
  std::uint64_t Finish() {
    Flush();
    return digest_.Value();
  }

 private:
  static constexpr std::size_t kBatch = 1024;
  void Flush() {
    const std::string bytes = out_.Take();
    out_ = ByteWriter();
    ByteCursor in(bytes);
    for (; pending_ > 0; --pending_) digest_.AddPoint(ReadPointRecord(in, version_));
  }

  std::int32_t version_;
  ByteWriter out_;
  std::size_t pending_ = 0;
  Digest digest_;
};

WrittenList ExpectedList(const EntityList& list, std::int32_t version) {
  WrittenList want;
  Digest order;
  NormalisedPoints points(version);
  NormalisedPoints sxf(version);
  for (const TEntRef& ref : list.EntityOrder) {
    if (!NamesRecord(list, ref)) continue;
    ++want.Counts[static_cast<std::size_t>(ref.Kind)];
    order.Add(static_cast<std::uint64_t>(ref.Kind));
    const auto index = static_cast<std::size_t>(ref.Index);
    if (ref.Kind == kPoint) {
      points.Add(list.Points[index]);
    } else if (ref.Kind == kDimension && version >= kSxfVersion) {
      for (const TEntTen& p : list.Dimensions[index].SxfPoint) sxf.Add(p);
    }
  }
  want.Order = order.Value();
  want.Points = points.Finish();
  want.SxfPoints = sxf.Finish();
  return want;
}

std::size_t KindCount(const EntityList& list, std::int32_t kind) {
  switch (kind) {
    case kLine:
      return list.Lines.size();
    case kArc:
      return list.Arcs.size();
    case kPoint:
      return list.Points.size();
    case kText:
      return list.Texts.size();
    case kDimension:
      return list.Dimensions.size();
    case kSolid:
      return list.Solids.size();
    case kBlock:
      return list.Blocks.size();
    default:
      return 0;
  }
}

std::string CompareList(const WrittenList& want, const EntityList& got, std::int32_t version,
                        const std::string& where) {
  for (std::int32_t kind = kLine; kind <= kBlock; ++kind) {
    const std::size_t have = KindCount(got, kind);
    const std::size_t meant = want.Counts[static_cast<std::size_t>(kind)];
    if (have != meant) {
      return where + ": " + std::to_string(have) + " records of kind " + std::to_string(kind) +
             " instead of " + std::to_string(meant);
    }
  }
  // A reader numbers each kind's records in file order, so the kinds in
  // order say it all.
  Digest order;
  for (const TEntRef& ref : got.EntityOrder) order.Add(static_cast<std::uint64_t>(ref.Kind));
  if (order.Value() != want.Order) return where + ": the objects stand in another order";
  Digest points;
  for (const TEntTen& p : got.Points) points.AddPoint(p);
  if (points.Value() != want.Points) return where + ": the points differ";
  if (version < kSxfVersion) return {};
  Digest sxf;
  for (const TEntSunpo& d : got.Dimensions) {
    for (const TEntTen& p : d.SxfPoint) sxf.AddPoint(p);
  }
  if (sxf.Value() != want.SxfPoints) return where + ": the SXF points differ";
  return {};
}

std::string CompareRecords(const WrittenRecords& want, std::int32_t version, const EntityList& got,
                           const std::vector<TEntBlockDef>& gotDefs) {
  if (version != want.Version) {
    return "version " + std::to_string(version) + " instead of " + std::to_string(want.Version);
  }
  std::string problem = CompareList(want.Entities, got, version, "entity list");
  if (!problem.empty()) return problem;
  if (gotDefs.size() != want.BlockDefs.size()) {
    return std::to_string(gotDefs.size()) + " block definitions instead of " +
           std::to_string(want.BlockDefs.size());
  }
  for (std::size_t i = 0; i < gotDefs.size(); ++i) {
    problem = CompareList(want.BlockDefs[i], gotDefs[i].Entities, version,
                          "block definition " + std::to_string(i));
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace

WrittenRecords ExpectedRecords(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version) {
  WrittenRecords want;
  want.Version = version;
  want.Entities = ExpectedList(entities, version);
  want.BlockDefs.reserve(blockDefs.size());
  for (const TEntBlockDef& def : blockDefs)
    want.BlockDefs.push_back(ExpectedList(def.Entities, version));
  return want;
}

void AddWrittenImages(WrittenRecords& records, const BoundImageList& images) {
  records.Images.clear();
  for (const TBindImageType& entry : images.BoundImages) {
    if (!entry.Referenced) continue;
    struct stat st {};
    const std::int32_t size = ::stat(ImageTempPath(images, entry.Name).c_str(), &st) == 0
                                  ? static_cast<std::int32_t>(st.st_size)
                                  : -1;  // gone since it was written: no size can match
    records.Images.emplace_back(entry.Name, size);
  }
}

std::string CheckWrittenJww(std::string_view bytes, const WrittenRecords& records) {
  JwwDocument doc;
  BoundImageList images;  // no folder: the images are read, not kept
  FormatError error;
  if (!LoadJwwFromBytes(bytes, doc, images, &error)) {
    return "the written drawing does not load: " + error.Message();
  }
  std::string problem = CompareRecords(records, doc.Header.Version, doc.Entities, doc.BlockDefs);
  if (!problem.empty() || records.Version < kImageVersion) return problem;
  if (images.BoundImages.size() != records.Images.size()) {
    return std::to_string(images.BoundImages.size()) + " bound images instead of " +
           std::to_string(records.Images.size());
  }
  for (std::size_t i = 0; i < records.Images.size(); ++i) {
    const TBindImageType& got = images.BoundImages[i];
    if (!(got.Name == records.Images[i].first) || got.Size != records.Images[i].second) {
      return "bound image " + std::to_string(i) + " differs";
    }
  }
  return {};
}

std::string CheckWrittenJws(std::string_view bytes, const WrittenRecords& records) {
  JwsDocument doc;
  FormatError error;
  if (!LoadJwsFromBytes(bytes, doc, &error)) {
    return "the written drawing does not load: " + error.Message();
  }
  return CompareRecords(records, doc.Version, doc.Entities, doc.BlockDefs);
}

}  // namespace sarumo
