#include "platform/vt/tty.h"

// The real terminal. Besides the console's own output, which Write passes on unchanged,
// this file sends only these sequences:
//   first start only, before the start sequence: what the window shows is pushed into
//   the scrollback, which the console's first clear (ESC[2J) would drop in some emulators:
//     ESC 7 ESC[r ESC 8   the full window as scroll region, the cursor where it was
//     LF, once for each line of the window: the lines down to the cursor's scroll off
//   start (and again before the first write after a retake):
//     CAN (0x18)     cancels a sequence that a stop cut short
//     ESC[?7l        autowrap off: the console wraps by itself
//     ESC 7          cursor saved (setting the scroll region homes it)
//     ESC[1;24r      scroll region lines 1 to 24: line 25 never moves
//     ESC 8          cursor back where the program found it
//     ESC[?25l       cursor hidden
//     ESC]12;#c0c0c0 ESC\  a light grey cursor, which shows on the program's black
//                    whatever the terminal's own colours (not white: xterm draws a cursor
//                    of its background's colour in its foreground); only where the
//                    terminal's own can be handed back (not on the Linux console, nor
//                    on an rxvt whose COLORFGBG names no palette index for its foreground)
//     ESC[10;800]    Linux console only: the bell at 800 Hz
//     ESC[11;247]    Linux console only: the bell lasts 247 ms
//   the tone, where no sound device plays it (sound.cpp), or on the Linux console:
//     BEL (0x07)
//   end (Restore, and the signals that end or stop the program):
//     CAN (0x18)     cancels a sequence that the signal cut short
//     ESC[0m         attributes reset
//     ESC[r          scroll region reset (this homes the cursor, so the CUP comes after it)
//     ESC[?7h        autowrap on
//     ESC[l;cH       the cursor to line l, column c; or, to leave the cursor where it
//                    is, ESC 7 before the region reset and ESC 8 after it
//     ESC[?25h       cursor shown
//     ESC]112 ESC\   the terminal's own cursor colour again, where the grey was given;
//                    on rxvt, which takes no reset: ESC]12;n ESC\, n its foreground's index
//     ESC[10]ESC[11] Linux console only: the bell's own pitch and length again
//     CR LF          when the cursor stands inside a line: the shell starts at column 1
//   a window smaller than the screen, instead of the console's output:
//     CAN ESC[?25l ESC[0m ESC[H ESC[2J and the one-line message

#include <fcntl.h>      // a write that cannot block, in the signal paths
#include <poll.h>       // ppoll: the race-free wait
#include <pthread.h>    // signals passed on to the program's thread
#include <signal.h>
#include <sys/ioctl.h>  // TIOCGWINSZ
#include <termios.h>    // raw mode
#include <time.h>       // the signal paths' time limit
#include <unistd.h>

#include <atomic>
#include <cctype>   // isdigit: COLORFGBG
#include <cerrno>   // program_invocation_short_name: the name in the window message
#include <chrono>
#include <cstdio>   // snprintf: the cursor colours
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/posix/sound.h"
#include "platform/tone_thread/tone_player.h"
#include "platform/posix/hold.h"

