/*
 * Turns the outcome, failure kind, facts and warning bits of a result into stable English names or
 * Japanese sentences. The short reasons come from the outcome and kind, while the details come
 * from the recorded cause: FailureDetail filters by outcome and passes on to Detail, which puts
 * paths, system messages and positions in the drawing into the sentence through small helpers.
 * DrawingDataText and PlaceText do this for errors inside the drawing data. No state is kept
 * between calls, so the texts depend on the arguments alone.
 */
#include "convert/result_texts.h"

#include <cstdio>

#include "jww/header.h"
#include "util/os.h"

namespace sarumo {

const char* FileOutcomeName(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kConverted:
      return "converted";
    case FileOutcome::kNotDrawing:
      return "not-drawing";
    case FileOutcome::kWrongSignature:
      return "wrong-signature";
    case FileOutcome::kLoadFailed:
      return "load-failed";
    case FileOutcome::kSaveFailed:
      return "save-failed";
    case FileOutcome::kVerifyFailed:
      return "verify-failed";
    case FileOutcome::kCancelled:
      return "cancelled";
  }
  // Reached for a value outside the enumerators, so the caller still gets a name and not a null
  // pointer.
  return "load-failed";
}

// Expects a single bit. A mask with both warnings set matches no case and gives "other";
// FileWarningNames is the way to name a whole mask.
const char* FileWarningName(FileWarning warning) {
  switch (warning) {
    case kWarnNone:
      return "none";
    case kWarnTrailingBytes:
      return "trailing-bytes";
    case kWarnImagesLeftOut:
      return "images-left-out";
  }
  return "other";
}

std::vector<const char*> FileWarningNames(std::uint8_t warnings) {
  std::vector<const char*> names;
  // This list fixes both the order of the names and which bits are reported. A bit that is not in
  // it is dropped without a trace, so a new warning has to be added here as well as to
  // FileWarningName.
  for (FileWarning bit : {kWarnTrailingBytes, kWarnImagesLeftOut}) {
    if ((warnings & bit) != 0) names.push_back(FileWarningName(bit));
  }
  return names;
}

std::string OutcomeLabel(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::kConverted:
      return "変換済み";
    case FileOutcome::kNotDrawing:
      return "対象外";
    case FileOutcome::kWrongSignature:
    case FileOutcome::kLoadFailed:
      return "読込失敗";
    case FileOutcome::kSaveFailed:
      return "保存失敗";
    case FileOutcome::kVerifyFailed:
      return "確認失敗";
    case FileOutcome::kCancelled:
      return "未処理";
  }
  return "";
}

// The outcome is judged first, and the kind counts just for load and save failures. A wrong
// signature or a failed verification has one fixed sentence whatever kind comes with it.
std::string FailureReason(FileOutcome outcome, FailureKind kind) {
  switch (outcome) {
    case FileOutcome::kConverted:
    case FileOutcome::kNotDrawing:
    case FileOutcome::kCancelled:
      return {};
    case FileOutcome::kWrongSignature:
      return "図面ファイルではありません";
    case FileOutcome::kVerifyFailed:
      return "保存した図面を確認できませんでした";
    case FileOutcome::kLoadFailed:
    case FileOutcome::kSaveFailed:
      break;
  }
  switch (kind) {
    case FailureKind::kNotEnoughMemory:
      return "メモリが足りません";
    case FailureKind::kNewerVersion:
      return "このプログラムより新しいバージョンの図面です";
    case FailureKind::kUnreadVersion:
      return "対応していないバージョンの図面です";
    case FailureKind::kCannotRead:
      return "ファイルを読み込めません";
    case FailureKind::kCutShort:
      return "ファイルが途中で切れているか、壊れています";
    case FailureKind::kDamaged:
      return "ファイルが壊れています";
    case FailureKind::kDiskFull:
      return "ディスクの空きが足りません";
    case FailureKind::kNotDurable:
      return "ディスクに確実に保存されたか確かめられません";
    case FailureKind::kNotRecorded:
      return "元に戻すための記録を書けません";
    case FailureKind::kBackupNotPossible:
      return "前のファイルをバックアップにできません";
    case FailureKind::kSameFile:
      return "この一括変換の別の図面と同じファイルになります";
    case FailureKind::kInUse:
      return "他のプログラムが使用中です（そのプログラムで閉じてから、もう一度変換して下さい）";
    case FailureKind::kCannotWrite:
      return "保存先に書き込めません";
    case FailureKind::kCheckFailed:
      return "保存した図面を確認できませんでした";
    // These kinds have no sentence of their own and share the general one below, which differs for
    // loading and saving.
    case FailureKind::kNone:
    case FailureKind::kCannotCompose:
    case FailureKind::kOther:
      break;
  }
  return outcome == FileOutcome::kLoadFailed ? "読み込めませんでした" : "保存できませんでした";
}

