#include "convert/drawing_conversion.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/in_use.h"
#include "convert/point_rules.h"
#include "convert/verify.h"
#include "jws/jws_file.h"
#include "jww/document.h"
#include "jww/images.h"
#include "jww/jww_file.h"
#include "util/byte_io.h"
#include "util/file_io.h"
#include "util/os.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// About what the written drawing takes: the file it came from, with room for
// the marker fields (20 bytes) of every point and two more bytes per record
// for an attribute block that gains its pen width. Reserving it at once keeps
// the output from holding two copies of itself while it grows.
std::size_t WrittenSizeHint(std::size_t sourceSize, const EntityList& entities,
                            const std::vector<TEntBlockDef>& blockDefs) {
  auto grow = [](const EntityList& e) {
    return 20 * (e.Points.size() + 4 * e.Dimensions.size()) + 2 * e.EntityOrder.size();
  };
  std::size_t size = sourceSize + grow(entities);
  for (const TEntBlockDef& def : blockDefs) size += grow(def.Entities);
  return size;
}

// Applies the rule of the direction to every point of one entity list, and
// to the four SXF points of its dimensions when `withSxf`.
void ConvertList(EntityList& list, bool forward, bool asMarker, bool withSxf,
                 const ConversionSettings& settings) {
  for (TEntTen& point : list.Points) {
    if (forward) {
      ToRealPoint(settings, asMarker, point);
    } else {
      ToTemporaryPoint(settings, point);
    }
  }
  if (!withSxf) return;
  for (TEntSunpo& dim : list.Dimensions) {
    if (forward) {
      // The first two are end points of the dimension and get end-marker codes.
      ToRealEndPoint(settings, asMarker, dim.SxfPoint[0]);
      ToRealEndPoint(settings, asMarker, dim.SxfPoint[1]);
      ToRealPoint(settings, asMarker, dim.SxfPoint[2]);
      ToRealPoint(settings, asMarker, dim.SxfPoint[3]);
    } else {
      for (TEntTen& point : dim.SxfPoint) ToTemporaryPoint(settings, point);
    }
  }
}

// Returns the kinds of records it may have changed, and where.
ChangedRecords ConvertPoints(EntityList& entities, std::vector<TEntBlockDef>& blockDefs,
                             std::int32_t version, bool forward,
                             const ConversionSettings& settings) {
  const bool asMarker = forward && settings.MakeMarkers != 0 && version >= 300;
  const ConversionScope scope = ScopeOf(settings, version);
  const auto kinds = static_cast<std::uint8_t>(1u << kPoint | (scope.Sxf ? 1u << kDimension : 0u));
  ChangedRecords changed;
  ConvertList(entities, forward, asMarker, scope.Sxf, settings);
  changed.EntityKinds = kinds;
  if (!scope.Blocks) return changed;
  for (TEntBlockDef& def : blockDefs)
    ConvertList(def.Entities, forward, asMarker, scope.Sxf, settings);
  changed.BlockDefKinds = kinds;
  return changed;
}

void Report(const ConversionContext& context, const fs::path& source, const fs::path& destination) {
  if (context.Progress) context.Progress(ConversionProgressText(source, destination));
}

const FileWriter& WriterOf(const ConversionContext& context) {
  return context.Writer != nullptr ? *context.Writer : FileWriter::Default();
}

// The points a drawing of `version` holds: the SXF points of dimensions only
// from version 420, before which its format has none.
PointCounts PointsOf(const EntityList& entities, const std::vector<TEntBlockDef>& blockDefs,
                     std::int32_t version) {
  return CountPoints(entities, blockDefs).All(version);
}

ConversionResult Failed(ConversionOutcome outcome, FailureKind kind, std::string detail,
                        FailureFacts facts) {
  ConversionResult result;
  result.Outcome = outcome;
  result.Kind = kind;
  result.Detail = std::move(detail);
  result.Facts = std::move(facts);
  return result;
}

constexpr const char* kNotEnoughMemory = "not enough memory";

