/* The floor for a listing page: at each CR it makes the same writes as primeseek's page,
   each its own write(2), and nothing else. The writes come from a script recorded from a
   real run: pages of "<length>\n<bytes>" entries, each page ended by "0\n". The pages are
   replayed in turn, from the first again after the last. */
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

enum { kMaxWrites = 4096, kMaxBytes = 1 << 20, kMaxPages = 64 };

struct Script {
  char bytes[kMaxBytes];
  size_t offset[kMaxWrites];
  size_t length[kMaxWrites];
  size_t firstWrite[kMaxPages + 1]; /* page p is writes firstWrite[p] to firstWrite[p+1]-1 */
  size_t pages;
};

static struct Script script;

static int ReadScript(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  size_t writes = 0, used = 0, length = 0;
  script.firstWrite[0] = 0;
  while (script.pages < kMaxPages && fscanf(file, "%zu", &length) == 1 && getc(file) == '\n') {
    if (length == 0) {
      script.firstWrite[++script.pages] = writes;
      continue;
    }
    if (writes == kMaxWrites || used + length > kMaxBytes) break;
    if (fread(script.bytes + used, 1, length, file) != length) break;
    script.offset[writes] = used;
    script.length[writes++] = length;
    used += length;
  }
  fclose(file);
  return script.pages > 0;
}

/* The same raw input as the program's: bytes as typed, no echo; Ctrl-\ arrives as a byte. */
static void RawInput(void) {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

static int SendPage(size_t page) {
  for (size_t w = script.firstWrite[page]; w < script.firstWrite[page + 1]; ++w) {
    const char* bytes = script.bytes + script.offset[w];
    if (write(STDOUT_FILENO, bytes, script.length[w]) != (ssize_t)script.length[w]) return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2 || !ReadScript(argv[1])) {
    fprintf(stderr, "usage: page_floor SCRIPT (pages of \"<length>\\n<bytes>\", each ended by \"0\\n\")\n");
    return 2;
  }
  RawInput();
  if (write(STDOUT_FILENO, "READY", 5) != 5) return 1;
  size_t page = 0;
  char keys[64];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (keys[i] == 0x1c) return 0;
      if (keys[i] != '\r') continue;
      if (!SendPage(page)) return 1;
      page = (page + 1) % script.pages;
    }
  }
}
