#include "jww/images.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/encoding.h"
#include "util/text.h"

namespace sarumo {
namespace {

// A text whose String2 begins with this refers to a bound image.
constexpr std::string_view kImagePrefix = "^@BM%temp%";

// The characters of a string as numbers: bytes of a narrow string, UTF-16
// units of a wide one.
std::u16string Units(const ArchiveString& s) {
  std::u16string units;
  if (s.Wide) {
    units.reserve(s.Bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < s.Bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(s.Bytes[i]) |
                                            (static_cast<unsigned char>(s.Bytes[i + 1]) << 8)));
    }
  } else {
    units.reserve(s.Bytes.size());
    for (char c : s.Bytes) units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return units;
}

// Upper-cases a to z only; every other character (or byte) stays.
template <typename Str>
Str UpperAscii(Str s) {
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<typename Str::value_type>(c - ('a' - 'A'));
  }
  return s;
}

// The image name a text refers to: the prefix, then at least one character
// before the first comma. The name keeps the text's form.
std::optional<ArchiveString> ReferenceName(const ArchiveString& text) {
  const std::u16string units = Units(text);
  if (units.size() <= kImagePrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kImagePrefix.size(); ++i) {
    if (units[i] != static_cast<char16_t>(kImagePrefix[i])) return std::nullopt;
  }
  const std::size_t comma = units.find(u',', kImagePrefix.size());
  if (comma == std::u16string::npos || comma == kImagePrefix.size()) return std::nullopt;
  const std::size_t unitBytes = text.Wide ? 2 : 1;
  return ArchiveString(
      text.Bytes.substr(kImagePrefix.size() * unitBytes, (comma - kImagePrefix.size()) * unitBytes),
      text.Wide);
}

// True when `name` begins with `reference`, ignoring the case of ASCII
// letters. Both in the same form compare character by character (bytes or
// UTF-16 units); a narrow and a wide one are compared as UTF-8.
bool NameBeginsWith(const ArchiveString& name, const ArchiveString& reference) {
  if (name.Wide == reference.Wide) {
    return UpperAscii(Units(name)).starts_with(UpperAscii(Units(reference)));
  }
  return UpperAscii(ArchiveStringToUtf8(name))
      .starts_with(UpperAscii(ArchiveStringToUtf8(reference)));
}

void MarkReferencedImages(const EntityList& list, BoundImageList& images) {
  for (const TEntRef& ref : list.EntityOrder) {
    if (ref.Kind != kText || ref.Index < 0 ||
        static_cast<std::size_t>(ref.Index) >= list.Texts.size()) {
      continue;
    }
    const std::optional<ArchiveString> reference =
        ReferenceName(list.Texts[static_cast<std::size_t>(ref.Index)].String2);
    if (!reference) continue;
    for (TBindImageType& entry : images.BoundImages) {
      if (NameBeginsWith(entry.Name, *reference)) {
        entry.Referenced = true;
        break;
      }
    }
  }
}

}  // namespace

bool IsPlainFileName(const ArchiveString& name) {
  const std::u16string units = Units(name);
  if (units.empty() || units == u"." || units == u"..") return false;
  // "/" is never the second byte of a Shift-JIS character, and ":" makes any
  // name a drive or stream name: both count wherever they stand.
  if (units.find_first_of(u"/:") != std::u16string::npos) return false;
  // A zero would end the name at the file system and let two names share a file.
  if (units.find(u'\0') != std::u16string::npos) return false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\\') return false;
    // The second byte belongs to a double-byte character (表 is 0x95 0x5C).
    if (!name.Wide && IsSjisLeadByte(static_cast<unsigned char>(units[i]))) ++i;
  }
  return true;
}

bool CanWriteBack(const TBindImageType& entry) {
  return entry.Size != 0 && IsPlainFileName(entry.Name);
}

void ClearBoundImages(BoundImageList& images) {
  images.BoundImages.clear();
}