// Keeps the file at `destination` (whose identity is `expected`, when known)
// as `backup` as well: a second name for it, or a copy where the file
// system has none, made under a hidden name and then renamed over an older
// backup in one step. The destination is not touched. `secondName` is set
// when the backup is a second name of the destination's file.
bool KeepBackup(const fs::path& destination, const fs::path& backup,
                const os::FileIdentity* expected, BackupLog* log, const FileWriter& writer,
                bool& secondName, std::string& why, FailureKind& kind, FailureFacts& facts) {
  secondName = false;
  const std::string cannot = "cannot keep the previous file as " + PathText(backup) + ": ";
  auto fail = [&](FailureKind k, std::string text, FailureFacts f) {
    kind = k;
    why = cannot + text;
    facts = std::move(f);
    return false;
  };
  // An older file at the backup's name is replaced only when it is none of
  // this batch's, whatever its name.
  os::FileIdentity older;
  if (log != nullptr && os::IdentityOf(backup, older) && log->IsBatchFile(older)) {
    return fail(FailureKind::kSameFile,
                "that name is a file this batch has already written or kept, by another name",
                FailureFacts::Of(FailureCause::kBackupIsBatchFile, backup));
  }
  // A second name for a file another program holds could not be taken back
  // if a later step failed, and such a file cannot be replaced anyway: the
  // batch waits for it to be let go of first.
  // The same for an older backup the new one replaces: a rename over a file
  // held open is refused as if it were not allowed at all.
  bool inUse = false;
  for (const fs::path* file : {&destination, &backup}) {
    if (!RetryWhileInUse([&] { return os::MayMoveNow(*file); }, inUse)) {
      std::string text = os::LastErrorText();
      return fail(inUse ? FailureKind::kInUse : FailureKind::kBackupNotPossible,
                  PathText(*file) + " is in use by another program (" + text + ")",
                  FailureFacts::Of(FailureCause::kInUse, *file, text));
    }
  }
  fs::path temp;
  bool copied = false;
  for (int attempt = 0; attempt < 10; ++attempt) {
    temp = TemporaryPathFor(backup);
    const os::LinkResult linked = os::HardLink(destination, temp);
    if (linked == os::LinkResult::kDone) break;
    if (linked == os::LinkResult::kTaken) continue;
    // No second names here (or not for this file): a copy, then.
    bool full = false;
    std::string copyWhy;
    if (!CopyToNew(destination, temp, copyWhy, full)) {
      if (Exists(temp)) continue;  // that name was taken after all
      return fail(full ? FailureKind::kDiskFull : FailureKind::kBackupNotPossible, copyWhy,
                  FailureFacts::Of(FailureCause::kCannotKeepBackup, backup, copyWhy));
    }
    copied = true;
    break;
  }
  writer.Reached(FileWriter::Step::kBackupStaged);
  // The hidden file is ours by the identity it has now; only that is ever
  // removed again.
  os::FileIdentity made;
  const bool madeKnown = os::IdentityOf(temp, made);
  auto takeBack = [&] {
    if (madeKnown) RemoveIfStill(temp, made);
  };
  // What the backup holds must be the file that was found at the name.
  os::FileIdentity kept = made;
  if (expected != nullptr && (copied ? os::IdentityOf(destination, kept) : madeKnown) &&
      !(kept == *expected)) {
    takeBack();
    return fail(FailureKind::kBackupNotPossible,
                PathText(destination) + " was replaced by another program meanwhile",
                FailureFacts::Of(FailureCause::kReplacedMeanwhile, destination));
  }
  if (!RetryWhileInUse([&] { return os::Replace(temp, backup); }, inUse)) {
    const bool full = os::LastErrorIsDiskFull();
    std::string text = os::LastErrorText();
    takeBack();
    if (inUse) {
      return fail(FailureKind::kInUse,
                  "the older file there is in use by another program (" + text + ")",
                  FailureFacts::Of(FailureCause::kInUse, backup, text));
    }
    return fail(full ? FailureKind::kDiskFull : FailureKind::kBackupNotPossible, text,
                FailureFacts::Of(FailureCause::kCannotKeepBackup, backup, text));
  }
  if (log != nullptr) log->Identify(backup);
  secondName = !copied;
  writer.Reached(FileWriter::Step::kBackupInPlace);
  return true;
}

