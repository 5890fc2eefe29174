/*
 * Goes upward because open takes the lowest free number, the one just found closed.
 */
#include "tools/standard_descriptors.h"

#include <fcntl.h>

#include <cerrno>

void OpenStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}
