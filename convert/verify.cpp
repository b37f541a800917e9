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

// A point as a reader of the written file sees it: written with the
// writer's rules and read back.
class PointNormaliser {
 public:
  explicit PointNormaliser(std::int32_t version) : version_(version) {}
  void Add(const TEntTen& point) { WritePointRecord(out_, version_, point); }
  void Take(std::vector<TEntTen>& points, std::size_t count) {
    const std::string bytes = out_.Take();
    ByteCursor in(bytes);
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) points.push_back(ReadPointRecord(in, version_));
  }

 private:
  std::int32_t version_;
  ByteWriter out_;
};

WrittenList ExpectedList(const EntityList& list, std::int32_t version) {
  WrittenList want;
  want.Order.reserve(list.EntityOrder.size());
  std::array<std::int32_t, 8> next{};
  PointNormaliser points(version);
  PointNormaliser sxf(version);
  std::size_t pointCount = 0;
  std::size_t sxfCount = 0;
  for (const TEntRef& ref : list.EntityOrder) {
    if (!NamesRecord(list, ref)) continue;
    want.Order.push_back(TEntRef{ref.Kind, next[static_cast<std::size_t>(ref.Kind)]++});
    const auto index = static_cast<std::size_t>(ref.Index);
    if (ref.Kind == kPoint) {
      points.Add(list.Points[index]);
      ++pointCount;
    } else if (ref.Kind == kDimension && version >= kSxfVersion) {
      for (const TEntTen& p : list.Dimensions[index].SxfPoint) sxf.Add(p);
      sxfCount += 4;
    }
  }
  points.Take(want.Points, pointCount);
  sxf.Take(want.SxfPoints, sxfCount);
  return want;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Field by field; reals bit for bit, so that a NaN equals itself.
bool SamePoint(const TEntTen& a, const TEntTen& b) {
  return a.Attr == b.Attr && SameBits(a.X, b.X) && SameBits(a.Y, b.Y) &&
         a.Temporary == b.Temporary && a.MarkerCode == b.MarkerCode &&
         SameBits(a.MarkerAngle, b.MarkerAngle) && SameBits(a.MarkerScale, b.MarkerScale);
}

std::string ComparePoints(const std::vector<TEntTen>& want, const std::vector<TEntTen>& got,
                          const std::string& what) {
  if (want.size() != got.size()) {
    return what + ": " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!SamePoint(want[i], got[i])) return what + " " + std::to_string(i) + " differs";
  }
  return {};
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
  std::array<std::size_t, 8> counts{};
  for (const TEntRef& ref : want.Order) ++counts[static_cast<std::size_t>(ref.Kind)];
  for (std::int32_t kind = kLine; kind <= kBlock; ++kind) {
    const std::size_t have = KindCount(got, kind);
    if (have != counts[static_cast<std::size_t>(kind)]) {
      return where + ": " + std::to_string(have) + " records of kind " + std::to_string(kind) +
             " instead of " + std::to_string(counts[static_cast<std::size_t>(kind)]);
    }
  }
  if (got.EntityOrder != want.Order) return where + ": the objects stand in another order";
  std::string problem = ComparePoints(want.Points, got.Points, where + ": point");
  if (!problem.empty() || version < kSxfVersion) return problem;
  std::vector<TEntTen> sxf;
  sxf.reserve(got.Dimensions.size() * 4);
  for (const TEntSunpo& d : got.Dimensions)
    sxf.insert(sxf.end(), d.SxfPoint.begin(), d.SxfPoint.end());
  return ComparePoints(want.SxfPoints, sxf, where + ": SXF point");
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
