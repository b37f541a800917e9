#include "convert/drawing_conversion.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "drawing_fixture.h"
#include "util/os.h"
#include "jws/jws_file.h"
#include "jww/jww_file.h"
#include "samples.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::Dim;
using test::FixtureDrawing;
using test::Marker;
using test::Pt;

// What a case expects of one point, relative to the point it started as:
// K kept, R plain real point, M marker of the case's code, E marker of the
// case's end-point code, T made temporary.
TEntTen Expect(const TEntTen& in, char op, std::int32_t code, std::int32_t endCode, double scale) {
  switch (op) {
    case 'R':
      return Pt(in.X, in.Y, 0);  // pen style written as 1, no marker fields
    case 'M':
      return Marker(in.X, in.Y, 0, code, 0.0, scale);
    case 'E':
      return Marker(in.X, in.Y, 0, endCode, 0.0, scale);
    case 'T': {
      TEntTen t = in;
      t.Temporary = 1;
      t.MarkerCode = 0;
      t.MarkerAngle = 0.0;
      t.MarkerScale = 0.0;
      return t;
    }
    default:
      return in;
  }
}

// Five points of every sort, one dimension with three temporary SXF points
// and a real one, and a block definition with a temporary and a real point
// and a dimension whose SXF points are all temporary.
FixtureDrawing MatrixDrawing(std::int32_t version) {
  FixtureDrawing d;
  d.Version = version;
  d.Memo = "matrix";
  d.Lines = {test::Line(0, 0, 100, 0)};
  d.Points = {Pt(1, 1, 1), Pt(2, 2, 0), Marker(3, 3, 0, -2, 45.0, 2.0),
              Marker(4, 4, 0, 9, 30.0, 1.5), Marker(5, 5, 5, -3, 45.0, 2.0)};
  d.Dimensions = {Dim(10, {Pt(11, 0, 1), Pt(12, 0, 1), Pt(13, 0, 1), Pt(14, 0, 0)})};
  test::FixtureBlockDef def;
  def.Name = "B1";
  def.Points = {Pt(20, 20, 1), Pt(21, 21, 0)};
  def.Dimensions = {Dim(30, {Pt(31, 0, 1), Pt(32, 0, 1), Pt(33, 0, 1), Pt(34, 0, 1)})};
  d.BlockDefs = {def};
  return d;
}

struct MatrixCase {
  const char* Name;
  std::int32_t Version;
  std::int32_t Direction;
  std::int32_t MakeMarkers;
  std::int32_t Shape;
  double Scale;
  std::int32_t Sxf;
  std::int32_t Blocks;
  std::int32_t ReverseMarkers;
  std::int32_t ReverseEndMarkers;
  // Expected marker codes for this shape.
  std::int32_t Code;
  std::int32_t EndCode;
  // One letter per point (see Expect): entity list, its dimension's SXF
  // points, the block definition's points, and its dimension's SXF points.
  const char* Points;
  const char* DimSxf;
  const char* BlockPoints;
  const char* BlockSxf;
};

const MatrixCase kMatrix[] = {
    {"ForwardPlain600", 600, 0, 0, 0, 1.0, 1, 1, 0, 0, 0, 0, "RKKKR", "RRRK", "RK", "RRRR"},
    {"ForwardMarkers600", 600, 0, 1, 4, 2.5, 1, 1, 0, 0, -5, 2, "MKKKM", "EEMK", "MK", "EEMM"},
    // Markers exist from 3.00 on: older drawings get plain real points.
    {"ForwardMarkersBelow300", 230, 0, 1, 4, 2.5, 1, 1, 0, 0, 0, 0, "RKKKR", "KKKK", "RK", "KKKK"},
    // 3.51 has markers but no SXF points in its dimensions.
    {"ForwardMarkers351", 351, 0, 1, 0, 1.0, 1, 1, 0, 0, -1, 7, "MKKKM", "KKKK", "MK", "KKKK"},
    {"ForwardMarkers420", 420, 0, 1, 6, 3.0, 1, 1, 0, 0, -7, 9, "MKKKM", "EEMK", "MK", "EEMM"},
    {"ForwardWithoutSxf", 600, 0, 0, 0, 1.0, 0, 1, 0, 0, 0, 0, "RKKKR", "KKKK", "RK", "KKKK"},
    {"ForwardWithoutBlocks", 600, 0, 1, 1, 1.0, 1, 0, 0, 0, -2, 3, "MKKKM", "EEMK", "KK", "KKKK"},
    {"ReversePlainOnly", 600, 1, 0, 0, 1.0, 1, 1, 0, 0, 0, 0, "KTKKK", "KKKT", "KT", "KKKK"},
    {"ReverseMarkers", 600, 1, 0, 0, 1.0, 1, 1, 1, 0, 0, 0, "KTTKK", "KKKT", "KT", "KKKK"},
    {"ReverseEndMarkers", 600, 1, 0, 0, 1.0, 1, 1, 0, 1, 0, 0, "KTKTK", "KKKT", "KT", "KKKK"},
    {"ReverseWithoutSxfOrBlocks", 420, 1, 0, 0, 1.0, 0, 0, 1, 1, 0, 0, "KTTTK", "KKKK", "KK",
     "KKKK"},
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
  *os << c.Name;
}

