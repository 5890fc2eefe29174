// A sound library that stands in for the real one (found first through LD_LIBRARY_PATH) and
// fails the way FAKE_ASOUND names: "crash" dereferences a null pointer in snd_pcm_open,
// "no-frames" opens and then takes no frame in any write, "underruns" fails every write
// with an underrun that snd_pcm_recover then mends. Each write is noted as one byte in the
// file FAKE_ASOUND_LOG. Only the entry points the programs look up are here.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct FakePcm FakePcm;
static FakePcm* const kOpened = (FakePcm*)16;

static int Failing(const char* how) {
  const char* mode = getenv("FAKE_ASOUND");
  return mode != NULL && strcmp(mode, how) == 0;
}

static void NoteWrite(void) {
  const char* path = getenv("FAKE_ASOUND_LOG");
  if (path == NULL) return;
  int file = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (file < 0) return;
  if (write(file, "w", 1) != 1) abort();
  close(file);
}

int snd_pcm_open(FakePcm** pcm, const char* name, int stream, int mode) {
  (void)name;
  (void)stream;
  (void)mode;
  if (Failing("crash")) {
    volatile int* nowhere = NULL;
    return *nowhere;
  }
  *pcm = kOpened;
  return 0;
}

long snd_pcm_writei(FakePcm* pcm, const void* frames, unsigned long count) {
  (void)pcm;
  (void)frames;
  NoteWrite();
  if (Failing("underruns")) return -EPIPE;
  return Failing("no-frames") ? 0 : (long)count;
}

// Always ready: a device that says it has room and then may take nothing.
int snd_pcm_wait(FakePcm* pcm, int timeout) {
  (void)pcm;
  (void)timeout;
  return 1;
}

int snd_pcm_recover(FakePcm* pcm, int error, int silent) {
  (void)pcm;
  (void)silent;
  return error == -EPIPE ? 0 : error;
}

int snd_pcm_set_params(FakePcm* pcm, int format, int access, unsigned channels, unsigned rate,
                       int resample, unsigned latency) {
  (void)pcm;
  (void)format;
  (void)access;
  (void)channels;
  (void)rate;
  (void)resample;
  (void)latency;
  return 0;
}

int snd_pcm_drain(FakePcm* pcm) {
  (void)pcm;
  return 0;
}

int snd_pcm_close(FakePcm* pcm) {
  (void)pcm;
  return 0;
}

// Prepared: never draining.
int snd_pcm_state(FakePcm* pcm) {
  (void)pcm;
  return 2;
}

int snd_lib_error_set_handler(void* handler) {
  (void)handler;
  return 0;
}
int snd_config_update_free_global(void) { return 0; }
