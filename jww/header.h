// The JWW header: everything before the entity list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jww/archive.h"
#include "jww/document.h"
#include "util/byte_io.h"

namespace sarumo {

// The newest format version whose layout is known (7.00). A newer drawing
// may hold what this program cannot tell apart, so it is refused rather than
// read with the newest known layout. JWS files follow the same bound.
inline constexpr std::int32_t kNewestKnownVersion = 700;

// Versions whose header layout is certain: 220, 223, 225, 230 and every
// version from 300 to the newest known. For 221, 222, 224, 226-229 and
// 231-299 the reading and the writing rules of the format disagree, so such
// files are refused, as are newer ones.
bool IsReadableJwwVersion(std::int32_t version);
// Why a drawing of `version` is not read ("format version 800 is newer than
// any this program reads"); empty for a readable version.
std::string UnreadableVersionReason(std::int32_t version);
// The error for a drawing of an unreadable `version` stored at `offset`.
FormatError UnreadableVersionError(std::int32_t version, std::size_t offset);

// Reads the signature, the version and, for a readable version, the rest of
// the header into `doc`, whose members hold their initial values. Returns
// false, having read only the signature and the version, when the version is
// not readable, and false when the data ends inside the header (in.Ok() is
// then false). Strings are kept as read; SplitValue is stored as SplitTens
// and SplitUnits.
bool ReadJwwHeader(ByteCursor& in, JwwDocument& doc);

// Reads the header as far as the file list needs it (through the version
// block that ends with N45, N46), keeping only Signature, Version and Memo.
// No version is refused, so that the list shows every drawing's version:
// below 220 the version block is absent, and a version newer than the known
// ones is read with the newest layout. Returns in.Ok().
bool ReadJwwHeaderListPart(ByteCursor& in, JwwDocument& doc);

// Writes the header as one of `version`, with the writer's changes: N3 to
// N16 written as zeros, N22 as 0, N23 below -101 as -101 up to version 420,
// SplitValue rebuilt from SplitTens and SplitUnits, and the names of
// layers, layer groups, colours and line types cleaned (CleanStoredText).
// The memo and everything else are written as stored. For the versions
// that are not readable the layout follows the writer's thresholds (R12,
// R13 from 300 on; the version block growing at 223, 225 and 230).
void WriteJwwHeader(ByteWriter& out, const JwwDocument& doc, std::int32_t version);

// Every field a header of `version` holds, in file order (signature,
// version and memo first; SplitValue as its tens and units), appended to
// `words` one to a word: integers as their 32 bits, reals bit for bit, and
// each string as its form, its length and its bytes, eight to a word. Two
// headers of one version hold the same fields exactly when their words are
// equal. With `asWritten` the values are those a reader finds after
// WriteJwwHeader wrote `doc` as `version`; otherwise the values as held.
void JwwHeaderWords(const JwwDocument& doc, std::int32_t version, bool asWritten,
                    std::vector<std::uint64_t>& words);
// The words JwwHeaderWords is made of, for other headers compared the same way.
inline void AddIntWord(std::vector<std::uint64_t>& words, std::int32_t v) {
  words.push_back(static_cast<std::uint32_t>(v));
}
inline void AddRealWord(std::vector<std::uint64_t>& words, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  words.push_back(bits);
}
inline void AddTextWords(std::vector<std::uint64_t>& words, ArchiveStringView s) {
  const std::size_t size = s.Bytes.size();
  const std::size_t at = words.size();
  words.resize(at + 2 + (size + 7) / 8);
  words[at] = s.Wide ? 1 : 0;
  words[at + 1] = size;  // resize left the last word's bytes past the string zero
  if (size > 0) std::memcpy(&words[at + 2], s.Bytes.data(), size);
}
// Reads a header from `in` as ReadJwwHeader does and appends the words
// JwwHeaderWords gives of the document read (not as written), keeping
// nothing else. `version` is the version read; false as ReadJwwHeader.
bool ReadJwwHeaderWords(ByteCursor& in, std::int32_t& version, std::vector<std::uint64_t>& words);

}  // namespace sarumo
