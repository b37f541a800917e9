#include "convert/result_texts.h"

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
  return "load-failed";
}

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
    if (!reasons.empty()) reasons += "。";
    reasons += reason;
  };
  if ((warnings & kWarnTrailingBytes) != 0) add("図面の終わりより後ろのデータは保存していません");
  if ((warnings & kWarnImagesLeftOut) != 0) add("同梱された画像の一部を保存できませんでした");
  if (reasons.empty()) add("図面の一部を保存できませんでした");
  return reasons;
}

std::string ShownPathText(const std::filesystem::path& path) {
  std::filesystem::path shown = path;
  shown.make_preferred();
  return PathText(shown);
}

}  // namespace sarumo