// Fails a drawing whose destination is, by its identity, a file this batch
// wrote, read or made a backup of: replacing or moving it aside would lose
// another drawing of the batch, or the drawing itself.
std::optional<ConversionResult> SameFileAsBatch(const fs::path& destination,
                                                const os::FileIdentity& there,
                                                const ConversionContext& context) {
  if (context.SourceIdentity != nullptr && *context.SourceIdentity == there) {
    return Failed(ConversionOutcome::kSaveFailed, FailureKind::kSameFile,
                  PathText(destination) + " is the drawing being converted, by another name",
                  FailureFacts::Of(FailureCause::kDestinationIsSource, destination));
  }
  if (context.Backups != nullptr && context.Backups->IsBatchFile(there)) {
    return Failed(ConversionOutcome::kSaveFailed, FailureKind::kSameFile,
                  PathText(destination) +
                      " is a file this batch has already read or written, by another name: two "
                      "drawings of this batch would be the same file",
                  FailureFacts::Of(FailureCause::kDestinationIsBatchFile, destination));
  }
  return std::nullopt;
}

// Writes the composed drawing into a staged file beside the destination and
// checks it. A free destination name is taken by the new file in one step.
// A taken one is first kept as its backup under a second name (or a copy),
// then the new file is renamed over it: the destination's name always holds
// the previous file or the new one. Each step that would replace a file
// first asks whose it is, by its identity, at that moment.
ConversionResult WriteInPlace(std::string_view bytes, const fs::path& destination,
                              const ConversionContext& context) {
  StagedFile staged = WriterOf(context).Stage(destination, bytes);
  if (!staged.Ok()) {
    return Failed(ConversionOutcome::kSaveFailed,
                  staged.DiskFull() ? FailureKind::kDiskFull : FailureKind::kCannotWrite,
                  "could not write " + PathText(destination) + ": " + staged.Error(),
                  FailureFacts::Of(FailureCause::kCannotWriteFile, destination, staged.Error()));
  }
  if (!staged.Holds(bytes)) {
    return Failed(ConversionOutcome::kVerifyFailed, FailureKind::kCheckFailed,
                  "the written file does not hold the drawing written into it; the destination "
                  "was left as it was",
                  FailureFacts::Of(FailureCause::kWrittenFileDiffers, destination));
  }

  std::unique_lock<std::mutex> names;
  if (context.Backups != nullptr) names = context.Backups->HoldNames();
  ConversionResult result;
  os::FileIdentity there;  // the previous file, when there is one
  bool known = false;
  bool secondName = false;  // its backup is a second name of it
  // The undo's record of the file, before its name is given it: a free name
  // as a new file (should the name be taken meanwhile, it is recorded again
  // below with its backup, which the record takes instead).
  std::string notRecorded;
  auto record = [&](const fs::path& backup) {
    if (!context.BeforeReplace || context.BeforeReplace(destination, backup, bytes, notRecorded)) {
      return true;
    }
    if (notRecorded.empty()) notRecorded = "not recorded";
    return false;
  };
  auto unrecorded = [&] {
    return Failed(ConversionOutcome::kSaveFailed, FailureKind::kNotRecorded,
                  "the record for the undo could not be written (" + notRecorded +
                      "); the destination was left as it was",
                  FailureFacts::Of(FailureCause::kCannotRecord, {}, notRecorded));
  };
  if (!Exists(destination) && !record({})) return unrecorded();
  StagedFile::Commit commit = staged.CommitIfFree();
  if (commit == StagedFile::Commit::kTaken) {
    known = os::IdentityOf(destination, there);
    if (known) {
      if (auto same = SameFileAsBatch(destination, there, context)) return *same;
    }
    const BackupChoice* planned = context.PlannedBackup;
    BackupChoice chosen;
    if (planned == nullptr || (planned->Possible && planned->Backup.empty())) {
      // Not there when the batch began: chosen now.
      chosen = ChooseBackup(destination, context.Backups);
      if (chosen.Possible && !chosen.Backup.empty() && context.Backups != nullptr) {
        context.Backups->Record(chosen.Backup);
      }
      planned = &chosen;
    }
    if (!planned->Possible) {
      return Failed(ConversionOutcome::kSaveFailed, planned->Kind, planned->Detail, planned->Facts);
    }
    std::string why;
    FailureKind kind = FailureKind::kNone;
    FailureFacts facts;
    if (!KeepBackup(destination, planned->Backup, known ? &there : nullptr, context.Backups,
                    WriterOf(context), secondName, why, kind, facts)) {
      return Failed(ConversionOutcome::kSaveFailed, kind, why, std::move(facts));
    }
    result.Backup = planned->Backup;
    // The file that was kept must still be the one at the name.
    os::FileIdentity now;
    if (known && os::IdentityOf(destination, now) && !(now == there)) {
      result.Outcome = ConversionOutcome::kSaveFailed;
      result.Kind = FailureKind::kBackupNotPossible;
      result.Detail = PathText(destination) +
                      " was replaced by another program while it was backed up; it is left as "
                      "it is, and what it held before is kept as " +
                      PathText(planned->Backup);
      result.Facts = FailureFacts::Of(FailureCause::kReplacedWhileBackedUp, destination);
      return result;
    }
    commit = record(result.Backup) ? staged.CommitInPlace() : StagedFile::Commit::kFailed;
  }
  switch (commit) {
    case StagedFile::Commit::kDone:
      if (context.Backups != nullptr) context.Backups->RecordWritten(destination);
      WriterOf(context).Reached(FileWriter::Step::kInPlace);
      return result;
    case StagedFile::Commit::kNotDurable:
      if (context.Backups != nullptr) context.Backups->RecordWritten(destination);
      result.Outcome = ConversionOutcome::kSaveFailed;
      result.Kind = FailureKind::kNotDurable;
      result.Detail =
          "the file was written but is not known to be safely on disk (" + staged.Error() + ")";
      result.Facts = FailureFacts::Of(FailureCause::kNotDurable, destination, staged.Error());
      return result;
    case StagedFile::Commit::kFailed:
    case StagedFile::Commit::kTaken:  // not from CommitInPlace
      break;
  }
  if (!notRecorded.empty()) {
    const fs::path backup = result.Backup;
    result = unrecorded();
    result.Backup = backup;
  } else {
    result.Outcome = ConversionOutcome::kSaveFailed;
    result.Kind = staged.DiskFull() ? FailureKind::kDiskFull : FailureKind::kCannotWrite;
    result.Detail =
        "could not put the new file in place as " + PathText(destination) + ": " + staged.Error();
    result.Facts = FailureFacts::Of(FailureCause::kCannotPutInPlace, destination, staged.Error());
  }
  // The previous file never left its name. The second name made for it as
  // its backup is taken back while the name still holds it; a copy stays.
  os::FileIdentity now;
  if (secondName && known && os::IdentityOf(destination, now) && now == there &&
      RemoveIfStill(result.Backup, there)) {
    result.Backup.clear();
  }
  result.Detail += "; the previous file is still in its place";
  if (!result.Backup.empty()) result.Detail += ", and also kept as " + PathText(result.Backup);
  return result;
}

