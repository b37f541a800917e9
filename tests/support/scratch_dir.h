// A fresh folder for one test, removed with its contents at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "util/os.h"

namespace sarumo::test {

class ScratchDir {
 public:
  // A new folder with a random name in the system's temporary folder; its
  // path is empty when none could be made.
  ScratchDir() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, "sarumo-test-%016llx",
                    static_cast<unsigned long long>(random()));
      const std::filesystem::path candidate = base / name;
      // False without an error when the name is taken: try another.
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
        return;
      }
      if (ec) return;
    }
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    // A file the program still has open (a preview it stopped waiting for)
    // may keep its folder for a moment on Windows: try again a few times.
    std::error_code ec;
    for (int attempt = 0; attempt < 20; ++attempt) {
      RemoveTree(path_);
      if (!std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A name in the folder; `name` is UTF-8 and may hold "/" between folders.
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / PathFromText(name);
  }
  // Makes (and returns) a sub-folder.
  std::filesystem::path Sub(const std::string& name) const {
    const std::filesystem::path sub = path_ / PathFromText(name);
    std::filesystem::create_directories(sub);
    return sub;
  }

 private:
  // Removes `path` and everything in it, links as links. Not
  // std::filesystem::remove_all: MinGW's never returns when an entry it
  // listed is gone by the time it removes it.
  static void RemoveTree(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
      for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
           it.increment(ec)) {
        RemoveTree(it->path());
      }
    }
    std::filesystem::remove(path, ec);
  }

  std::filesystem::path path_;
};

}  // namespace sarumo::test
