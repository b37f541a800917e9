#include "convert/results_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/result_texts.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;
using test::Pt;

const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader =
    "元のファイル,保存先,結果,理由,詳細,バックアップ,変換前の仮点,変換前の実点,"
    "変換前の点マーカー,変換後の仮点,変換後の実点,変換後の点マーカー,警告,警告の詳細\r\n";

fs::path P(const char* folder, const char* name) {
  return PathFromText(folder) / PathFromText(name);
}

// The system's separator, as the file shows paths.
std::string Sep() {
  return std::string(1, static_cast<char>(fs::path::preferred_separator));
}

TEST(CsvField, QuotedAndShownAsText) {
  struct Case {
    std::string In;
    std::string Want;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"図面メモ", "図面メモ"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"crlf\r\n", "\"crlf\r\n\""},
      // Not UTF-8 (a Shift-JIS name, say): each such byte as the text \xHH.
      {"a\xFF,b", "\"a\\xFF,b\""},
      {"\x90}\x96\xCA.jww", "\\x90}\\x96\\xCA.jww"},  // 図面.jww
      {"\x83\x81", "\\x83\\x81"},
      {"\xE3\x81", "\\xE3\\x81"},  // the start of a character cut short
      // What a spreadsheet would run as a formula is shown as text.
      {"=1+2/a.jww", "'=1+2/a.jww"},
      {"@SUM(1+1)a.jww", "'@SUM(1+1)a.jww"},
      {"+81 3", "'+81 3"},
      {"-x", "'-x"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
      {"a=1", "a=1"},
      {"'=1", "'=1"},
      {"\xFF=1", "\\xFF=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(CsvField(c.In), c.Want);
  }
}

// Every column of every kind of row, in the file's exact bytes: commas,
// quotes and line breaks in names, details and warnings are quoted, counts
// that are not known are left empty. The detail is the Japanese one of the
// result's facts, never its English Detail.
TEST(ResultsCsv, BytesOfAReport) {
  std::vector<FileResult> results(5);

  FileResult& converted = results[0];  // with a backup, in a name with a comma and quotes
  converted.Source = P("src", "柱,\"1\".jww");
  converted.Destination = P("out", "柱,\"1\".jww");
  converted.Backup = P("out", "柱,\"1\".BAK");
  converted.PointsBefore = PointCounts{4, 3, 1, 0};
  converted.PointsAfter = PointCounts{4, 0, 4, 3};

  FileResult& shortened = results[1];  // converted without its trailing bytes
  shortened.Source = P("src", "b.jws");
  shortened.Destination = P("out", "b.jws");
  shortened.Warnings = kWarnTrailingBytes | kWarnImagesLeftOut;
  shortened.Warning = "3 bytes after the end of the drawing were left out; 1 bound image, \"x\"";
  shortened.WarningCounts = WarningFacts{3, 1};
  shortened.PointsBefore = PointCounts{1, 1, 0, 0};
  shortened.PointsAfter = PointCounts{1, 0, 1, 0};

  FileResult& cut = results[2];  // a name over two lines, a detail with commas
  cut.Source = P("src", "メモ\n2行.jww");
  cut.Destination = P("out", "メモ\n2行.jww");
  cut.Outcome = FileOutcome::kLoadFailed;
  cut.Kind = FailureKind::kCutShort;
  cut.Detail = "unexpected end of data\r\nat offset 40";
  FormatError end{"x", 0x1386, 8};
  end.Size = 4998;
  end.Place = {FormatSection::kEntityList, 0, 12, kLine};
  cut.Facts = FailureFacts::OfDrawing(end);

  FileResult& full = results[3];  // loaded, not written
  full.Source = P("src", "d.jww");
  full.Destination = P("out", "d.jww");
  full.Outcome = FileOutcome::kSaveFailed;
  full.Kind = FailureKind::kDiskFull;
  full.Detail = "could not write: No space left on device";
  full.Facts = FailureFacts::Of(FailureCause::kCannotWriteFile, P("out", "d.jww"),
                                "No space left on device");
  full.PointsBefore = PointCounts{2, 2, 0, 0};

  FileResult& other = results[4];
  other.Source = P("src", "readme.txt");
  other.Destination = P("out", "readme.txt");
  other.Outcome = FileOutcome::kNotDrawing;

  const std::string s = Sep();
  EXPECT_EQ(
      ResultsCsv(results),
      kBom + kHeader + "\"src" + s + "柱,\"\"1\"\".jww\",\"out" + s +
          "柱,\"\"1\"\".jww\",変換済み,,,"
          "\"out" +
          s +
          "柱,\"\"1\"\".BAK\",3,1,0,0,4,3,,\r\n"
          "src" +
          s + "b.jws,out" + s +
          "b.jws,変換済み,,,,1,0,0,0,1,0,"
          "図面の終わりより後ろのデータは保存していません。同梱された画像の一部を保存できませんでし"
          "た,"
          "図面の終わりより後ろの 3 バイトは保存していません。文字が参照している同梱画像 1 "
          "個を保存できませんでした\r\n"
          "\"src" +
          s + "メモ\n2行.jww\",\"out" + s +
          "メモ\n2行.jww\",読込失敗,"
          "ファイルが途中で切れているか、壊れています,"
          "\"ファイルは 4,998 バイトで終わっています（4,999 バイト目、図形 12 "
          "番目の線を読むところ）\",,,,,,,,,\r\n"
          "src" +
          s + "d.jww,out" + s +
          "d.jww,保存失敗,ディスクの空きが足りません,"
          "「out" +
          s +
          "d.jww」を書き込めません：「No space left on device」,,2,0,0,,,,,\r\n"
          "src" +
          s + "readme.txt,out" + s + "readme.txt,対象外,,,,,,,,,,,\r\n");

  EXPECT_EQ(ResultsCsv({}), kBom + kHeader);
}

// The outcome and kind give the words; the detail text never does.
TEST(ResultTexts, ChosenByOutcomeKindAndBits) {
  struct Case {
    FileOutcome Outcome;
    const char* Name;
    const char* Label;
  };
  const Case cases[] = {
      {FileOutcome::kConverted, "converted", "変換済み"},
      {FileOutcome::kNotDrawing, "not-drawing", "対象外"},
      {FileOutcome::kWrongSignature, "wrong-signature", "読込失敗"},
      {FileOutcome::kLoadFailed, "load-failed", "読込失敗"},
      {FileOutcome::kSaveFailed, "save-failed", "保存失敗"},
      {FileOutcome::kVerifyFailed, "verify-failed", "確認失敗"},
      {FileOutcome::kCancelled, "cancelled", "未処理"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(FileOutcomeName(c.Outcome), c.Name);
    EXPECT_EQ(OutcomeLabel(c.Outcome), c.Label);
  }
  EXPECT_EQ(FailureReason(FileOutcome::kLoadFailed, FailureKind::kNewerVersion),
            "このプログラムより新しいバージョンの図面です");
  EXPECT_EQ(FailureReason(FileOutcome::kSaveFailed, FailureKind::kOther), "保存できませんでした");
  EXPECT_EQ(FailureReason(FileOutcome::kCancelled, FailureKind::kNone), "");
  EXPECT_EQ(FileWarningNames(kWarnTrailingBytes | kWarnImagesLeftOut),
            (std::vector<const char*>{FileWarningName(kWarnTrailingBytes),
                                      FileWarningName(kWarnImagesLeftOut)}));
  EXPECT_STREQ(FileWarningName(kWarnTrailingBytes), "trailing-bytes");
  EXPECT_STREQ(FileWarningName(kWarnImagesLeftOut), "images-left-out");
  EXPECT_TRUE(FileWarningNames(kWarnNone).empty());
  EXPECT_EQ(WarningReason(kWarnNone), "図面の一部を保存できませんでした");
}

// A real batch fills in the points from the drawings it held: before and
// after for a converted drawing, nothing for files it could not load.
TEST(ResultsCsv, PointsComeFromTheBatch) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  FixtureDrawing d;
  d.Points = {Pt(1, 1, 1), Pt(2, 2, 1), Pt(3, 3, 0)};
  test::FixtureBlockDef def;
  def.Points = {Pt(5, 5, 1)};
  d.BlockDefs = {def};
  test::WriteFileBytes(src / "a.jww", test::FixtureJww(d));
  test::WriteFileBytes(src / "b.jww", test::FixtureJww(d).substr(0, 40));
  test::WriteFileBytes(src / "c.txt", "text");
  // Before version 420 a dimension has no SXF points to count.
  FixtureDrawing old;
  old.Version = 351;
  old.Points = {Pt(1, 1, 1)};
  old.Dimensions = {test::Dim(10, {Pt(11, 0, 1), Pt(12, 0, 1), Pt(13, 0, 1), Pt(14, 0, 1)})};
  test::WriteFileBytes(src / "d.jws", test::FixtureJws(old));
  old.Version = 420;
  test::WriteFileBytes(src / "e.jws", test::FixtureJws(old));

  BatchRequest request;
  request.DestinationFolder = out;
  ResetSettings(request.Settings);
  request.Settings.MakeMarkers = 1;
  for (const char* name : {"a.jww", "b.jww", "c.txt", "d.jws", "e.jws"}) {
    AddBatchFile(request, src / name);
  }
  const BatchReport report = RunBatch(request);
  ASSERT_EQ(report.Results.size(), 5u);
  EXPECT_EQ(report.Results[3].PointsBefore, (PointCounts{1, 1, 0, 0}));
  // Total, temporary, real, markers, then markers of a shape and end markers.
  EXPECT_EQ(report.Results[3].PointsAfter, (PointCounts{1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(report.Results[4].PointsBefore, (PointCounts{5, 5, 0, 0}));
  EXPECT_EQ(report.Results[4].PointsAfter, (PointCounts{5, 0, 5, 5, 3, 2}));

  const FileResult& a = report.Results[0];
  ASSERT_EQ(a.Outcome, FileOutcome::kConverted);
  EXPECT_EQ(a.PointsBefore, (PointCounts{4, 3, 1, 0}));
  EXPECT_EQ(a.PointsAfter, (PointCounts{4, 0, 4, 3, 3, 0}));
  for (const FileResult& r : {report.Results[1], report.Results[2]}) {
    EXPECT_FALSE(r.PointsBefore.has_value()) << r.Source;
    EXPECT_FALSE(r.PointsAfter.has_value()) << r.Source;
  }
  const std::string csv = ResultsCsv(report.Results);
  EXPECT_NE(csv.find(",変換済み,,,,3,1,0,0,4,3,,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",読込失敗,ファイルが途中で切れているか、壊れています,"), std::string::npos)
      << csv;
}

class SaveResultsCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.Sub("src");
    out_ = dir_.Sub("out");
    test::WriteFileBytes(src_ / "a.jww", "drawing");
    test::WriteFileBytes(src_ / "list.csv", "a user's own list");
    test::WriteFileBytes(out_ / "a.jww", "converted");
    test::WriteFileBytes(out_ / "a.BAK", "previous");
    results_.resize(2);
    results_[0].Source = src_ / "a.jww";
    results_[0].Destination = out_ / "a.jww";
    results_[0].Backup = out_ / "a.BAK";
    results_[0].PointsBefore = PointCounts{1, 1, 0, 0};
    results_[0].PointsAfter = PointCounts{1, 0, 1, 0};
    results_[1].Source = src_ / "list.csv";
    results_[1].Destination = out_ / "list.csv";
    results_[1].Outcome = FileOutcome::kNotDrawing;
  }

  // The names in `folder`.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(PathText(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  test::ScratchDir dir_;
  fs::path src_, out_;
  std::vector<FileResult> results_;
};

TEST_F(SaveResultsCsvTest, WritesAndReplacesTheWholeFile) {
  const fs::path report = out_ / PathFromText("変換結果.csv");
  SavedResults saved = SaveResultsCsv(report, results_);
  EXPECT_TRUE(saved.Written) << saved.Error;
  EXPECT_EQ(test::ReadFileBytes(report), ResultsCsv(results_));

  // An older report is replaced whole.
  test::WriteFileBytes(report, std::string(100000, 'x'));
  saved = SaveResultsCsv(report, results_);
  EXPECT_TRUE(saved.Written) << saved.Error;
  EXPECT_EQ(test::ReadFileBytes(report), ResultsCsv(results_));
  EXPECT_EQ(Names(out_), (std::vector<std::string>{"a.BAK", "a.jww", "変換結果.csv"}));
}

// A write that fails leaves the file that was there as it was, and nothing
// of the new one.
TEST_F(SaveResultsCsvTest, AFailedWriteLeavesThePreviousFile) {
  const fs::path report = out_ / "report.csv";
  test::WriteFileBytes(report, "the previous report");
  const FileWriter failing(10);
  const SavedResults saved = SaveResultsCsv(report, results_, failing);
  EXPECT_FALSE(saved.Written);
  EXPECT_EQ(saved.Refusal, OutputRefusal::kNone);
  EXPECT_FALSE(saved.Error.empty());
  EXPECT_EQ(test::ReadFileBytes(report), "the previous report");
  EXPECT_EQ(Names(out_), (std::vector<std::string>{"a.BAK", "a.jww", "report.csv"}));
}

// Never over a drawing, nor over a file the batch read or wrote, however it
// is spelled; nothing is written then.
TEST_F(SaveResultsCsvTest, RefusesDrawingsAndTheBatchsFiles) {
  dir_.Sub("out/folder.csv");
  test::WriteFileBytes(out_ / "old.jwc", "a JWC drawing");
  struct Case {
    fs::path Path;
    OutputRefusal Want;
  };
  const Case cases[] = {
      {out_ / "new.jww", OutputRefusal::kNamesDrawing},
      {out_ / "new.JWS", OutputRefusal::kNamesDrawing},
      {out_ / "old.jwc", OutputRefusal::kNamesDrawing},
      {out_ / "x.Jwk", OutputRefusal::kNamesDrawing},
      {src_ / "list.csv", OutputRefusal::kDrawingInUse},
      {src_ / ".." / "src" / "list.csv", OutputRefusal::kDrawingInUse},
      {out_ / "list.csv", OutputRefusal::kDrawingInUse},  // its destination, never made
      {out_ / "a.BAK", OutputRefusal::kDrawingInUse},
      {out_ / "folder.csv", OutputRefusal::kIsFolder},
      {fs::path(), OutputRefusal::kNoName},
      {out_ / "", OutputRefusal::kNoName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PathText(c.Path));
    const SavedResults saved = SaveResultsCsv(c.Path, results_);
    EXPECT_EQ(saved.Refusal, c.Want);
    EXPECT_FALSE(saved.Written);
  }
  EXPECT_EQ(test::ReadFileBytes(src_ / "list.csv"), "a user's own list");
  EXPECT_EQ(test::ReadFileBytes(out_ / "a.BAK"), "previous");
  EXPECT_EQ(test::ReadFileBytes(out_ / "old.jwc"), "a JWC drawing");
  EXPECT_EQ(Names(out_), (std::vector<std::string>{"a.BAK", "a.jww", "folder.csv", "old.jwc"}));
}

}  // namespace
}  // namespace sarumo
