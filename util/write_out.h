// Hints to the operating system about data written to files.
#pragma once

namespace sarumo {

// Asks the system to start writing the data of the open file `fd` to disk
// now, without waiting for it, so that a later flush finds little left to
// do. Does nothing where the system has no such request; never fails.
void StartWriteOut(int fd);

}  // namespace sarumo
