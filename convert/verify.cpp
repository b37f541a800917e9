/*
 * Decides whether the bytes of a composed drawing hold the records they should, by comparing
 * digests rather than two documents. One side, the expectation, is digested from records in
 * memory, passed through the functions the writer stores by. The other is digested from the
 * written bytes while a visitor meets each record. Both sides end in a WrittenRecords, and Compare
 * reports the first difference as text. They can agree only if both add the same values in the
 * same order, so a change to what one path digests needs the same change in the other.
 */
#include "convert/verify.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "jws/jws_file.h"
#include "jww/attr.h"
#include "jww/dimension.h"
#include "jww/document.h"
#include "jww/entity_records.h"
#include "jww/entity_stream.h"
#include "jww/header.h"
#include "jww/jww_file.h"
#include "jww/stored_form.h"

namespace sarumo {
namespace {

// From this version on, CheckWrittenJww reads an image section after the block definitions.
constexpr std::int32_t kImageVersion = 700;

// A running digest of a sequence of values. Values are gathered into a small
// block and each block is folded into four independent lanes, so that
// consecutive values do not wait on each other: a drawing's every field goes
// through one. Each lane's step is one-to-one in the lane for a given value
// and one-to-one in the value for a given lane, and the lanes are joined by
// one-to-one mixes and the count of values: so a value that differs always
// changes the digest, and the order counts.
class Digest {
 public:
  // The block is folded as soon as it is full, so held_ is below kBlock between calls and the next
  // write stays inside the array.
  void Add(std::uint64_t v) {
    block_[held_++] = v;
    if (held_ == kBlock) {
      Fold(lanes_, block_.data(), kBlock);
      held_ = 0;
    }
  }
  // The bits are digested, not the number: 0.0 and -0.0 count as different, and a NaN matches a
  // NaN with the same bits.
  void Add(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
  }
  // The length first, so that where one string ends and the next begins counts.
  void Add(std::string_view bytes) {
    Add(static_cast<std::uint64_t>(bytes.size()));
    std::size_t i = 0;
    // A string of 11 bytes adds three values: the length 11, one word of 8 bytes, and a tail
    // holding the last 3.
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, 8);
      Add(word);
    }
    // The tail is added even when nothing is left, so a string of 8 bytes adds 8, its word and 0.
    // The zero padding cannot pass for real zero bytes, because the length went in first.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    Add(tail);
  }
  // The same bytes marked wide and not wide count as different strings.
  void Add(ArchiveStringView s) {
    Add(std::uint64_t{s.Wide});
    Add(s.Bytes);
  }
  // No length is added here, since N is fixed by the type and so is the same on both sides.
  template <typename T, std::size_t N>
  void Add(const std::array<T, N>& values) {
    for (const T& v : values) Add(v);
  }
  // Going through the unsigned type of the same width keeps the sign from spreading: -1 is added
  // as 0xFFFFFFFF, not as 64 set bits.
  void Add(std::int32_t v) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
  void Add(std::uint32_t v) { Add(std::uint64_t{v}); }
  void Add(std::int16_t v) { Add(static_cast<std::uint64_t>(static_cast<std::uint16_t>(v))); }
  void Add(std::uint16_t v) { Add(std::uint64_t{v}); }
  void Add(std::uint8_t v) { Add(std::uint64_t{v}); }