ConversionSettings SettingsOf(const MatrixCase& c) {
  ConversionSettings s;
  s.Direction = c.Direction;
  s.MakeMarkers = c.MakeMarkers;
  s.MarkerShape = c.Shape;
  s.DisplayScale = c.Scale;
  s.IncludeSxfDimensions = c.Sxf;
  s.IncludeBlocks = c.Blocks;
  s.ReverseMarkers = c.ReverseMarkers;
  s.ReverseEndMarkers = c.ReverseEndMarkers;
  return s;
}

FixtureDrawing Expected(const MatrixCase& c) {
  FixtureDrawing d = MatrixDrawing(c.Version);
  auto apply = [&](TEntTen& p, char op) { p = Expect(p, op, c.Code, c.EndCode, c.Scale); };
  for (std::size_t i = 0; i < d.Points.size(); ++i) apply(d.Points[i], c.Points[i]);
  for (std::size_t i = 0; i < 4; ++i) apply(d.Dimensions[0].SxfPoint[i], c.DimSxf[i]);
  for (std::size_t i = 0; i < 2; ++i) apply(d.BlockDefs[0].Points[i], c.BlockPoints[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    apply(d.BlockDefs[0].Dimensions[0].SxfPoint[i], c.BlockSxf[i]);
  }
  return d;
}

class ConversionMatrix : public testing::TestWithParam<std::tuple<MatrixCase, DrawingFormat>> {};

TEST_P(ConversionMatrix, WritesTheConvertedRecords) {
  const auto& [c, format] = GetParam();
  test::ScratchDir dir;
  const bool jww = format == DrawingFormat::kJww;
  const fs::path source = dir.Sub("in") / (jww ? "m.jww" : "m.jws");
  const fs::path dest = dir.Sub("out") / source.filename();
  FixtureDrawing input = MatrixDrawing(c.Version);
  test::WriteFileBytes(source, jww ? test::FixtureJww(input) : test::FixtureJws(input));

  ConversionResult result = ConvertDrawing(format, source, dest, SettingsOf(c));

  ASSERT_EQ(result.Outcome, ConversionOutcome::kConverted) << result.Detail;
  FixtureDrawing want = Expected(c);
  EXPECT_EQ(test::ReadFileBytes(dest), jww ? test::FixtureJww(want) : test::FixtureJws(want));
  EXPECT_TRUE(result.Backup.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionMatrix,
                         testing::Combine(testing::ValuesIn(kMatrix),
                                          testing::Values(DrawingFormat::kJww,
                                                          DrawingFormat::kJws)),
                         [](const testing::TestParamInfo<ConversionMatrix::ParamType>& param) {
                           return std::string(std::get<0>(param.param).Name) +
                                  (std::get<1>(param.param) == DrawingFormat::kJww ? "Jww" : "Jws");
                         });

// The members pick their direction themselves, whatever the settings say.
TEST(DrawingConversion, MembersFollowTheirOwnDirection) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1), Pt(2, 2, 0)};
  test::WriteFileBytes(dir / "a.jww", test::FixtureJww(d));
  test::WriteFileBytes(dir / "a.jws", test::FixtureJws(d));
  ConversionSettings reverse;
  reverse.Direction = 1;
  ConversionSettings forward;

  FixtureDrawing toReal = d;
  toReal.Points[0] = Pt(1, 1, 0);
  FixtureDrawing toTemporary = d;
  toTemporary.Points[1] = Pt(2, 2, 1);

  ASSERT_EQ(ConvertJwwToReal(dir / "a.jww", dir.Sub("1") / "a.jww", reverse).Outcome,
            ConversionOutcome::kConverted);
  EXPECT_EQ(test::ReadFileBytes(dir / "1" / "a.jww"), test::FixtureJww(toReal));
  ASSERT_EQ(ConvertJwwToTemporary(dir / "a.jww", dir.Sub("2") / "a.jww", forward).Outcome,
            ConversionOutcome::kConverted);
  EXPECT_EQ(test::ReadFileBytes(dir / "2" / "a.jww"), test::FixtureJww(toTemporary));
  ASSERT_EQ(ConvertJwsToReal(dir / "a.jws", dir.Sub("3") / "a.jws", reverse).Outcome,
            ConversionOutcome::kConverted);
  EXPECT_EQ(test::ReadFileBytes(dir / "3" / "a.jws"), test::FixtureJws(toReal));
  ASSERT_EQ(ConvertJwsToTemporary(dir / "a.jws", dir.Sub("4") / "a.jws", forward).Outcome,
            ConversionOutcome::kConverted);
  EXPECT_EQ(test::ReadFileBytes(dir / "4" / "a.jws"), test::FixtureJws(toTemporary));
}

