#include "platform/posix/sound.h"

#include <dlfcn.h>   // the sound library is loaded only when the first tone sounds
#include <signal.h>  // the device thread's own signal mask

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace posix {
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
constexpr auto kToneLength =
    std::chrono::microseconds(static_cast<long>(kToneSeconds * 1000000));
constexpr auto kLatency = std::chrono::microseconds(kLatencyMicroseconds);
// A device keeps pace when it has taken a tone by the time the tone is due to end, give or
// take about what it holds; one that does not is given up for the rest of the run.
constexpr auto kPaceSlack = kToneLength / 4;
// Loading the library, reading its configuration and opening the device: some milliseconds,
// ten times that on a busy machine.
constexpr auto kOpenAllowance = kToneLength / 2;
// How long the tone thread waits for the device thread beyond the device thread's own limit,
// before it takes the thread to be stuck inside the library.
constexpr auto kAnswerGrace = kToneLength / 4;
// Writes in a row that take no frames although the device said it had room.
constexpr int kIdleWritesLimit = 8;

// The few entry points used, declared as the library's ABI has them.
struct Pcm;
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
struct Alsa {
  int (*open)(Pcm**, const char*, int, int);
  int (*setParams)(Pcm*, int, int, unsigned, unsigned, int, unsigned);
  long (*writei)(Pcm*, const void*, unsigned long);
  int (*recover)(Pcm*, int, int);
  int (*wait)(Pcm*, int);
  int (*drain)(Pcm*);
  int (*state)(Pcm*);
  int (*close)(Pcm*);
  int (*setErrorHandler)(ErrorHandler);
  int (*freeConfig)();
  void* library = nullptr;
};
constexpr int kStreamPlayback = 0;
constexpr int kOpenNonblocking = 1;
constexpr int kStateDraining = 5;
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
         Find(library, "snd_pcm_wait", alsa.wait) &&
         Find(library, "snd_pcm_drain", alsa.drain) &&
         Find(library, "snd_pcm_state", alsa.state) &&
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
  // Without blocking: a card that another program holds fails at once instead of waiting.
  if (alsa.open(&device.pcm, "default", kStreamPlayback, kOpenNonblocking) < 0) {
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

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long>(left.count(), 0));
}

// Waits until the device has room again, up to the deadline.
bool WaitForRoom(Clock::time_point deadline) {
  const int left = MillisecondsUntil(deadline);
  if (left == 0) return false;
  const int ready = device.alsa.wait(device.pcm, left);
  if (ready < 0) return device.alsa.recover(device.pcm, ready, 1) >= 0;
  return ready > 0;
}

// The frames, handed over without blocking; a full device is waited for up to the deadline.
// A device that takes nothing a few times in a row, though it said it had room or had
// recovered, has stopped.
bool WriteFrames(const int16_t* frames, unsigned long count, Clock::time_point deadline) {
  int idleWrites = 0;
  while (count > 0) {
    const long written = device.alsa.writei(device.pcm, frames, count);
    if (written > 0) {
      idleWrites = 0;
      frames += written;
      count -= static_cast<unsigned long>(written);
      continue;
    }
    if (++idleWrites > kIdleWritesLimit) return false;
    if (written < 0 && written != -EAGAIN &&
        device.alsa.recover(device.pcm, static_cast<int>(written), 1) < 0) {
      return false;
    }
    if (!WaitForRoom(deadline)) return false;
  }
  return true;
}

Clock::time_point SoundEnd() {
  return device.started + std::chrono::microseconds(device.framesWritten * 1000000 / kRate);
}

// The next tone on the device, opened first if need be; false when the device failed or
// did not take the tone within its time.
bool WriteTone() {
  static std::array<int16_t, 16384> frames;  // a tone and a little more
  if (!OpenDevice()) return false;
  const unsigned long count = NextTone(frames);
  const Clock::time_point due = std::max(SoundEnd(), Clock::now()) + kToneLength + kPaceSlack;
  if (!WriteFrames(frames.data(), count, due)) {
    CloseDevice();
    GiveUpDevice();
    return false;
  }
  device.framesWritten += count;
  ++device.tonesWritten;
  return true;
}

