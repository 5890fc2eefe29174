// Preloaded into a program by a test: the program stops itself (SIGTSTP) each time it
// drains the terminal's output, which it does only between the end sequence and the
// restore of the modes. A stop that lands in that window must not take the terminal again.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

int tcdrain(int descriptor) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "tcdrain");
  kill(getpid(), SIGTSTP);
  return real(descriptor);
}
