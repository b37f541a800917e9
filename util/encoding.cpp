#include "util/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace sarumo {
namespace {

// Converts with iconv; an input sequence it cannot convert is replaced and skipped.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad,
                    std::size_t badWidth) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      out.append(bad);
      std::size_t skip = srcLeft < badWidth ? srcLeft : badWidth;
      src += skip;
      srcLeft -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD", 1);
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  return Convert("UTF-8", "UTF-16LE", utf16le, "\xEF\xBF\xBD", 2);
}

std::string Utf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?", 1); }

}  // namespace sarumo
