// What a file holds of a record once the writer has stored it. Every change
// the writer makes to the records it is given is made here, once: the
// writer stores what these functions give, and the check of a written
// drawing expects what they give, so that the two cannot drift apart.
//
// The changes, all of them:
//   - the attribute block as NormalisedEntityAttr gives it (jww/attr.h);
//   - a point's marker fields are in the file only with pen style 100, a
//     solid's colour only with pen colour 10, a dimension's SXF fields only
//     from version 4.20 on; elsewhere a reader finds 0 in them;
//   - texts and block definition names are cleaned (CleanStoredText), and a
//     JWS part's texts lose "%temp%" in String2 (StripTempFolder; never a
//     dimension's text);
//   - an entry of an entity list that names no record is left out
//     (NamesRecord, jww/records.h).
// The header's changes are those WriteJwwHeader names (jww/header.h).
#pragma once

#include <cstdint>
#include <string>

#include "jww/archive.h"
#include "jww/records.h"

namespace sarumo {

// Whether the file has room for a group of fields, by the record's stored
// attributes or the file's version.
bool StoresMarkerFields(const TEntAttr& stored);
bool StoresSolidColour(const TEntAttr& stored);
bool StoresSxfFields(std::int32_t version);

// Each record with every field as a reader finds it in a file of `version`.
TEntSen StoredRecord(std::int32_t version, const TEntSen& line);
TEntEnko StoredRecord(std::int32_t version, const TEntEnko& arc);
TEntTen StoredRecord(std::int32_t version, const TEntTen& point);
TEntSolid StoredRecord(std::int32_t version, const TEntSolid& solid);
TEntBlock StoredRecord(std::int32_t version, const TEntBlock& block);

// A text's two strings as stored. They view the record's own strings when
// those are stored as they are, as nearly all are; so the text must outlive
// them.
class StoredTextStrings {
 public:
  // `stripTemp`: a JWS part's text (not a dimension's).
  StoredTextStrings(const TEntMoji& text, bool stripTemp);
  StoredTextStrings(const StoredTextStrings&) = delete;
  StoredTextStrings& operator=(const StoredTextStrings&) = delete;

  ArchiveStringView String1;
  ArchiveStringView String2;

 private:
  std::string cleaned1_, cleaned2_, stripped_;
};

// A block definition's name as stored: `name` itself, or its cleaned form
// held in `scratch`.
ArchiveStringView StoredBlockDefName(const ArchiveString& name, std::string& scratch);

}  // namespace sarumo
