// Damaged drawings made from small whole drawings of each version: every
// prefix, single-byte changes at every offset, and every count and length
// set to its largest values. Each goes through the list read, the load and
// the conversion: it must give a clean false or a correct conversion, never
// a crash, a hang (the test's time limit) or a large allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/drawing_conversion.h"
#include "convert/verify.h"
#include "drawing_fixture.h"
#include "jws/jws_file.h"
#include "jww/jww_file.h"

// Every allocation of this program is counted: the bytes in use and their
// highest value since the last reset.
namespace {
std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};

// Each block carries its size in front of it, in a header as large as the
// alignment new must keep.
constexpr std::size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* Allocate(std::size_t n) {
  char* block = static_cast<char*>(std::malloc(kHeader + n));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = n;
  const std::size_t now = gInUse.fetch_add(n) + n;
  std::size_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return block + kHeader;
}
void Release(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  gInUse.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::EntityBytes;
using test::Pt;

// A count or length in a specimen, and what it may be set to instead
// (replacing its bytes; a longer replacement shifts the rest).
struct Field {
  std::string Name;
  std::size_t Offset;
  std::size_t Width;
  std::vector<std::string> Largest;
};

struct Specimen {
  std::string Name;
  DrawingFormat Format;
  std::string Bytes;
  std::size_t StreamStart = 0;  // where the entity list begins
  // Where damage starts to be tried: the JWW header of 4.20 to 7.00 has one
  // layout, so it is damaged in the 4.20 drawing only.
  std::size_t FirstDamaged = 0;
  std::vector<Field> Fields;
};

const std::vector<std::string> kCountMax = {
    std::string("\xFE\xFF", 2),                  // 65,534: the largest short count
    std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6),  // long count 2^31 - 1
    std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6),  // long count -1
    std::string("\xFF\xFF\x00\x00\x00\x80", 6),  // long count -2^31
};
const std::vector<std::string> kLengthMax = {
    std::string("\xFF\xFD\xFF", 3),                               // narrow, 65,533 bytes
    std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7),               // narrow, 2^32 - 1 bytes
    std::string("\xFF\xFE\xFF\xFF\xFE\xFF", 6),                   // wide, 65,534 characters
    std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10),  // wide, 2^32 - 1 characters
};
const std::vector<std::string> kInt32Max = {
    std::string("\xFF\xFF\xFF\x7F", 4),
    std::string("\xFF\xFF\xFF\xFF", 4),
    std::string("\x00\x00\x00\x80", 4),
};
const std::vector<std::string> kClassNameLengthMax = {
    std::string("\xFF\xFF", 2),
    std::string("\x00\x08", 2),  // 2,048: the JWW name buffer
    std::string("\x01\x08", 2),
};
const std::vector<std::string> kClassReferenceMax = {
    std::string("\xFF\x7F\xFF\xFF\xFF\xFF", 6),  // long back-reference to 2^31 - 1
    std::string("\xFF\x7F\xFF\xFF\xFF\x7F", 6),  // the same without the flag bit
    std::string("\xFE\xFF", 2),                  // short back-reference 0x7FFE
};

// Records the offset of the next field of `b`.
struct Marks {
  Bytes& B;
  std::vector<Field>& Fields;
  void Add(std::string name, std::size_t width, const std::vector<std::string>& largest,
           std::size_t skip = 0) {
    Fields.push_back(Field{std::move(name), B.size() + skip, width, largest});
  }
};

TEntMoji TextRecord(const ArchiveString& s1, const ArchiveString& s2) {
  TEntMoji t = test::Text(5, 5, s2);
  t.String1 = s1;
  return t;
}

// The entity list and block definitions, marking the counts and lengths.
void Stream(Bytes& b, std::int32_t version, std::vector<Field>& fields, bool withImageText) {
  Marks m{b, fields};
  EntityBytes e(b, version);
  const std::int32_t objects = 6 + (withImageText ? 1 : 0);
  m.Add("entity count", 2, kCountMax);
  b.count(objects);
  m.Add("class name length", 2, kClassNameLengthMax, 4);
  e.tag("CDataSen").line(test::Line(0, 0, 10, 10));
  e.tag("CDataTen").point(Pt(1, 1, 1));
  m.Add("class back-reference", 2, kClassReferenceMax);
  e.tag("CDataTen").point(test::Marker(2, 2, 0, -3, 45.0, 2.0));
  // A text: its two strings' lengths are marked.
  e.tag("CDataMoji").attr(test::MakeAttr(1, 1));
  const TEntMoji t = TextRecord("font", "text");
  for (int i = 0; i < 4; ++i) b.f64(t.R[static_cast<std::size_t>(i)]);
  b.i32(t.N1);
  for (int i = 4; i < 8; ++i) b.f64(t.R[static_cast<std::size_t>(i)]);
  m.Add("text String1 length", 1, kLengthMax);
  e.string(t.String1);
  m.Add("text String2 length", 1, kLengthMax);
  e.string(t.String2);
  if (withImageText) e.tag("CDataMoji").text(test::Text(0, 0, "^@BM%temp%pic.bmp,10,10"));
  e.tag("CDataSunpou")
      .dimension(test::Dim(20, {Pt(21, 0, 1), Pt(22, 0, 1), Pt(23, 0, 0), Pt(24, 0, 1)}));
  e.tag("CDataTen").point(Pt(3, 3, 1));

  m.Add("block definition count", 2, kCountMax);
  b.count(1);
  e.tag("CDataList").attr(test::MakeAttr(0, 0));
  b.i32(0).i32(0);
  m.Add("block definition N3", 4, kInt32Max);
  b.u32(0);
  m.Add("block definition name length", 1, kLengthMax);
  e.string("B1");
  m.Add("block definition entity count", 2, kCountMax);
  b.count(1);
  e.tag("CDataTen").point(Pt(4, 4, 1));
}