  // Folds the values still held into a copy of the lanes, so the digest can be read and then added
  // to further. After 35 values, 32 are already in lanes_; the other 3 are folded here and the
  // copy's Count becomes 35.
  std::uint64_t Value() const {
    Lanes lanes = lanes_;
    Fold(lanes, block_.data(), held_);
    std::uint64_t z = lanes.Count * 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < 4; ++i) z = Mix(z ^ lanes.Lane[i]);
    return z;
  }

 private:
  // Must stay a multiple of 4: Fold starts each block at lane 0, and its handling of leftover
  // values is meant for the last, short block. Inside Digest this name hides the kBlock that
  // stands for a record kind elsewhere.
  static constexpr std::size_t kBlock = 32;
  struct Lanes {
    std::array<std::uint64_t, 4> Lane{0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                      0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    std::uint64_t Count = 0;
  };

  // Adding a constant, multiplying by an odd number and rotating can each be undone, which makes
  // the step one-to-one; an even multiplier would lose a bit. The rotation brings the top 29 bits
  // down to the bottom, where the next multiplication spreads them again.
  static std::uint64_t Step(std::uint64_t lane, std::uint64_t v) {
    // The added constant keeps a run of zeros from leaving the lane as it was.
    const std::uint64_t z = ((lane ^ v) + 0x632BE59BD9B4E019ull) * 0x9E3779B97F4A7C15ull;
    return (z << 29) | (z >> 35);
  }
  // Each xor with a shifted copy and each odd multiplication can be undone, so different inputs
  // give different outputs.
  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Value i of the block goes into lane i % 4.
  static void Fold(Lanes& lanes, const std::uint64_t* values, std::size_t n) {
    std::uint64_t a = lanes.Lane[0], b = lanes.Lane[1], c = lanes.Lane[2], d = lanes.Lane[3];
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      a = Step(a, values[i]);
      b = Step(b, values[i + 1]);
      c = Step(c, values[i + 2]);
      d = Step(d, values[i + 3]);
    }
    // Up to three values are left when n is not a multiple of 4: with n = 6, values 4 and 5 go
    // into lanes 0 and 1.
    if (i < n) a = Step(a, values[i]);
    if (i + 1 < n) b = Step(b, values[i + 1]);
    if (i + 2 < n) c = Step(c, values[i + 2]);
    lanes.Lane = {a, b, c, d};
    lanes.Count += n;
  }

  Lanes lanes_;
  std::array<std::uint64_t, kBlock> block_{};
  std::size_t held_ = 0;
};

