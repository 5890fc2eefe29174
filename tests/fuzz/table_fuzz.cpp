// Arbitrary table files through the reader, the search and the cursor. The input is the
// file; every query the dialogue could make on it must end with a listing or a fatal
// report of the table, within bounds set by the number of records.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/table_walk.h"

namespace {

std::string tablePath;

void Check(bool condition) {
  if (!condition) std::abort();
}

void WriteTable(const uint8_t* data, size_t size) {
  const int fd = open(tablePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0);
  Check(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

std::string ReadTable() {
  std::string bytes;
  const int fd = open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0);
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/primeseek-table-fuzz-XXXXXX";
  const int fd = mkstemp(pattern);
  Check(fd >= 0);
  close(fd);
  tablePath = pattern;
  std::atexit([] { unlink(tablePath.c_str()); });
  FreshConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteTable(data, size);
  uint32_t seed = 0;
  for (size_t i = 0; i < size; ++i) seed = seed * 31 + data[i];
  // The ends of the table and one query of each kind from the seed.
  for (size_t which = 0; which < 6; ++which) {
    const WalkResult result = WalkTable(tablePath, [&](const Table& table) {
      const auto queries = DialogueQueries(table, seed);
      return which < queries.size() ? queries[which] : std::nullopt;
    });
    if (result.ending == WalkEnding::kNoQuery) break;
    Check(result.ending != WalkEnding::kUnbounded);
    Check(result.seekReadsBounded && result.endKeptPosition);
    if (result.ending == WalkEnding::kFatal) Check(IsTableReport(result.report));
  }
  // The reader opens the file for writing too, but never writes it.
  Check(ReadTable() == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
