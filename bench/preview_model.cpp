// How long the preview takes to show a drawing: reading it, its display
// lists before and after the conversion (the pane makes both), writing it as
// SVG, and, when the desktop program is built, the whole pane: the drawing
// shown and painted into an image of 1000 x 700 pixels. The pane has 100 ms
// for a drawing of 1 MB (2^20 bytes). Then the display lists of a drawing
// whose block definition inserts itself 8 times, which stop at the bound on
// a build's work.
//
//   bench_preview_model [DRAWING]...
//
// Without drawings it takes the largest real sample (../shared/samples, when
// it is there) and a drawing of just under 1 MB made with the test fixtures
// (lines, points, texts and dimensions). Each figure is the median of 5
// runs, in ms and in ms per MB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "convert/settings.h"
#include "preview/display_model.h"
#include "preview/svg_writer.h"
#include "tests/preview/preview_fixture.h"
#include "tests/support/drawing_fixture.h"

#if __has_include(<QApplication>)
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/previewpane.h"
#include "app/prompts.h"
#define SARUMO_BENCH_PANE 1
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kMegabyte = 1 << 20;
constexpr double kBudgetMsPerMegabyte = 100.0;
constexpr std::uintmax_t kFixtureBytes = 1 << 20;

double MedianMs(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[kRuns / 2];
}

void Report(const char* what, double ms, double megabytes) {
  const double perMegabyte = ms / megabytes;
  std::printf("  %-34s %9.2f ms %9.2f ms/MB  %5.2f of the budget\n", what, ms, perMegabyte,
              perMegabyte / kBudgetMsPerMegabyte);
}

// A drawing of just under `limit` bytes: a grid of lines with a point on
// every other crossing (one in three temporary), a text and a dimension
// here and there.
std::string FixtureOfSize(std::uintmax_t limit) {
  using namespace sarumo::test;
  FixtureDrawing d;
  d.Version = 600;
  const auto add = [&d](int i) {
    const double x = (i % 100) * 10.0;
    const double y = (i / 100) * 10.0;
    d.Lines.push_back(Line(x, y, x + 10, y));
    d.Lines.push_back(Line(x, y, x, y + 10));
    if (i % 2 == 0) d.Points.push_back(Pt(x, y, i % 3 == 0 ? 1 : 0));
    if (i % 20 == 0) d.Texts.push_back(Text(x + 1, y + 1, "X1"));
    if (i % 50 == 0) {
      d.Dimensions.push_back(
          Dim(x, {Pt(x, y, 0), Pt(x + 10, y, 0), Pt(x, y, 0), Pt(x + 10, y, 0)}));
    }
  };
  // Grows in halving steps while the drawing stays within the limit.
  int count = 0;
  std::string bytes = FixtureJww(d);
  for (int step = 4096; step > 0; step /= 2) {
    for (;;) {
      const FixtureDrawing smaller = d;
      for (int i = count; i < count + step; ++i) add(i);
      std::string next = FixtureJww(d);
      if (next.size() > limit) {
        d = smaller;
        break;
      }
      count += step;
      bytes = std::move(next);
    }
  }
  return bytes;
}

fs::path LargestSample() {
  const fs::path here = fs::path(__FILE__).parent_path();
  fs::path best;
  std::uintmax_t bestSize = 0;
  for (const fs::path& root : {fs::path("../shared/samples"), here / "../../shared/samples"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string ext = it->path().extension().string();
      if (ext != ".jww" && ext != ".jws" && ext != ".JWW" && ext != ".JWS") continue;
      if (const std::uintmax_t size = it->file_size(ec); !ec && size > bestSize) {
        best = it->path();
        bestSize = size;
      }
    }
    if (!best.empty()) break;
  }
  return best;
}

void Measure(const fs::path& path) {
  std::error_code ec;
  const double megabytes = static_cast<double>(fs::file_size(path, ec)) / kMegabyte;
  std::printf("%s: %.3f MB\n", path.string().c_str(), megabytes);
  sarumo::PreviewDrawing drawing;
  std::string why;
  if (!sarumo::LoadPreviewDrawing(path, drawing, why)) {
    std::printf("  cannot read it: %s\n", why.c_str());
    return;
  }
  sarumo::ConversionSettings settings;
  sarumo::ResetSettings(settings);
  settings.MakeMarkers = 1;
  const sarumo::DisplayModel before = drawing.Before();
  std::printf("  %s\n", sarumo::PointCountsText(before.Counts).c_str());

  const double load = MedianMs([&] {
    sarumo::PreviewDrawing again;
    std::string reason;
    sarumo::LoadPreviewDrawing(path, again, reason);
  });
  const double models = MedianMs([&] {
    const sarumo::DisplayModel b = drawing.Before();
    const sarumo::DisplayModel a = drawing.After(settings);
    (void)b;
    (void)a;
  });
  std::size_t svgBytes = 0;
  const double svg = MedianMs([&] { svgBytes = sarumo::RenderSvg(before).size(); });
  Report("read", load, megabytes);
  Report("display lists before and after", models, megabytes);
  Report("read and display lists", load + models, megabytes);
  Report("SVG text", svg, megabytes);
  std::printf("  (SVG of %.2f MB)\n", static_cast<double>(svgBytes) / kMegabyte);

#ifdef SARUMO_BENCH_PANE
  sarumo::WidgetPrompts prompts;
  sarumo::PreviewPane pane(settings, prompts);
  QWidget* canvas = pane.findChild<QWidget*>(QStringLiteral("PreviewCanvas"));
  if (canvas == nullptr) return;
  canvas->resize(1000, 700);
  QImage image(1000, 700, QImage::Format_RGB32);
  pane.showFile(path);
  pane.waitForLoad();
  const double paint = MedianMs([&] { canvas->render(&image); });
  const double shown = MedianMs([&] {
    pane.showFile({});
    pane.showFile(path);
    pane.waitForLoad();
    canvas->render(&image);
  });
  Report("pane: paint 1000 x 700", paint, megabytes);
  Report("pane: shown and painted", shown, megabytes);
#endif
}

void MeasureEndlessBlocks(const fs::path& scratch) {
  const fs::path path = scratch / "endless-blocks.jww";
  sarumo::test::WriteFileBytes(path, sarumo::test::SelfInsertingBlockJww(8));
  sarumo::PreviewDrawing drawing;
  std::string why;
  if (!sarumo::LoadPreviewDrawing(path, drawing, why)) {
    std::printf("%s: cannot read it: %s\n", path.string().c_str(), why.c_str());
    return;
  }
  sarumo::ConversionSettings settings;
  sarumo::ResetSettings(settings);
  bool truncated = false;
  const double ms = MedianMs(
      [&] { truncated = drawing.Before().Truncated && drawing.After(settings).Truncated; });
  std::printf(
      "a block definition inserting itself 8 times: display lists before and after "
      "%.2f ms%s\n",
      ms, truncated ? " (cut short)" : "");
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SARUMO_BENCH_PANE
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  std::vector<fs::path> drawings(argv + 1, argv + argc);
  sarumo::test::ScratchDir scratch;
  if (drawings.empty()) {
    if (fs::path sample = LargestSample(); !sample.empty()) {
      drawings.push_back(sample);
    } else {
      std::printf("no real samples found (../shared/samples): only the fixture is measured\n");
    }
    const fs::path fixture = scratch / "fixture.jww";
    sarumo::test::WriteFileBytes(fixture, FixtureOfSize(kFixtureBytes));
    drawings.push_back(fixture);
  }
  for (const fs::path& path : drawings) Measure(path);
  MeasureEndlessBlocks(scratch.path());
  return 0;
}
