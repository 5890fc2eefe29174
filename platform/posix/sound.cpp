#include "platform/posix/sound.h"

#include <dlfcn.h>  // the sound library is loaded only when the first tone sounds

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The PC timer's clock divided by 1492, for 144 ticks of the clock divided by 2048.
constexpr double kTimerClock = 1193182.0;
constexpr double kToneFrequency = kTimerClock / 1492;
constexpr double kToneSeconds = 144 * 2048 / kTimerClock;
constexpr unsigned kRate = 48000;
constexpr int16_t kAmplitude = 8000;  // a quarter of full scale
constexpr unsigned kLatencyMicroseconds = 60000;
// A tone hands over to the next this long before it ends: more than a scheduling delay,
// less than the device holds.
constexpr auto kHandOver = std::chrono::milliseconds(25);

// The few entry points used, declared as the library's ABI has them.
struct Pcm;
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
struct Alsa {
  int (*open)(Pcm**, const char*, int, int);
  int (*setParams)(Pcm*, int, int, unsigned, unsigned, int, unsigned);
  long (*writei)(Pcm*, const void*, unsigned long);
  int (*recover)(Pcm*, int, int);
  int (*drain)(Pcm*);
  int (*close)(Pcm*);
  int (*setErrorHandler)(ErrorHandler);
  int (*freeConfig)();
  void* library = nullptr;
};
constexpr int kStreamPlayback = 0;
constexpr int kFormatS16Le = 2;
constexpr int kAccessRwInterleaved = 3;

struct Device {
  enum State { kUntried, kUnavailable, kReady } state = kUntried;
  Alsa alsa{};
  Pcm* pcm = nullptr;
  uint64_t framesWritten = 0;  // since the device was opened; the wave's phase runs on
  int tonesWritten = 0;
  Clock::time_point started{};
};

Device device;

// The library reports its errors on standard error, which is the program's screen.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Where no device plays, the library and the configuration it read are of no more use,
// and would hold some megabytes for the rest of the run.
void UnloadAlsa(Alsa& alsa) {
  if (alsa.library == nullptr) return;
  if (alsa.freeConfig != nullptr) alsa.freeConfig();
  dlclose(alsa.library);
  alsa = Alsa{};
}

bool LoadAlsa(Alsa& alsa) {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  alsa.library = library;
  return Find(library, "snd_config_update_free_global", alsa.freeConfig) &&
         Find(library, "snd_pcm_open", alsa.open) &&
         Find(library, "snd_pcm_set_params", alsa.setParams) &&
         Find(library, "snd_pcm_writei", alsa.writei) &&
         Find(library, "snd_pcm_recover", alsa.recover) &&
         Find(library, "snd_pcm_drain", alsa.drain) &&
         Find(library, "snd_pcm_close", alsa.close) &&
         Find(library, "snd_lib_error_set_handler", alsa.setErrorHandler);
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A tone played here would sound at a machine nobody sits at.
bool RemoteSession() { return Named("SSH_CONNECTION") || Named("SSH_TTY"); }

void CloseDevice() {
  device.alsa.close(device.pcm);
  device.pcm = nullptr;
}

void GiveUpDevice() {
  device.state = Device::kUnavailable;
  UnloadAlsa(device.alsa);
}

bool OpenDevice() {
  if (device.state == Device::kUntried) {
    if (RemoteSession() || !LoadAlsa(device.alsa)) {
      GiveUpDevice();
      return false;
    }
    device.alsa.setErrorHandler(Quiet);
    device.state = Device::kReady;
  }
  if (device.state != Device::kReady) return false;
  if (device.pcm != nullptr) return true;
  const Alsa& alsa = device.alsa;
  if (alsa.open(&device.pcm, "default", kStreamPlayback, 0) < 0) {
    device.pcm = nullptr;
    GiveUpDevice();
    return false;
  }
  if (alsa.setParams(device.pcm, kFormatS16Le, kAccessRwInterleaved, 1, kRate, 1,
                     kLatencyMicroseconds) < 0) {
    CloseDevice();
    GiveUpDevice();
    return false;
  }
  device.framesWritten = 0;
  device.tonesWritten = 0;
  device.started = Clock::now();
  return true;
}

// The frames of the next tone, a square wave that goes on in phase from the one before.
// Tone lengths are rounded so that n tones together last n times 0.247 s to a frame.
unsigned long NextTone(std::array<int16_t, 16384>& frames) {
  const double end = std::round((device.tonesWritten + 1) * kToneSeconds * kRate);
  const auto count = static_cast<unsigned long>(end) - device.framesWritten;
  for (unsigned long i = 0; i < count; ++i) {
    const double cycles = static_cast<double>(device.framesWritten + i) * kToneFrequency / kRate;
    frames[i] = cycles - std::floor(cycles) < 0.5 ? kAmplitude : -kAmplitude;
  }
  return count;
}

bool WriteFrames(const int16_t* frames, unsigned long count) {
  while (count > 0) {
    long written = device.alsa.writei(device.pcm, frames, count);
    if (written < 0) written = device.alsa.recover(device.pcm, static_cast<int>(written), 1);
    if (written < 0) return false;
    frames += written;
    count -= static_cast<unsigned long>(written);
  }
  return true;
}

Clock::time_point SoundEnd() {
  return device.started + std::chrono::microseconds(device.framesWritten * 1000000 / kRate);
}

}  // namespace

bool SoundTone() {
  static std::array<int16_t, 16384> frames;  // a tone and a little more
  if (!OpenDevice()) return false;
  const unsigned long count = NextTone(frames);
  if (!WriteFrames(frames.data(), count)) {
    CloseDevice();
    GiveUpDevice();
    return false;
  }
  device.framesWritten += count;
  ++device.tonesWritten;
  // A device that takes the frames faster than it plays them is held to the tone's time.
  std::this_thread::sleep_until(SoundEnd() - kHandOver);
  return true;
}

void SoundIdle() {
  if (device.pcm == nullptr) return;
  device.alsa.drain(device.pcm);
  std::this_thread::sleep_until(SoundEnd());
  CloseDevice();
}
