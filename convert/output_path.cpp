#include "convert/output_path.h"

#include <system_error>

#include "util/os.h"

namespace sarumo {
namespace fs = std::filesystem;

namespace {

struct RefusalTexts {
  OutputRefusal Refusal;
  const char* Text;    // English, for the command line
  const char* Reason;  // Japanese, for the window
};

constexpr RefusalTexts kRefusalTexts[] = {
    {OutputRefusal::kNone, "", ""},
    {OutputRefusal::kNoName, "the path names no file", "ファイル名が指定されていません"},
    {OutputRefusal::kNotResolved, "the system cannot resolve the path",
     "保存先のパスをたどれません"},
    {OutputRefusal::kStream, "it names a stream inside a file (NAME:STREAM)",
     "ファイルの中のストリーム（名前:ストリーム）には保存できません"},
    {OutputRefusal::kNamesDrawing, "it is named like a drawing (*.jw?)",
     "図面ファイルの名前には保存できません"},
    {OutputRefusal::kIsFolder, "it is a folder", "同じ名前のフォルダがあります"},
    {OutputRefusal::kDrawingInUse, "it is a drawing being read or written, or the backup of one",
     "変換元・変換先の図面やそのバックアップには保存できません"},
};

const RefusalTexts& TextsOf(OutputRefusal refusal) {
  for (const RefusalTexts& t : kRefusalTexts) {
    if (t.Refusal == refusal) return t;
  }
  return kRefusalTexts[0];
}

bool NamesNoFile(const fs::path& path) {
  return path.empty() || !path.has_filename() || path.filename() == "." || path.filename() == "..";
}

OutputCheck Refused(OutputRefusal refusal) {
  OutputCheck check;
  check.Refusal = refusal;
  return check;
}

}  // namespace

std::string OutputRefusalText(OutputRefusal refusal) {
  return TextsOf(refusal).Text;
}

std::string OutputRefusalReason(OutputRefusal refusal) {
  return TextsOf(refusal).Reason;
}

bool NamedLikeDrawing(const fs::path& path) {
  const std::string name = PathText(path.filename());
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && name.size() - dot == 4 && (name[dot + 1] | 0x20) == 'j' &&
         (name[dot + 2] | 0x20) == 'w';
}

OutputCheck CheckOutputPath(const fs::path& path, const std::vector<fs::path>& inUse) {
  // The name as given first: a drawing's name is refused however the system
  // would resolve it.
  if (NamesNoFile(path)) return Refused(OutputRefusal::kNoName);
  if (NamedLikeDrawing(path)) return Refused(OutputRefusal::kNamesDrawing);

  // Then the file that would really be written.
  os::ResolvedPath resolved;
  if (!os::ResolveForWriting(path, resolved)) return Refused(OutputRefusal::kNotResolved);
  if (resolved.Stream) return Refused(OutputRefusal::kStream);
  const fs::path& target = resolved.Path;
  if (NamesNoFile(target)) return Refused(OutputRefusal::kNoName);
  if (NamedLikeDrawing(target)) return Refused(OutputRefusal::kNamesDrawing);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return Refused(OutputRefusal::kIsFolder);

  if (!inUse.empty()) {
    // Resolved paths are compared in the one case a folder that ignores
    // case compares them in; a file that exists is also told by identity.
    const bool ignoresCase = os::FolderIgnoresCase(target.parent_path());
    auto key = [&](const fs::path& p) {
      const std::string text = PathText(p);
      return ignoresCase ? os::CaseFolded(text) : text;
    };
    const std::string targetKey = key(target);
    const std::string targetName = key(target.filename());
    os::FileIdentity id;
    const bool exists = os::IdentityOf(target, id);
    for (const fs::path& file : inUse) {
      if (file.empty()) continue;
      // Resolving takes a look at every folder on the way: only for a file
      // of the same name. (One that is not there yet has no link to follow,
      // and one that is has its identity.)
      os::ResolvedPath other;
      if (key(file.filename()) == targetName && os::ResolveForWriting(file, other) &&
          key(other.Path) == targetKey) {
        return Refused(OutputRefusal::kDrawingInUse);
      }
      os::FileIdentity otherId;
      if (exists && os::IdentityOf(file, otherId) && otherId.Volume == id.Volume &&
          otherId.Index == id.Index) {
        return Refused(OutputRefusal::kDrawingInUse);
      }
    }
  }
  OutputCheck check;
  check.Path = target;
  return check;
}

}  // namespace sarumo