// The steps after composing: refuse a drawing that does not read back as
// meant, then write it in place with its backup. Running out of memory here
// fails the save and leaves the destination as it was.
ConversionResult WriteChecked(std::string_view bytes, const std::string& problem,
                              const fs::path& destination, const ConversionContext& context) {
  if (!problem.empty()) {
    return Failed(ConversionOutcome::kVerifyFailed, FailureKind::kCheckFailed, problem,
                  FailureFacts::Of(FailureCause::kCheckFailed, destination));
  }
  const FailureFacts noMemory = FailureFacts::Of(FailureCause::kNotEnoughMemory);
  try {
    return WriteInPlace(bytes, destination, context);
  } catch (const std::bad_alloc&) {
    return Failed(ConversionOutcome::kSaveFailed, FailureKind::kNotEnoughMemory, kNotEnoughMemory,
                  noMemory);
  } catch (const std::length_error&) {
    return Failed(ConversionOutcome::kSaveFailed, FailureKind::kNotEnoughMemory, kNotEnoughMemory,
                  noMemory);
  }
}

// A loaded drawing of either format, with what its format does differently.
struct JwwDrawing {
  JwwDocument Doc;
  BoundImageList Images;

  static constexpr bool kJws = false;
  bool Load(std::string_view bytes, FormatError* error, std::size_t* trailing,
            RecordVisitor* observer) {
    return LoadJwwFromBytes(bytes, Doc, Images, error, trailing, observer);
  }
  std::int32_t Version() const { return Doc.Header.Version; }
  EntityList& Entities() { return Doc.Entities; }
  std::vector<TEntBlockDef>& BlockDefs() { return Doc.BlockDefs; }
  WrittenRecords Expected(WrittenRecords gathered, const ChangedRecords& changed) const {
    return ExpectedJww(Doc, std::move(gathered), changed);
  }
  bool Compose(ByteWriter& out) { return ComposeJww(out, Version(), Doc, Images); }
  // Called after Save: what the save kept, and what it had to leave out.
  void Saved(WrittenRecords& want, std::vector<std::string>& warnings, std::uint8_t& kinds,
             WarningFacts& counts) const {
    AddWrittenImages(want, Images);
    const std::size_t lost = ReferencedImagesLeftOut(Doc, Images);
    if (lost > 0) {
      warnings.push_back(ImagesLeftOutWarning(lost));
      kinds |= kWarnImagesLeftOut;
      counts.ImagesLeftOut = lost;
    }
  }
  static std::string Check(std::string_view bytes, const WrittenRecords& want) {
    return CheckWrittenJww(bytes, want);
  }
  // Empties the drawing; its arrays keep their memory for the next one.
  void Clear() {
    ClearJwwDocument(Doc);
    ClearBoundImages(Images);
  }
};

