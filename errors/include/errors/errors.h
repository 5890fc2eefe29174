#pragma once
// The error numbers of the one-row fatal report. Every layer reports with these.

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
  // No report: a wait of the platform's that the break key ended. FatalError then ends the
  // program quietly, as the break does at a check point.
  kErrorBreak = 256,
};
