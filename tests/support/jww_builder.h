// Composes whole JWW drawings field by field for format tests, independently
// of the header writer under test: a header of any version, then whatever
// entity-list, block-definition and image bytes the test appends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_builder.h"
#include "jww/document.h"

namespace sarumo::test {

// Appends a stored string: narrow (its length, then the bytes) or wide
// (0xFF, 0xFFFE, length in characters, UTF-16LE bytes).
inline void AppendStoredString(Bytes& b, const ArchiveString& s) {
  if (!s.Wide) {
    b.str(s.Bytes);
    return;
  }
  b.u8(0xFF).u16(0xFFFE).length(s.Bytes.size() / 2);
  b.raw(s.Bytes);
}

// A wide string from UTF-16 text.
inline ArchiveString WideString(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return ArchiveString(std::move(bytes), true);
}

// Where the values the header writer changes stand in a built header.
struct JwwHeaderOffsets {
  std::size_t Item6 = 0;  // N3 to N16, 56 bytes
  std::size_t N22 = 0;
  std::size_t N23 = 0;
  std::size_t SplitValue = 0;
  std::size_t LayerNames = 0;  // the first layer name
  std::size_t End = 0;         // the entity list starts here
};

// Builds a drawing. `Values` holds what the file is to say, field by field
// (all zero and empty to begin with, not the document's initial values);
// SplitValue is given as the file stores it. Strings are written in the
// form each ArchiveString has; `AllWide` turns the empty strings that were
// not set into empty wide strings, as a Unicode build writes them.
class JwwBuilder {
 public:
  explicit JwwBuilder(std::int32_t version) : version_(version) {}

  JwwDocument Values;
  std::string Signature = "JwwData.";
  std::int32_t SplitValue = 0;
  bool AllWide = false;

  JwwBuilder& N(int i, std::int32_t v) {
    Values.Header.N[static_cast<std::size_t>(i)] = v;
    return *this;
  }
  JwwBuilder& R(int i, double v) {
    Values.Header.R[static_cast<std::size_t>(i)] = v;
    return *this;
  }
  JwwBuilder& Memo(ArchiveString memo) {
    Values.Header.Memo = std::move(memo);
    return *this;
  }
  JwwBuilder& Split(std::int32_t v) {
    SplitValue = v;
    return *this;
  }
  // Bytes that follow the header: entity list, block definitions, images.
  JwwBuilder& Body(std::string_view bytes) {
    body_.append(bytes);
    return *this;
  }
  // The shortest body: no entities and no block definitions.
  JwwBuilder& EmptyBody() { return Body(std::string(4, '\0')); }

  // Gives every number of the header a different value (ints from 1000 on,
  // reals from 0.25 on, in file order), so that a test sees each land.
  JwwBuilder& DistinctValues() {
    distinct_ = true;
    return *this;
  }

  std::string Header() const { return Compose(nullptr); }
  std::string Build() const { return Compose(nullptr) + body_; }
  JwwHeaderOffsets Offsets() const {
    JwwHeaderOffsets o;
    Compose(&o);
    return o;
  }
  // The values after DistinctValues() (and the explicit ones), as the file holds them.
  JwwDocument FileValues() const {
    JwwBuilder copy = *this;
    copy.Compose(nullptr, &copy.Values);
    return copy.Values;
  }

