// Images bound into drawings of version 7.00 and later, held with the
// drawing while it is in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jww/archive.h"
#include "jww/document.h"
#include "util/byte_io.h"

namespace sarumo {

struct TBindImageType {
  ArchiveString Name;  // file name as stored
  std::int32_t Size = 0;
  bool Referenced = false;
  // The image's bytes, kept for an entry that can be written back: a plain
  // name and a size above 0. Each entry has its own, whatever its name.
  std::string Bytes;
};

// The bound images of one drawing; each drawing in memory has its own list.
struct BoundImageList {
  std::vector<TBindImageType> BoundImages;

  std::int32_t BoundImageCount() const { return static_cast<std::int32_t>(BoundImages.size()); }
};

// Not empty, no "\" or "/" (a 0x5C that is the second byte of a Shift-JIS
// character does not count), no ":", not "." or "..", no zero character.
// Only images with such a name are written back.
bool IsPlainFileName(const ArchiveString& name);

void ClearBoundImages(BoundImageList& images);
// Returns in.Ok().
bool ReadBoundImages(ByteCursor& in, BoundImageList& images);
// Writes the images some text of `doc` refers to, each with its own bytes,
// and leaves `Referenced` set on exactly those.
void WriteBoundImages(ByteWriter& out, const JwwDocument& doc, BoundImageList& images);

// The images a text of `doc` refers to that WriteBoundImages cannot write
// back although the drawing held bytes for them: their stored name is not a
// plain file name.
std::size_t ReferencedImagesLeftOut(const JwwDocument& doc, const BoundImageList& images);

}  // namespace sarumo
