// Seeks and steps over the full table: the table path comes from PRIMESEEK_TABLE or argv[1].
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "table/cursor.h"
#include "table/table.h"

namespace {

std::string tablePath;

// Opens the table on the first call and gives the benchmarks here the same object, so its cursor
// and its recordReads total carry over from one to the next. tablePath must be set before that
// call, since the path is read just once.
Table& FullTable() {
  static Table table = [] {
    Table opened;
    OpenTable(opened, tablePath.c_str());
    return opened;
  }();
  return table;
}

// Targets drawn in advance, so that the timed loop only seeks.
template <typename T, typename Distribution>
std::vector<T> RandomTargets(Distribution distribution) {
  // The fixed seed repeats the same targets in each run of a build, which keeps timings of two
  // runs comparable.
  std::mt19937 random(7);
  std::vector<T> targets(4096);
  for (T& target : targets) target = static_cast<T>(distribution(random));
  return targets;
}

void BM_SeekIndex(benchmark::State& state) {
  Table& table = FullTable();
  auto targets = RandomTargets<float>(
      std::uniform_int_distribution<int>(2, static_cast<int>(table.LargestIndex)));
  // recordReads is a running total, so its value before the loop is subtracted afterwards.
  long reads = table.recordReads;
  size_t next = 0;
  for (auto _ : state) {
    // The index wraps around: seek number 4096 takes targets[0] again.
    SeekIndex(table, targets[next++ % targets.size()]);
    benchmark::DoNotOptimize(table.CurrentPrime);
  }
  // The mean over the timed seeks: 300 reads in 100 iterations show as 3.
  state.counters["reads/seek"] = benchmark::Counter(
      static_cast<double>(table.recordReads - reads) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SeekIndex);

void BM_SeekNumber(benchmark::State& state) {
  Table& table = FullTable();
  // The upper end is exclusive and the targets are real numbers, so they mostly fall between whole
  // numbers.
  auto targets =
      RandomTargets<double>(std::uniform_real_distribution<double>(3, table.LargestPrime));
  long reads = table.recordReads;
  size_t next = 0;
  for (auto _ : state) {
    SeekNumber(table, targets[next++ % targets.size()]);
    benchmark::DoNotOptimize(table.CurrentIndex);
  }
  state.counters["reads/seek"] = benchmark::Counter(
      static_cast<double>(table.recordReads - reads) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SeekNumber);

// One step of the cursor, the record reads at run ends included; the walk restarts at the end.
void BM_Advance(benchmark::State& state) {
  Table& table = FullTable();
  // The shared table is left wherever the preceding benchmark stopped, so the walk first sets its
  // own start.
  SeekIndex(table, 2);
  for (auto _ : state) {
    if (!Advance(table)) SeekIndex(table, 2);
    benchmark::DoNotOptimize(table.CurrentPrime);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Advance);

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the library's own options out of argv, so it must run before argv[1] is read
  // as the table path.
  benchmark::Initialize(&argc, argv);
  const char* fromEnvironment = std::getenv("PRIMESEEK_TABLE");
  if (argc > 1) {
    tablePath = argv[1];
  } else if (fromEnvironment != nullptr) {
    tablePath = fromEnvironment;
  } else {
    std::fprintf(stderr, "usage: table_bench [benchmark options] TABLE (or set PRIMESEEK_TABLE)\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
