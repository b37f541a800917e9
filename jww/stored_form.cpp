/*
 * Gives records and texts the form a reader gets back: attributes are normalised first, then
 * fields the file has no room for become 0, and strings are cleaned.
 */
#include "jww/stored_form.h"

#include "jww/attr.h"
#include "jww/attr_tables.h"
#include "jww/dimension.h"
#include "jww/entity_records.h"

namespace sarumo {

bool StoresMarkerFields(const TEntAttr& stored) {
  return stored.PenStyle == kMarkerPenStyle;
}

bool StoresSolidColour(const TEntAttr& stored) {
  return stored.PenColor == attr_tables::kCustomPenColor;
}

bool StoresSxfFields(std::int32_t version) {
  return version >= kSxfDimensionVersion;
}

TEntSen StoredRecord(std::int32_t version, const TEntSen& line) {
  TEntSen r = line;
  r.Attr = NormalisedEntityAttr(version, kLine, line.Attr);
  return r;
}

TEntEnko StoredRecord(std::int32_t version, const TEntEnko& arc) {
  TEntEnko r = arc;
  r.Attr = NormalisedEntityAttr(version, kArc, arc.Attr);
  return r;
}

TEntTen StoredRecord(std::int32_t version, const TEntTen& point) {
  TEntTen r = point;
  r.Attr = NormalisedEntityAttr(version, kPoint, point.Attr);
  // Asks about the normalised attributes, not the caller's, because the stored pen style decides
  // whether these fields are in the file.
  if (!StoresMarkerFields(r.Attr)) {
    r.MarkerCode = 0;
    r.MarkerAngle = 0.0;
    r.MarkerScale = 0.0;
  }
  return r;
}

TEntSolid StoredRecord(std::int32_t version, const TEntSolid& solid) {
  TEntSolid r = solid;
  r.Attr = NormalisedEntityAttr(version, kSolid, solid.Attr);
  // With a stored pen colour of 3, a SolidColor of 255 becomes 0; with 10 it is kept.
  if (!StoresSolidColour(r.Attr)) r.SolidColor = 0;
  return r;
}

TEntBlock StoredRecord(std::int32_t version, const TEntBlock& block) {
  TEntBlock r = block;
  r.Attr = NormalisedEntityAttr(version, kBlock, block.Attr);
  return r;
}

StoredTextStrings::StoredTextStrings(const TEntMoji& text, bool stripTemp) {
  // In the body: the members the views may point into are made by now.
  String1 = CleanStoredText(text.String1, cleaned1_);
  String2 = CleanStoredText(text.String2, cleaned2_);
  // Works on the cleaned text and has its own buffer, since String2 may still view cleaned2_.
  if (stripTemp) String2 = StripTempFolder(String2, stripped_);
}

// The result may view `scratch`, so leave that string alone while the view is in use.
ArchiveStringView StoredBlockDefName(const ArchiveString& name, std::string& scratch) {
  return CleanStoredText(name, scratch);
}

}  // namespace sarumo
