#include "convert/verify.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "jws/jws_file.h"
#include "jww/attr.h"
#include "jww/attr_tables.h"
#include "jww/dimension.h"
#include "jww/document.h"
#include "jww/entity_records.h"
#include "jww/entity_stream.h"
#include "jww/header.h"
#include "jww/jww_file.h"

namespace sarumo {
namespace {

constexpr std::int32_t kImageVersion = 700;

// A running digest of a sequence of values. Each step is one-to-one in the
// state for a given value and spreads every bit of it, so that a value that
// differs always changes the digest, and the order counts. Steps are short:
// a drawing's every field goes through one. Value() mixes the state fully.
class Digest {
 public:
  void Add(std::uint64_t v) {
    // The added constant keeps a run of zeros from leaving the state as it was.
    const std::uint64_t z = ((state_ ^ v) + 0x632BE59BD9B4E019ull) * 0x9E3779B97F4A7C15ull;
    state_ = (z << 29) | (z >> 35);
  }
  void Add(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
  }
  // The length first, so that where one string ends and the next begins counts.
  void Add(std::string_view bytes) {
    Add(static_cast<std::uint64_t>(bytes.size()));
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, 8);
      Add(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    Add(tail);
  }
  void Add(const ArchiveString& s) {
    Add(std::uint64_t{s.Wide});
    Add(std::string_view(s.Bytes));
  }
  template <typename T, std::size_t N>
  void Add(const std::array<T, N>& values) {
    for (const T& v : values) Add(v);
  }
  void Add(std::int32_t v) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
  void Add(std::uint32_t v) { Add(std::uint64_t{v}); }
  void Add(std::int16_t v) { Add(static_cast<std::uint64_t>(static_cast<std::uint16_t>(v))); }
  void Add(std::uint16_t v) { Add(std::uint64_t{v}); }
  void Add(std::uint8_t v) { Add(std::uint64_t{v}); }

  std::uint64_t Value() const {
    std::uint64_t z = state_ + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 0;
};

// Every field of each record, in declaration order.
void AddFields(Digest& d, const TEntAttr& a) {
  d.Add(a.AttrLong);
  d.Add(a.PenStyle);
  d.Add(a.PenColor);
  d.Add(a.PenWidth);
  d.Add(a.LayerA);
  d.Add(a.LayerB);
  d.Add(a.AttrShort);
}
void AddFields(Digest& d, const TEntSen& r) {
  AddFields(d, r.Attr);
  d.Add(r.StartX);
  d.Add(r.StartY);
  d.Add(r.EndX);
  d.Add(r.EndY);
}
void AddFields(Digest& d, const TEntEnko& r) {
  AddFields(d, r.Attr);
  d.Add(r.R);
  d.Add(r.N1);
}
void AddFields(Digest& d, const TEntTen& r) {
  AddFields(d, r.Attr);
  d.Add(r.X);
  d.Add(r.Y);
  d.Add(r.Temporary);
  d.Add(r.MarkerCode);
  d.Add(r.MarkerAngle);
  d.Add(r.MarkerScale);
}
void AddFields(Digest& d, const TEntMoji& r) {
  AddFields(d, r.Attr);
  d.Add(r.R);
  d.Add(r.N1);
  d.Add(r.String1);
  d.Add(r.String2);
}
void AddFields(Digest& d, const TEntSolid& r) {
  AddFields(d, r.Attr);
  d.Add(r.R);
  d.Add(r.SolidColor);
}
void AddFields(Digest& d, const TEntBlock& r) {
  AddFields(d, r.Attr);
  d.Add(r.R);
  d.Add(r.N1);
}
void AddFields(Digest& d, const TEntSunpo& r) {
  AddFields(d, r.Attr);
  AddFields(d, r.DimLine);
  AddFields(d, r.DimText);
  d.Add(r.SxfMode);
  AddFields(d, r.SxfLine1);
  AddFields(d, r.SxfLine2);
  for (const TEntTen& p : r.SxfPoint) AddFields(d, p);
}

// What a reader finds of a record after the writer stored it in a file of
// `version`: the writer's normalisations, and 0 in every field the file has
// no room for.
struct WrittenForm {
  std::int32_t Version;
  ExpectedTextRules Texts;

