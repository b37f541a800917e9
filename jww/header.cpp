#include "jww/header.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "jww/archive.h"

namespace sarumo {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::int32_t kOldestVersion = 220;

// One walk over the header after Signature, Version and Memo, in file order.
// `io` reads into the document or writes from it (Doc is then const); the
// values the writer changes go through calls of their own (Cleared, N23,
// Split). `io.At` names the item for error messages.
template <typename Io, typename Doc>
void WalkHeader(Io& io, Doc& d, std::int32_t v, bool withVersionBlock, bool throughVersionBlock) {
  auto& h = d.Header;
  auto ints = [&](int first, int last) {
    for (int i = first; i <= last; ++i) io.Int(h.N[static_cast<std::size_t>(i)]);
  };
  auto reals = [&](int first, int last) {
    for (int i = first; i <= last; ++i) io.Real(h.R[static_cast<std::size_t>(i)]);
  };

  // 4. N1, N2
  io.At("header values N1, N2");
  ints(1, 2);

  // 5. Layer groups 0-15: N1, N2, GroupReal, N3, then N1, N2 of the group's 16 layers.
  io.At("layer table");
  for (std::size_t g = 0; g < 16; ++g) {
    auto& group = d.LayerGroups[g];
    io.Int(group.N1);
    io.Int(group.N2);
    io.Real(group.GroupReal);
    io.Int(group.N3);
    for (std::size_t k = 0; k < 16; ++k) {
      auto& layer = d.Layers[16 * g + k];
      io.Int(layer.N1);
      io.Int(layer.N2);
    }
  }

  // 6. N3-N16 (written as zeros)
  io.At("header values N3-N16");
  for (std::size_t i = 3; i <= 16; ++i) io.Cleared(h.N[i]);

  // 7. N17-N23 (N22 written as 0, N23 limited)
  io.At("header values N17-N23");
  ints(17, 21);
  io.Cleared(h.N[22]);
  io.N23(h.N[23], v);

  // 8. R1, R2, R3, N24, N25, R4-R8
  io.At("header values R1-R8");
  reals(1, 3);
  ints(24, 25);
  reals(4, 8);

  // 9. Names of layers 0-255; 10. names of layer groups 0-15
  io.At("layer names");
  for (auto& layer : d.Layers) io.Name(layer.Name);
  io.At("layer group names");
  for (auto& group : d.LayerGroups) io.Name(group.Name);

  // 11. R9, R10, N26, R11
  io.At("header values R9-R11");
  reals(9, 10);
  ints(26, 26);
  reals(11, 11);

  // 12. R12, R13 (300 and above)
  io.At("header values R12, R13");
  if (v >= 300) reals(12, 13);

  // 13. N27, R14-R19
  io.At("header values N27, R14-R19");
  ints(27, 27);
  reals(14, 19);

  io.At("table A");
  if (v <= 230) {
    // 14. TableA 0-3: R1, R2, R3
    for (std::size_t i = 0; i < 4; ++i) {
      io.Real(h.TableA[i].R1);
      io.Real(h.TableA[i].R2);
      io.Real(h.TableA[i].R3);
    }
  } else {
    // 15. TableA 0-7: R1, R2, R3, N1; then R20, R21, R22, N28, R23, R24, R25, N29
    for (auto& e : h.TableA) {
      io.Real(e.R1);
      io.Real(e.R2);
      io.Real(e.R3);
      io.Int(e.N1);
    }
    reals(20, 22);
    ints(28, 28);
    reals(23, 25);
    ints(29, 29);
  }

  // 16. R26-R36; TableB 0-9: N1, N2
  io.At("header values R26-R36, table B");
  reals(26, 36);
  for (auto& e : d.TableB) {
    io.Int(e.N[0]);
    io.Int(e.N[1]);
  }
  // 17. TableB 0-9: N3, N4, R1
  for (auto& e : d.TableB) {
    io.Int(e.N[2]);
    io.Int(e.N[3]);
    io.Real(e.R1);
  }

  // 18. TableC 0-7: N1-N4
  io.At("table C");
  for (auto& e : d.TableC) {
    for (auto& n : e.N) io.Int(n);
  }

  // 19. TableD 0-4: N1-N5; TableE 0-3: N1-N4
  io.At("tables D, E");
  for (auto& e : d.TableD) {
    for (auto& n : e.N) io.Int(n);
  }
  for (auto& e : d.TableE) {
    for (auto& n : e.N) io.Int(n);
  }

  // 20-23. The version block: 44 bytes for 220, 104 from 223, 136 from 225, 144 from 230.
  if (withVersionBlock) {
    // 20. N30-N39, SplitValue
    io.At("header values N30-N39, SplitValue");
    ints(30, 39);
    io.Split(h.SplitTens, h.SplitUnits, v);
    // 21. N40-N44, R37-R41 (223 and above)
    io.At("header values N40-N44, R37-R41");
    if (v >= 223) {
      ints(40, 44);
      reals(37, 41);
    }
    // 22. R42-R45 (225 and above)
    io.At("header values R42-R45");
    if (v >= 225) reals(42, 45);
    // 23. N45, N46 (230 and above)
    io.At("header values N45, N46");
    if (v >= 230) ints(45, 46);
  }
  if (throughVersionBlock) return;

  if (v >= 420) {
    // 24. ColorTable 0-256: N1, N2
    io.At("colour table");
    for (auto& e : d.ColorTable) {
      io.Int(e.N1);
      io.Int(e.N2);
    }
    // 25. ColorTable 0-256: Name, N3, N4, R1
    for (auto& e : d.ColorTable) {
      io.Name(e.Name);
      io.Int(e.N3);
      io.Int(e.N4);
      io.Real(e.R1);
    }
    // 26. LineTypeTable 0-32: N1-N4
    io.At("line type table");
    for (auto& e : d.LineTypeTable) {
      for (auto& n : e.N) io.Int(n);
    }
    // 27. LineTypeTable 0-32: Name, N5, R1-R10
    for (auto& e : d.LineTypeTable) {
      io.Name(e.Name);
      io.Int(e.N5);
      for (auto& r : e.R) io.Real(r);
    }
  }

  // 28. TableF 0-9: R1, R2, R3, N1
  io.At("table F");
  for (auto& e : d.TableF) {
    io.Real(e.R1);
    io.Real(e.R2);
    io.Real(e.R3);
    io.Int(e.N1);
  }

  // 29. R46, R47, R48, N47, N48, R49, R50, N49, R51-R56
  io.At("header values R46-R56");
  reals(46, 48);
  ints(47, 48);
  reals(49, 50);
  ints(49, 49);
  reals(51, 56);
}

// The header's values as WriteJwwHeader stores them: each change it makes,
// for the writer and for the words of a header as written.
std::string StoredSignature(const std::string& signature) {
  std::string stored = signature.substr(0, kSignatureBytes);
  stored.resize(kSignatureBytes, '\0');
  return stored;
}
constexpr std::int32_t kClearedValue = 0;  // N3-N16 and N22
std::int32_t StoredN23(std::int32_t n23, std::int32_t version) {
  return version <= 420 && n23 < -101 ? -101 : n23;
}
std::int32_t StoredSplitValue(std::int32_t tens, std::int32_t units, std::int32_t version) {
  std::int64_t split = units;
  if (version >= 600) split = tens > 0 ? std::int64_t{tens} * 10 + units : std::int64_t{units} + 10;
  return static_cast<std::int32_t>(split);  // wraps only for values no file can give
}
// The split value as a reader takes it apart.
void SplitParts(std::int32_t split, std::int32_t& tens, std::int32_t& units) {
  tens = split / 10;  // both truncate toward zero: -15 gives -1 and -5
  units = split % 10;
}

class HeaderReader {
 public:
  explicit HeaderReader(ByteCursor& in) : in_(in) {}
  void At(const char* what) { what_ = what; }
  void Int(std::int32_t& v) { v = in_.I32(what_); }
  void Real(double& v) { v = in_.F64(what_); }
  void Name(ArchiveString& s) { ReadArchiveStringInto(in_, s, what_); }
  void Cleared(std::int32_t& v) { Int(v); }
  void N23(std::int32_t& v, std::int32_t) { Int(v); }
  void Split(std::int32_t& tens, std::int32_t& units, std::int32_t) {
    SplitParts(in_.I32(what_), tens, units);
  }