// A JWS part of version 3.00 is written as 3.51, with 15-byte attribute
// blocks; its points are converted as markers (3.00 has them).
TEST(DrawingConversion, JwsOfVersion300IsWrittenAs351) {
  test::ScratchDir dir;
  FixtureDrawing in;
  in.Version = 300;
  in.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "p.jws", test::FixtureJws(in));
  ConversionSettings s;
  s.MakeMarkers = 1;
  s.MarkerShape = 2;
  s.DisplayScale = 0.5;

  ASSERT_EQ(ConvertJwsToReal(dir / "p.jws", dir.Sub("out") / "p.jws", s).Outcome,
            ConversionOutcome::kConverted);

  FixtureDrawing want;
  want.Version = 351;
  want.Points = {Marker(1, 1, 0, -3, 0.0, 0.5)};
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "p.jws"), test::FixtureJws(want));
}

// A 7.00 drawing keeps the image a text refers to through the conversion.
TEST(DrawingConversion, BoundImageSurvivesTheConversion) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Version = 700;
  d.Points = {Pt(1, 1, 1)};
  d.Texts = {test::Text(0, 0, "^@BM%temp%pic.bmp,10,10")};
  d.Images = {{"pic.bmp", std::string("BM\x06\x00\x00\x00", 6)}};
  test::WriteFileBytes(dir / "img.jww", test::FixtureJww(d));

  ConversionResult r = ConvertJwwToReal(dir / "img.jww", dir.Sub("out") / "img.jww", {});

  ASSERT_EQ(r.Outcome, ConversionOutcome::kConverted) << r.Detail;
  FixtureDrawing want = d;
  want.Points[0] = Pt(1, 1, 0);
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "img.jww"), test::FixtureJww(want));
}

TEST(DrawingConversion, ReportsProgressBeforeLoading) {
  test::ScratchDir dir;
  test::WriteFileBytes(dir / "bad.jww", "JwwData.");  // too short to load
  std::vector<std::string> texts;
  ConversionContext context;
  context.Progress = [&texts](const std::string& t) { texts.push_back(t); };

  ConvertJwwToReal(dir / "bad.jww", dir / "out.jww", {}, context);

  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "ファイル「" + PathText(dir / "bad.jww") + "」→「" +
                          PathText(dir / "out.jww") + "」変換中です。");
}

// Loading fails: nothing in the destination folder changes, .BAK included.
TEST(DrawingConversion, FailedLoadLeavesTheDestinationAlone) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1), Pt(2, 2, 1)};
  std::string whole = test::FixtureJww(d);
  test::WriteFileBytes(dir / "plan.jww", whole.substr(0, whole.size() - 20));  // cut in a point
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  test::WriteFileBytes(out / "plan.BAK", "older backup");

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {});

  EXPECT_EQ(r.Outcome, ConversionOutcome::kLoadFailed);
  EXPECT_FALSE(r.Detail.empty());
  EXPECT_EQ(test::ReadFileBytes(out / "plan.jww"), "previous drawing");
  EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "older backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

