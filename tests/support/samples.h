// Locates the real drawings kept outside the repository.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace sarumo::test {

inline std::filesystem::path SamplesDir() { return SARUMO_SAMPLES_DIR; }

// Every *.jww below samples/jww, sorted; empty when the folder is missing.
inline std::vector<std::filesystem::path> SampleJwwFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  auto root = SamplesDir() / "jww";
  if (!std::filesystem::is_directory(root, ec)) return files;
  for (auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (e.is_regular_file() && e.path().extension() == ".jww") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace sarumo::test

// Skips the calling test, visibly, when the sample drawings are not there.
#define SARUMO_REQUIRE_SAMPLES(files)                                                    \
  if ((files).empty())                                                                   \
  GTEST_SKIP() << "sample drawings not found under " << ::sarumo::test::SamplesDir() \
               << " - skipped"