  TEntAttr Attr(std::int32_t kind, const TEntAttr& a) const {
    return NormalisedEntityAttr(Version, kind, a);
  }
  TEntSen operator()(TEntSen r) const {
    r.Attr = Attr(kLine, r.Attr);
    return r;
  }
  TEntEnko operator()(TEntEnko r) const {
    r.Attr = Attr(kArc, r.Attr);
    return r;
  }
  TEntTen operator()(TEntTen r) const {
    r.Attr = Attr(kPoint, r.Attr);
    if (r.Attr.PenStyle != kMarkerPenStyle) {
      r.MarkerCode = 0;
      r.MarkerAngle = 0.0;
      r.MarkerScale = 0.0;
    }
    return r;
  }
  TEntMoji Text(TEntMoji r, bool strip) const {
    r.Attr = Attr(kText, r.Attr);
    r.String1 = CleanStoredText(r.String1);
    r.String2 = CleanStoredText(r.String2);
    if (strip) r.String2 = StripTempFolder(r.String2);
    return r;
  }
  TEntMoji operator()(const TEntMoji& r) const { return Text(r, Texts.StripTempFromText); }
  TEntSolid operator()(TEntSolid r) const {
    r.Attr = Attr(kSolid, r.Attr);
    if (r.Attr.PenColor != attr_tables::kCustomPenColor) r.SolidColor = 0;
    return r;
  }
  TEntBlock operator()(TEntBlock r) const {
    r.Attr = Attr(kBlock, r.Attr);
    return r;
  }
  TEntSunpo operator()(TEntSunpo r) const {
    r.Attr = Attr(kDimension, r.Attr);
    r.DimLine = (*this)(r.DimLine);
    r.DimText = Text(r.DimText, false);  // a dimension's text keeps "%temp%"
    if (Version < kSxfDimensionVersion) {
      r.SxfMode = 0;
      r.SxfLine1 = TEntSen{};
      r.SxfLine2 = TEntSen{};
      r.SxfPoint = {};
      return r;
    }
    r.SxfLine1 = (*this)(r.SxfLine1);
    r.SxfLine2 = (*this)(r.SxfLine2);
    for (TEntTen& p : r.SxfPoint) p = (*this)(p);
    return r;
  }
};

// One list's records, digested as they are (`form` null) or as the writer
// stores them.
WrittenList DigestList(const EntityList& list, const WrittenForm* form) {
  WrittenList out;
  Digest order;
  std::array<Digest, 8> kinds;
  for (const TEntRef& ref : list.EntityOrder) {
    if (!NamesRecord(list, ref)) continue;  // the writer leaves it out
    const auto kind = static_cast<std::size_t>(ref.Kind);
    ++out.Counts[kind];
    order.Add(static_cast<std::uint64_t>(kind));
    WithRecordsOf(list, ref.Kind, [&](const auto& records) {
      const auto& record = records[static_cast<std::size_t>(ref.Index)];
      if (form != nullptr) {
        AddFields(kinds[kind], (*form)(record));
      } else {
        AddFields(kinds[kind], record);
      }
    });
  }
  out.Order = order.Value();
  for (std::size_t k = 0; k < kinds.size(); ++k) out.Kinds[k] = kinds[k].Value();
  return out;
}

std::uint64_t DigestBlockDef(const TEntBlockDef& def, const WrittenForm* form) {
  Digest d;
  AddFields(d, form != nullptr ? NormalisedEntityAttr(form->Version, kBlockDef, def.Attr) : def.Attr);
  d.Add(def.N1);
  d.Add(def.N2);
  d.Add(def.N3);
  d.Add(form != nullptr ? CleanStoredText(def.Name) : def.Name);
  return d.Value();
}

WrittenRecords DigestRecords(const EntityList& entities, const std::vector<TEntBlockDef>& defs,
                             std::int32_t version, const WrittenForm* form) {
  WrittenRecords out;
  out.Version = version;
  out.Entities = DigestList(entities, form);
  out.BlockDefFields.reserve(defs.size());
  out.BlockDefs.reserve(defs.size());
  for (const TEntBlockDef& def : defs) {
    out.BlockDefFields.push_back(DigestBlockDef(def, form));
    out.BlockDefs.push_back(DigestList(def.Entities, form));
  }
  return out;
}

// Digests the records of a written stream as they are read, list by list,
// in the form DigestList gives a list held in memory.
class ListDigest {
 public:
  template <typename Record>
  void Add(std::int32_t kind, const Record& record) {
    const auto k = static_cast<std::size_t>(kind);
    ++list_.Counts[k];
    order_.Add(static_cast<std::uint64_t>(k));
    AddFields(kinds_[k], record);
  }
  WrittenList Finish() {
    list_.Order = order_.Value();
    for (std::size_t k = 0; k < kinds_.size(); ++k) list_.Kinds[k] = kinds_[k].Value();
    WrittenList done = list_;
    *this = ListDigest();
    return done;
  }

