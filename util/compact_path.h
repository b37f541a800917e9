// A path kept as its native string alone, for records a batch holds for each
// of its files. std::filesystem::path also keeps a list of its components
// (in libstdc++ a few hundred bytes more for a path of a few folders), and a
// batch of tens of thousands of files would pay that for every path of every
// file. A CompactPath turns back into a path wherever one is needed.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace sarumo {

class CompactPath {
 public:
  CompactPath() = default;
  // Implicit both ways, so that a CompactPath stands where a path is taken
  // and a path is stored as a CompactPath.
  CompactPath(const std::filesystem::path& path) : native_(path.native()) {}  // NOLINT
  CompactPath(const char* path) : CompactPath(std::filesystem::path(path)) {}  // NOLINT
  operator std::filesystem::path() const { return Path(); }  // NOLINT

  std::filesystem::path Path() const { return std::filesystem::path(native_); }
  const std::filesystem::path::string_type& native() const { return native_; }

  bool empty() const { return native_.empty(); }
  void clear() { native_.clear(); }
  std::filesystem::path filename() const { return Path().filename(); }
  std::filesystem::path parent_path() const { return Path().parent_path(); }

  // Compared as paths are: "a//b" and "a/b" are the same path.
  friend bool operator==(const CompactPath& a, const CompactPath& b) {
    return a.native_ == b.native_ || a.Path() == b.Path();
  }
  friend bool operator==(const CompactPath& a, const std::filesystem::path& b) {
    return a.native_ == b.native() || a.Path() == b;
  }

  // Written as a path is (quoted), for messages and test failures.
  template <class Char, class Traits>
  friend std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& out,
                                                      const CompactPath& path) {
    return out << path.Path();
  }

 private:
  std::filesystem::path::string_type native_;
};

}  // namespace sarumo