 private:
  ByteCursor& in_;
  const char* what_ = "header";
};

// Steps over the fields, storing nothing.
class HeaderSkipper {
 public:
  explicit HeaderSkipper(ByteCursor& in) : in_(in) {}
  void At(const char* what) { what_ = what; }
  void Int(const std::int32_t&) { in_.Skip(4, what_); }
  void Real(const double&) { in_.Skip(8, what_); }
  void Name(const ArchiveString&) { SkipArchiveString(in_, what_); }
  void Cleared(const std::int32_t& v) { Int(v); }
  void N23(const std::int32_t& v, std::int32_t) { Int(v); }
  void Split(const std::int32_t& tens, const std::int32_t&, std::int32_t) { Int(tens); }

 private:
  ByteCursor& in_;
  const char* what_ = "header";
};

class HeaderWriter {
 public:
  explicit HeaderWriter(ByteWriter& out) : out_(out) {}
  void At(const char*) {}
  void Int(std::int32_t v) { out_.I32(v); }
  void Real(double v) { out_.F64(v); }
  void Name(const ArchiveString& s) {
    std::string cleaned;
    WriteArchiveString(out_, CleanStoredText(s, cleaned));
  }
  void Cleared(std::int32_t) { out_.I32(kClearedValue); }
  void N23(std::int32_t n23, std::int32_t version) { out_.I32(StoredN23(n23, version)); }
  void Split(std::int32_t tens, std::int32_t units, std::int32_t version) {
    out_.I32(StoredSplitValue(tens, units, version));
  }

