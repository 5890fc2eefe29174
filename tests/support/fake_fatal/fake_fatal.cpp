// The tests' FatalError: the report kept and thrown.
#include "tests/fake_fatal.h"

#include <optional>

#include "errors/fatal_error.h"

namespace {

std::optional<fake::Reported> lastReport;

}  // namespace

void FatalError(int error, int location) {
  lastReport = fake::Reported{error, location};
  throw *lastReport;
}

namespace fake {

void ForgetReport() { lastReport.reset(); }

std::string ReportRow() {
  if (!lastReport) return "";
  return "Error " + std::to_string(lastReport->error) + "  at pgm-ctr: " +
         std::to_string(lastReport->location);
}

}  // namespace fake