std::string WarningReason(std::uint8_t warnings) {
  std::string reasons;
  auto add = [&reasons](const char* reason) {
    // The separator goes in front of the second sentence, not after each, so the text never ends
    // in "。" and callers can place it in a column or a longer sentence.
    if (!reasons.empty()) reasons += "。";
    reasons += reason;
  };
  if ((warnings & kWarnTrailingBytes) != 0) add("図面の終わりより後ろのデータは保存していません");
  if ((warnings & kWarnImagesLeftOut) != 0) add("同梱された画像の一部を保存できませんでした");
  // A mask of 0 ends up here too and yields the general sentence, so a caller must find out
  // beforehand whether there was a warning at all, as ResultsCsv does.
  if (reasons.empty()) add("図面の一部を保存できませんでした");
  return reasons;
}

namespace {

// A count with a comma between each three digits: 4998 is "4,998".
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an inserted comma does not shift the positions still to come. For
  // 1234567, at is 7 and a comma goes in at 4, then at is 4 and one goes in at 1, giving
  // "1,234,567"; at 1 the loop ends. Up to three digits stay as they are.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Which byte of the file a read began at, counted from 1 as people count:
// the byte at offset 4998 is "4,999" (バイト目).
std::string OffsetText(std::size_t offset) {
  // Widened before adding 1, so the largest offset of a 32-bit size_t does not wrap to 0.
  return Grouped(static_cast<std::uint64_t>(offset) + 1);
}

// A format version as people know it: 700 is "7.00".
std::string VersionText(std::int32_t version) {
  // The split below would give a negative number a second minus sign or a misplaced one: -705
  // would read "-7.-5". Such a version is shown as the plain number.
  if (version < 0) return std::to_string(version);
  char buf[32];
  // Two digits with a leading zero keep 705 as "7.05" and apart from 750, "7.50". The largest
  // 32-bit value gives 11 characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%d.%02d", version / 100, version % 100);
  return buf;
}

std::string Quoted(const CompactPath& path) {
  return "「" + ShownPathText(path) + "」";
}

// A sentence with the system's own words for the error after it, as the
// system gave them (a closing "。" of them dropped, since they stand in 「」).
std::string WithSystemText(std::string sentence, std::string_view systemText) {
  // White space has to go first, since system messages often end in a line break that would hide
  // the full stop from the test below. "…。\r\n" loses the line break here and then the "。".
  while (!systemText.empty() &&
         std::string_view(" \t\r\n").find(systemText.back()) != std::string_view::npos) {
    systemText.remove_suffix(1);
  }
  constexpr std::string_view kFullStop = "。";
  // The full stop takes several bytes in UTF-8, so it is compared as a string and not through
  // back(). The size test keeps the subtraction from wrapping on shorter texts.
  if (systemText.size() >= kFullStop.size() &&
      systemText.substr(systemText.size() - kFullStop.size()) == kFullStop) {
    systemText.remove_suffix(kFullStop.size());
  }
  // Without any words from the system the sentence stands alone, with no empty 「」 after it.
  if (systemText.empty()) return sentence;
  return sentence + "：「" + std::string(systemText) + "」";
}

// The kinds of records by EntityKind, as a drafter calls them.
std::string RecordKindText(std::int32_t kind) {
  static constexpr const char* kNames[] = {"",     "線",   "円・円弧", "点",
                                           "文字", "寸法", "ソリッド", "ブロック"};
  // Index 0 is a placeholder that lets a kind serve directly as the index. Any kind outside 1 to 7
  // gives an empty name, which RecordText takes as not known.
  return kind >= 1 && kind <= 7 ? kNames[kind] : "";
}

// "図形 12 番目の線"; "図形 12 番目" when its kind is not known.
std::string RecordText(const FormatPlace& place) {
  std::string text = "図形 " + Grouped(place.Record) + " 番目";
  const std::string kind = RecordKindText(place.RecordKind);
  if (!kind.empty()) text += "の" + kind;
  return text;
}

// Record and BlockDef count from 1, and 0 means that the list itself, not an item of it, was being
// read. In the block definitions, BlockDef 2 with Record 3 of kind 4 gives "ブロック定義 2 の図形 3 番目の文字";
// with Record 0 it is just "ブロック定義 2". An unknown section gives an empty text, and callers then
// leave the place out.
std::string PlaceText(const FormatPlace& place) {
  switch (place.Section) {
    case FormatSection::kUnknown:
      return {};
    case FormatSection::kHeader:
      return "ヘッダー";
    case FormatSection::kEntityList:
      return place.Record > 0 ? RecordText(place) : "図形の一覧";
    case FormatSection::kBlockDefs:
      if (place.BlockDef == 0) return "ブロック定義の一覧";
      return "ブロック定義 " + Grouped(place.BlockDef) +
             (place.Record > 0 ? " の" + RecordText(place) : std::string());
    case FormatSection::kBoundImages:
      return place.Record > 0 ? "同梱された画像の " + Grouped(place.Record) + " 番目"
                              : "同梱された画像の一覧";
  }
  return {};
}

// Why the data of a drawing cannot be read: where it ends, where it stops
// making sense, or its version.
std::string DrawingDataText(const FormatError& error) {
  const std::string place = PlaceText(error.Place);
  // The kind is worked out from the format error itself, not taken from the kind given to Detail.
  switch (FailureKindOf(error)) {
    case FailureKind::kNewerVersion:
      return "バージョン " + VersionText(error.Version) +
             " の図面です（このプログラムが読めるのはバージョン " +
             VersionText(kNewestKnownVersion) + " までです）";
    case FailureKind::kUnreadVersion:
      return "バージョン " + VersionText(error.Version) +
             " の図面です（このバージョンには対応していません）";
    case FailureKind::kCutShort:
      // A file of 4998 bytes that ends where the read began gives "4,998 バイト" and "4,999 バイト目":
      // the size is a count, while the offset is turned into a position from 1. The place ends in
      // a digit just when a block definition is named without a record, and then the space before
      // "を読むところ" is added.
      return "ファイルは " + Grouped(error.Size) + " バイトで終わっています（" +
             OffsetText(error.Offset) + " バイト目" + (place.empty() ? "" : "、" + place) +
             // A number stands apart from the words around it.
             (!place.empty() && place.back() >= '0' && place.back() <= '9' ? " " : "") +
             "を読むところ）";
    default:
      return OffsetText(error.Offset) + " バイト目のデータが図面の形式に合いません" +
             (place.empty() ? "" : "（" + place + "）");
  }
}

// Chooses the sentence by facts.Cause. The kind matters just for kInUse, and the backup for the
// two causes that tell where the earlier content can be found. The path is quoted up front even
// where it is not used; an empty one would show as 「」, so a cause whose sentence names a path
// needs facts.Path filled in.
std::string Detail(FailureKind kind, const FailureFacts& facts, const CompactPath& backup) {
  const std::string path = Quoted(facts.Path);
  const std::string& system = facts.SystemText;
  switch (facts.Cause) {
    case FailureCause::kNone:
      return {};
    case FailureCause::kNotFound:
      return "ファイルが見つかりません";
    case FailureCause::kNotDrawing:
      return "JWW・JWS の図面ファイルではありません";
    case FailureCause::kCannotOpen:
      return WithSystemText("ファイルを開けません", system);
    case FailureCause::kCannotReadFile:
      return WithSystemText("ファイルの内容を読み取れません", system);
    case FailureCause::kSourceInUse:
      return WithSystemText("しばらく待っても、他のプログラムがファイルを開いたままでした", system);
    case FailureCause::kDrawingData:
      return DrawingDataText(facts.Format);
    case FailureCause::kNotEnoughMemory:
      return "変換に必要なメモリを確保できませんでした";
    case FailureCause::kDestinationFolderGone:
      return "保存先フォルダ" + path + "が見つかりません";
    case FailureCause::kFileInFolderWay:
      return "フォルダ" + path + "を作れません：同じ名前のファイルがあります";
    case FailureCause::kLinkInFolderWay:
      return "フォルダ" + path +
             "を作れません：同じ名前の、行き先のないシンボリックリンクがあります";
    case FailureCause::kCannotMakeFolder:
      return WithSystemText("フォルダ" + path + "を作れません", system);
    case FailureCause::kCannotWriteInFolder:
      return "フォルダ" + path + "にファイルを作る権限がありません";
    case FailureCause::kCannotTellIfExists:
      return WithSystemText("保存先に" + path + "があるかどうか確かめられません", system);
    case FailureCause::kFolderAtDestination:
      return "保存先に同じ名前のフォルダ" + path + "があります";
    case FailureCause::kNoFreeBackupName:
      return path + "のバックアップに使える名前（.BAK、.BK1～.BK9）が残っていません";
    case FailureCause::kBackupIsFolder:
      return "バックアップの名前" + path + "がフォルダのため、前のファイルを残せません";
    case FailureCause::kBackupProtected:
      return path + "は読み取り専用で置き換えられません";
    case FailureCause::kBackupIsBatchFile:
      return "バックアップの名前" + path +
             "が、この一括変換で保存したファイルかバックアップと同じファイルです";
    case FailureCause::kDestinationIsSource:
      return "保存先の" + path + "は、変換している図面と同じファイルです";
    case FailureCause::kDestinationIsBatchFile:
      return "保存先の" + path + "は、この一括変換で読み込んだか保存した別の図面と同じファイルです";
    case FailureCause::kInUse:
      // Refused at once, not for want of another program letting go of it.
      if (kind != FailureKind::kInUse) return WithSystemText(path + "を置き換えられません", system);
      return WithSystemText("他のプログラムが" + path + "を開いているため、置き換えられません",
                            system);
    case FailureCause::kCannotKeepBackup:
      return WithSystemText("前のファイルを" + path + "として残せません", system);
    case FailureCause::kReplacedMeanwhile:
      return "バックアップを作る前に、" + path + "が他のプログラムに置き換えられました";
    case FailureCause::kReplacedWhileBackedUp:
      return "バックアップを作る間に、" + path + "が他のプログラムに置き換えられました。" + path +
             "はそのままにしてあります" +
             (backup.empty() ? std::string()
                             : "（前の内容はバックアップ" + Quoted(backup) + "にあります）");
    case FailureCause::kCannotCompose:
      return "この形式では保存できない値（長すぎる文字列など）が図面にあります";
    case FailureCause::kCheckFailed:
      return "変換した図面を読み直すと、保存しようとした内容と一致しません。保存先は元のままです";
    case FailureCause::kCannotWriteFile:
      return WithSystemText(path + "を書き込めません", system);
    case FailureCause::kWrittenFileDiffers:
      return "書き込んだファイルを読み直すと、内容が一致しません。保存先は元のままです";
    case FailureCause::kCannotPutInPlace:
      // WithSystemText has dropped the closing full stop of the system's words and put them in 「」,
      // so the "。" that starts the next sentence is not doubled.
      return WithSystemText("新しいファイルを" + path + "に置けませんでした", system) +
             "。前のファイルはそのまま残っています" +
             (backup.empty() ? std::string()
                             : "（バックアップ" + Quoted(backup) + "にも同じものがあります）");
    case FailureCause::kNotDurable:
      return WithSystemText(
          path + "は書き込みましたが、ディスクに確実に保存されたか確かめられません", system);
    case FailureCause::kCannotRecord:
      return WithSystemText("元に戻すための記録を書けないため、保存先は置き換えていません", system);
    case FailureCause::kOther:
      return WithSystemText("予期しないエラーが起きました", system);
  }
  return {};
}

}  // namespace

