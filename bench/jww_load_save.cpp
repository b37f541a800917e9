// Load and save throughput of JWW drawings beside a plain whole-file copy of
// the same bytes, and the peak memory against the largest drawing.
//
//   bench_jww_load_save                 replicate the sample drawings into a
//                                       temporary corpus of about 100 MB
//   bench_jww_load_save --mb 300        ... of about 300 MB
//   bench_jww_load_save FOLDER          use the drawings below FOLDER as they are
//
// Every file is read whole and written whole through FileWriter in both
// runs, so the difference between the two is the cost of parsing and
// composing the drawing.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jww/jww_file.h"
#include "util/file_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The sample drawings kept beside the checkout.
fs::path DefaultSamples() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "samples" /
         "jww";
}

std::vector<fs::path> JwwFilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (e.is_regular_file() && ext == ".jww") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}
double Mb(std::uint64_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

struct Options {
  fs::path Folder;
  double TargetMb = 100;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
      o.TargetMb = std::atof(argv[++i]);
    } else if (argv[i][0] == '-') {
      return false;
    } else {
      o.Folder = argv[i];
    }
  }
  return o.TargetMb > 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sarumo;
  Options options;
  if (!ParseArgs(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--mb N] [FOLDER]\n", argv[0]);
    return 2;
  }

  std::string workName = (fs::temp_directory_path() / "sarumo-bench-XXXXXX").string();
  if (::mkdtemp(workName.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = workName;
  fs::create_directories(work / "copy");
  fs::create_directories(work / "jww");

  // The corpus: the folder given, or the samples copied over and over.
  std::vector<fs::path> corpus;
  if (!options.Folder.empty()) {
    corpus = JwwFilesBelow(options.Folder);
  } else {
    const std::vector<fs::path> samples = JwwFilesBelow(DefaultSamples());
    if (samples.empty()) {
      std::fprintf(stderr, "no drawings under %s; give a folder\n", DefaultSamples().c_str());
      fs::remove_all(work);
      return 1;
    }
    fs::create_directories(work / "corpus");
    std::uint64_t total = 0;
    const auto target = static_cast<std::uint64_t>(options.TargetMb * 1024 * 1024);
    for (int round = 0; total < target; ++round) {
      for (const fs::path& s : samples) {
        const fs::path copy =
            work / "corpus" / (std::to_string(round) + "_" + s.filename().string());
        fs::copy_file(s, copy);
        total += fs::file_size(copy);
        corpus.push_back(copy);
      }
    }
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "no drawings to measure\n");
    fs::remove_all(work);
    return 1;
  }

  std::uint64_t totalBytes = 0, largest = 0;
  std::string bytes;
  for (const fs::path& p : corpus) {  // also warms the page cache for both runs
    if (!ReadWholeFile(p, bytes)) continue;
    totalBytes += bytes.size();
    largest = std::max<std::uint64_t>(largest, bytes.size());
  }
  bytes.clear();
  bytes.shrink_to_fit();

  // Plain copy: read whole, write whole.
  const auto copyStart = Clock::now();
  for (const fs::path& p : corpus) {
    std::string b;
    if (ReadWholeFile(p, b)) FileWriter::Default().WriteWhole(work / "copy" / p.filename(), b);
  }
  const double copySeconds = Seconds(Clock::now() - copyStart);

  // Load and save, with the parse and compose steps timed on their own too.
  BoundImageList images;
  JwwDocument doc;
  // Composed into memory kept from file to file, as a batch does.
  ByteWriter out;
  int failed = 0;
  Clock::duration parse{}, compose{};
  const auto jwwStart = Clock::now();
  for (const fs::path& p : corpus) {
    std::string b;
    if (!ReadWholeFile(p, b)) {
      ++failed;
      continue;
    }
    const auto t0 = Clock::now();
    const bool loaded = LoadJwwFromBytes(b, doc, images);
    const auto t1 = Clock::now();
    parse += t1 - t0;
    if (loaded) {
      out.Clear();
      ComposeJww(out, doc.Header.Version, doc, images);
      compose += Clock::now() - t1;
      if (!FileWriter::Default().WriteWhole(work / "jww" / p.filename(), out.Data())) ++failed;
    } else {
      ++failed;
    }
    ClearJwwDocument(doc);
  }
  const double jwwSeconds = Seconds(Clock::now() - jwwStart);

  const double mb = Mb(totalBytes);
  std::printf("corpus            %zu drawings, %.1f MB, largest %.2f MB\n", corpus.size(), mb,
              Mb(largest));
  std::printf("plain copy        %8.1f MB/s  (%.2f s)\n", mb / copySeconds, copySeconds);
  std::printf("load + save       %8.1f MB/s  (%.2f s)  %.0f%% of the copy's speed\n",
              mb / jwwSeconds, jwwSeconds, 100.0 * copySeconds / jwwSeconds);
  std::printf("  parse only      %8.1f MB/s\n", mb / Seconds(parse));
  std::printf("  compose only    %8.1f MB/s\n", mb / Seconds(compose));
  const double rss = PeakRssMb();
  std::printf("peak RSS          %.1f MB  (largest drawing %.2f MB)\n", rss, Mb(largest));
  if (failed > 0) std::printf("FAILED            %d drawings did not load or save\n", failed);

  std::error_code ec;
  fs::remove_all(work, ec);
  return failed > 0 ? 1 : 0;
}
