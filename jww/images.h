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
  // The image's bytes, kept for an entry with a plain name and a size above
  // 0. Each entry has its own, whatever its name. Empty for a negative size:
  // such an entry has no bytes in the drawing.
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

// Whether WriteBoundImages writes `entry` back when a text refers to it: a
// plain name and a size other than 0. An entry of negative size is written
// with size 0 and no bytes; one of size 0 is left out.
bool CanWriteBack(const TBindImageType& entry);

void ClearBoundImages(BoundImageList& images);
// Returns in.Ok(). A negative count reads as no image, except with
// `writtenFormOnly` (the check of a written drawing), where it fails: the
// writer never gives one.
bool ReadBoundImages(ByteCursor& in, BoundImageList& images, bool writtenFormOnly = false);
// The same reads and checks as the load's, keeping nothing. Returns in.Ok().
bool SkipBoundImages(ByteCursor& in);
// Writes the images some text of `doc` refers to, each with its own bytes,
// and leaves `Referenced` set on exactly those.
void WriteBoundImages(ByteWriter& out, const JwwDocument& doc, BoundImageList& images);

// The images a text of `doc` refers to that WriteBoundImages leaves out
// only because their stored name is not a plain file name (CanWriteBack
// refuses them, and their size is not 0). The conversion warns about these,
// and a dry run counts them.
std::size_t ReferencedImagesLeftOut(const JwwDocument& doc, const BoundImageList& images);

}  // namespace sarumo
