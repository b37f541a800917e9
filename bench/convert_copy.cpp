// The baseline for bench/convert_vs_copy.sh: copies every file below SRC to
// the same place below DST the way the conversion handles a drawing, read
// whole into memory and then written whole, and prints how long it took.
//
//   bench_convert_copy [--sync | --writer | --durable] SRC DST
//
// Without an option each file is written plainly and nothing is flushed.
// --sync does the same and then flushes the file system once: a durable
// copy, the least any program that keeps its promise to have written the
// files can do. --writer writes through FileWriter as the conversion does
// (temporary file renamed over the path) and flushes once at the end, as a
// batch does; --durable flushes every file and its folder instead (what
// FileWriter::Durable() does).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "util/file_io.h"
#include "util/os.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const sarumo::FileWriter* writer = nullptr;
  bool syncAtEnd = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--sync") == 0) {
    syncAtEnd = true;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--writer") == 0) {
    writer = &sarumo::FileWriter::Default();
    syncAtEnd = true;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--durable") == 0) {
    writer = &sarumo::FileWriter::Durable();
    first = 2;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: bench_convert_copy [--sync | --writer | --durable] SRC DST\n");
    return 2;
  }
  const fs::path src = argv[first];
  const fs::path dst = argv[first + 1];

  const auto start = std::chrono::steady_clock::now();
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  std::string data;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path target = dst / it->path().lexically_relative(src);
    fs::create_directories(target.parent_path(), ec);
    if (!sarumo::ReadWholeFile(it->path(), data)) {
      std::fprintf(stderr, "cannot read %s\n", it->path().c_str());
      return 1;
    }
    bool ok = true;
    if (writer != nullptr) {
      ok = writer->WriteWhole(target, data);
    } else {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      ok = static_cast<bool>(out);
    }
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", target.c_str());
      return 1;
    }
    ++files;
    bytes += data.size();
  }
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", src.c_str(), ec.message().c_str());
    return 1;
  }
  if (syncAtEnd && !sarumo::os::FlushFileSystem(dst)) {
    std::fprintf(stderr, "cannot flush %s\n", dst.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %.1f MB, %.3f s\n", files, static_cast<double>(bytes) / 1e6, seconds);
  return 0;
}
