#include "util/write_out.h"

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace sarumo {

void StartWriteOut(int fd) {
#if defined(__linux__)
  // Queues the dirty pages for writing and returns; errors show up at the
  // flush that follows, which is what counts.
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

}  // namespace sarumo
