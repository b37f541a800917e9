// Images bound into drawings of version 7.00 and later, kept as temporary
// files while the drawing is in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "jww/archive.h"
#include "jww/document.h"
#include "util/byte_io.h"

namespace sarumo {

struct TBindImageType {
  ArchiveString Name;  // file name as stored; also the temporary file's name
  std::int32_t Size = 0;
  bool Referenced = false;
};

// The bound images of the drawing being converted. The owner gives the
// folder (it ends in a separator); each drawing converted at the same time
// needs a folder of its own.
struct BoundImageList {
  std::vector<TBindImageType> BoundImages;
  std::filesystem::path ImageTempFolder;

  std::int32_t BoundImageCount() const { return static_cast<std::int32_t>(BoundImages.size()); }
};

// Not empty, no "\" or "/" (a 0x5C that is the second byte of a Shift-JIS
// character does not count), no ":", not "." or "..".
bool IsPlainFileName(const ArchiveString& name);
// The temporary file of an entry whose name is plain.
std::filesystem::path ImageTempPath(const BoundImageList& images, const ArchiveString& name);

void ClearBoundImages(BoundImageList& images);
void DeleteImageTempFiles(const BoundImageList& images);
// Returns in.Ok(); failures to make a temporary file do not fail the read.
bool ReadBoundImages(ByteCursor& in, BoundImageList& images);
void WriteBoundImages(ByteWriter& out, const JwwDocument& doc, BoundImageList& images);

}  // namespace sarumo