// Saving fails part-way (a full disk): the previous file stays where it is,
// no backup is made, and nothing half-written is left.
TEST(DrawingConversion, FailedSaveLeavesThePreviousFile) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jws", test::FixtureJws(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jws", "previous part");
  test::WriteFileBytes(out / "plan.BAK", "older backup");
  const auto before = test::FolderContents(out);
  FileWriter failing(100);
  ConversionContext context;
  context.Writer = &failing;

  ConversionResult r = ConvertJwsToReal(dir / "plan.jws", out / "plan.jws", {}, context);

  EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
  EXPECT_EQ(r.Detail, "could not write " + PathText(out / "plan.jws") + ": " + os::DiskFullText());
  EXPECT_TRUE(r.Backup.empty());
  EXPECT_EQ(test::FolderContents(out), before);
}

// The previous file cannot be moved to its backup name (a folder of that
// name is in the way, as an open file is on some systems): the drawing is
// not converted, the result says why, and the folder is as it was.
TEST(DrawingConversion, BackupThatCannotBeMadeKeepsThePreviousFile) {
  for (bool inBatch : {false, true}) {
    SCOPED_TRACE(inBatch ? "in a batch" : "alone");
    test::ScratchDir dir;
    FixtureDrawing d;
    d.Points = {Pt(1, 1, 1)};
    test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
    const fs::path out = dir.Sub("out");
    test::WriteFileBytes(out / "plan.jww", "previous drawing");
    test::WriteFileBytes(dir.Sub("out/plan.BAK") / "inside", "user's file");
    const auto before = test::FolderContents(out);
    BackupLog log;
    ConversionContext context;
    if (inBatch) context.Backups = &log;

    ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

    EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
    const std::string says =
        "cannot keep the previous file as " + PathText(out / "plan.BAK") + ": ";
    EXPECT_EQ(r.Detail.substr(0, says.size()), says);
    EXPECT_GT(r.Detail.size(), says.size());  // and the system's reason
    EXPECT_TRUE(r.Backup.empty());
    EXPECT_EQ(test::FolderContents(out), before);
    EXPECT_TRUE(log.Made().empty());
  }
}

// A writer that flushes each file, on a disk whose folder flush fails: the
// new file is in place and the previous one is its backup, but the result
// does not claim success.
TEST(DrawingConversion, FlushThatFailsIsNotSuccess) {
  class FolderFlushFails : public DiskSync {
   public:
    bool Folder(const fs::path&, std::string& why) const override {
      why = "I/O error";
      return false;
    }
  } sync;
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  const FileWriter writer(FileWriter::kNoFailure, true, &sync);
  ConversionContext context;
  context.Writer = &writer;

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

  EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
  EXPECT_EQ(r.Detail,
            "the file was written but is not known to be safely on disk (the folder could not be "
            "flushed to disk: I/O error)");
  EXPECT_EQ(r.Backup, out / "plan.BAK");
  d.Points[0] = Pt(1, 1, 0);
  EXPECT_EQ(test::FolderContents(out), (std::map<std::string, std::string>{
                               {"plan.jww", test::FixtureJww(d)}, {"plan.BAK", "previous drawing"}}));
}

// Running out of memory while the drawing is written fails that save only.
TEST(DrawingConversion, OutOfMemoryWhileWritingFailsTheSave) {
  class NoMemory : public FileWriter {
   public:
    StagedFile Stage(const fs::path&, std::string_view) const override { throw std::bad_alloc(); }
  } writer;
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  ConversionContext context;
  context.Writer = &writer;

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

  EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
  EXPECT_EQ(r.Detail, "not enough memory");
  EXPECT_EQ(test::FolderContents(out), (std::map<std::string, std::string>{{"plan.jww", "previous drawing"}}));
}

