// The window's file list over one folder, on Qt's offscreen platform: how
// long a listing takes (the seven columns of the listing, with the point
// count started after it and without), and how long the count then takes
// until every point column is filled in. Rounds alternate, and each waits for
// the count before it to end, so that a machine busy with other work slows
// both alike.
//
//   QT_QPA_PLATFORM=offscreen bench_file_list_window FOLDER [ROUNDS]
//
// Prints one line per round and the medians, in seconds, with the bytes of
// the drawings counted per second; bench/list_points.sh prints them beside
// `sarumo-cli list --points`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if __has_include(<QApplication>)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/mainwindow.h"
#include "app/prompts.h"
#include "convert/settings.h"
#include "listing/point_columns.h"
#define SARUMO_BENCH_WINDOW 1
#endif

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
#ifndef SARUMO_BENCH_WINDOW
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "the desktop program is not built here\n");
  return 2;
#else
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string type = e.path().extension().string();
    if (e.is_regular_file() && sarumo::CountsPointsOf(type == ".jww"   ? ".JWW"
                                                      : type == ".jws" ? ".JWS"
                                                                       : type)) {
      bytes += e.file_size();
    }
  }

  QApplication app(argc, argv);
  QTemporaryDir program;  // sarumo.ini goes there, not beside the benchmark
  sarumo::ConversionSettings settings;
  sarumo::WidgetPrompts prompts;
  sarumo::ProgramPlaces places;
  places.programFolder = program.path();
  places.configFolder = program.path();
  sarumo::MainWindow window(settings, prompts, places);
  window.show();
  QApplication::processEvents();
  const QString shown = QString::fromStdString(folder.string());

  // Lists the folder; the seconds the listing takes, and with `counting`
  // those until every count is shown.
  auto listOnce = [&](bool counting, double& countSeconds) {
    window.setPointCounting(counting);
    QElapsedTimer timer;
    timer.start();
    window.listFolder(shown);
    const double listing = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    while (window.pointCountRunning()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    countSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return listing;
  };

  double ignored = 0;
  listOnce(true, ignored);  // warms the page cache and the grid
  std::vector<double> withCount, without, count;
  for (int round = 1; round <= rounds; ++round) {
    double c = 0;
    without.push_back(listOnce(false, ignored));
    withCount.push_back(listOnce(true, c));
    count.push_back(c);
    std::printf("round %d: listing %.3f s (count after it: %.3f s), without the count %.3f s; "
                "count %.3f s\n",
                round, withCount.back(), c, without.back(), c);
  }
  const double countMedian = Median(count);
  std::printf("window listing, seven columns, count started after it   %8.3f s\n",
              Median(withCount));
  std::printf("window listing, seven columns, no count                   %8.3f s\n",
              Median(without));
  std::printf("window point count until every cell is filled           %8.3f s  %.0f MB/s\n",
              countMedian, countMedian > 0 ? static_cast<double>(bytes) / 1e6 / countMedian : 0.0);
  window.close();
  return 0;
#endif
}
