#include "util/system_memory.h"

#include <gtest/gtest.h>

namespace sarumo {
namespace {

// Any machine this runs on has more than 64 MB, and a number of that size
// shows the page count and the page size were multiplied, not just read.
TEST(SystemMemory, PhysicalMemoryIsKnown) {
  EXPECT_GT(PhysicalMemoryBytes(), std::uint64_t{64} << 20);
}

}  // namespace
}  // namespace sarumo