 private:
  ByteWriter& out_;
};

// Appends every field to a list of words, as held or as a reader of the
// written file finds it.
class HeaderWordList {
 public:
  HeaderWordList(std::vector<std::uint64_t>& words, bool asWritten)
      : words_(words), asWritten_(asWritten) {}
  void At(const char*) {}
  void Int(std::int32_t v) { AddIntWord(words_, v); }
  void Real(double v) { AddRealWord(words_, v); }
  void Text(ArchiveStringView s) { AddTextWords(words_, s); }
  void Name(const ArchiveString& s) {
    std::string cleaned;
    Text(asWritten_ ? CleanStoredText(s, cleaned) : ArchiveStringView(s));
  }
  void Cleared(std::int32_t v) { Int(asWritten_ ? kClearedValue : v); }
  void N23(std::int32_t n23, std::int32_t version) {
    Int(asWritten_ ? StoredN23(n23, version) : n23);
  }
  void Split(std::int32_t tens, std::int32_t units, std::int32_t version) {
    if (asWritten_) SplitParts(StoredSplitValue(tens, units, version), tens, units);
    Int(tens);
    Int(units);
  }

 private:
  std::vector<std::uint64_t>& words_;
  bool asWritten_;
};

// Reads the fields and appends them as HeaderWordList does those of the
// document read, keeping nothing else.
class HeaderWordReader {
 public:
  HeaderWordReader(ByteCursor& in, std::vector<std::uint64_t>& words) : in_(in), words_(words) {}
  void At(const char* what) { what_ = what; }
  void Int(const std::int32_t&) { AddIntWord(words_, in_.I32(what_)); }
  void Real(const double&) { AddRealWord(words_, in_.F64(what_)); }
  void Name(const ArchiveString&) { AddTextWords(words_, ReadArchiveStringView(in_, what_)); }
  void Cleared(const std::int32_t& v) { Int(v); }
  void N23(const std::int32_t& v, std::int32_t) { Int(v); }
  void Split(const std::int32_t&, const std::int32_t&, std::int32_t version) {
    std::int32_t tens = 0;
    std::int32_t units = 0;
    HeaderReader(in_).Split(tens, units, version);
    AddIntWord(words_, tens);
    AddIntWord(words_, units);
  }