namespace {

using posix::Hold;
using posix::HoldEvent;
using posix::HoldStep;

constexpr int kLeastColumns = 80;
constexpr int kLeastLines = 24;
constexpr auto kToneLength = std::chrono::milliseconds(247);
// How long a signal waits for a terminal that reads nothing before it gives up its bytes.
constexpr long kSignalWriteLimitMs = 500;
constexpr char kCancel = 0x18;

// Shared with the signal handlers: written before they are installed, or atomic. The
// handlers that change the hold run with every handled signal blocked, and the program's
// thread changes it with the stop and continue blocked: the steps never overlap.
termios savedModes{};
termios rawModes{};
bool linuxConsole = false;
std::atomic<Hold> hold{Hold::kUntaken};
std::atomic<bool> startPending{false};   // the next write sends the start sequence first
std::atomic<bool> cancelPending{false};  // a write was cut short inside its bytes
std::atomic<bool> resizePending{false};
std::atomic<bool> breakPending{false};
std::atomic<bool> problemShown{false};  // the window message stands where the screen was
std::atomic<bool> terminalGone{false};  // hung up or closed: nobody hears a tone any more
pthread_t programThread{};  // the thread that took the terminal; its waits expect the signals
std::atomic<int> windowColumns{0};
std::atomic<int> windowLines{0};
std::atomic<int> cursorLine{0};  // 0: leave the cursor where it is
std::atomic<int> cursorColumn{1};

std::mutex writeMutex;  // a bell from the tone thread never lands inside a sequence

// Clears a flag that a handler sets; a plain load first, since the flag is seldom set
// and every operation asks.
bool TakeFlag(std::atomic<bool>& flag) {
  return flag.load(std::memory_order_relaxed) && flag.exchange(false);
}

// Fixed-size text for the signal paths: no allocation.
struct FixedText {
  char bytes[112];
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

// The cursor colour given at each take and the one handed back at each give-back; both
// empty where the terminal's own cannot be handed back. Chosen before the handlers exist.
char cursorColour[24] = "";
char cursorColourBack[24] = "";

// COLORFGBG ("0;default;15"): the palette index of rxvt's foreground; -1 where it names none.
int ForegroundIndex(const char* colours) {
  if (colours == nullptr || !isdigit(static_cast<unsigned char>(colours[0]))) return -1;
  char* end = nullptr;
  const long index = strtol(colours, &end, 10);
  return (*end == ';' || *end == '\0') && index <= 15 ? static_cast<int>(index) : -1;
}

// Many terminals draw the cursor in their default foreground, which may be the program's
// black: a light grey one shows on it. The Linux console takes no colour request (it would
// print it). rxvt takes no reset (OSC 112), but draws the cursor in its foreground, and
// takes a palette index as a colour.
void ChooseCursorColours(const char* term) {
  cursorColour[0] = cursorColourBack[0] = '\0';
  if (linuxConsole) return;
  if (term == nullptr || strncmp(term, "rxvt", 4) != 0) {
    snprintf(cursorColourBack, sizeof cursorColourBack, "\x1b]112\x1b\\");
  } else if (const int index = ForegroundIndex(getenv("COLORFGBG")); index >= 0) {
    snprintf(cursorColourBack, sizeof cursorColourBack, "\x1b]12;%d\x1b\\", index);
  } else {
    return;
  }
  snprintf(cursorColour, sizeof cursorColour, "\x1b]12;#c0c0c0\x1b\\");
}

void AppendCursorColour(FixedText& text) { text.Append(cursorColour); }

void AppendCursorColourBack(FixedText& text) { text.Append(cursorColourBack); }

FixedText StartSequence() {
  FixedText text;
  text.Append("\x18\x1b[?7l\x1b" "7\x1b[1;24r\x1b" "8\x1b[?25l");
  AppendCursorColour(text);
  if (linuxConsole) text.Append("\x1b[10;800]\x1b[11;247]");
  return text;
}

// With the whole window as scroll region, a line feed for each line of the window, from
// the cursor's line, scrolls off the lines down to the cursor's (the command line among
// them) and no blank line below it. Sent once, before the first clear.
std::string ScrollbackPush() {
  const int lines = windowLines > 0 ? windowLines.load() : kLeastLines + 1;
  return "\x1b" "7\x1b[r\x1b" "8" + std::string(static_cast<size_t>(lines), '\n');
}

// The cursor at (line, column), or where it is for line 0; insideLine: it does not
// stand at column 1, so a line end follows for the shell.
FixedText EndSequence(int line, int column, bool insideLine) {
  FixedText text;
  if (line <= 0) {  // nothing was drawn: the cursor stays where it was
    text.Append("\x18\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?7h");
  } else {
    text.Append("\x18\x1b[0m\x1b[r\x1b[?7h\x1b[");
    text.AppendNumber(line);
    text.Append(";");
    text.AppendNumber(column);
    text.Append("H");
  }
  text.Append("\x1b[?25h");
  AppendCursorColourBack(text);
  if (linuxConsole) text.Append("\x1b[10]\x1b[11]");
  if (insideLine) text.Append("\r\n");
  return text;
}

// Where the noted cursor leaves the shell; the window message counts as a line begun.
FixedText NotedEndSequence() {
  if (problemShown) return EndSequence(0, 1, true);
  const int column = cursorColumn.load();
  return EndSequence(cursorLine.load(), column, column > 1);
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

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// The signal paths' write: a terminal that has stopped reading (a frozen window, a
// stalled connection) gets a short while, then the bytes are given up, so that it cannot
// keep a program that is told to stop or end alive.
void WriteWithinLimit(const FixedText& text) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  const long deadline = MillisecondsNow() + kSignalWriteLimitMs;
  const char* bytes = text.bytes;
  size_t length = text.length;
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    const long left = deadline - MillisecondsNow();
    if (written == 0 || (errno != EAGAIN && errno != EINTR) || left <= 0) break;
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    poll(&output, 1, static_cast<int>(left));
  }
  // The flags belong to the open terminal, which the shell shares: put them back.
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// A terminal that is not the controlling one (tcgetpgrp fails) has no background.
bool Foreground() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

void NoteWindowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
  windowColumns = size.ws_col;
  windowLines = size.ws_row;
}

// A terminal that does not know its size (0x0) is taken at its word.
bool WindowHoldsTheScreen(int columns, int lines) {
  return (columns == 0 && lines == 0) || (columns >= kLeastColumns && lines >= kLeastLines);
}

// One step of the hold in a signal handler.
void StepFromSignal(HoldEvent event) {
  const HoldStep step = posix::NextHold(hold.load(), event, Foreground());
  if (step.giveBack) {
    WriteWithinLimit(NotedEndSequence());
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  }
  if (step.take) {
    // Only the modes here: the start sequence and the repaint go out from the program's
    // thread before its next output, where a terminal that reads nothing blocks no handler.
    tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    NoteWindowSize();
    startPending = true;
    resizePending = true;
  }
  hold = step.next;
}

// Faults strike the thread that caused them and are handled there; they are never blocked.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool IsFault(int signalNumber) {
  for (int fault : kFaultSignals) {
    if (fault == signalNumber) return true;
  }
  return false;
}

