#pragma once

/// Error numbers of the one-row fatal report.
enum ErrorNumber : int {
  kErrorIllegalCall = 5,
  kErrorOverflow = 6,
  kErrorBadRecordNumber = 63,
  kErrorNoFreeHandle = 67,
  kErrorWriteProtected = 70,
  kErrorNotReady = 71,
  kErrorMediaFault = 72,
  kErrorAccessRefused = 75,
  kErrorDeviceFault = 57,
  kErrorOther = 51,
};

/// Location numbers: one per call site that can fail.
enum Location : int {
  kAtTableOpen = 110,
  kAtRecordRead = 120,
  kAtFirstNibbleRead = 130,
  kAtSecondNibbleRead = 140,
  kAtIndexStore = 210,
  kAtNumberStore = 220,
  kAtNumberPrint = 310,  // a real that is not a finite number cannot be printed
  kAtColourSet = 320,    // a colour outside the palette
};

/// Prints "Error n at pgm-ctr: l " on a fresh row in the normal colours, then EndProgram.
[[noreturn]] void FatalError(int error, int location);

/// Ends the program quietly when a break is pending; typed-ahead keys are discarded.
void CheckBreak();

/// Waits for the tones, closes the files, restores the terminal and exits with status 0.
[[noreturn]] void EndProgram();

/// Files that EndProgram closes (the table); -1 forgets.
void CloseAtEnd(int fd);

/// The error number for a failed open or read, from errno and whether the file existed.
int ErrorForErrno(int errnoValue, bool fileExisted);