// No tone follows: the device plays out what it holds, for as long as it holds at most.
void CloseAfterLastTone() {
  if (device.pcm == nullptr) return;
  device.alsa.drain(device.pcm);  // without blocking: the device drains on by itself
  const Clock::time_point limit = Clock::now() + kLatency + kPaceSlack;
  while (device.alsa.state(device.pcm) == kStateDraining && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  CloseDevice();
}

// The device thread alone calls the library, so that a call that never returns (an open
// or a write that blocks inside a plugin, a plugin's program that never ends) holds up
// only itself: the tone thread waits for it with a limit and then rings the bell.
enum class Job { kNone, kTone, kClose };
enum class Outcome { kDone, kFailed, kNoAnswer };

struct DeviceThread {
  std::mutex mutex;
  std::condition_variable changed;
  Job job = Job::kNone;  // handed over and not yet done
  bool failed = false;
  Clock::time_point soundEnd{};  // when all that the device was given has sounded
  bool running = false;
  bool abandoned = false;  // the tone thread no longer waits for it
};

// Never destroyed: a thread stuck in the library still holds it when the process ends.
DeviceThread& Worker() {
  static DeviceThread* worker = new DeviceThread;
  return *worker;
}

// The library may start programs (a plugin's pipe), and they inherit this thread's signal
// mask: it blocks none. The terminal passes the signals that reach it on to the program.
void UnblockSignals() {
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

void ServeJobs() {
  UnblockSignals();
  DeviceThread& worker = Worker();
  std::unique_lock lock(worker.mutex);
  bool done = false;
  while (!done) {
    worker.changed.wait(lock, [&] { return worker.job != Job::kNone; });
    const Job job = worker.job;
    lock.unlock();
    const bool failed = job == Job::kTone && !WriteTone();
    if (job == Job::kClose) CloseAfterLastTone();
    lock.lock();
    worker.failed = failed;
    worker.soundEnd = SoundEnd();
    worker.job = Job::kNone;
    worker.changed.notify_all();
    done = failed || job == Job::kClose || worker.abandoned;
  }
  worker.running = false;
  const bool abandoned = worker.abandoned;
  lock.unlock();
  // Back from a call that outlasted its limit: the device is of no more use.
  if (abandoned) CloseAfterLastTone();
}

bool StartDeviceThread(DeviceThread& worker) {
  try {
    std::thread(ServeJobs).detach();
  } catch (const std::system_error&) {
    return false;
  }
  worker.running = true;
  return true;
}

// The tone thread's side: the job done, failed, or not answered by the deadline.
Outcome Hand(Job job, Clock::time_point deadline, Clock::time_point& soundEnd) {
  DeviceThread& worker = Worker();
  std::unique_lock lock(worker.mutex);
  if (!worker.running && !StartDeviceThread(worker)) return Outcome::kFailed;
  worker.job = job;
  worker.changed.notify_all();
  if (!worker.changed.wait_until(lock, deadline, [&] { return worker.job == Job::kNone; })) {
    worker.abandoned = true;
    return Outcome::kNoAnswer;
  }
  soundEnd = worker.soundEnd;
  return worker.failed ? Outcome::kFailed : Outcome::kDone;
}

// The tone thread's own: once the device failed or fell behind, the bell rings instead.
struct ToneSide {
  bool bellOnly = false;
  bool deviceOpen = false;
  Clock::time_point soundEnd{};
};

ToneSide side;

}  // namespace

bool SoundTone() {
  if (side.bellOnly) return false;
  const Clock::time_point now = Clock::now();
  const Clock::time_point due =
      (side.deviceOpen ? std::max(side.soundEnd, now) : now + kOpenAllowance) + kToneLength;
  if (Hand(Job::kTone, due + kPaceSlack + kAnswerGrace, side.soundEnd) != Outcome::kDone) {
    side.bellOnly = true;
    side.deviceOpen = false;
    return false;
  }
  side.deviceOpen = true;
  // A device that takes the frames faster than it plays them is held to the tone's time.
  std::this_thread::sleep_until(side.soundEnd - kHandOver);
  return true;
}

void SoundIdle() {
  if (!side.deviceOpen) return;
  side.deviceOpen = false;
  std::this_thread::sleep_until(side.soundEnd);
  const Clock::time_point limit = Clock::now() + kLatency + kPaceSlack + kAnswerGrace;
  if (Hand(Job::kClose, limit, side.soundEnd) == Outcome::kNoAnswer) side.bellOnly = true;
}

}  // namespace posix