Specimen JwwSpecimen(std::int32_t version) {
  Specimen s;
  s.Name = "jww" + std::to_string(version);
  s.Format = DrawingFormat::kJww;
  test::JwwBuilder header(version);
  header.Memo("memo").Split(version >= 600 ? 15 : 5);
  Bytes b;
  b.raw(header.Header());
  s.Fields.push_back(Field{"memo length", 12, 1, kLengthMax});
  s.StreamStart = b.size();
  if (version > 420) s.FirstDamaged = s.StreamStart;
  Stream(b, version, s.Fields, version >= 700);
  if (version >= 700) {
    Marks m{b, s.Fields};
    m.Add("image count", 4, kInt32Max);
    b.i32(1);
    m.Add("image name length", 1, kLengthMax);
    b.str("pic.bmp");
    m.Add("image size", 4, kInt32Max);
    b.i32(6).raw(std::string("BM\x06\x00\x00\x00", 6));
  }
  s.Bytes = b.str();
  return s;
}

Specimen JwsSpecimen(std::int32_t version) {
  Specimen s;
  s.Name = "jws" + std::to_string(version);
  s.Format = DrawingFormat::kJws;
  Bytes b;
  b.raw("JwsData").fill(193, '.').i32(version).f64(1.0).f64(2.0);
  for (int g = 0; g < 16; ++g) b.f64(1.0 + g);
  for (int n = 1; n <= 6; ++n) b.i32(n);
  for (int r = 3; r <= 12; ++r) b.f64(r * 0.5);
  s.StreamStart = b.size();
  Stream(b, version, s.Fields, false);
  s.Bytes = b.str();
  return s;
}

// Bytes in use may grow by this much for an input of `size` bytes: the
// records a small drawing holds take a few times its size.
std::size_t AllocationLimit(std::size_t size) {
  return 16 * size + (1u << 20);
}

class DamagedInput : public testing::TestWithParam<std::int32_t> {
 protected:
  void SetUp() override {
    const std::int32_t v = GetParam();
    specimen_ = v < 0 ? JwsSpecimen(-v) : JwwSpecimen(v);
    ASSERT_FALSE(dir_.path().empty());
    source_ = dir_.Sub("in") / (specimen_.Format == DrawingFormat::kJww ? "d.jww" : "d.jws");
    out_ = dir_.Sub("out");
    settings_.MakeMarkers = 1;
    settings_.IncludeBlocks = 1;
    settings_.IncludeSxfDimensions = 1;
  }