// A signal that reaches another thread (the sound device's, which blocks none so that the
// programs its library starts block none) goes on to the program's thread, whose waits
// and hold steps count on getting it there.
bool OnOtherThread() { return pthread_equal(pthread_self(), programThread) == 0; }

bool PassedOn(int signalNumber) {
  if (!OnOtherThread()) return false;
  pthread_kill(programThread, signalNumber);
  return true;
}

void Handle(int signalNumber, void (*handler)(int), int flags, bool blockAll);

void OnBreak(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  breakPending = true;
}

void OnResize(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  NoteWindowSize();
  resizePending = true;
  errno = savedErrno;
}

// Every signal that would end the program: the handler is reset on entry, so the signal
// raised again takes its default action once the handler returns.
void OnEnd(int signalNumber) {
  if (!IsFault(signalNumber) && OnOtherThread()) {
    // Passed on, the signal finds the handler in place again, not its default action.
    Handle(signalNumber, OnEnd, SA_RESETHAND, true);
    PassedOn(signalNumber);
    return;
  }
  StepFromSignal(HoldEvent::kEnd);
  raise(signalNumber);
}

void OnStop(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  StepFromSignal(HoldEvent::kStop);
  raise(SIGSTOP);
  errno = savedErrno;
}

void OnContinue(int signalNumber) {
  if (PassedOn(signalNumber)) return;
  const int savedErrno = errno;
  StepFromSignal(HoldEvent::kContinue);
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
};

sigset_t SignalSet(std::initializer_list<int> numbers) {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : numbers) sigaddset(&signals, signalNumber);
  return signals;
}

void Handle(int signalNumber, void (*handler)(int), int flags, bool blockAll) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (blockAll) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