// A writer that reports success but leaves other bytes than it was given,
// as a faulty disk or file system might.
class AlteringWriter : public FileWriter {
 public:
  enum class Change { kFlipByte, kDropLastByte, kAddByte, kNothingWritten };
  explicit AlteringWriter(Change change) : change_(change) {}
  StagedFile Stage(const fs::path& path, std::string_view bytes) const override {
    std::string altered(bytes);
    switch (change_) {
      case Change::kFlipByte:
        altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 0x01);
        break;
      case Change::kDropLastByte:
        altered.pop_back();
        break;
      case Change::kAddByte:
        altered.push_back('\0');
        break;
      case Change::kNothingWritten:
        altered.clear();
        break;
    }
    return FileWriter::Default().Stage(path, altered);
  }

 private:
  Change change_;
};

// The written file does not hold what was written into it: it is removed
// before anything else is touched, so the previous destination file stays
// where it was, and the result says so.
TEST(DrawingConversion, WrittenFileThatDiffersIsUndone) {
  using Change = AlteringWriter::Change;
  for (Change change :
       {Change::kFlipByte, Change::kDropLastByte, Change::kAddByte, Change::kNothingWritten}) {
    for (bool previous : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "change " << static_cast<int>(change) << (previous ? ", previous file" : ""));
      test::ScratchDir dir;
      FixtureDrawing d;
      d.Points = {Pt(1, 1, 1)};
      test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
      const fs::path out = dir.Sub("out");
      if (previous) test::WriteFileBytes(out / "plan.jww", "previous drawing");
      const AlteringWriter writer(change);
      ConversionContext context;
      context.Writer = &writer;

      ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

      EXPECT_EQ(r.Outcome, ConversionOutcome::kVerifyFailed);
      EXPECT_FALSE(r.Detail.empty());
      EXPECT_TRUE(r.Backup.empty());
      if (previous) {
        EXPECT_EQ(test::ReadFileBytes(out / "plan.jww"), "previous drawing");
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
      } else {
        EXPECT_TRUE(fs::is_empty(out));
      }
    }
  }
}

// Real drawings: with markers on, every temporary point (in the entity list
// and in block definitions) becomes a real "＊" marker of scale 1 at the same
// place; every other record, and the header but for the two values the
// writer always resets, reads back as it was.
TEST(DrawingConversion, RealDrawingsChangeOnlyTheirTemporaryPoints) {
  auto files = test::SampleJwwFiles();
  SARUMO_REQUIRE_SAMPLES(files);
  test::ScratchDir dir;
  ConversionSettings s;
  s.MakeMarkers = 1;
  std::size_t converted = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(PathText(file));
    const fs::path out = dir / "out.jww";
    ASSERT_EQ(ConvertJwwToReal(file, out, s).Outcome, ConversionOutcome::kConverted);
    JwwDocument before, after;
    BoundImageList images;
    ASSERT_TRUE(LoadJww(file, before, images));
    ASSERT_TRUE(LoadJww(out, after, images));

    auto check = [&converted](const std::vector<TEntTen>& was, const std::vector<TEntTen>& is) {
      ASSERT_EQ(was.size(), is.size());
      for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i].Temporary == 0) {
          EXPECT_EQ(is[i], was[i]);
          continue;
        }
        ++converted;
        TEntTen want = was[i];
        want.Attr.PenStyle = 100;
        want.Temporary = 0;
        want.MarkerCode = -1;
        want.MarkerAngle = 0.0;
        want.MarkerScale = 1.0;
        EXPECT_EQ(is[i], want);
      }
    };
    check(before.Entities.Points, after.Entities.Points);
    ASSERT_EQ(before.BlockDefs.size(), after.BlockDefs.size());
    for (std::size_t b = 0; b < before.BlockDefs.size(); ++b) {
      check(before.BlockDefs[b].Entities.Points, after.BlockDefs[b].Entities.Points);
      before.BlockDefs[b].Entities.Points = after.BlockDefs[b].Entities.Points;
    }
    before.Entities.Points = after.Entities.Points;
    for (int n = 3; n <= 16; ++n) before.Header.N[static_cast<std::size_t>(n)] = 0;
    before.Header.N[22] = 0;
    EXPECT_TRUE(before == after);
  }
  EXPECT_GT(converted, 0u);  // some samples hold temporary points
}

