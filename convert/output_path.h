// Paths the user gives for files the program writes of its own: the
// results of a batch, a picture of a drawing, a settings file. Such a file
// may replace a file at its path, but never a drawing: neither one named
// like a drawing nor one of the drawings the program is reading or writing,
// under any of their names. The path is judged as the system will resolve
// it (os::ResolveForWriting), and the file is then written at that resolved
// path, so that what was judged is what is written.
//
//   OutputCheck check = CheckOutputPath(path, {drawing});
//   if (check.Refusal != OutputRefusal::kNone) { OutputRefusalText(check.Refusal) }
//   else { write at check.Path }
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sarumo {

// Why a path is not taken for a file the program writes.
enum class OutputRefusal {
  kNone,
  kNoName,        // the path names no file
  kNotResolved,   // the system cannot resolve it (symbolic links in a loop, say)
  kStream,        // it names a stream inside a file ("name:stream" on Windows)
  kNamesDrawing,  // its name, as given or as resolved, is a drawing's (*.jw?, any case)
  kIsFolder,      // a folder is at the path
  kDrawingInUse,  // it is a drawing being read or written (or the backup of one)
};

// An English sentence for the command line, e.g. "it is named like a
// drawing (*.jw?)".
std::string OutputRefusalText(OutputRefusal refusal);
// The same as a Japanese sentence for the window.
std::string OutputRefusalReason(OutputRefusal refusal);

struct OutputCheck {
  OutputRefusal Refusal = OutputRefusal::kNone;
  std::filesystem::path Path;  // where to write, when not refused
};

// The refusals for a file to be written at `path`. `inUse` are the drawings
// being read or written (sources, destinations, backups, the drawing drawn):
// the resolved path is refused when it is one of them, by its resolved path
// whether or not the file exists yet, and, where a file exists there, by
// its identity (another name of the same file: a link, another spelling).
OutputCheck CheckOutputPath(const std::filesystem::path& path,
                            const std::vector<std::filesystem::path>& inUse = {});

// Whether the name of `path` is a drawing's: ".jw" and one more character,
// in any case.
bool NamedLikeDrawing(const std::filesystem::path& path);

}  // namespace sarumo
