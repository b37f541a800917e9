// Temporary folders and the fixed text headers of JWC and JWK drawings, built
// field by field for the tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "byte_builder.h"
#include "scratch_dir.h"

namespace sarumo::test {

// A scratch folder that also writes files into itself.
class TempFolder : public ScratchDir {
 public:
  const std::filesystem::path& Path() const { return path(); }

  // Writes `bytes` as the file `name` in the folder and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
    std::filesystem::path p = path() / PathFromText(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "could not write " << p;
    return p;
  }
};

// Line 1 of a JWC or JWK header, 200 bytes: characters 1 to 20 (the JWC
// signature place), 21 to 40 settings, 41 to 72 memo 1, 73 to 104 memo 2,
// each memo padded with `pad`, then settings and a line break.
inline std::string LegacyLine1(std::string_view head20, std::string_view memo1,
                               std::string_view memo2, char pad = ' ') {
  Bytes b;
  b.raw(head20.substr(0, 20)).fill(20 - std::min<std::size_t>(head20.size(), 20), ' ');
  b.raw("0,1,0,0,0,0,0,0,0,0,");  // 20 characters of settings
  b.raw(memo1).fill(32 - memo1.size(), pad);
  b.raw(memo2).fill(32 - memo2.size(), pad);
  b.raw("1,1,100,0").fill(200 - 104 - 9 - 2, ' ').raw("\r\n");
  return b.str();
}

// A 200-byte line of comma-separated settings ending in a line break.
inline std::string LegacySettingsLine(char digit) {
  Bytes b;
  for (int i = 0; i < 99; ++i) b.u8(static_cast<std::uint8_t>(digit)).u8(',');
  return b.raw("\r\n").str();
}

inline constexpr std::string_view kJwcSig = "jw_cad(c)data.......";

// A whole JWC header: line 1 and three settings lines, 800 bytes.
inline std::string JwcHeaderBytes(std::string_view memo1, std::string_view memo2, char pad = ' ',
                                  std::string_view head20 = kJwcSig) {
  return LegacyLine1(head20, memo1, memo2, pad) + LegacySettingsLine('1') +
         LegacySettingsLine('2') + LegacySettingsLine('3');
}

// A whole JWK header: line 1 and one settings line, 400 bytes.
inline std::string JwkHeaderBytes(std::string_view memo1, std::string_view memo2, char pad = ' ',
                                  std::string_view head20 = "") {
  return LegacyLine1(head20, memo1, memo2, pad) + LegacySettingsLine('1');
}

}  // namespace sarumo::test