struct JwsDrawing {
  JwsDocument Doc;

  static constexpr bool kJws = true;
  bool Load(std::string_view bytes, FormatError* error, std::size_t* trailing,
            RecordVisitor* observer) {
    return LoadJwsFromBytes(bytes, Doc, error, trailing, observer);
  }
  std::int32_t Version() const { return Doc.Version; }
  EntityList& Entities() { return Doc.Entities; }
  std::vector<TEntBlockDef>& BlockDefs() { return Doc.BlockDefs; }
  WrittenRecords Expected(WrittenRecords gathered, const ChangedRecords& changed) const {
    return ExpectedJws(Doc, std::move(gathered), changed);
  }
  bool Compose(ByteWriter& out) { return ComposeJws(out, Doc.Version, Doc); }
  void Saved(WrittenRecords&, std::vector<std::string>&, std::uint8_t&, WarningFacts&) const {}
  static std::string Check(std::string_view bytes, const WrittenRecords& want) {
    return CheckWrittenJws(bytes, want);
  }
  void Clear() { ClearJwsDocument(Doc); }
};

}  // namespace

struct ConversionWorkspace::Parts {
  // The file's bytes; while a drawing is composed, the memory of `Out`.
  std::string Buffer;
  ByteWriter Out;
  JwwDrawing Jww;
  JwsDrawing Jws;

  JwwDrawing& Drawing(JwwDrawing*) { return Jww; }
  JwsDrawing& Drawing(JwsDrawing*) { return Jws; }
};

namespace {

// Hands the composed bytes' memory back to the buffer when the conversion
// is done with them, however it ends.
class ComposeInBuffer {
 public:
  explicit ComposeInBuffer(ConversionWorkspace::Parts& held) : held_(held) {
    held_.Out.Adopt(std::move(held_.Buffer));
  }
  ~ComposeInBuffer() { held_.Buffer = held_.Out.Release(); }
  ComposeInBuffer(const ComposeInBuffer&) = delete;
  ComposeInBuffer& operator=(const ComposeInBuffer&) = delete;
  ByteWriter& Out() { return held_.Out; }