  // Lists and loads `bytes` in memory: a false, or (with `convert`) a
  // drawing that converts into one that reads back as meant. With
  // `throughFiles`, the file procedures and the whole conversion run on it
  // too. `what` names the damage in failure messages.
  void Try(std::string_view bytes, const std::string& what, bool throughFiles,
           bool convert = true) {
    ++tried_;
    const std::size_t before = gInUse.load();
    gPeak.store(before);
    bool loaded = false;
    std::string problem;
    if (specimen_.Format == DrawingFormat::kJww) {
      JwwDocument doc;
      ReadJwwListInfoFromBytes(bytes, doc);
      BoundImageList images;
      loaded = LoadJwwFromBytes(bytes, doc, images);
      if (loaded && convert) {
        const std::int32_t version = doc.Header.Version;
        ConvertDrawingPoints(doc.Entities, doc.BlockDefs, version, settings_);
        WrittenRecords want = ExpectedRecords(doc.Entities, doc.BlockDefs, version);
        const std::string out = SaveJwwToBytes(version, doc, images);
        AddWrittenImages(want, images);
        problem = CheckWrittenJww(out, want);
      }
    } else {
      JwsDocument doc;
      loaded = LoadJwsFromBytes(bytes, doc);
      if (loaded && convert) {
        ConvertDrawingPoints(doc.Entities, doc.BlockDefs, doc.Version, settings_);
        WrittenRecords want =
            ExpectedRecords(doc.Entities, doc.BlockDefs, JwsWriteVersion(doc.Version));
        problem = CheckWrittenJws(SaveJwsToBytes(doc.Version, doc), want);
      }
    }
    if (loaded && convert) ++converted_;
    const std::size_t grew = gPeak.load() - before;
    EXPECT_LE(grew, AllocationLimit(bytes.size())) << what;
    EXPECT_EQ(problem, "") << what;
    if (loaded) ++loaded_;
    if (!throughFiles) return;

    ++throughFiles_;
    test::WriteFileBytes(source_, std::string(bytes));
    const fs::path dest = out_ / source_.filename();
    ConversionResult r = ConvertDrawing(specimen_.Format, source_, dest, settings_);
    if (r.Outcome == ConversionOutcome::kLoadFailed) {
      EXPECT_FALSE(fs::exists(dest)) << what;
    } else {
      EXPECT_EQ(r.Outcome, ConversionOutcome::kConverted) << what << ": " << r.Detail;
    }
    EXPECT_EQ(r.Outcome == ConversionOutcome::kConverted, loaded) << what;
    std::error_code ec;
    fs::remove(dest, ec);
    if (specimen_.Format == DrawingFormat::kJww) {
      JwwDocument doc;
      ReadJwwListInfo(source_, doc);
      IsJwwFile(source_);
    } else {
      JwsDocument doc;
      ReadJwsListInfo(source_, doc);
      IsJwsFile(source_);
    }
  }

  void Report(const char* kind) {
    std::printf(
        "[          ] %s %s: %zu tried, %zu loaded, %zu converted, %zu also through files\n",
        specimen_.Name.c_str(), kind, tried_, loaded_, converted_, throughFiles_);
  }

  Specimen specimen_;
  test::ScratchDir dir_;
  fs::path source_;
  fs::path out_;
  ConversionSettings settings_;
  std::size_t tried_ = 0;
  std::size_t loaded_ = 0;
  std::size_t converted_ = 0;
  std::size_t throughFiles_ = 0;
};

// Through files for every so many variants: the whole path costs far more
// than the load, and the load is what the damage reaches.
constexpr std::size_t kFileStride = 97;

TEST_P(DamagedInput, TheWholeDrawingLoadsAndConverts) {
  Try(specimen_.Bytes, "undamaged", true);
  EXPECT_EQ(loaded_, 1u);
}

TEST_P(DamagedInput, EveryPrefix) {
  const std::string& whole = specimen_.Bytes;
  for (std::size_t n = specimen_.FirstDamaged; n < whole.size(); ++n) {
    Try(std::string_view(whole).substr(0, n), "prefix of " + std::to_string(n) + " bytes",
        n % kFileStride == 0 || n + 64 > whole.size());
  }
  Report("prefixes");
  EXPECT_EQ(loaded_, 0u);  // every section is needed
}

// Two values per offset: all bits set and none (or the top bit flipped
// when the byte already holds that value). A drawing whose header was
// changed still loads in most cases, with a header value read as it is;
// converting every one of those would add little but time, so only every
// seventh is converted (every one whose entity stream was changed is).
TEST_P(DamagedInput, SingleByteChanges) {
  std::string bytes = specimen_.Bytes;
  std::size_t n = 0;
  for (std::size_t at = specimen_.FirstDamaged; at < bytes.size(); ++at) {
    const char original = bytes[at];
    const char high = original == '\xFF' ? '\x7F' : '\xFF';
    const char low = original == '\x00' ? '\x80' : '\x00';
    for (char value : {high, low}) {
      bytes[at] = value;
      ++n;
      Try(bytes, "byte " + std::to_string(at) + " set to " + std::to_string(value & 0xFF),
          n % kFileStride == 0, at >= specimen_.StreamStart || n % 7 == 0);
    }
    bytes[at] = original;
  }
  Report("byte changes");
}

TEST_P(DamagedInput, CountsAndLengthsAtTheirLargest) {
  for (const Field& f : specimen_.Fields) {
    for (const std::string& value : f.Largest) {
      std::string bytes = specimen_.Bytes;
      bytes.replace(f.Offset, f.Width, value);
      Try(bytes, f.Name + " set to " + testing::PrintToString(value), true);
    }
  }
  Report("largest counts and lengths");
  EXPECT_GT(tried_, 20u);
}

INSTANTIATE_TEST_SUITE_P(Versions, DamagedInput,
                         testing::Values(230, 351, 420, 600, 700, -351, -420),
                         [](const testing::TestParamInfo<std::int32_t>& p) {
                           return p.param < 0 ? "Jws" + std::to_string(-p.param)
                                              : "Jww" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace sarumo
