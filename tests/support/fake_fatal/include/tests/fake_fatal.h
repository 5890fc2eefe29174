#pragma once
// FatalError for the tests that link no console, the table's and the tool library's: the
// report is kept, and thrown where a program would end. How the console shows a report is
// its own fatal test's.
#include <string>

namespace fake {

/// Thrown by FatalError: the program would end here, with this report.
struct Reported {
  int error;
  int location;
};

/// Forgets the last report, as a fresh run has none.
void ForgetReport();

/// The last report as the console's row reads it, "Error 63  at pgm-ctr: 120"; empty when
/// none came since ForgetReport.
std::string ReportRow();

}  // namespace fake
