// ns per value of the export's two per-value text steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"

namespace {

// What an export meets: mostly converted counts at four decimals of varied
// magnitude, some whole numbers, some raw polynomial results with full
// digits, a few tiny or huge values in exponent form.
std::vector<double> MakeValues(bool roundedOnly) {
  {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> mag(-2, 6);
    std::vector<double> v;
    v.reserve(1 << 16);
    for (int i = 0; v.size() < v.capacity(); ++i) {
      // One draw a statement: the operands of one product are taken in an
      // order of the compiler's choosing.
      const double mantissa = unit(rng);
      const double x = mantissa * std::pow(10.0, mag(rng));
      switch (roundedOnly ? 15 : i % 16) {
        case 0: v.push_back(std::round(x)); break;
        case 1: v.push_back(x); break;
        case 2: v.push_back(x * 1e-9); break;
        default: v.push_back(pindaro::RoundDecimal(x, 4)); break;
      }
    }
    return v;
  }
}

// Argument 0: the varied mix; 1: only values at four decimals (the usual line).
const std::vector<double>& Values(const benchmark::State& state) {
  static const std::vector<double> mixed = MakeValues(false);
  static const std::vector<double> rounded = MakeValues(true);
  return state.range(0) == 0 ? mixed : rounded;
}

void BM_WriteStrForm(benchmark::State& state) {
  const auto& values = Values(state);
  std::string line;
  line.reserve(64 * 1024 * 24);
  for (auto _ : state) {
    line.clear();
    for (double v : values) {
      line += ',';
      char buf[pindaro::kMaxStrForm];
      line.append(buf, pindaro::WriteStrForm(buf, v));
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_WriteStrForm)->Arg(0)->Arg(1);

void BM_RoundDecimal4(benchmark::State& state) {
  const auto& values = Values(state);
  for (auto _ : state) {
    double sum = 0;
    for (double v : values) sum += pindaro::RoundDecimal(v * 1.000001, 4);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_RoundDecimal4)->Arg(0)->Arg(1);

void BM_AppendDateMDY(benchmark::State& state) {
  std::string line;
  line.reserve(64);
  const double start = pindaro::UnixToDate(90010);
  std::int64_t k = 0;
  for (auto _ : state) {
    line.clear();
    pindaro::AppendDateMDY(line, pindaro::WodRecordTime(start, 60, k++ % 10000));
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_AppendDateMDY);

}  // namespace

BENCHMARK_MAIN();