// The outcome is tested before the facts are looked at, so a result that is not a failure gives an
// empty text even if its Facts hold something.
std::string FailureDetail(const FileResult& result) {
  switch (result.Outcome) {
    case FileOutcome::kConverted:
    case FileOutcome::kNotDrawing:
    case FileOutcome::kCancelled:
      return {};
    case FileOutcome::kWrongSignature:
    case FileOutcome::kLoadFailed:
    case FileOutcome::kSaveFailed:
    case FileOutcome::kVerifyFailed:
      break;
  }
  return Detail(result.Kind, result.Facts, result.Backup);
}

std::string FailureDetail(FailureKind kind, const FailureFacts& facts) {
  // There is no FileResult here and so no backup to name; the sentences that would mention one
  // leave that clause out.
  return Detail(kind, facts, {});
}

std::string WarningDetail(std::uint8_t warnings, const WarningFacts& counts) {
  std::string details;
  auto add = [&details](const std::string& detail) {
    if (!details.empty()) details += "。";
    details += detail;
  };
  if ((warnings & kWarnTrailingBytes) != 0) {
    add("図面の終わりより後ろの " + std::to_string(counts.TrailingBytes) +
        " バイトは保存していません");
  }
  if ((warnings & kWarnImagesLeftOut) != 0) {
    add("文字が参照している同梱画像 " + std::to_string(counts.ImagesLeftOut) +
        " 個を保存できませんでした");
  }
  // When no known bit is set this falls back to the general sentence of WarningReason, so the
  // result is never empty, not even for a mask of 0.
  return details.empty() ? WarningReason(warnings) : details;
}

std::string WarningDetail(const FileResult& result) {
  return WarningDetail(result.Warnings, result.WarningCounts);
}

std::string ShownPathText(const std::filesystem::path& path) {
  std::filesystem::path shown = path;
  // Changes the path in place, hence the copy. On Windows "C:/a/b" becomes "C:\a\b"; where "/" is
  // the preferred separator nothing changes.
  shown.make_preferred();
  return PathText(shown);
}

}  // namespace sarumo