// Outside a batch (and for a backup the batch did not make) an older
// .BAK is replaced: plan.jww and plan.BAK give the converted plan.jww and
// the previous plan.jww as plan.BAK.
TEST(BackupExisting, ReplacesAnOlderBackup) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  test::WriteFileBytes(out / "plan.BAK", "older backup");

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {});

  ASSERT_EQ(r.Outcome, ConversionOutcome::kConverted);
  EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "previous drawing");
  d.Points[0] = Pt(1, 1, 0);
  EXPECT_EQ(test::ReadFileBytes(out / "plan.jww"), test::FixtureJww(d));
  EXPECT_EQ(r.Backup, out / "plan.BAK");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

// At each step by which a new drawing takes the name of a previous one, the
// name holds a whole drawing, the previous one until the last step; the
// backup holds the previous drawing once it is in place.
class StepWatcher : public FileWriter {
 public:
  StepWatcher(fs::path destination, fs::path backup)
      : destination_(std::move(destination)), backup_(std::move(backup)) {}
  void Reached(Step step) const override {
    seen_.push_back({step, test::ReadFileBytes(destination_), test::ReadFileBytes(backup_)});
  }
  struct Seen {
    Step At;
    std::string Destination;
    std::string Backup;
  };
  mutable std::vector<Seen> seen_;

 private:
  fs::path destination_;
  fs::path backup_;
};

TEST(BackupExisting, TheNameAlwaysHoldsADrawing) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  test::WriteFileBytes(out / "plan.BAK", "older backup");
  const StepWatcher watcher(out / "plan.jww", out / "plan.BAK");
  ConversionContext context;
  context.Writer = &watcher;

  ConversionResult r = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);

  ASSERT_EQ(r.Outcome, ConversionOutcome::kConverted) << r.Detail;
  d.Points[0] = Pt(1, 1, 0);
  const std::string converted = test::FixtureJww(d);
  using Step = FileWriter::Step;
  ASSERT_EQ(watcher.seen_.size(), 3u);
  const std::tuple<Step, std::string, std::string> want[] = {
      {Step::kBackupStaged, "previous drawing", "older backup"},
      {Step::kBackupInPlace, "previous drawing", "previous drawing"},
      {Step::kInPlace, converted, "previous drawing"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watcher.seen_[i].At, std::get<0>(want[i]));
    EXPECT_EQ(watcher.seen_[i].Destination, std::get<1>(want[i]));
    EXPECT_EQ(watcher.seen_[i].Backup, std::get<2>(want[i]));
  }
}

