// Files that another program holds for a moment. On Windows a virus
// scanner, the search indexer, Explorer's preview pane or the CAD program
// itself may have a drawing open without letting it be read, moved or
// removed; such a step fails at once. The batch tries it again a few times,
// waiting a little longer each time (about 2 seconds in all), and only then
// fails the file as in use (FailureKind::kInUse). The one policy for every
// step of the batch that reads a source or replaces a file.
#pragma once

#include <chrono>
#include <cstddef>
#include <iterator>
#include <thread>

#include "util/os.h"

namespace sarumo {

// The waits between the tries of a step, in milliseconds: 2 seconds in all.
inline constexpr int kInUseWaitsMs[] = {50, 100, 200, 400, 550, 700};

// Runs `step` (returning true when done) until it is done, fails for
// another reason, or the waits are used up. `inUse` is set when it failed
// for want of another program letting go of the file; the last error of
// the operating-system layer is then still that of the failed step.
template <class Step>
bool RetryWhileInUse(Step&& step, bool& inUse) {
  for (std::size_t i = 0;; ++i) {
    if (step()) {
      inUse = false;
      return true;
    }
    inUse = os::LastErrorIsInUse();
    if (!inUse || i == std::size(kInUseWaitsMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kInUseWaitsMs[i]));
  }
}

}  // namespace sarumo