// Every field of each record, in declaration order.
// Narrow fields are packed side by side into one value, which keeps them
// one-to-one.
void AddFields(Digest& d, const TEntAttr& a) {
  // AttrLong takes bits 0 to 31, PenStyle 32 to 39 and PenColor starts at 40. A field that grows
  // wider needs a new place, or its bits would run into its neighbour's.
  d.Add(std::uint64_t{a.AttrLong} | std::uint64_t{a.PenStyle} << 32 |
        std::uint64_t{a.PenColor} << 40);
  // Four fields set 16 bits apart fill this value, so a further field needs an Add of its own.
  d.Add(std::uint64_t{a.PenWidth} | std::uint64_t{a.LayerA} << 16 |
        std::uint64_t{a.LayerB} << 32 | std::uint64_t{a.AttrShort} << 48);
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
  // Both numbers are made unsigned before they are widened: a negative Temporary widened directly
  // would set the whole upper half and hide MarkerCode.
  d.Add(std::uint64_t{static_cast<std::uint32_t>(r.Temporary)} |
        std::uint64_t{static_cast<std::uint32_t>(r.MarkerCode)} << 32);
  d.Add(r.MarkerAngle);
  d.Add(r.MarkerScale);
}
// A text's fields before its strings.
void AddNumbers(Digest& d, const TEntAttr& attr, const TEntMoji& r) {
  // The attribute is passed apart from the text so that AddText can give the normalised one in
  // place of r.Attr without copying the text.
  AddFields(d, attr);
  d.Add(r.R);
  d.Add(r.N1);
}
// Has to add the same values in the same order as WrittenForm::AddText, which digests the expected
// side of a text.
void AddFields(Digest& d, const TEntMoji& r) {
  AddNumbers(d, r.Attr, r);
  d.Add(ArchiveStringView(r.String1));
  d.Add(ArchiveStringView(r.String2));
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
// WrittenForm has its own version of this walk for dimensions; the order of the fields must be the
// same in both.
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
// `version`: every field as jww/stored_form.h gives it, the functions the
// writer stores by.
struct WrittenForm {
  // The version that goes into the file, which for JWS can differ from the one the document was
  // loaded with.
  std::int32_t Version;
  ExpectedTextRules Texts;

  // Digests a record as a reader finds it.
  template <typename Record>
  void Add(Digest& d, const Record& r) const {
    // Serves the kinds that have no overload of their own below. Texts and dimensions do have one,
    // and it is preferred to this template.
    AddFields(d, StoredRecord(Version, r));
  }
  void Add(Digest& d, const TEntMoji& r) const { AddText(d, r, Texts.StripTempFromText); }
  void Add(Digest& d, const TEntSunpo& r) const {
    // Only the dimension's own attribute is normalised as kDimension; the line, text and points
    // inside it each go through the rule of their own kind.
    AddFields(d, NormalisedEntityAttr(Version, kDimension, r.Attr));
    Add(d, r.DimLine);
    AddText(d, r.DimText, false);  // a dimension's text keeps "%temp%"
    // What the document holds in these fields does not go into such a file, so defaults are
    // digested in their place: a mode of 0, two lines and four points. They cannot simply be left
    // out, because AddFields on the read-back side adds them whatever the version, and the two
    // digests would then differ.
    if (!StoresSxfFields(Version)) {
      d.Add(std::int16_t{0});
      AddFields(d, TEntSen{});
      AddFields(d, TEntSen{});
      for (std::size_t i = 0; i < 4; ++i) AddFields(d, TEntTen{});
      return;
    }
    d.Add(r.SxfMode);
    Add(d, r.SxfLine1);
    Add(d, r.SxfLine2);
    for (const TEntTen& p : r.SxfPoint) Add(d, p);
  }
  // stripTemp comes from the caller, not from Texts, because a text on its own and the text inside
  // a dimension follow different rules.
  void AddText(Digest& d, const TEntMoji& r, bool stripTemp) const {
    AddNumbers(d, NormalisedEntityAttr(Version, kText, r.Attr), r);
    const StoredTextStrings strings(r, stripTemp);
    d.Add(strings.String1);
    d.Add(strings.String2);
  }
};

// One list's records, digested as they are (`form` null) or as the writer
// stores them.
WrittenList DigestList(const EntityList& list, const WrittenForm* form) {
  WrittenList out;
  Digest order;
  // Each kind has its own digest, so that CompareList can name the kind that differs and
  // DigestChanged can replace one kind without going through the rest.
  std::array<Digest, 8> kinds;
  for (const TEntRef& ref : list.EntityOrder) {
    if (!NamesRecord(list, ref)) continue;  // the writer leaves it out
    const auto kind = static_cast<std::size_t>(ref.Kind);
    ++out.Counts[kind];
    // Order takes only the kinds. Swapping a line with an arc changes Order, while swapping two
    // lines leaves it alone and changes the digest of the lines.
    order.Add(static_cast<std::uint64_t>(kind));
    // The lambda is generic because the record type differs with the kind; that type picks the
    // AddFields or WrittenForm::Add overload. The index is used without a further test, so the
    // NamesRecord check above must come first.
    WithRecordsOf(list, ref.Kind, [&](const auto& records) {
      const auto& record = records[static_cast<std::size_t>(ref.Index)];
      if (form != nullptr) {
        form->Add(kinds[kind], record);
      } else {
        AddFields(kinds[kind], record);
      }
    });
  }
  out.Order = order.Value();
  for (std::size_t k = 0; k < kinds.size(); ++k) out.Kinds[k] = kinds[k].Value();
  return out;
}

// Covers only the definition's own fields; its entities are digested apart, as a list of their
// own.
std::uint64_t DigestBlockDef(const TEntBlockDef& def, const WrittenForm* form) {
  Digest d;
  AddFields(d, form != nullptr ? NormalisedEntityAttr(form->Version, kBlockDef, def.Attr) : def.Attr);
  d.Add(def.N1);
  d.Add(def.N2);
  d.Add(def.N3);
  // Handed to StoredBlockDefName to work in, and declared here so that it lives until the digest
  // has taken the name.
  std::string cleaned;
  d.Add(form != nullptr ? StoredBlockDefName(def.Name, cleaned) : ArchiveStringView(def.Name));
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
    // The two vectors grow together, so entry i of each belongs to definition i; Compare relies on
    // this.
    out.BlockDefFields.push_back(DigestBlockDef(def, form));
    out.BlockDefs.push_back(DigestList(def.Entities, form));
  }
  return out;
}

