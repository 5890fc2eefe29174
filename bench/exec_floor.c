/* The floor for the start-up time: a process that opens the table and reads one record.
   It writes one byte when done, so that it is timed the same way as the menu's arrival. */
#include <fcntl.h>
#include <unistd.h>

int main(void) {
  char record[256];
  int fd = open("PR.999", O_RDWR);
  if (fd < 0 || read(fd, record, sizeof record) != (ssize_t)sizeof record) return 1;
  close(fd);
  return write(1, ".", 1) == 1 ? 0 : 1;
}
