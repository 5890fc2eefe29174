#include "tools/check_open.h"

#include <fcntl.h>

int OpenForCheck(const char* path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
