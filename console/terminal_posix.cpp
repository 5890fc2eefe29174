#include "console/terminal.h"

// The real terminal. Besides the console's own output, which Write passes on unchanged,
// this file sends only these sequences:
//   start (and again after a stop from outside):
//     ESC[?7l        autowrap off: the console wraps by itself
//     ESC 7          cursor saved (setting the scroll region homes it)
//     ESC[1;24r      scroll region lines 1 to 24: line 25 never moves
//     ESC 8          cursor back where the program found it
//     ESC[?25l       cursor hidden
//     ESC[10;800]    Linux console only: the bell at 800 Hz
//     ESC[11;247]    Linux console only: the bell lasts 247 ms
//   the tone:
//     BEL (0x07)
//   end (Restore, and the signals that end or stop the program):
//     ESC[0m         attributes reset
//     ESC[r          scroll region reset (this homes the cursor, so the CUP comes after it)
//     ESC[?7h        autowrap on
//     ESC[l;cH       the cursor to line l, column c; or, to leave the cursor where it
//                    is, ESC 7 before the region reset and ESC 8 after it
//     ESC[?25h       cursor shown
//     ESC[10]ESC[11] Linux console only: the bell's own pitch and length again

#include <fcntl.h>      // a write that cannot block, in the signal paths
#include <langinfo.h>   // the locale's character set
#include <poll.h>       // ppoll: the race-free wait
#include <signal.h>
#include <sys/ioctl.h>  // TIOCGWINSZ
#include <termios.h>    // raw mode
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>


namespace {

constexpr int kLeastColumns = 80;
constexpr int kLeastLines = 24;
constexpr auto kToneLength = std::chrono::milliseconds(247);

// Shared with the signal handlers: written before they are installed, or atomic.
termios savedModes{};
termios rawModes{};
bool linuxConsole = false;
bool utf8 = false;
std::atomic<bool> taken{false};      // raw mode and the start sequence are in force
std::atomic<bool> suspended{false};  // given back for a stop from outside
std::atomic<bool> resizePending{false};
std::atomic<bool> breakPending{false};
std::atomic<int> cursorLine{0};  // 0: leave the cursor where it is
std::atomic<int> cursorColumn{1};

std::mutex writeMutex;  // a bell from the tone thread never lands inside a sequence

// Fixed-size text for the signal paths: no allocation.
struct FixedText {
  char bytes[96];
  size_t length = 0;

  void Append(const char* text) {
    while (*text != 0 && length < sizeof bytes) bytes[length++] = *text++;
  }
  void AppendNumber(int value) {
    char digits[8];
    int count = 0;
    for (value = value < 1 ? 1 : (value > 9999 ? 9999 : value); value > 0; value /= 10) {
      digits[count++] = static_cast<char>('0' + value % 10);
    }
    while (count > 0 && length < sizeof bytes) bytes[length++] = digits[--count];
  }
};

FixedText StartSequence() {
  FixedText text;
  text.Append("\x1b[?7l\x1b" "7\x1b[1;24r\x1b" "8\x1b[?25l");
  if (linuxConsole) text.Append("\x1b[10;800]\x1b[11;247]");
  return text;
}

FixedText EndSequence(int line, int column) {
  FixedText text;
  if (line <= 0) {  // nothing was drawn: the cursor stays where it was
    text.Append("\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?7h");
  } else {
    text.Append("\x1b[0m\x1b[r\x1b[?7h\x1b[");
    text.AppendNumber(line);
    text.Append(";");
    text.AppendNumber(column);
    text.Append("H");
  }
  text.Append("\x1b[?25h");
  if (linuxConsole) text.Append("\x1b[10]\x1b[11]");
  return text;
}

// Async-signal-safe; a write error ends the attempt (the next read ends the run).
void WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void WriteAll(const FixedText& text) { WriteAll(text.bytes, text.length); }

// Gives the terminal back from a signal handler; true when it was taken.
// Nothing here waits on the terminal: one that has stopped reading (a frozen window, a
// stalled connection) must not keep a program that is told to end alive. The modes are
// set at once; what was written before has already passed the line discipline.
bool RestoreFromSignal() {
  if (!taken.exchange(false)) return false;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  WriteAll(EndSequence(cursorLine.load(), cursorColumn.load()));
  // The flags belong to the open terminal, which the shell shares: put them back.
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  return true;
}

void OnBreak(int) { breakPending = true; }

void OnResize(int) { resizePending = true; }

// Every signal that would end the program: the handler is reset on entry, so the signal
// raised again takes its default action once the handler returns.
void OnEnd(int signalNumber) {
  RestoreFromSignal();
  raise(signalNumber);
}

void OnStop(int) {
  const int savedErrno = errno;
  if (RestoreFromSignal()) suspended = true;
  raise(SIGSTOP);
  errno = savedErrno;
}

// Raw mode again after a stop; the shell may have changed the screen, so it is repainted.
void OnContinue(int) {
  const int savedErrno = errno;
  if (suspended.exchange(false) || taken.load()) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes);
    WriteAll(StartSequence());
    taken = true;
    resizePending = true;
  }
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
};

void Handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

