// Raw count to export text: the inner loop of the comma-delimited export.
// A 10000-record file of 100 channels is a million values; the export should
// manage 10 million a second on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "calibration/coefficients.h"
#include "calibration/conversion.h"
#include "core/text.h"

namespace pindaro {
namespace {

// Rows in the manner of the shipped coefficient file: linear voltages and
// currents, quadratic temperatures, one quartic, and the dual-range current.
constexpr std::string_view kCoefficients =
    "C0,0,+5V Bus Voltage,0,0.0015,0,0,0,0,V,0,0,end\r\n"
    "C1,1,Battery Temp,-50.2,0.0512,-1.2E-06,0,0,0,\xC2\xB0"
    "C,0,0,end\r\n"
    "C2,2,Array Current X+,0,0.122,0,0,0,0,mA,0,0,end\r\n"
    "C3,3,Baseplate Temp,-52.41,0.06171,-3.264E-05,8.9E-09,-8.3E-13,0,\xC2\xB0"
    "C,0,0,end\r\n"
    "C4,4,Rx Signal Strength,-135.0,0.0244,0,0,0,0,dBm,0,0,end\r\n"
    "C5,5,RF Power Out,0,0.0011,2.5E-07,0,0,0,W,0,0,end\r\n"
    "A0,128,Batt Curr High Rng,-2.5,0.0075,0,0,0,0,A,0,0,alt\r\n"
    "A1,128,Batt Curr Low Rng,0,0.0049,0,0,0,0,A,0,0,alt\r\n"
    "NOTES,,,,,,,,,,,,\r\n";

SharedState LoadedState() {
  SharedState s;
  auto parsed = ParseCoefficients(kCoefficients);
  auto& t = std::get<CoefficientTables>(parsed);
  s.calibration.gCoeff = t.gCoeff;
  s.calibration.gCoeffAlt = t.gCoeffAlt;
  s.calibration.gCoeffCount = t.gCoeffCount;
  s.calibration.gCoeffLoaded = true;
  // Rows 28 and 30 for the dual-range channel and the one that picks its range.
  s.calibration.gCoeff[28] = s.calibration.gCoeff[0];
  s.calibration.gCoeff[28].CoefB = 0.0061;
  s.calibration.gCoeff[30] = s.calibration.gCoeff[2];
  s.calibration.gCoeff[30].CoefB = 0.3;
  return s;
}

// 12-bit counts as the spacecraft's converters deliver them, in random order
// so the branch predictor and the digit loops see varied values.
std::vector<std::uint16_t> Counts(std::size_t n) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> dist(0, 4095);
  std::vector<std::uint16_t> v(n);
  for (auto& c : v) c = static_cast<std::uint16_t>(dist(rng));
  return v;
}

void BM_ConvertWodChannel(benchmark::State& bs) {
  const SharedState s = LoadedState();
  const std::vector<std::uint16_t> counts = Counts(4096);
  const int row = static_cast<int>(bs.range(0));
  for (auto _ : bs) {
    double sum = 0;
    for (const std::uint16_t c : counts) {
      double v;
      ConvertWodChannel(s.calibration, row, v, static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8));
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations() * counts.size()));
}
BENCHMARK(BM_ConvertWodChannel)->Arg(1)->Arg(3);

// The goal: convert and render with the Str form into a reused line buffer.
void BM_ConvertAndRender(benchmark::State& bs) {
  const SharedState s = LoadedState();
  const std::vector<std::uint16_t> counts = Counts(4096);
  const int row = static_cast<int>(bs.range(0));
  std::string line;
  line.reserve(64 * 1024);
  for (auto _ : bs) {
    line.clear();
    for (const std::uint16_t c : counts) {
      double v;
      ConvertWodChannel(s.calibration, row, v, static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8));
      line += ',';
      char buf[kMaxStrForm];
      line.append(buf, WriteStrForm(buf, v));
    }
    benchmark::DoNotOptimize(line.data());
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations() * counts.size()));
}
BENCHMARK(BM_ConvertAndRender)->Arg(1)->Arg(2)->Arg(3);

// Whole records through ConvertWodPosition: a 32-channel list with channel 28
// in it, as the export walks it.
void BM_RecordsByPosition(benchmark::State& bs) {
  SharedState s = LoadedState();
  constexpr int kChannels = 32;
  s.loaded.gNumChannels = kChannels;
  for (int p = 1; p <= kChannels; ++p) s.loaded.gChannelIds[p] = static_cast<std::int16_t>(p - 1);
  const std::vector<std::uint16_t> counts = Counts(256 * kChannels);
  ByteString bytes;
  for (const std::uint16_t c : counts) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  const RecordStore records = RecordStore::FixedLength(bytes, 2 * kChannels);
  std::string line;
  line.reserve(64 * 1024);
  for (auto _ : bs) {
    for (std::size_t k = 0; k < records.size(); ++k) {
      line.clear();
      const ByteView record = records[k];
      for (int p = 1; p <= kChannels; ++p) {
        line += ',';
        char buf[kMaxStrForm];
        line.append(buf, WriteStrForm(buf, ConvertWodPosition(s, record, p)));
      }
      benchmark::DoNotOptimize(line.data());
    }
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations() * records.size() * kChannels));
}
BENCHMARK(BM_RecordsByPosition);

}  // namespace
}  // namespace pindaro

BENCHMARK_MAIN();