 private:
  WrittenList list_;
  Digest order_;
  std::array<Digest, 8> kinds_;
};

class DigestVisitor : public RecordVisitor {
 public:
  explicit DigestVisitor(WrittenRecords& out) : out_(out) {}
  void Record(const TEntSen& r) override { list_.Add(kLine, r); }
  void Record(const TEntEnko& r) override { list_.Add(kArc, r); }
  void Record(const TEntTen& r) override { list_.Add(kPoint, r); }
  void Record(const TEntMoji& r) override { list_.Add(kText, r); }
  void Record(const TEntSunpo& r) override { list_.Add(kDimension, r); }
  void Record(const TEntSolid& r) override { list_.Add(kSolid, r); }
  void Record(const TEntBlock& r) override { list_.Add(kBlock, r); }
  void BlockDef(const TEntBlockDef& def) override {
    EndDefinition();
    out_.BlockDefFields.push_back(DigestBlockDef(def, nullptr));
    inDefinition_ = true;
  }
  // Called once the entity list is read, and once the definitions are.
  void EndEntityList() { out_.Entities = list_.Finish(); }
  void EndDefinition() {
    if (inDefinition_) out_.BlockDefs.push_back(list_.Finish());
    inDefinition_ = false;
  }

 private:
  WrittenRecords& out_;
  ListDigest list_;
  bool inDefinition_ = false;
};

// Reads the object stream of a written file record by record into `got`.
bool DigestStream(ByteCursor& in, std::int32_t version, const StreamOptions& options,
                  WrittenRecords& got) {
  DigestVisitor visitor(got);
  ClassTagState tags;
  if (!VisitEntityList(in, version, visitor, tags, options)) return false;
  visitor.EndEntityList();
  if (!VisitBlockDefs(in, version, visitor, tags, options)) return false;
  visitor.EndDefinition();
  return true;
}

std::string DoesNotLoad(const FormatError& error) {
  return "the written drawing does not load: " + error.Message();
}

class DigestSink : public HeaderFieldSink {
 public:
  void Int(std::int32_t v) override { digest_.Add(v); }
  void Real(double v) override { digest_.Add(v); }
  void Text(const ArchiveString& s) override { digest_.Add(s); }
  std::uint64_t Value() const { return digest_.Value(); }

