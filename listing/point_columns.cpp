/*
 * Counts the points in drawing files and turns the counts into column texts, for one drawing or
 * for a whole list of names. A path is opened, its bytes are read into a reused buffer, and a
 * format-specific visit feeds a census visitor whose result is returned with the drawing's
 * version. Failure at any of these steps gives an empty optional, which later shows as blank text.
 * The folder count runs this on several threads, each with its own reader, sharing an index
 * counter, a stop flag and three mutexes.
 */
#include "listing/point_columns.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "jws/jws_file.h"
#include "jww/dimension.h"
#include "jww/document.h"
#include "jww/jww_file.h"
#include "listing/list_texts.h"
#include "util/file_io.h"

namespace sarumo {

PointCounts DrawingPoints::Shown() const {
  return Census.All(Version);
}

bool CountsPointsOf(std::string_view type) {
  return type == ".JWW" || type == ".JWS";
}

struct DrawingPointReader::Stores {
  std::string Bytes;  // the file's bytes, kept from file to file
  JwwDocument Jww;    // headers only: the records go to the visitor
  JwsDocument Jws;
  PointCensusVisitor Visitor;
};

DrawingPointReader::DrawingPointReader() : stores_(std::make_unique<Stores>()) {}
DrawingPointReader::~DrawingPointReader() = default;

std::optional<DrawingPoints> DrawingPointReader::Count(const std::filesystem::path& path) {
  const std::string type = FileTypeText(PathText(path.filename()));
  if (!CountsPointsOf(type)) return std::nullopt;
  std::uint64_t size = 0;
  // A failed open is not tested here; the overload called next returns nothing when the file is
  // not open.
  os::File file = os::OpenForReading(path, size);
  return Count(type, file, size);
}

std::optional<DrawingPoints> DrawingPointReader::Count(std::string_view type, os::File& file,
                                                       std::uint64_t size) {
  if (!CountsPointsOf(type) || !file.IsOpen()) return std::nullopt;
  Stores& s = *stores_;
  // The size found on opening is read, as the conversion reads it.
  if (!ReadOpenFile(file, size, 0, std::numeric_limits<std::size_t>::max(), s.Bytes)) {
    return std::nullopt;
  }
  return CountBytes(type, s.Bytes);
}

std::optional<DrawingPoints> DrawingPointReader::CountBytes(std::string_view type,
                                                            std::string_view bytes) {
  Stores& s = *stores_;
  // The visitor is reused from file to file, so it must be cleared first or the previous drawing's
  // points would be added to this one's.
  s.Visitor.Reset();
  DrawingPoints points;
  if (type == ".JWW") {
    if (!IsJwwSignature(bytes) || !VisitJwwFromBytes(bytes, s.Jww, s.Visitor)) return std::nullopt;
    points.Version = s.Jww.Header.Version;
  } else if (type == ".JWS") {
    // For input shorter than the signature, substr gives a shorter view, which compares unequal,
    // so short or empty input is refused here.
    if (bytes.substr(0, kJwsSignature.size()) != kJwsSignature ||
        !VisitJwsFromBytes(bytes, s.Jws, s.Visitor)) {
      return std::nullopt;
    }
    points.Version = s.Jws.Version;
  } else {
    return std::nullopt;
  }
  points.Census = s.Visitor.Census();
  return points;
}

std::string PointColumnText(const std::optional<DrawingPoints>& points, int column) {
  if (!points) return {};
  const PointCounts shown = points->Shown();
  switch (column) {
    case 0:
      return std::to_string(shown.Temporary);
    case 1:
      return std::to_string(shown.Real);
    case 2:
      return std::to_string(shown.Markers);
    default:
      return {};
  }
}

int PointCountThreads() {
  // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into 1 and
  // caps large machines at 64.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

std::string PointCountName(const FileListRow& row) {
  return row.OnlineOnly ? std::string() : row.Name;
}

bool CountFolderPoints(const std::filesystem::path& folder, const std::vector<std::string>& names,
                       int threads, const PointsCounted& counted,
                       const std::function<bool()>& stopRequested) {
  // Files are handed out one at a time in order, to whichever thread asks.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex asking;   // one thread at a time asks whether to stop
  std::mutex handing;  // one thread at a time hands over its counts
  std::mutex failing;  // guards failure
  std::exception_ptr failure;

  auto work = [&] {
    DrawingPointReader reader;
    while (!stopped.load(std::memory_order_relaxed)) {
      if (stopRequested) {
        std::lock_guard<std::mutex> lock(asking);
        // The flag is tested again under the lock because another thread may have been told to
        // stop while this one waited; stopRequested is then not asked again.
        if (stopped.load() || stopRequested()) {
          stopped = true;
          break;
        }
      }
      // Taken only after the stop question, so a stop never leaves an index taken but uncounted.
      // fetch_add gives each index to one thread only.
      const std::size_t i = next.fetch_add(1);
      if (i >= names.size()) break;
      std::optional<DrawingPoints> points;
      try {
        const std::string type = FileTypeText(names[i]);
        // A name of another type, or an empty one, leaves points empty but is still reported
        // below.
        if (CountsPointsOf(type)) points = reader.Count(folder / PathFromText(names[i]));
      } catch (const std::bad_alloc&) {
        // A drawing too large for the memory there is has no counts.
      } catch (const std::length_error&) {
      }
      std::lock_guard<std::mutex> lock(handing);
      counted(i, points);
    }
  };
  auto guarded = [&] {
    try {
      work();
    } catch (...) {
      // Makes the other threads finish their current file and take no more.
      stopped = true;
      std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
    }
  };

  std::vector<std::thread> helpers;
  // The caller counts too, hence the minus one: 4 threads and 2 names give min(3, 2) = 2 helpers,
  // and 0 threads is treated as 1, giving none.
  const std::size_t wanted =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1, names.size());
  for (std::size_t t = 0; t < wanted; ++t) {
    try {
      helpers.emplace_back(guarded);
    } catch (const std::system_error&) {
      break;  // fewer threads, or only the caller's
    }
  }
  guarded();
  for (std::thread& helper : helpers) helper.join();
  // Only the first exception caught is kept, and it is rethrown after all joins, when no helper
  // still uses the locals captured by reference.
  if (failure) std::rethrow_exception(failure);
  return !stopped.load();
}

}  // namespace sarumo