namespace {

// The image section, entry by entry: `take(entry, bytes)` receives each
// entry's name and size and, for one with bytes in the drawing, its bytes
// (empty otherwise). A negative count reads as no image, except with
// `writtenFormOnly`. Returns in.Ok().
template <typename Take>
bool ReadImageEntries(ByteCursor& in, TBindImageType& entry, bool writtenFormOnly, Take&& take) {
  const std::int32_t count = in.I32("image count");
  if (writtenFormOnly && count < 0) {
    in.Fail("negative image count, which is never written");
    return false;
  }
  if (count <= 0) return in.Ok();
  // Each entry takes at least its name's length byte and its size.
  if (!in.CanHold(static_cast<std::uint64_t>(count), 5, "image count")) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    ReadArchiveStringInto(in, entry.Name, "image name");
    entry.Size = in.I32("image size");
    const auto number = static_cast<std::uint32_t>(i) + 1;
    if (!in.Ok()) {
      in.PlaceFailureInRecord(number, 0);
      return false;
    }
    // A negative size has no bytes in the drawing.
    if (entry.Name.Empty() || entry.Size <= 0) {
      take(count, entry, std::string_view());
      continue;
    }
    const std::string_view bytes = in.Bytes(static_cast<std::size_t>(entry.Size), "image bytes");
    if (!in.Ok()) {  // cut off inside the image: the file is truncated
      in.PlaceFailureInRecord(number, 0);
      return false;
    }
    take(count, entry, bytes);
  }
  return in.Ok();
}

}  // namespace

bool ReadBoundImages(ByteCursor& in, BoundImageList& images, bool writtenFormOnly) {
  ClearBoundImages(images);
  TBindImageType entry;
  return ReadImageEntries(in, entry, writtenFormOnly,
                          [&](std::int32_t count, const TBindImageType& e, std::string_view bytes) {
                            if (images.BoundImages.empty())
                              images.BoundImages.reserve(static_cast<std::size_t>(count));
                            TBindImageType& kept = images.BoundImages.emplace_back();
                            kept.Name = e.Name;
                            kept.Size = e.Size;
                            if (!bytes.empty() && IsPlainFileName(e.Name)) kept.Bytes.assign(bytes);
                          });
}

bool SkipBoundImages(ByteCursor& in) {
  TBindImageType entry;
  return ReadImageEntries(in, entry, false, [](std::int32_t, const TBindImageType&, std::string_view) {});
}

void WriteBoundImages(ByteWriter& out, const JwwDocument& doc, BoundImageList& images) {
  for (TBindImageType& entry : images.BoundImages) entry.Referenced = false;
  MarkReferencedImages(doc.Entities, images);
  for (const TEntBlockDef& def : doc.BlockDefs) MarkReferencedImages(def.Entities, images);

  std::int32_t count = 0;
  for (TBindImageType& entry : images.BoundImages) {
    if (!CanWriteBack(entry)) entry.Referenced = false;
    if (entry.Referenced) ++count;
  }
  out.I32(count);
  for (const TBindImageType& entry : images.BoundImages) {
    if (!entry.Referenced) continue;
    WriteArchiveString(out, entry.Name);
    // The size is that of the bytes held: 0 for a negative stored size.
    out.I32(static_cast<std::int32_t>(entry.Bytes.size()));
    out.Bytes(entry.Bytes);
  }
}

std::size_t ReferencedImagesLeftOut(const JwwDocument& doc, const BoundImageList& images) {
  BoundImageList marks;
  marks.BoundImages.reserve(images.BoundImages.size());
  for (const TBindImageType& entry : images.BoundImages) {
    marks.BoundImages.push_back(TBindImageType{entry.Name, entry.Size, false, {}});
  }
  MarkReferencedImages(doc.Entities, marks);
  for (const TEntBlockDef& def : doc.BlockDefs) MarkReferencedImages(def.Entities, marks);
  std::size_t lost = 0;
  for (const TBindImageType& entry : marks.BoundImages) {
    if (entry.Referenced && entry.Size != 0 && !CanWriteBack(entry)) ++lost;
  }
  return lost;
}

}  // namespace sarumo