// ppoll is never restarted, so SA_RESTART still wakes the wait while keeping other calls
// free of EINTR. The stop and the continue do interrupt a write, so that the rest of one
// cut short by a retake is dropped rather than sent after the start sequence.
void InstallSignalHandlers() {
  for (int signalNumber : {SIGQUIT, SIGINT}) Handle(signalNumber, OnBreak, SA_RESTART, false);
  Handle(SIGWINCH, OnResize, SA_RESTART, false);
  for (int signalNumber : kEndingSignals) {
    // A signal the caller had ignored (nohup) stays ignored.
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler != SIG_IGN) Handle(signalNumber, OnEnd, SA_RESETHAND, true);
  }
  Handle(SIGTSTP, OnStop, 0, true);
  Handle(SIGCONT, OnContinue, 0, true);
  Handle(SIGPIPE, SIG_IGN, 0, false);
}

// A descriptor from 0 to 2 that the caller closed would be the next open's, the table's:
// whatever is written to standard error would then land in the table.
void OpenStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

termios RawModes(termios modes) {
  // Enter arrives as 13, Ctrl-S and Ctrl-Q as characters, every byte with all eight bits.
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  // The console places every byte itself.
  modes.c_oflag &= ~OPOST;
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  // Key by key, no echo; Ctrl-V and Ctrl-O arrive as characters.
  modes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  // Only the quit key signals, and it is Ctrl-\ whatever the user's stty made it: it is
  // the break key. Ctrl-C and Ctrl-Z arrive as characters. NOFLSH: the break does not
  // flush the queues by itself (the console discards typed-ahead keys, and output is
  // never cut inside a sequence).
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VQUIT] = 0x1c;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// The locale decides only this; the program's own byte handling stays in the "C" locale.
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
vt::tty::Wake PollInput(int timeoutMs, bool wakeOnBreak, const sigset_t* unblocked) {
  using vt::tty::Wake;
  if ((wakeOnBreak && breakPending) || resizePending) return Wake::kSignal;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  const int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &timeout, unblocked);
  if (ready < 0 && errno == EINTR) return Wake::kSignal;
  if (ready == 0) return Wake::kTimeout;
  if (ready > 0 && (input.revents & POLLIN) != 0) return Wake::kInput;
  terminalGone = true;
  return Wake::kClosed;
}

// The message that stands instead of the screen while the window is too small; sent
// again only when the size changes. Cold: kept out of the way of every write's own path.
[[gnu::cold]] void ShowWindowProblem(int columns, int lines) {
  static int shownColumns = -1;
  static int shownLines = -1;
  if (problemShown && shownColumns == columns && shownLines == lines) return;
  std::string text = "\x18\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  text += program_invocation_short_name;
  text += ": the window is " + std::to_string(columns) + "x" + std::to_string(lines) +
          "; it must be at least " + std::to_string(kLeastColumns) + "x" +
          std::to_string(kLeastLines);
  WriteAll(text.data(), text.size());
  shownColumns = columns;
  shownLines = lines;
  problemShown = true;
}

// After a retake, before the program's next output; cold as the window message.
[[gnu::cold]] void SendStartSequence() { WriteAll(StartSequence()); }

// The program's own write. It stops early when a retake or a resize came meanwhile: the
// repaint that follows draws everything, and the rest would land on a changed screen.
void WriteFromProgram(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
    if (length > 0 && (resizePending || hold != Hold::kTaken)) {
      cancelPending = true;
      return;
    }
  }
}

// False when the terminal is gone: hung up, it takes no bell.
bool RingBell() {
  std::lock_guard lock(writeMutex);
  ssize_t written;
  do {
    written = write(STDOUT_FILENO, "\a", 1);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EIO) terminalGone = true;
  return !terminalGone;
}

// Blocks the given signals in this thread for the life of the guard.
struct SignalsBlocked {
  explicit SignalsBlocked(const sigset_t& signals) {
    pthread_sigmask(SIG_BLOCK, &signals, &original);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &original, nullptr); }
  sigset_t original;
};

sigset_t AllSignals() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace

