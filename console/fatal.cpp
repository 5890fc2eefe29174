/*
 * Ends the program and turns errno values into its own error numbers. FatalError and CheckBreak
 * both lead into EndProgram, which closes the one registered descriptor before it gives the
 * terminal back.
 */
#include "console/fatal.h"

#include <errno.h>
#include <unistd.h>  // close

#include <string>

#include "console/keyboard.h"
#include "console/numbers.h"
#include "console/output.h"
#include "console/terminal.h"
#include "console/tone.h"

namespace {
// -1 means none; 0 is a valid descriptor, hence the >= 0 test before closing. A later CloseAtEnd
// replaces the earlier descriptor.
int fileToClose = -1;
}  // namespace

void CloseAtEnd(int fd) { fileToClose = fd; }

void FatalError(int error, int location) {
  WaitForTones();
  SetColours(7, 0);
  // The report is one write: a fresh row, the error and the call site.
  std::string report = "\r";
  report += "Error";
  report += FormatReal(error);
  report += " at pgm-ctr:";
  report += FormatReal(location);
  WriteText(report);
  EndProgram();
}

void CheckBreak() {
  if (!term::TakeBreak()) return;
  DiscardKeys();
  EndProgram();
}

void EndProgram() {
  WaitForTones();
  if (fileToClose >= 0) {
    close(fileToClose);
    fileToClose = -1;
  }
  SettlePendingScroll();
  const Screen& screen = TheConsole().screen;
  term::Finish(TheConsole().renderer.known ? screen.line : 0, screen.column);
  term::Exit(0);
}

int ErrorForErrno(int errnoValue, bool fileExisted) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessRefused;
    case EROFS:
      // On a read-only file system an existing file gives 75, a new one 70.
      return fileExisted ? kErrorAccessRefused : kErrorWriteProtected;
    case EMFILE:
    case ENFILE:
      return kErrorNoFreeHandle;
    case ENOMEDIUM:
      return kErrorNotReady;
    case EIO:
    case EBADMSG:
    case EMEDIUMTYPE:
      return kErrorMediaFault;
    case ENXIO:
    case ENODEV:
      return kErrorDeviceFault;
    default:
      return kErrorOther;
  }
}