// Digests the records of a written stream as they are read, list by list,
// in the form DigestList gives a list held in memory.
class ListDigest {
 public:
  // Digests a record as it is (`form` null) or as the writer stores it.
  template <typename Record>
  void Add(std::int32_t kind, const Record& record, const WrittenForm* form = nullptr) {
    // Counts, Order and the kind's digest must move together here exactly as in DigestList, or
    // equal drawings would compare as different.
    const auto k = static_cast<std::size_t>(kind);
    ++list_.Counts[k];
    order_.Add(static_cast<std::uint64_t>(k));
    if (form != nullptr) {
      form->Add(kinds_[k], record);
    } else {
      AddFields(kinds_[k], record);
    }
  }
  // Closes the list and starts afresh. Without the reset, the records of one list would be counted
  // again in the next; the result is copied out first because the reset clears list_ too.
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

// Sends each record of the stream into the list that is open at the moment. The stream gives no
// event for the end of a list, so DigestStream has to call EndEntityList between the two parts and
// EndDefinition at the end. Records are digested with no form, since what comes out of the file is
// already as stored.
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
    // A definition is known to be over only when the next one starts. With two definitions, the
    // first call closes nothing, the second closes the first, and the final EndDefinition closes
    // the second.
    EndDefinition();
    out_.BlockDefFields.push_back(DigestBlockDef(def, nullptr));
    inDefinition_ = true;
  }
  // Called once the entity list is read, and once the definitions are.
  void EndEntityList() { out_.Entities = list_.Finish(); }
  // Does nothing while no definition is open, so a drawing without definitions gets no empty
  // entry.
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
  // One tag state goes through both parts of the stream, as it does when the writer composes them.
  ClassTagState tags;
  if (!VisitEntityList(in, version, visitor, tags, options)) return false;
  // Must come before the definitions are visited; otherwise the entity list's records would be
  // counted with those of the first definition.
  visitor.EndEntityList();
  if (!VisitBlockDefs(in, version, visitor, tags, options)) return false;
  visitor.EndDefinition();
  return true;
}

std::string DoesNotLoad(const FormatError& error) {
  return "the written drawing does not load: " + error.Message();
}

// The stream as the check reads it: only in the form the writer gives it.
StreamOptions AsWritten(StreamOptions options) {
  options.WrittenFormOnly = true;
  return options;
}

// The reader must end exactly at the end of the written bytes.
std::string BytesAfterTheEnd(const ByteCursor& in) {
  return std::to_string(in.Remaining()) + " bytes after the end of the written drawing";
}

std::vector<std::uint64_t> JwwHeader(const JwwDocument& doc, std::int32_t version,
                                     bool asWritten) {
  std::vector<std::uint64_t> words;
  JwwHeaderWords(doc, version, asWritten, words);
  return words;
}

// With asWritten the signature is the one the writer would store, without it the one the document
// holds. The version is not among the words, as Compare checks it separately. N and R go in whole,
// including entries ReadJwsHeader does not fill, so those must be equal on both sides too.
std::vector<std::uint64_t> JwsHeader(const JwsDocument& doc, bool asWritten) {
  std::vector<std::uint64_t> words;
  AddTextWords(words,
               ArchiveStringView(
                   asWritten ? JwsStoredSignature(doc) : std::string_view(doc.Signature), false));
  AddRealWord(words, doc.R1);
  AddRealWord(words, doc.R2);
  for (double v : doc.GroupReal) AddRealWord(words, v);
  for (std::int32_t v : doc.N) AddIntWord(words, v);
  for (double v : doc.R) AddRealWord(words, v);
  return words;
}

// Plural names of the kinds, for messages.
const char* KindName(std::size_t kind) {
  static constexpr const char* kNames[] = {"",      "lines",      "arcs",   "points",
                                           "texts", "dimensions", "solids", "block insertions"};
  return kind < std::size(kNames) ? kNames[kind] : "";
}

// Counts come first because they give the most exact message. An empty result means that the lists
// agree.
std::string CompareList(const WrittenList& want, const WrittenList& got, const std::string& where) {
  for (std::size_t kind = kLine; kind <= kBlock; ++kind) {
    if (got.Counts[kind] != want.Counts[kind]) {
      return where + ": " + std::to_string(got.Counts[kind]) + " records of kind " +
             std::to_string(kind) + " instead of " + std::to_string(want.Counts[kind]);
    }
  }
  // The counts are equal by now, so a different Order can only mean that the kinds follow one
  // another differently.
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
  if (!want.Header.empty() && got.Header != want.Header) return "the header differs";
  std::string problem = CompareList(want.Entities, got.Entities, "entity list");
  if (!problem.empty()) return problem;
  // Has to precede the loop, which uses one index for both sides.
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

// Size is taken from the entry as it stands, which suits an image read back; AddWrittenImages puts
// the length of the bytes in its place.
WrittenRecords::Image ImageRecord(const TBindImageType& entry) {
  Digest d;
  d.Add(std::string_view(entry.Bytes));
  return {entry.Name, entry.Size, d.Value()};
}

// One kind of a list's records digested again, as DigestList digests them.
std::uint64_t DigestKind(const EntityList& list, std::int32_t kind, const WrittenForm& form) {
  Digest d;
  WithRecordsOf(list, kind, [&](const auto& records) {
    for (const TEntRef& ref : list.EntityOrder) {
      if (ref.Kind != kind || !NamesRecord(list, ref)) continue;
      form.Add(d, records[static_cast<std::size_t>(ref.Index)]);
    }
  });
  return d.Value();
}

// Each bit of kinds stands for one kind: kinds = 8 has bit 3 set, so only kind 3, the points, is
// digested again. Counts and Order stay as gathered, so a change made after the load may alter
// records but must not add, remove or reorder them.
void DigestChanged(WrittenList& want, const EntityList& list, std::uint8_t kinds,
                   const WrittenForm& form) {
  for (std::int32_t kind = kLine; kind <= kBlock; ++kind) {
    if ((kinds >> kind) & 1)
      want.Kinds[static_cast<std::size_t>(kind)] = DigestKind(list, kind, form);
  }
}

WrittenForm FormOf(const WrittenRecords& gathered, bool jws) {
  return WrittenForm{gathered.Version, ExpectedTextRules{jws}};
}

}  // namespace

