/*
 * Pins down the Japanese sentences FailureDetail gives for failed conversions. Small helpers build
 * the facts of a failure by hand, and the table test passes them through a FileResult to compare
 * whole sentences, so it needs no files. The last two tests go the other way: they write cut, too
 * new or blocked drawings to a scratch directory and let the batch fill in the facts, which shows
 * that the facts arrive where the wording expects them. LettersIn supports these by finding any
 * English left in a sentence. A change to a wording has to be made in these expected texts as
 * well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/dry_run.h"
#include "convert/result_texts.h"
#include "drawing_fixture.h"
#include "util/os.h"

namespace sarumo {
namespace {

namespace fs = std::filesystem;
using test::FixtureDrawing;

// PathFromText turns each part into a path before they are joined, so Japanese names such as
// 平面図.BAK work here too, and the join puts in the system's own separator.
fs::path P(const char* folder, const char* name) {
  return PathFromText(folder) / PathFromText(name);
}

// The system's separator, as the details show paths.
std::string Sep() {
  // The separator is a wide character on Windows and a char elsewhere; the cast gives one type for
  // both, and either separator fits in a char.
  return std::string(1, static_cast<char>(fs::path::preferred_separator));
}

// Sets the problem to kDamaged just as Damaged does. The cases tell the two apart by the
// FailureKind beside the facts, and that kind selects the sentence about where the file ends.
FormatError Cut(std::size_t offset, std::size_t need, std::size_t size, FormatPlace place) {
  return FormatError{"field", offset, need, FormatProblem::kDamaged, size, 0, place};
}

// Need is 0 and the size a fixed 1000, as the sentences for damaged data show neither. An offset
// of 4998 beyond that size is therefore worded like any other.
FormatError Damaged(std::size_t offset, FormatPlace place) {
  return FormatError{"field", offset, 0, FormatProblem::kDamaged, 1000, 0, place};
}

// The version is the last number before the place and is stored as a whole number, 710 for 7.10.
// Offset 8 is where it stands in the file, the same place a later test overwrites.
FormatError OfVersion(FormatProblem problem, std::int32_t version) {
  return FormatError{"version", 8, 0, problem, 0, version, {FormatSection::kHeader, 0, 0, 0}};
}

// The defaults make the short forms possible: a cause without a path, as for lack of memory, and a
// cause for which the system gave no words.
FailureFacts Of(FailureCause cause, const fs::path& path = {}, std::string system = {}) {
  return FailureFacts::Of(cause, path, std::move(system));
}

// Each cause in its words, with the facts set where it is decided: where a
// drawing ends or stops making sense and which record was read, the
// version, the file or folder, the system's own words.
TEST(FailureDetail, WordsEachCauseWithItsFacts) {
  const std::string s = Sep();
  const FileOutcome load = FileOutcome::kLoadFailed;
  const FileOutcome save = FileOutcome::kSaveFailed;
  struct Case {
    const char* Name;
    FileOutcome Outcome;
    FailureKind Kind;
    FailureFacts Facts;
    std::string Want;
    // Empty unless a case concerns a kept backup; the default lets the other rows leave it out.
    fs::path Backup = {};
  };
  // Offsets count from 0 but are shown from 1, with commas: 0x1386 is 4998 and reads 4,999. A
  // place holds section, definition, record and kind, where 0 means not known: {kBlockDefs, 2, 3,
  // kText} is the text that is entity 3 of definition 2, {kBlockDefs, 2, 0, 0} the definition
  // itself, {kBlockDefs, 0, 0, 0} the list of definitions, and {} leaves the place out. Versions
  // are divided by 100, so 5 reads 0.05. The system's words lose a closing line break or 。 before
  // they are quoted, and the quotation disappears when there are none.
  const Case cases[] = {
      // The drawing's data.
      {"cut in a record", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0x1386, 8, 4998, {FormatSection::kEntityList, 0, 12, kLine})),
       "ファイルは 4,998 バイトで終わっています（4,999 バイト目、図形 12 番目の線を読むところ）"},
      {"cut in a record of unknown kind", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0x2BAD0, 2, 178896, {FormatSection::kEntityList, 0, 1234, 0})),
       "ファイルは 178,896 バイトで終わっています（178,897 バイト目、図形 1,234 "
       "番目を読むところ）"},
      {"cut in the header", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0x60, 4, 100, {FormatSection::kHeader, 0, 0, 0})),
       "ファイルは 100 バイトで終わっています（97 バイト目、ヘッダーを読むところ）"},
      {"cut in a definition's own fields", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0x400, 4, 1030, {FormatSection::kBlockDefs, 2, 0, 0})),
       "ファイルは 1,030 バイトで終わっています（1,025 バイト目、ブロック定義 2 を読むところ）"},
      {"cut in an image", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0x800, 3000, 2100, {FormatSection::kBoundImages, 0, 2, 0})),
       "ファイルは 2,100 バイトで終わっています（2,049 バイト目、同梱された画像の 2 "
       "番目を読むところ）"},
      {"cut where nobody said", load, FailureKind::kCutShort,
       FailureFacts::OfDrawing(Cut(0, 8, 0, {})),
       "ファイルは 0 バイトで終わっています（1 バイト目を読むところ）"},
      {"damaged in a definition's record", load, FailureKind::kDamaged,
       FailureFacts::OfDrawing(Damaged(0x1386, {FormatSection::kBlockDefs, 2, 3, kText})),
       "4,999 バイト目のデータが図面の形式に合いません（ブロック定義 2 の図形 3 番目の文字）"},
      {"damaged count of definitions", load, FailureKind::kDamaged,
       FailureFacts::OfDrawing(Damaged(0x1F0, {FormatSection::kBlockDefs, 0, 0, 0})),
       "497 バイト目のデータが図面の形式に合いません（ブロック定義の一覧）"},
      {"damaged count of entities", load, FailureKind::kDamaged,
       FailureFacts::OfDrawing(Damaged(0x1F0, {FormatSection::kEntityList, 0, 0, 0})),
       "497 バイト目のデータが図面の形式に合いません（図形の一覧）"},
      {"damaged count of images", load, FailureKind::kDamaged,
       FailureFacts::OfDrawing(Damaged(0x1F0, {FormatSection::kBoundImages, 0, 0, 0})),
       "497 バイト目のデータが図面の形式に合いません（同梱された画像の一覧）"},
      {"damaged where nobody said", load, FailureKind::kDamaged,
       FailureFacts::OfDrawing(Damaged(0x10, {})), "17 バイト目のデータが図面の形式に合いません"},
      {"newer version", load, FailureKind::kNewerVersion,
       FailureFacts::OfDrawing(OfVersion(FormatProblem::kNewerVersion, 710)),
       "バージョン 7.10 の図面です（このプログラムが読めるのはバージョン 7.00 までです）"},
      {"version not read", load, FailureKind::kUnreadVersion,
       FailureFacts::OfDrawing(OfVersion(FormatProblem::kUnreadVersion, 221)),
       "バージョン 2.21 の図面です（このバージョンには対応していません）"},
      {"version below 1.00", load, FailureKind::kUnreadVersion,
       FailureFacts::OfDrawing(OfVersion(FormatProblem::kUnreadVersion, 5)),
       "バージョン 0.05 の図面です（このバージョンには対応していません）"},
      // Reading the source.
      {"cannot open", load, FailureKind::kCannotRead,
       Of(FailureCause::kCannotOpen, P("src", "a.jww"), "Permission denied"),
       "ファイルを開けません：「Permission denied」"},
      {"cannot read", load, FailureKind::kCannotRead,
       Of(FailureCause::kCannotReadFile, P("src", "a.jww"), "Input/output error\r\n"),
       "ファイルの内容を読み取れません：「Input/output error」"},
      {"cannot read, the system silent", load, FailureKind::kCannotRead,
       Of(FailureCause::kCannotReadFile, P("src", "a.jww")), "ファイルの内容を読み取れません"},
      {"source in use", load, FailureKind::kInUse,
       Of(FailureCause::kSourceInUse, P("src", "a.jww"),
          "プロセスはファイルにアクセスできません。別のプロセスが使用中です。"),
       "しばらく待っても、他のプログラムがファイルを開いたままでした："
       "「プロセスはファイルにアクセスできません。別のプロセスが使用中です」"},
      {"not enough memory", load, FailureKind::kNotEnoughMemory, Of(FailureCause::kNotEnoughMemory),
       "変換に必要なメモリを確保できませんでした"},
      // The destination's folders.
      {"destination folder gone", save, FailureKind::kCannotWrite,
       Of(FailureCause::kDestinationFolderGone, "out"), "保存先フォルダ「out」が見つかりません"},
      {"file in the folder's way", save, FailureKind::kCannotWrite,
       Of(FailureCause::kFileInFolderWay, P("out", "sub")),
       "フォルダ「out" + s + "sub」を作れません：同じ名前のファイルがあります"},
      {"link in the folder's way", save, FailureKind::kCannotWrite,
       Of(FailureCause::kLinkInFolderWay, P("out", "sub")),
       "フォルダ「out" + s +
           "sub」を作れません：同じ名前の、行き先のないシンボリックリンクがあります"},
      {"cannot make a folder", save, FailureKind::kCannotWrite,
       Of(FailureCause::kCannotMakeFolder, P("out", "sub"), "Read-only file system"),
       "フォルダ「out" + s + "sub」を作れません：「Read-only file system」"},
      {"cannot write in a folder", save, FailureKind::kCannotWrite,
       Of(FailureCause::kCannotWriteInFolder, P("out", "sub")),
       "フォルダ「out" + s + "sub」にファイルを作る権限がありません"},
      // The previous file and its backup.
      {"cannot tell whether it exists", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kCannotTellIfExists, P("out", "a.jww"), "Permission denied"),
       "保存先に「out" + s + "a.jww」があるかどうか確かめられません：「Permission denied」"},
      {"folder at the destination", save, FailureKind::kCannotWrite,
       Of(FailureCause::kFolderAtDestination, P("out", "a.jww")),
       "保存先に同じ名前のフォルダ「out" + s + "a.jww」があります"},
      {"no backup name left", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kNoFreeBackupName, P("out", "a.jws")),
       "「out" + s + "a.jws」のバックアップに使える名前（.BAK、.BK1～.BK9）が残っていません"},
      {"backup name is a folder", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kBackupIsFolder, P("out", "a.BAK")),
       "バックアップの名前「out" + s + "a.BAK」がフォルダのため、前のファイルを残せません"},
      {"older backup protected", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kBackupProtected, P("図面", "平面図.BAK")),
       "「図面" + s + "平面図.BAK」は読み取り専用で置き換えられません"},
      {"backup name is a file of the batch", save, FailureKind::kSameFile,
       Of(FailureCause::kBackupIsBatchFile, P("out", "a.BAK")),
       "バックアップの名前「out" + s +
           "a.BAK」が、この一括変換で保存したファイルかバックアップと同じファイルです"},
      {"destination is the source", save, FailureKind::kSameFile,
       Of(FailureCause::kDestinationIsSource, P("out", "a.jww")),
       "保存先の「out" + s + "a.jww」は、変換している図面と同じファイルです"},
      {"destination is a file of the batch", save, FailureKind::kSameFile,
       Of(FailureCause::kDestinationIsBatchFile, P("out", "a.jww")),
       "保存先の「out" + s +
           "a.jww」は、この一括変換で読み込んだか保存した別の図面と同じファイルです"},
      {"held by another program", save, FailureKind::kInUse,
       Of(FailureCause::kInUse, P("out", "a.BAK"), "busy"),
       "他のプログラムが「out" + s + "a.BAK」を開いているため、置き換えられません：「busy」"},
      {"refused at once", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kInUse, P("out", "a.jww"), "Access is denied"),
       "「out" + s + "a.jww」を置き換えられません：「Access is denied」"},
      {"cannot keep the backup", save, FailureKind::kDiskFull,
       Of(FailureCause::kCannotKeepBackup, P("out", "a.BAK"), "No space left on device"),
       "前のファイルを「out" + s + "a.BAK」として残せません：「No space left on device」"},
      {"replaced before its backup", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kReplacedMeanwhile, P("out", "a.jww")),
       "バックアップを作る前に、「out" + s + "a.jww」が他のプログラムに置き換えられました"},
      {"replaced while backed up", save, FailureKind::kBackupNotPossible,
       Of(FailureCause::kReplacedWhileBackedUp, P("out", "a.jww")),
       "バックアップを作る間に、「out" + s + "a.jww」が他のプログラムに置き換えられました。「out" +
           s + "a.jww」はそのままにしてあります（前の内容はバックアップ「out" + s +
           "a.BAK」にあります）",
       P("out", "a.BAK")},
      // Writing.
      {"cannot compose", save, FailureKind::kCannotCompose,
       Of(FailureCause::kCannotCompose, P("out", "a.jww")),
       "この形式では保存できない値（長すぎる文字列など）が図面にあります"},
      {"check failed", FileOutcome::kVerifyFailed, FailureKind::kCheckFailed,
       Of(FailureCause::kCheckFailed, P("out", "a.jww")),
       "変換した図面を読み直すと、保存しようとした内容と一致しません。保存先は元のままです"},
      {"cannot write", save, FailureKind::kDiskFull,
       Of(FailureCause::kCannotWriteFile, P("out", "a.jww"), "No space left on device"),
       "「out" + s + "a.jww」を書き込めません：「No space left on device」"},
      {"written file differs", FileOutcome::kVerifyFailed, FailureKind::kCheckFailed,
       Of(FailureCause::kWrittenFileDiffers, P("out", "a.jww")),
       "書き込んだファイルを読み直すと、内容が一致しません。保存先は元のままです"},
      {"cannot put in place", save, FailureKind::kCannotWrite,
       Of(FailureCause::kCannotPutInPlace, P("out", "a.jww"), "Permission denied"),
       "新しいファイルを「out" + s +
           "a.jww」に置けませんでした：「Permission denied」。前のファイルはそのまま残っています"},
      {"cannot put in place, backup kept", save, FailureKind::kCannotWrite,
       Of(FailureCause::kCannotPutInPlace, P("out", "a.jww"), "Permission denied"),
       "新しいファイルを「out" + s +
           "a.jww」に置けませんでした：「Permission denied」。前のファイルはそのまま残っています（"
           "バックアップ「out" +
           s + "a.BK1」にも同じものがあります）",
       P("out", "a.BK1")},
      {"not durable", save, FailureKind::kNotDurable,
       Of(FailureCause::kNotDurable, P("out", "a.jww"), "Input/output error"),
       "「out" + s +
           "a.jww」は書き込みましたが、ディスクに確実に保存されたか確かめられません：「Input/"
           "output error」"},
      {"anything else", load, FailureKind::kOther,
       Of(FailureCause::kOther, P("src", "a.jww"), "vector::reserve"),
       "予期しないエラーが起きました：「vector::reserve」"},
      // Nothing more to say.
      {"no cause", save, FailureKind::kCannotWrite, FailureFacts{}, ""},
      {"converted", FileOutcome::kConverted, FailureKind::kNone, FailureFacts{}, ""},
      {"cancelled", FileOutcome::kCancelled, FailureKind::kNone, FailureFacts{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FileResult result;
    // Source and destination stay the same throughout, so a sentence naming another path, such as
    // out/a.BAK, has to take it from the facts.
    result.Source = P("src", "a.jww");
    result.Destination = P("out", "a.jww");
    result.Outcome = c.Outcome;
    // Cause and kind together choose the words. The cause kInUse speaks of another program with
    // the kind kInUse, but just says that the file cannot be replaced with kBackupNotPossible.
    result.Kind = c.Kind;
    result.Facts = c.Facts;
    // Changes the sentence for some causes: kCannotPutInPlace adds that the backup holds the same
    // content when there is one, which is why that cause has two rows.
    result.Backup = c.Backup;
    // Set for successes and failures alike, so a sentence that fell back on this field would fail
    // its comparison, including the rows that expect an empty text.
    result.Detail = "English detail that never shows";
    EXPECT_EQ(FailureDetail(result), c.Want);
    // The same words outside a batch, where no backup is kept.
    if (c.Backup.empty() && c.Outcome != FileOutcome::kConverted &&
        c.Outcome != FileOutcome::kCancelled) {
      // This form receives neither paths nor an outcome, so the path in its sentence can come from
      // the facts alone. Rows with a backup are left out because it has no way to be told of one.
      EXPECT_EQ(FailureDetail(c.Kind, c.Facts), c.Want);
    }
  }
  // What the preview alone meets.
  EXPECT_EQ(FailureDetail(FailureKind::kCannotRead, Of(FailureCause::kNotFound, "a.jww")),
            "ファイルが見つかりません");
  // A kind of kNone does not silence the sentence by itself. The converted row above has the same
  // kind and yields nothing because its facts hold no cause, while a cause such as kNotDrawing
  // still gets its words.
  EXPECT_EQ(FailureDetail(FailureKind::kNone, Of(FailureCause::kNotDrawing, "a.jww")),
            "JWW・JWS の図面ファイルではありません");
}

// The seven kinds of records as a drafter calls them.
TEST(FailureDetail, NamesTheKindOfTheRecord) {
  // In the order of the record kinds, since the loop below looks names up by number.
  const char* const names[] = {"線", "円・円弧", "点", "文字", "寸法", "ソリッド", "ブロック"};
  // Counts on the kinds being consecutive from kLine as 1 to kBlock as 7, because names[kind - 1]
  // is read for each; 0 stands for an unknown kind and has no name. A new kind has to come with a
  // name here.
  for (std::int32_t kind = kLine; kind <= kBlock; ++kind) {
    SCOPED_TRACE(kind);
    const FailureFacts facts =
        FailureFacts::OfDrawing(Damaged(0x40, {FormatSection::kBlockDefs, 1, 2, kind}));
    const std::string want =
        "65 バイト目のデータが図面の形式に合いません（ブロック定義 1 の図形 2 番目の";
    // Offset 0x40 is 64 and so reads 65. The closing bracket follows the name directly, so a
    // longer or shorter name in the sentence fails.
    EXPECT_EQ(FailureDetail(FailureKind::kDamaged, facts), want + names[kind - 1] + "）");
  }
}

// Letters of the alphabet in a detail, apart from those of the paths it
// names and the x of a hexadecimal number.
std::string LettersIn(std::string detail, const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    const std::string shown = ShownPathText(path);
    // Removes every occurrence, as a sentence may name the same path twice. The paths passed in
    // must not be empty: an empty text is found at position 0 again and again without anything
    // being erased.
    for (std::size_t at; (at = detail.find(shown)) != std::string::npos;)
      detail.erase(at, shown.size());
  }
  std::string letters;
  // Goes byte by byte, which suits UTF-8: the bytes of a Japanese character are 0x80 or above and
  // so never fall in the ranges of the letters.
  for (std::size_t i = 0; i < detail.size(); ++i) {
    const char c = detail[i];
    // Looking back one byte is enough to tell the mark from a word: in 0x60 the x follows a 0 and
    // is skipped, while the x in next is collected.
    const bool hexMark = c == 'x' && i > 0 && detail[i - 1] == '0';
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && !hexMark) letters += c;
  }
  // Returns the letters rather than a yes or no, so a failed comparison with the empty string
  // shows which words were left.
  return letters;
}

// A drawing cut short inside its 12th record, a line, run through the batch
// and the dry run: the facts say where, and the detail says it in Japanese.
TEST(FailureDetail, ACutDrawingThroughTheBatch) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  FixtureDrawing drawing;
  // The offsets below hold for this version's layout, in which the drawing ends with the 2-byte
  // block definition count and a line's attributes take 15 bytes.
  drawing.Version = 600;
  for (int i = 0; i < 12; ++i) drawing.Lines.push_back(test::Line(i, 0, i + 1, 1));
  FixtureDrawing eleven = drawing;
  eleven.Lines.pop_back();
  // The 12th line starts where the block definition count of the first 11
  // stands; its class tag refers back (2 bytes), the attributes take 15
  // bytes, and its start point's X follows.
  const std::size_t twelfth = test::FixtureJww(eleven).size() - 2;
  // The start point's X begins at 2 + 15 = 17 bytes into the record and is 8 bytes long. Cutting
  // at 20 leaves 3 of them, so the read fails there. A cut at 25 or later would let X through and
  // move the failure further on.
  const std::size_t cut = twelfth + 20;
  test::WriteFileBytes(src / "平面図.jww", test::FixtureJww(drawing).substr(0, cut));
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, src / "平面図.jww");

  const BatchReport report = RunBatch(request);
  const DryRunReport plan = PlanBatch(request);

  ASSERT_EQ(report.Results.size(), 1u);
  ASSERT_EQ(plan.Files.size(), 1u);
  // The same checks for both, so the dry run has to report the exact position and not merely that
  // loading failed.
  for (const FileResult* r : {&report.Results[0], &plan.Files[0].Result}) {
    EXPECT_EQ(r->Outcome, FileOutcome::kLoadFailed);
    EXPECT_EQ(r->Kind, FailureKind::kCutShort);
    EXPECT_EQ(r->Facts.Cause, FailureCause::kDrawingData);
    const FormatError& at = r->Facts.Format;
    // The start of the value that could not be read, not the position where the file ends, which
    // is 3 bytes later.
    EXPECT_EQ(at.Offset, twelfth + 17);
    EXPECT_EQ(at.Need, 8u);
    EXPECT_EQ(at.Size, cut);
    // The record number counts from 1, so the last of the twelve lines is 12. The definition
    // number is 0, as the line lies in the entity list.
    EXPECT_EQ(at.Place, (FormatPlace{FormatSection::kEntityList, 0, 12, kLine}));
    const std::string detail = FailureDetail(*r);
    char size[32], offset[32];
    // One comma is right only from 1,000 to 999,999: the format below would turn 100 into 0,100
    // and a million into 1000,000. The check stops the test before it compares with such a text.
    ASSERT_TRUE(cut >= 1000 && cut < 1000000);
    // The part after the comma is padded to three digits, so 1030 becomes 1,030 and not 1,30.
    std::snprintf(size, sizeof size, "%zu,%03zu", cut / 1000, cut % 1000);
    const std::size_t byte = twelfth + 17 + 1;  // the read's first byte, counted from 1
    ASSERT_TRUE(byte >= 1000 && byte < 1000000);
    std::snprintf(offset, sizeof offset, "%zu,%03zu", byte / 1000, byte % 1000);
    EXPECT_EQ(detail, std::string("ファイルは ") + size + " バイトで終わっています（" + offset +
                          " バイト目、図形 12 番目の線を読むところ）");
    // No paths are passed because this sentence names none; a single letter of the alphabet
    // anywhere in it fails.
    EXPECT_EQ(LettersIn(detail, {}), "");
    // The command line's English stays as it was.
    EXPECT_EQ(r->Detail, at.Message());
  }
}

// The details of a batch's failures name the files concerned and no English
// besides their paths, whatever failed.
TEST(FailureDetail, NoEnglishButThePaths) {
  test::ScratchDir dir;
  const fs::path src = dir.Sub("src");
  const fs::path out = dir.Sub("out");
  FixtureDrawing drawing;
  drawing.Points = {test::Pt(1, 2, 1)};
  const std::string good = test::FixtureJww(drawing);
  test::WriteFileBytes(src / "a.jww", good);
  test::WriteFileBytes(src / "b.jww", good);
  // 100 bytes end inside the header, so the failure comes before any record is reached.
  test::WriteFileBytes(src / "c.jww", good.substr(0, 100));
  std::string newer = good;
  // The version is stored low byte first: 0xC6 is 198 and 0x02 counts 256 twice, so 198 + 512 =
  // 710. It is above the 7.00 that can be read, and the rest of the file stays valid.
  newer[8] = static_cast<char>(0xC6);  // version 710
  newer[9] = 0x02;
  test::WriteFileBytes(src / "d.jww", newer);
  fs::create_directories(out / "a.jww");  // a folder in the way
  // A file with the name of the subfolder that b.jww is sent to, so the folder cannot be made.
  test::WriteFileBytes(out / "sub", "a file in the way");
  BatchRequest request;
  request.DestinationFolder = out;
  AddBatchFile(request, src / "a.jww");
  AddBatchFile(request, src / "b.jww", "sub");
  AddBatchFile(request, src / "c.jww");
  AddBatchFile(request, src / "d.jww");

  const BatchReport report = RunBatch(request);

  // Stops here on a wrong count, because the loop uses the same index for the results and for the
  // four expected texts.
  ASSERT_EQ(report.Results.size(), 4u);
  const std::string s = Sep();
  // Beginnings of sentences, in the order the files were added. The third stops before the offset,
  // which depends on the header field being read when the data ran out.
  const std::string want[] = {
      "保存先に同じ名前のフォルダ「" + ShownPathText(out / "a.jww") + "」があります",
      "フォルダ「" + ShownPathText(out / "sub") + "」を作れません：同じ名前のファイルがあります",
      "ファイルは 100 バイトで終わっています（",  // somewhere in the header
      "バージョン 7.10 の図面です（このプログラムが読めるのはバージョン 7.00 までです）",
  };
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    SCOPED_TRACE(i);
    const FileResult& r = report.Results[i];
    const std::string detail = FailureDetail(r);
    // Compares just as many bytes as are expected. A sentence shorter than that gives a shorter
    // piece and fails the comparison without an error.
    EXPECT_EQ(detail.substr(0, want[i].size()), want[i]);
    // A path has to come before the folder that contains it. If out/sub were erased first from a
    // sentence naming out/sub/b.jww, the letters of b.jww would be left over and reported as
    // English.
    EXPECT_EQ(LettersIn(detail, {r.Source, r.Destination, out / "sub"}), "") << detail;
  }
  // The sentence above was compared without its place, so the section is checked in the facts
  // instead.
  EXPECT_EQ(report.Results[2].Facts.Format.Place.Section, FormatSection::kHeader);
}

}  // namespace
}  // namespace sarumo
