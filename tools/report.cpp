// primetable's definition of the fatal end that the table reports through: the programs'
// one-row report, as a line on standard error, and a failing exit status.
#include "errors/fatal_error.h"

#include <cstdio>
#include <cstdlib>

void FatalError(int error, int location) {
  std::fprintf(stderr, "Error %d  at pgm-ctr: %d\n", error, location);
  std::exit(1);
}