TEST(BackupExisting, NothingToBackUp) {
  test::ScratchDir dir;
  fs::path backup = "unset";
  EXPECT_TRUE(BackupExisting(dir / "none.jww", nullptr, &backup));
  EXPECT_TRUE(backup.empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(BackupExisting, BackupNames) {
  EXPECT_EQ(BackupPath("/d/a.jww"), fs::path("/d/a.BAK"));
  EXPECT_EQ(BackupPath("/d/a.b.JWS"), fs::path("/d/a.b.BAK"));
  EXPECT_EQ(BackupPath("/d/noext"), fs::path("/d/noext.BAK"));
}

// A JWW and a JWS drawing of one base name, converted in one batch into a
// folder holding both: the second backup must not replace the first. It
// takes the first free of .BK1 to .BK9; names in use from before are left.
TEST(BackupExisting, SameBatchUsesTheFirstFreeBkName) {
  struct Case {
    const char* Name;
    std::vector<std::string> Existing;  // .BKn files there before the batch
    const char* Expected;               // where plan.jws's previous file goes
  };
  const Case cases[] = {
      {"NoneBefore", {}, "plan.BK1"},
      {"Bk1Taken", {"plan.BK1"}, "plan.BK2"},
      {"GapIsUsed", {"plan.BK1", "plan.BK3"}, "plan.BK2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ScratchDir dir;
    FixtureDrawing d;
    d.Points = {Pt(1, 1, 1)};
    test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
    test::WriteFileBytes(dir / "plan.jws", test::FixtureJws(d));
    const fs::path out = dir.Sub("out");
    test::WriteFileBytes(out / "plan.jww", "previous drawing");
    test::WriteFileBytes(out / "plan.jws", "previous part");
    test::WriteFileBytes(out / "plan.BAK", "user's old backup");
    for (const std::string& name : c.Existing) test::WriteFileBytes(out / PathFromText(name), "kept " + name);

    BackupLog log;
    ConversionContext context;
    context.Backups = &log;
    ConversionResult first = ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context);
    ConversionResult second = ConvertJwsToReal(dir / "plan.jws", out / "plan.jws", {}, context);

    ASSERT_EQ(first.Outcome, ConversionOutcome::kConverted);
    ASSERT_EQ(second.Outcome, ConversionOutcome::kConverted);
    // The first follows the ordinary rule: the user's old backup goes.
    EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "previous drawing");
    EXPECT_EQ(test::ReadFileBytes(out / c.Expected), "previous part");
    EXPECT_EQ(first.Backup, out / "plan.BAK");
    EXPECT_EQ(second.Backup, out / c.Expected);
    for (const std::string& name : c.Existing) {
      EXPECT_EQ(test::ReadFileBytes(out / PathFromText(name)), "kept " + name);
    }
    EXPECT_TRUE(log.Contains(out / "plan.BAK"));
    EXPECT_TRUE(log.Contains(out / c.Expected));
  }
}

// With .BK1 to .BK9 all taken there is no safe name: nothing is renamed or
// written, and the previous file stays where it is.
TEST(BackupExisting, NoFreeBkNameRefusesTheSave) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jws", test::FixtureJws(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jws", "previous part");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");
  for (int n = 1; n <= 9; ++n) {
    test::WriteFileBytes(out / PathFromText("plan.BK" + std::to_string(n)), "old");
  }
  BackupLog log;
  ASSERT_TRUE(BackupExisting(out / "plan.jww", &log));  // made in this batch

  ConversionContext context;
  context.Backups = &log;
  ConversionResult r = ConvertJwsToReal(dir / "plan.jws", out / "plan.jws", {}, context);

  EXPECT_EQ(r.Outcome, ConversionOutcome::kSaveFailed);
  EXPECT_EQ(test::ReadFileBytes(out / "plan.jws"), "previous part");
  EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), "previous drawing");
}

// Two batches in a row: the second turns the first one's results into
// backups, replacing the first one's backups (the ordinary rule).
TEST(BackupExisting, AnotherBatchReplacesTheBackup) {
  test::ScratchDir dir;
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1)};
  test::WriteFileBytes(dir / "plan.jww", test::FixtureJww(d));
  const fs::path out = dir.Sub("out");
  test::WriteFileBytes(out / "plan.jww", "previous drawing");

  for (int run = 0; run < 2; ++run) {
    BackupLog log;
    ConversionContext context;
    context.Backups = &log;
    ASSERT_EQ(ConvertJwwToReal(dir / "plan.jww", out / "plan.jww", {}, context).Outcome,
              ConversionOutcome::kConverted);
  }

  d.Points[0] = Pt(1, 1, 0);
  EXPECT_EQ(test::ReadFileBytes(out / "plan.BAK"), test::FixtureJww(d));
  EXPECT_FALSE(fs::exists(out / "plan.BK1"));
}

// The SXF points of dimensions are touched from version 4.20 on only; in
// memory an older drawing's dimensions hold them too, as zero records.
TEST(ConvertDrawingPoints, SxfGateIsVersion420) {
  struct Case {
    std::int32_t Version;
    std::int32_t Direction;
    std::int32_t WantTemporary;  // of the SXF point afterwards
  };
  const Case cases[] = {{419, 0, 1}, {420, 0, 0}, {419, 1, 0}, {420, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Version << " direction " << c.Direction);
    EntityList list;
    std::int32_t start = c.Direction == 0 ? 1 : 0;
    list.Dimensions = {
        Dim(0, {Pt(1, 0, start), Pt(2, 0, start), Pt(3, 0, start), Pt(4, 0, start)})};
    std::vector<TEntBlockDef> defs;
    ConversionSettings s;
    s.Direction = c.Direction;
    ConvertDrawingPoints(list, defs, c.Version, s);
    for (const TEntTen& p : list.Dimensions[0].SxfPoint) EXPECT_EQ(p.Temporary, c.WantTemporary);
  }
}

}  // namespace
}  // namespace sarumo