 private:
  ConversionWorkspace::Parts& held_;
};

std::string JoinWarnings(const std::vector<std::string>& warnings) {
  std::string joined;
  for (const std::string& w : warnings) joined += (joined.empty() ? "" : "; ") + w;
  return joined;
}

// Every conversion's steps: read the file whole, load it, convert its points,
// compose the drawing, check it, and write it. The file's bytes, and then the
// composed drawing, are held in one buffer: once the drawing is loaded its
// bytes are no longer needed.
template <typename Drawing>
ConversionResult Convert(const fs::path& source, const fs::path& destination, bool forward,
                         const ConversionSettings& settings, const ConversionContext& context) {
  Report(context, source, destination);
  std::optional<ConversionWorkspace> own;
  ConversionWorkspace* workspace = context.Workspace;
  if (workspace == nullptr) workspace = &own.emplace();
  ConversionWorkspace::Parts& held = workspace->Held();

  if (!(context.SourceRead && context.Workspace != nullptr) &&
      !ReadWholeFile(source, held.Buffer)) {
    return Failed(ConversionOutcome::kLoadFailed, FailureKind::kCannotRead, "cannot read the file",
                  FailureFacts::Of(FailureCause::kCannotReadFile, source, os::LastErrorText()));
  }
  Drawing& drawing = held.Drawing(static_cast<Drawing*>(nullptr));
  FormatError error;
  std::size_t trailing = 0;
  const std::size_t sourceSize = held.Buffer.size();
  // What the written drawing must hold is digested as the drawing loads,
  // record by record, never from what the writer makes of it.
  ExpectationAtLoad gathered(Drawing::kJws);
  const bool loaded = drawing.Load(held.Buffer, &error, &trailing, &gathered);
  if (!loaded) {
    drawing.Clear();
    return Failed(ConversionOutcome::kLoadFailed, FailureKindOf(error), error.Message(),
                  FailureFacts::OfDrawing(error));
  }

  std::vector<std::string> warnings;
  std::uint8_t warningKinds = kWarnNone;
  WarningFacts warningCounts;
  if (trailing > 0) {
    warnings.push_back(TrailingBytesWarning(trailing));
    warningKinds |= kWarnTrailingBytes;
    warningCounts.TrailingBytes = trailing;
  }
  const PointCounts pointsBefore =
      PointsOf(drawing.Entities(), drawing.BlockDefs(), drawing.Version());
  const ChangedRecords changed =
      ConvertPoints(drawing.Entities(), drawing.BlockDefs(), drawing.Version(), forward, settings);
  const PointCounts pointsAfter =
      PointsOf(drawing.Entities(), drawing.BlockDefs(), drawing.Version());
  WrittenRecords want = drawing.Expected(gathered.Take(), changed);
  // The document holds the drawing now: its bytes make room for the output.
  ComposeInBuffer compose(held);
  ByteWriter& out = compose.Out();
  out.Reserve(WrittenSizeHint(sourceSize, drawing.Entities(), drawing.BlockDefs()));
  const bool composed = drawing.Compose(out);
  drawing.Saved(want, warnings, warningKinds, warningCounts);
  drawing.Clear();
  if (!composed) {
    ConversionResult failed =
        Failed(ConversionOutcome::kSaveFailed, FailureKind::kCannotCompose, out.Error(),
               FailureFacts::Of(FailureCause::kCannotCompose, destination));
    failed.PointsBefore = pointsBefore;
    return failed;
  }

  const std::string_view bytes = out.Data();
  ConversionResult result = WriteChecked(bytes, Drawing::Check(bytes, want), destination, context);
  result.PointsBefore = pointsBefore;
  if (result.Outcome == ConversionOutcome::kConverted) {
    result.Warning = JoinWarnings(warnings);
    result.Warnings = warningKinds;
    result.WarningCounts = warningCounts;
    result.PointsAfter = pointsAfter;
  }
  return result;
}

}  // namespace

ConversionWorkspace::ConversionWorkspace() : parts_(std::make_unique<Parts>()) {}
ConversionWorkspace::~ConversionWorkspace() = default;

std::string& ConversionWorkspace::Source() {
  return parts_->Buffer;
}

void ConversionWorkspace::Shrink() {
  Parts& held = *parts_;
  std::string(held.Buffer).swap(held.Buffer);
  held.Out.Release();
  FreeJwwDocument(held.Jww.Doc);
  ClearBoundImages(held.Jww.Images);
  FreeJwsDocument(held.Jws.Doc);
}

std::optional<DrawingFormat> DrawingFormatOfName(const fs::path& source) {
  const std::string name = PathText(source.filename());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = name.substr(dot);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ext == ".JWW") return DrawingFormat::kJww;
  if (ext == ".JWS") return DrawingFormat::kJws;
  return std::nullopt;
}

std::string ConversionProgressText(const fs::path& source, const fs::path& destination) {
  return "ファイル「" + PathText(source) + "」→「" + PathText(destination) + "」変換中です。";
}