// ppoll is never restarted, so SA_RESTART still wakes the wait while keeping every other
// call (file reads, writes) free of EINTR.
void InstallSignalHandlers() {
  for (int signalNumber : {SIGQUIT, SIGINT}) Handle(signalNumber, OnBreak, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  for (int signalNumber : kEndingSignals) {
    // A signal the caller had ignored (nohup) stays ignored.
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler != SIG_IGN) Handle(signalNumber, OnEnd, SA_RESETHAND);
  }
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGPIPE, SIG_IGN, 0);
}

termios RawModes(termios modes) {
  // Enter arrives as 13, Ctrl-S and Ctrl-Q as characters, every byte with all eight bits.
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // The console places every byte itself.
  modes.c_oflag &= ~OPOST;
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  // Key by key, no echo; Ctrl-V and Ctrl-O arrive as characters.
  modes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  // Only the quit key (Ctrl-\) still signals: it is the break key. Ctrl-C and Ctrl-Z
  // arrive as characters. NOFLSH: the break does not flush the queues by itself (the
  // console discards typed-ahead keys, and output is never cut inside a sequence).
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// The locale decides only this; the program's own byte handling stays in the "C" locale.
bool LocaleIsUtf8() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  bool isUtf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    isUtf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
  }
  setlocale(LC_CTYPE, previous.c_str());
  return isUtf8;
}

std::string SizeProblem() {
  winsize size{};
  // A terminal that does not know its size (0x0) is taken at its word.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || (size.ws_col == 0 && size.ws_row == 0)) {
    return {};
  }
  if (size.ws_col >= kLeastColumns && size.ws_row >= kLeastLines) return {};
  return "the terminal is " + std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) +
         "; it must be at least " + std::to_string(kLeastColumns) + "x" +
         std::to_string(kLeastLines);
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One ppoll with the wake-up signals unblocked; kSignal when one of them came or when
// a flag that wakes the wait is already set.
term::Wake PollInput(int timeoutMs, bool wakeOnBreak, const sigset_t* unblocked) {
  using term::Wake;
  if ((wakeOnBreak && breakPending) || resizePending) return Wake::kSignal;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  const int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &timeout, unblocked);
  if (ready < 0) return errno == EINTR ? Wake::kSignal : Wake::kClosed;
  if (ready == 0) return Wake::kTimeout;
  return (input.revents & POLLIN) != 0 ? Wake::kInput : Wake::kClosed;
}

}  // namespace

namespace term {

std::string Start() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  if (std::string problem = SizeProblem(); !problem.empty()) return problem;
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) {
    return std::string("cannot read the terminal modes: ") + strerror(errno);
  }
  const char* termName = getenv("TERM");
  linuxConsole = termName != nullptr && strcmp(termName, "linux") == 0;
  utf8 = LocaleIsUtf8();
  rawModes = RawModes(savedModes);
  InstallSignalHandlers();
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes) != 0) {
    return std::string("cannot set the terminal modes: ") + strerror(errno);
  }
  taken = true;
  const FixedText start = StartSequence();
  Write({start.bytes, start.length});
  return {};
}

bool Utf8() { return utf8; }

void Write(std::string_view bytes) {
  std::lock_guard lock(writeMutex);
  WriteAll(bytes.data(), bytes.size());
}

Wake WaitInput(int timeoutMs, bool wakeOnBreak) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The flags are tested with their signals blocked; ppoll unblocks them atomically, so a
  // signal that comes in between still wakes the wait.
  sigset_t wakers, original;
  sigemptyset(&wakers);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGWINCH, SIGCONT}) sigaddset(&wakers, signalNumber);
  pthread_sigmask(SIG_BLOCK, &wakers, &original);
  Wake wake;
  do {
    wake = PollInput(timeoutMs < 0 ? -1 : MillisecondsUntil(deadline), wakeOnBreak, &original);
  } while (wake == Wake::kSignal && !(wakeOnBreak && breakPending) && !resizePending);
  pthread_sigmask(SIG_SETMASK, &original, nullptr);
  return wake;
}

std::string ReadInput() {
  char bytes[4096];
  ssize_t count;
  do {
    count = read(STDIN_FILENO, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

void DiscardInput() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char bytes[4096];
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0 &&
         read(STDIN_FILENO, bytes, sizeof bytes) > 0) {
  }
}

bool TakeResize() { return resizePending.exchange(false); }

bool BreakPending() { return breakPending; }

bool TakeBreak() { return breakPending.exchange(false); }

bool StartThread(void (*body)()) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  bool started = true;
  try {
    std::thread(body).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

void PlayTone() {
  {
    std::lock_guard lock(writeMutex);
    WriteAll("\a", 1);
  }
  std::this_thread::sleep_for(kToneLength);
}

void NoteCursor(int line, int column) {
  cursorLine = line;
  cursorColumn = column;
}

void Restore(int line, int column) {
  if (!taken) return;
  // Written and drained with the signals open: on a terminal that reads nothing, an
  // ending signal still ends the program (its handler restores the modes itself).
  const FixedText end = EndSequence(line, column);
  Write({end.bytes, end.length});
  tcdrain(STDOUT_FILENO);
  // A signal between giving the terminal back and restoring its modes would leave it raw.
  sigset_t all, original;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &original);
  if (taken.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  pthread_sigmask(SIG_SETMASK, &original, nullptr);
}

[[noreturn]] void Exit(int status) { _exit(status); }

}  // namespace term