// The state of one load. BeginEntityList sets Form, each record is digested into List by it, and
// finished lists move to Out.
struct ExpectationAtLoad::Digests {
  bool Jws = false;
  WrittenForm Form{0, {}};
  WrittenRecords Out;
  ListDigest List;
  bool InDefinition = false;

  // Until the first definition starts, the open list is the entity list; after that it belongs to
  // the latest definition.
  void EndList() {
    if (InDefinition) {
      Out.BlockDefs.push_back(List.Finish());
    } else {
      Out.Entities = List.Finish();
    }
  }
};

ExpectationAtLoad::ExpectationAtLoad(bool jws) : d_(std::make_unique<Digests>()) {
  d_->Jws = jws;
}
// Defined here because the unique_ptr needs the complete Digests type to delete it.
ExpectationAtLoad::~ExpectationAtLoad() = default;

// Drops what an earlier load left, so one object can observe several loads; only Jws is carried
// over, as it comes from the constructor. It must come before the first record, since records are
// digested by the Form set here. A JWS drawing of version 300 is gathered as 351.
void ExpectationAtLoad::BeginEntityList(std::int32_t version) {
  const bool jws = d_->Jws;
  *d_ = Digests{};
  d_->Jws = jws;
  d_->Out.Version = jws ? JwsWriteVersion(version) : version;
  d_->Form = FormOf(d_->Out, jws);
}