std::string BackupLog::NameKeyLocked(const fs::path& backup) const {
  fs::path folder = backup.parent_path();
  auto it = folderIgnoresCase_.find(folder.native());
  if (it == folderIgnoresCase_.end()) {
    it = folderIgnoresCase_.emplace(folder.native(), os::FolderIgnoresCase(folder)).first;
  }
  const std::string name = PathText(backup.filename());
  return PathText(folder) + '/' + (it->second ? os::CaseFolded(name) : name);
}

bool BackupLog::ContainsLocked(const fs::path& backup) const {
  if (names_.count(NameKeyLocked(backup)) != 0) return true;
  os::FileIdentity id;
  return !files_.empty() && os::IdentityOf(backup, id) && files_.count({id.Volume, id.Index}) != 0;
}

bool BackupLog::Contains(const fs::path& backup) const {
  std::lock_guard lock(mutex_);
  return ContainsLocked(backup);
}

std::vector<fs::path> BackupLog::Made() const {
  std::lock_guard lock(mutex_);
  return {made_.begin(), made_.end()};
}

void BackupLog::Record(const fs::path& backup) {
  std::lock_guard lock(mutex_);
  made_.push_back(backup.native());
  names_.insert(NameKeyLocked(backup));
}

void BackupLog::RecordSource(const os::FileIdentity& id) {
  std::lock_guard lock(mutex_);
  touched_.insert({id.Volume, id.Index});
}

void BackupLog::RecordWritten(const fs::path& file) {
  os::FileIdentity id;
  if (!os::IdentityOf(file, id)) return;
  std::lock_guard lock(mutex_);
  touched_.insert({id.Volume, id.Index});
}

bool BackupLog::IsBatchFile(const os::FileIdentity& id) const {
  std::lock_guard lock(mutex_);
  return touched_.count({id.Volume, id.Index}) != 0 || files_.count({id.Volume, id.Index}) != 0;
}

void BackupLog::Forget(const fs::path& backup) {
  std::lock_guard lock(mutex_);
  names_.erase(NameKeyLocked(backup));
  auto it = std::find(made_.rbegin(), made_.rend(), backup.native());
  if (it != made_.rend()) made_.erase(std::next(it).base());
}

void BackupLog::Identify(const fs::path& backup) noexcept {
  os::FileIdentity id;
  if (!os::IdentityOf(backup, id)) return;
  try {
    std::lock_guard lock(mutex_);
    files_.insert({id.Volume, id.Index});
  } catch (...) {
    // Known by its name still.
  }
}

fs::path BackupPath(const fs::path& destination) {
  fs::path backup = destination;
  backup.replace_extension(".BAK");
  return backup;
}

BackupChoice ChooseBackup(const fs::path& destination, const BackupLog* log) {
  BackupChoice choice;
  auto fail = [&choice](FailureKind kind, std::string why, FailureFacts facts) {
    choice.Possible = false;
    choice.Backup.clear();
    choice.Kind = kind;
    choice.Detail = std::move(why);
    choice.Facts = std::move(facts);
    return choice;
  };
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(destination, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    return fail(FailureKind::kBackupNotPossible,
                "cannot tell whether " + PathText(destination) + " exists: " + ec.message(),
                FailureFacts::Of(FailureCause::kCannotTellIfExists, destination, ec.message()));
  }
  if (!fs::exists(status)) return choice;
  if (fs::is_directory(status)) {
    return fail(FailureKind::kCannotWrite, "a folder is in the way at " + PathText(destination),
                FailureFacts::Of(FailureCause::kFolderAtDestination, destination));
  }
  choice.Backup = BackupPath(destination);
  if (log != nullptr && log->Contains(choice.Backup)) {
    // That .BAK holds a drawing this batch has already moved aside; keep it.
    choice.Backup.clear();
    for (int n = 1; n <= 9 && choice.Backup.empty(); ++n) {
      fs::path candidate = destination;
      candidate.replace_extension(".BK" + std::to_string(n));
      if (!Exists(candidate) && !log->Contains(candidate)) choice.Backup = candidate;
    }
    if (choice.Backup.empty()) {
      return fail(FailureKind::kBackupNotPossible, "no free backup name (.BAK, .BK1 to .BK9)",
                  FailureFacts::Of(FailureCause::kNoFreeBackupName, destination));
    }
  }
  if (fs::is_directory(choice.Backup, ec)) {
    // A rename onto a folder fails.
    return fail(FailureKind::kBackupNotPossible,
                "cannot keep the previous file as " + PathText(choice.Backup) + ": it is a folder",
                FailureFacts::Of(FailureCause::kBackupIsFolder, choice.Backup));
  }
  if (os::RefusesReplacement(choice.Backup)) {
    return fail(FailureKind::kBackupNotPossible,
                "cannot keep the previous file as " + PathText(choice.Backup) +
                    ": the older file there is marked so that it cannot be replaced",
                FailureFacts::Of(FailureCause::kBackupProtected, choice.Backup));
  }
  return choice;
}