 private:
  ByteCursor& in_;
  std::vector<std::uint64_t>& words_;
  const char* what_ = "header";
};

// About the words of a header with every table: reserved at once.
constexpr std::size_t kHeaderWords = 4096;

// Signature, Version and Memo: the first three items.
void ReadHeaderStart(ByteCursor& in, JwwDocument& doc) {
  doc.Header.Signature = std::string(in.Bytes(kSignatureBytes, "signature"));
  doc.Header.Version = in.I32("version");
}

}  // namespace

bool IsReadableJwwVersion(std::int32_t version) {
  return version == 220 || version == 223 || version == 225 || version == 230 ||
         (version >= 300 && version <= kNewestKnownVersion);
}

std::string UnreadableVersionReason(std::int32_t version) {
  if (IsReadableJwwVersion(version)) return {};
  const std::string v = "format version " + std::to_string(version);
  if (version > kNewestKnownVersion) return v + " is newer than any this program reads";
  return v + " is not read";
}

FormatError UnreadableVersionError(std::int32_t version, std::size_t offset) {
  FormatError error{UnreadableVersionReason(version), offset, 0};
  error.Problem =
      version > kNewestKnownVersion ? FormatProblem::kNewerVersion : FormatProblem::kUnreadVersion;
  error.Version = version;
  error.Place.Section = FormatSection::kHeader;
  return error;
}

bool ReadJwwHeader(ByteCursor& in, JwwDocument& doc) {
  ReadHeaderStart(in, doc);
  if (!in.Ok() || !IsReadableJwwVersion(doc.Header.Version)) return false;
  doc.Header.Memo = ReadArchiveString(in, "memo");
  HeaderReader reader(in);
  WalkHeader(reader, doc, doc.Header.Version, true, false);
  return in.Ok();
}

bool ReadJwwHeaderListPart(ByteCursor& in, JwwDocument& doc) {
  ReadHeaderStart(in, doc);
  ReadArchiveStringInto(in, doc.Header.Memo, "memo");
  const std::int32_t v = doc.Header.Version;
  HeaderSkipper skipper(in);
  WalkHeader(skipper, doc, v, v >= kOldestVersion, true);
  return in.Ok();
}

void WriteJwwHeader(ByteWriter& out, const JwwDocument& doc, std::int32_t version) {
  out.Bytes(StoredSignature(doc.Header.Signature));
  out.I32(version);
  WriteArchiveString(out, doc.Header.Memo);
  HeaderWriter writer(out);
  WalkHeader(writer, doc, version, true, false);
}

bool ReadJwwHeaderWords(ByteCursor& in, std::int32_t& version,
                        std::vector<std::uint64_t>& words) {
  words.reserve(words.size() + kHeaderWords);
  const std::string_view signature = in.Bytes(kSignatureBytes, "signature");
  version = in.I32("version");
  if (!in.Ok() || !IsReadableJwwVersion(version)) return false;
  AddTextWords(words, ArchiveStringView(signature, false));
  AddIntWord(words, version);
  AddTextWords(words, ReadArchiveStringView(in, "memo"));
  // The fields are read from `in`; the document only gives the walk its shape.
  static const JwwDocument kShape;
  HeaderWordReader reader(in, words);
  WalkHeader(reader, kShape, version, true, false);
  return in.Ok();
}

void JwwHeaderWords(const JwwDocument& doc, std::int32_t version, bool asWritten,
                    std::vector<std::uint64_t>& words) {
  const std::string signature =
      asWritten ? StoredSignature(doc.Header.Signature) : doc.Header.Signature;
  words.reserve(words.size() + kHeaderWords);
  HeaderWordList list(words, asWritten);
  list.Text(ArchiveStringView(signature, false));
  list.Int(version);
  list.Text(doc.Header.Memo);
  WalkHeader(list, doc, version, true, false);
}

}  // namespace sarumo