 private:
  Digest digest_;
};

std::uint64_t JwwHeaderDigest(const JwwDocument& doc, std::int32_t version, bool asWritten) {
  DigestSink sink;
  VisitJwwHeaderFields(doc, version, asWritten, sink);
  // Never 0, which stands for a header not compared.
  return sink.Value() | 1;
}

std::uint64_t DigestJwsHeader(const JwsDocument& doc, bool asWritten) {
  Digest d;
  // A document never loaded is written with the proper signature.
  d.Add(std::string_view(asWritten && doc.Signature.size() != 7 ? "JwsData" : doc.Signature));
  d.Add(doc.R1);
  d.Add(doc.R2);
  d.Add(doc.GroupReal);
  d.Add(doc.N);
  d.Add(doc.R);
  return d.Value() | 1;
}

// Plural names of the kinds, for messages.
const char* KindName(std::size_t kind) {
  static constexpr const char* kNames[] = {"",      "lines",      "arcs",   "points",
                                           "texts", "dimensions", "solids", "block insertions"};
  return kind < std::size(kNames) ? kNames[kind] : "";
}

std::string CompareList(const WrittenList& want, const WrittenList& got, const std::string& where) {
  for (std::size_t kind = kLine; kind <= kBlock; ++kind) {
    if (got.Counts[kind] != want.Counts[kind]) {
      return where + ": " + std::to_string(got.Counts[kind]) + " records of kind " +
             std::to_string(kind) + " instead of " + std::to_string(want.Counts[kind]);
    }
  }
  if (got.Order != want.Order) return where + ": the objects stand in another order";
  for (std::size_t kind = kLine; kind <= kBlock; ++kind) {
    if (got.Kinds[kind] != want.Kinds[kind]) return where + ": the " + KindName(kind) + " differ";
  }
  return {};
}

std::string Compare(const WrittenRecords& want, const WrittenRecords& got) {
  if (got.Version != want.Version) {
    return "version " + std::to_string(got.Version) + " instead of " + std::to_string(want.Version);
  }
  if (want.Header != 0 && got.Header != want.Header) return "the header differs";
  std::string problem = CompareList(want.Entities, got.Entities, "entity list");
  if (!problem.empty()) return problem;
  if (got.BlockDefs.size() != want.BlockDefs.size()) {
    return std::to_string(got.BlockDefs.size()) + " block definitions instead of " +
           std::to_string(want.BlockDefs.size());
  }
  for (std::size_t i = 0; i < got.BlockDefs.size(); ++i) {
    const std::string where = "block definition " + std::to_string(i);
    if (got.BlockDefFields[i] != want.BlockDefFields[i]) return where + " differs";
    problem = CompareList(want.BlockDefs[i], got.BlockDefs[i], where);
    if (!problem.empty()) return problem;
  }
  if (got.Images.size() != want.Images.size()) {
    return std::to_string(got.Images.size()) + " bound images instead of " +
           std::to_string(want.Images.size());
  }
  for (std::size_t i = 0; i < got.Images.size(); ++i) {
    if (!(got.Images[i] == want.Images[i])) return "bound image " + std::to_string(i) + " differs";
  }
  return {};
}

WrittenRecords::Image ImageRecord(const TBindImageType& entry) {
  Digest d;
  d.Add(std::string_view(entry.Bytes));
  return {entry.Name, entry.Size, d.Value()};
}

}  // namespace

WrittenRecords ExpectedRecords(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ExpectedTextRules& rules) {
  const WrittenForm form{version, rules};
  return DigestRecords(entities, blockDefs, version, &form);
}

WrittenRecords ExpectedJww(const JwwDocument& doc, std::int32_t version) {
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, version);
  want.Header = JwwHeaderDigest(doc, version, true);
  return want;
}

WrittenRecords ExpectedJws(const JwsDocument& doc) {
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, JwsWriteVersion(doc.Version),
                                        ExpectedTextRules{true});
  want.Header = DigestJwsHeader(doc, true);
  return want;
}

void AddWrittenImages(WrittenRecords& records, const BoundImageList& images) {
  records.Images.clear();
  for (const TBindImageType& entry : images.BoundImages) {
    if (!entry.Referenced) continue;
    WrittenRecords::Image image = ImageRecord(entry);
    image.Size = static_cast<std::int32_t>(entry.Bytes.size());
    records.Images.push_back(std::move(image));
  }
}

std::string CheckWrittenJww(std::string_view bytes, const WrittenRecords& records) {
  // The header is read into a document of its own; the records are digested
  // as they are read, so that nothing is kept of them.
  auto doc = std::make_unique<JwwDocument>();
  ClearJwwDocument(*doc);
  ByteCursor in(bytes);
  if (!ReadJwwHeader(in, *doc)) {
    if (!in.Ok()) return DoesNotLoad(in.Error());
    return DoesNotLoad(FormatError{UnreadableVersionReason(doc->Header.Version), 8, 0});
  }
  const std::int32_t version = doc->Header.Version;
  WrittenRecords got;
  got.Version = version;
  if (!DigestStream(in, version, StreamOptions{}, got)) return DoesNotLoad(in.Error());
  if (version >= kImageVersion) {
    BoundImageList images;
    if (!ReadBoundImages(in, images)) return DoesNotLoad(in.Error());
    for (const TBindImageType& entry : images.BoundImages) got.Images.push_back(ImageRecord(entry));
  }
  if (records.Header != 0) got.Header = JwwHeaderDigest(*doc, version, false);
  if (records.Version < kImageVersion) got.Images.clear();
  return Compare(records, got);
}

std::string CheckWrittenJws(std::string_view bytes, const WrittenRecords& records) {
  JwsDocument doc;
  FormatError error;
  ByteCursor in(bytes);
  if (!ReadJwsHeader(in, doc, &error)) return DoesNotLoad(error);
  WrittenRecords got;
  got.Version = doc.Version;
  if (!DigestStream(in, doc.Version, JwsStreamOptions(), got)) return DoesNotLoad(in.Error());
  if (records.Header != 0) got.Header = DigestJwsHeader(doc, false);
  return Compare(records, got);
}

}  // namespace sarumo