std::vector<BackupChoice> ChooseBatchBackups(const std::vector<fs::path>& destinations,
                                             BackupLog& log) {
  std::vector<BackupChoice> choices(destinations.size());
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    if (destinations[i].empty()) continue;
    choices[i] = ChooseBackup(destinations[i], &log);
    if (choices[i].Possible && !choices[i].Backup.empty()) log.Record(choices[i].Backup);
  }
  return choices;
}

bool BackupExisting(const fs::path& destination, BackupLog* log, fs::path* made, std::string* error,
                    FailureKind* kind) {
  if (made != nullptr) made->clear();
  if (error != nullptr) error->clear();
  if (kind != nullptr) *kind = FailureKind::kNone;
  auto fail = [error, kind](FailureKind why, std::string text) {
    if (error != nullptr) *error = std::move(text);
    if (kind != nullptr) *kind = why;
    return false;
  };
  std::unique_lock<std::mutex> names;
  if (log != nullptr) names = log->HoldNames();

  const BackupChoice choice = ChooseBackup(destination, log);
  if (!choice.Possible) return fail(choice.Kind, choice.Detail);
  if (choice.Backup.empty()) return true;
  os::FileIdentity there;
  const bool known = os::IdentityOf(destination, there);
  if (log != nullptr) log->Record(choice.Backup);
  std::string why;
  FailureKind failure = FailureKind::kNone;
  FailureFacts facts;
  bool secondName = false;
  if (!KeepBackup(destination, choice.Backup, known ? &there : nullptr, log, FileWriter::Default(),
                  secondName, why, failure, facts)) {
    if (log != nullptr) log->Forget(choice.Backup);
    return fail(failure, std::move(why));
  }
  if (made != nullptr) *made = choice.Backup;
  return true;
}

void ConvertDrawingPoints(EntityList& entities, std::vector<TEntBlockDef>& blockDefs,
                          std::int32_t version, const ConversionSettings& settings) {
  ConvertPoints(entities, blockDefs, version, settings.Direction == 0, settings);
}

ConversionResult ConvertJwwToReal(const fs::path& source, const fs::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context) {
  return Convert<JwwDrawing>(source, destination, true, settings, context);
}

ConversionResult ConvertJwwToTemporary(const fs::path& source, const fs::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context) {
  return Convert<JwwDrawing>(source, destination, false, settings, context);
}

ConversionResult ConvertJwsToReal(const fs::path& source, const fs::path& destination,
                                  const ConversionSettings& settings,
                                  const ConversionContext& context) {
  return Convert<JwsDrawing>(source, destination, true, settings, context);
}

ConversionResult ConvertJwsToTemporary(const fs::path& source, const fs::path& destination,
                                       const ConversionSettings& settings,
                                       const ConversionContext& context) {
  return Convert<JwsDrawing>(source, destination, false, settings, context);
}

ConversionResult ConvertDrawing(DrawingFormat format, const fs::path& source,
                                const fs::path& destination, const ConversionSettings& settings,
                                const ConversionContext& context) {
  const bool forward = settings.Direction == 0;
  if (format == DrawingFormat::kJww) {
    return forward ? ConvertJwwToReal(source, destination, settings, context)
                   : ConvertJwwToTemporary(source, destination, settings, context);
  }
  return forward ? ConvertJwsToReal(source, destination, settings, context)
                 : ConvertJwsToTemporary(source, destination, settings, context);
}

}  // namespace sarumo
