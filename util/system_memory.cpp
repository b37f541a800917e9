/*
 * Multiplies the system's page count by its page size.
 */
#include "util/system_memory.h"

#include <unistd.h>

namespace sarumo {

std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, as the product can overflow a 32-bit long.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace sarumo