 private:
  std::string Compose(JwwHeaderOffsets* at, JwwDocument* filled = nullptr) const {
    JwwDocument v = Values;
    const std::int32_t split = SplitValue;
    Bytes b;
    std::int32_t nextInt = 1000;
    double nextReal = 0.25;
    auto i32 = [&](std::int32_t& field) {
      if (distinct_) field = nextInt++;
      b.i32(field);
    };
    auto f64 = [&](double& field) {
      if (distinct_) {
        field = nextReal;
        nextReal += 1.0;
      }
      b.f64(field);
    };
    auto str = [&](const ArchiveString& s) {
      if (AllWide && s.Bytes.empty() && !s.Wide) {
        AppendStoredString(b, ArchiveString("", true));
      } else {
        AppendStoredString(b, s);
      }
    };
    auto& h = v.Header;
    auto n = [&](int i) -> std::int32_t& { return h.N[static_cast<std::size_t>(i)]; };
    auto r = [&](int i) -> double& { return h.R[static_cast<std::size_t>(i)]; };
    const std::int32_t ver = version_;

    b.raw(Signature);
    b.i32(ver);
    str(h.Memo);
    i32(n(1));
    i32(n(2));
    for (int g = 0; g < 16; ++g) {
      auto& grp = v.LayerGroups[static_cast<std::size_t>(g)];
      i32(grp.N1);
      i32(grp.N2);
      f64(grp.GroupReal);
      i32(grp.N3);
      for (int k = 0; k < 16; ++k) {
        auto& layer = v.Layers[static_cast<std::size_t>(16 * g + k)];
        i32(layer.N1);
        i32(layer.N2);
      }
    }
    if (at) at->Item6 = b.size();
    for (int i = 3; i <= 16; ++i) i32(n(i));
    for (int i = 17; i <= 21; ++i) i32(n(i));
    if (at) at->N22 = b.size();
    i32(n(22));
    if (at) at->N23 = b.size();
    i32(n(23));
    f64(r(1));
    f64(r(2));
    f64(r(3));
    i32(n(24));
    i32(n(25));
    for (int i = 4; i <= 8; ++i) f64(r(i));
    if (at) at->LayerNames = b.size();
    for (auto& layer : v.Layers) str(layer.Name);
    for (auto& grp : v.LayerGroups) str(grp.Name);
    f64(r(9));
    f64(r(10));
    i32(n(26));
    f64(r(11));
    if (ver >= 300) {
      f64(r(12));
      f64(r(13));
    }
    i32(n(27));
    for (int i = 14; i <= 19; ++i) f64(r(i));
    if (ver <= 230) {
      for (int e = 0; e < 4; ++e) {
        auto& a = h.TableA[static_cast<std::size_t>(e)];
        f64(a.R1);
        f64(a.R2);
        f64(a.R3);
      }
    } else {
      for (auto& a : h.TableA) {
        f64(a.R1);
        f64(a.R2);
        f64(a.R3);
        i32(a.N1);
      }
      f64(r(20));
      f64(r(21));
      f64(r(22));
      i32(n(28));
      f64(r(23));
      f64(r(24));
      f64(r(25));
      i32(n(29));
    }
    for (int i = 26; i <= 36; ++i) f64(r(i));
    for (auto& e : v.TableB) {
      i32(e.N[0]);
      i32(e.N[1]);
    }
    for (auto& e : v.TableB) {
      i32(e.N[2]);
      i32(e.N[3]);
      f64(e.R1);
    }
    for (auto& e : v.TableC) {
      for (auto& x : e.N) i32(x);
    }
    for (auto& e : v.TableD) {
      for (auto& x : e.N) i32(x);
    }
    for (auto& e : v.TableE) {
      for (auto& x : e.N) i32(x);
    }
    for (int i = 30; i <= 39; ++i) i32(n(i));
    if (at) at->SplitValue = b.size();
    b.i32(split);  // always the value given
    if (ver >= 223) {
      for (int i = 40; i <= 44; ++i) i32(n(i));
      for (int i = 37; i <= 41; ++i) f64(r(i));
    }
    if (ver >= 225) {
      for (int i = 42; i <= 45; ++i) f64(r(i));
    }
    if (ver >= 230) {
      i32(n(45));
      i32(n(46));
    }
    if (ver >= 420) {
      for (auto& e : v.ColorTable) {
        i32(e.N1);
        i32(e.N2);
      }
      for (auto& e : v.ColorTable) {
        str(e.Name);
        i32(e.N3);
        i32(e.N4);
        f64(e.R1);
      }
      for (auto& e : v.LineTypeTable) {
        for (auto& x : e.N) i32(x);
      }
      for (auto& e : v.LineTypeTable) {
        str(e.Name);
        i32(e.N5);
        for (auto& x : e.R) f64(x);
      }
    }
    for (auto& e : v.TableF) {
      f64(e.R1);
      f64(e.R2);
      f64(e.R3);
      i32(e.N1);
    }
    f64(r(46));
    f64(r(47));
    f64(r(48));
    i32(n(47));
    i32(n(48));
    f64(r(49));
    f64(r(50));
    i32(n(49));
    for (int i = 51; i <= 56; ++i) f64(r(i));
    if (at) at->End = b.size();
    if (filled) *filled = v;
    return b.str();
  }

  std::int32_t version_;
  bool distinct_ = false;
  std::string body_;
};

// Empty when the two byte strings are equal; otherwise their sizes and the
// first offset where they differ, for a readable failure message.
inline std::string ByteDifference(std::string_view got, std::string_view want) {
  if (got == want) return {};
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto hex = [](std::string_view s, std::size_t from) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = from; i < s.size() && i < from + 8; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      out += digits[c >> 4];
      out += digits[c & 15];
      out += ' ';
    }
    return out;
  };
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at offset " + std::to_string(at) + ": got " + hex(got, at) +
         "| want " + hex(want, at);
}

// Steps over one stored string of a real file at `pos` (narrow or wide form).
inline bool SkipStoredString(std::string_view file, std::size_t& pos) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(file[at]); };
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(byte(at) | (byte(at + 1) << 8));
  };
  if (pos + 1 > file.size()) return false;
  std::size_t len = byte(pos);
  pos += 1;
  if (len == 0xFF) {
    if (pos + 2 > file.size()) return false;
    len = u16(pos);
    pos += 2;
    if (len == 0xFFFE) {  // wide: length in characters
      if (pos + 1 > file.size()) return false;
      len = byte(pos);
      pos += 1;
      if (len == 0xFF) {
        if (pos + 2 > file.size()) return false;
        len = u16(pos);
        pos += 2;
      }
      len *= 2;
    }
  }
  pos += len;
  return pos <= file.size();
}

// The offsets of the values the writer changes, found in the bytes of a real
// drawing of version 300 or later (the layout from the signature to the
// SplitValue, with the file's own string lengths).
inline bool LocateHeaderOffsets(std::string_view file, JwwHeaderOffsets& o) {
  std::size_t pos = 12;                            // signature, version
  if (!SkipStoredString(file, pos)) return false;  // memo
  pos += 8 + 16 * 148;                             // N1, N2; layer groups with their layers
  o.Item6 = pos;
  o.N22 = pos + 56 + 5 * 4;
  o.N23 = o.N22 + 4;
  pos = o.N23 + 4 + 72;  // R1 to R8 with N24, N25
  o.LayerNames = pos;
  for (int i = 0; i < 256 + 16; ++i) {
    if (!SkipStoredString(file, pos)) return false;
  }
  // R9-R11, R12-R13, N27 with R14-R19, table A and R20-R25, R26-R36 with
  // table B, table B again, table C, tables D and E, N30-N39.
  pos += 28 + 16 + 52 + 280 + 168 + 160 + 128 + 164 + 40;
  o.SplitValue = pos;
  return pos + 4 <= file.size();
}

}  // namespace sarumo::test