namespace vt::tty {

std::string Start() {
  OpenStandardDescriptors();
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return "standard input and output must be a terminal";
  }
  if (std::string problem = SizeProblem(); !problem.empty()) return problem;
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) {
    return std::string("cannot read the terminal modes: ") + strerror(errno);
  }
  const char* termName = getenv("TERM");
  linuxConsole = termName != nullptr && strcmp(termName, "linux") == 0;
  ChooseCursorColours(termName);
  rawModes = RawModes(savedModes);
  NoteWindowSize();
  programThread = pthread_self();
  InstallSignalHandlers();
  // Without the terminal's own stop held off: started in the background, the program
  // stops here until it is brought to the foreground, as job control expects.
  SignalsBlocked stopsHeld(SignalSet({SIGTSTP, SIGCONT}));
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &rawModes) != 0) {
    return std::string("cannot set the terminal modes: ") + strerror(errno);
  }
  const HoldStep step = NextHold(hold, HoldEvent::kStart, true);
  hold = step.next;
  const std::string push = ScrollbackPush();
  WriteAll(push.data(), push.size());
  WriteAll(StartSequence());
  return {};
}

void Write(std::string_view bytes) {
  std::lock_guard lock(writeMutex);
  // Given back: the screen is the shell's until the retake repaints it.
  if (hold != Hold::kTaken) return;
  if (TakeFlag(startPending)) SendStartSequence();
  // What was drawn for the old size is stale: the repaint after the resize draws it all.
  if (resizePending) return;
  if (const int columns = windowColumns, lines = windowLines;
      !WindowHoldsTheScreen(columns, lines)) {
    ShowWindowProblem(columns, lines);
    return;
  }
  if (problemShown.load(std::memory_order_relaxed)) problemShown = false;
  if (TakeFlag(cancelPending)) WriteAll(&kCancel, 1);
  WriteFromProgram(bytes.data(), bytes.size());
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
  if (count <= 0) terminalGone = true;
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

// A signal on the way (a resize, a continue) interrupts neither the test nor the read.
void DiscardInput() {
  char bytes[4096];
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) return;
    ssize_t count;
    do {
      count = read(STDIN_FILENO, bytes, sizeof bytes);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return;
  }
}

bool TakeResize() { return TakeFlag(resizePending); }

bool BreakPending() { return breakPending; }

bool TakeBreak() { return TakeFlag(breakPending); }

}  // namespace vt::tty

// The tone queue's player, on this platform.
namespace platform {

bool StartThread(void (*body)()) {
  // The faults stay open: a crash on that thread still gives the terminal back.
  sigset_t all, previous;
  sigfillset(&all);
  for (int signalNumber : kFaultSignals) sigdelset(&all, signalNumber);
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
  // Once the terminal is gone, the user is: the tones still queued end at once.
  if (terminalGone) return;
  // The Linux console's bell is set to the tone's pitch and length.
  if (!linuxConsole && posix::SoundTone()) return;
  if (!RingBell()) return;
  std::this_thread::sleep_for(kToneLength);
}

void ToneIdle() { posix::SoundIdle(); }

}  // namespace platform

namespace vt::tty {

void NoteCursor(int line, int column) {
  // Read only at the end and by the signal paths, never to order anything else: every
  // operation notes it, so no fence.
  cursorLine.store(line, std::memory_order_relaxed);
  cursorColumn.store(column, std::memory_order_relaxed);
}

void Restore(int line, int column) {
  // A stop and continue held off until the terminal is given back for good: between the
  // end sequence and the modes they would send the start sequence again. The terminal's
  // own stop too: a shell that takes the foreground meanwhile gets the user's modes.
  SignalsBlocked stopsHeld(SignalSet({SIGTSTP, SIGCONT, SIGTTOU}));
  std::lock_guard lock(writeMutex);
  const HoldStep step = NextHold(hold, HoldEvent::kEnd, Foreground());
  if (step.giveBack) {
    // Written and drained with the ending signals open: on a terminal that reads nothing,
    // one still ends the program (its handler gives the terminal back itself).
    WriteAll(problemShown ? EndSequence(0, 1, true) : EndSequence(line, column, column > 1));
    tcdrain(STDOUT_FILENO);
  }
  SignalsBlocked allHeld(AllSignals());
  if (step.giveBack) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  hold = step.next;
}

[[noreturn]] void Exit(int status) { _exit(status); }

}  // namespace vt::tty