void ExpectationAtLoad::Record(const TEntSen& r) {
  d_->List.Add(kLine, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntEnko& r) {
  d_->List.Add(kArc, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntTen& r) {
  d_->List.Add(kPoint, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntMoji& r) {
  d_->List.Add(kText, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntSunpo& r) {
  d_->List.Add(kDimension, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntSolid& r) {
  d_->List.Add(kSolid, r, &d_->Form);
}
void ExpectationAtLoad::Record(const TEntBlock& r) {
  d_->List.Add(kBlock, r, &d_->Form);
}

void ExpectationAtLoad::BlockDef(const TEntBlockDef& def) {
  // The first definition closes the entity list, later ones close the definition before them.
  // InDefinition is set only afterwards, or the entity list would land in BlockDefs.
  d_->EndList();
  d_->Out.BlockDefFields.push_back(DigestBlockDef(def, &d_->Form));
  d_->InDefinition = true;
}

WrittenRecords ExpectationAtLoad::Take() {
  // No event marks the end of the drawing, so the last list is still open and is closed here;
  // without definitions, that is the entity list.
  d_->EndList();
  WrittenRecords out = std::move(d_->Out);
  const bool jws = d_->Jws;
  *d_ = Digests{};
  d_->Jws = jws;
  return out;
}

WrittenRecords ExpectedJww(const JwwDocument& doc, WrittenRecords gathered,
                           const ChangedRecords& changed) {
  const WrittenForm form = FormOf(gathered, false);
  DigestChanged(gathered.Entities, doc.Entities, changed.EntityKinds, form);
  // Stops at the shorter of the two. Only the entities inside a definition are digested again: its
  // own name, attribute and numbers stay as gathered at load.
  for (std::size_t i = 0; i < doc.BlockDefs.size() && i < gathered.BlockDefs.size(); ++i) {
    DigestChanged(gathered.BlockDefs[i], doc.BlockDefs[i].Entities, changed.BlockDefKinds, form);
  }
  // Taken from the document now, so header fields changed since the load are expected with their
  // new values.
  gathered.Header = JwwHeader(doc, gathered.Version, true);
  return gathered;
}

WrittenRecords ExpectedJws(const JwsDocument& doc, WrittenRecords gathered,
                           const ChangedRecords& changed) {
  const WrittenForm form = FormOf(gathered, true);
  DigestChanged(gathered.Entities, doc.Entities, changed.EntityKinds, form);
  for (std::size_t i = 0; i < doc.BlockDefs.size() && i < gathered.BlockDefs.size(); ++i) {
    DigestChanged(gathered.BlockDefs[i], doc.BlockDefs[i].Entities, changed.BlockDefKinds, form);
  }
  gathered.Header = JwsHeader(doc, true);
  return gathered;
}

WrittenRecords ExpectedRecords(const EntityList& entities,
                               const std::vector<TEntBlockDef>& blockDefs, std::int32_t version,
                               const ExpectedTextRules& rules) {
  const WrittenForm form{version, rules};
  return DigestRecords(entities, blockDefs, version, &form);
}

WrittenRecords ExpectedJww(const JwwDocument& doc, std::int32_t version) {
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, version);
  want.Header = JwwHeader(doc, version, true);
  return want;
}

WrittenRecords ExpectedJws(const JwsDocument& doc) {
  // The version rule is applied first because attributes and fields are normalised for the version
  // that goes into the file.
  WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, JwsWriteVersion(doc.Version),
                                        ExpectedTextRules{true});
  want.Header = JwsHeader(doc, true);
  return want;
}

void AddWrittenImages(WrittenRecords& records, const BoundImageList& images) {
  // The list is replaced, not extended, so a second call does not double the images.
  records.Images.clear();
  for (const TBindImageType& entry : images.BoundImages) {
    if (!entry.Referenced) continue;
    WrittenRecords::Image image = ImageRecord(entry);
    // The expected size is the number of bytes held, whatever entry.Size says.
    image.Size = static_cast<std::int32_t>(entry.Bytes.size());
    records.Images.push_back(std::move(image));
  }
}

std::string CheckWrittenJww(std::string_view bytes, const WrittenRecords& records) {
  // The header's fields are taken as they are read, and the records are
  // digested as they are read, so that nothing is kept of them.
  ByteCursor in(bytes);
  WrittenRecords got;
  std::int32_t version = 0;
  if (!ReadJwwHeaderWords(in, version, got.Header)) {
    // If the cursor itself has not failed, the version was refused; 8 is its place in the file,
    // given for the message.
    if (!in.Ok()) return DoesNotLoad(in.Error());
    return DoesNotLoad(UnreadableVersionError(version, 8));
  }
  got.Version = version;
  if (!DigestStream(in, version, AsWritten(StreamOptions{}), got)) {
    return DoesNotLoad(in.Error());
  }
  // Goes by the version found in the file, so that the cursor passes the image section before the
  // test for leftover bytes.
  if (version >= kImageVersion) {
    BoundImageList images;
    if (!ReadBoundImages(in, images, true)) return DoesNotLoad(in.Error());
    for (const TBindImageType& entry : images.BoundImages) got.Images.push_back(ImageRecord(entry));
  }
  if (records.Version < kImageVersion) got.Images.clear();
  if (in.Remaining() != 0) return BytesAfterTheEnd(in);
  return Compare(records, got);
}

std::string CheckWrittenJws(std::string_view bytes, const WrittenRecords& records) {
  JwsDocument doc;
  FormatError error;
  ByteCursor in(bytes);
  // The signature is read but not tested here; a wrong one shows up as a header difference when a
  // header is compared.
  if (!ReadJwsHeader(in, doc, &error)) return DoesNotLoad(error);
  // ReadJwsHeader skips these bytes, so they need a test of their own.
  if (!HasJwsHeaderFill(bytes)) return "the unused bytes of the header are not as written";
  WrittenRecords got;
  got.Version = doc.Version;
  if (!DigestStream(in, doc.Version, AsWritten(JwsStreamOptions()), got)) {
    return DoesNotLoad(in.Error());
  }
  if (in.Remaining() != 0) return BytesAfterTheEnd(in);
  if (!records.Header.empty()) got.Header = JwsHeader(doc, false);
  return Compare(records, got);
}

}  // namespace sarumo
