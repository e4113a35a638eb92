// The capture reader over a 100 MB capture held in memory, beside one memchr
// pass for FEND over the same bytes: the floor any KISS reader stands on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_encoder.h"

namespace {

using pindaro::ByteString;

constexpr std::size_t kCaptureBytes = std::size_t{100} << 20;

// What a long pass brings: mostly RUDAK telemetry of 10 to 40 triplets (so
// some C0 and DB bytes to escape), a few frames of other stations, an
// occasional doubled FEND or short frame.
ByteString MakeCapture() {
  std::mt19937 rng(7);
  ByteString out;
  out.reserve(kCaptureBytes + 4096);
  out.push_back(pindaro::kFend);
  ByteString frame;
  std::uint32_t time = 1'000'000'000;
  while (out.size() < kCaptureBytes) {
    frame.clear();
    const unsigned kind = rng() % 16;
    pindaro::AppendAx25Address(frame, kind < 14 ? "TLMI" : "BEACON", 0xE0);
    pindaro::AppendAx25Address(frame, kind % 2 == 0 ? "RUDAKA" : "RUDAKB", kind == 3 ? 0x61 : 0xE1);
    frame.insert(frame.end(), {0x03, 0xF0});
    for (int b = 0; b < 4; ++b) frame.push_back(static_cast<std::uint8_t>(time >> (8 * b)));
    time += 10;
    for (unsigned k = 10 + rng() % 31; k > 0; --k) {
      const unsigned raw = rng() % 4096;
      frame.push_back(static_cast<std::uint8_t>(rng() % 63));
      frame.push_back(static_cast<std::uint8_t>(raw >> 8));
      frame.push_back(static_cast<std::uint8_t>(raw));
    }
    if (rng() % 50 == 0) frame.resize(rng() % 14);
    pindaro::AppendKissFrame(out, frame);
    if (rng() % 8 == 0) out.push_back(pindaro::kFend);
  }
  return out;
}

const ByteString& Capture() {
  static const ByteString capture = MakeCapture();
  return capture;
}

void BM_ParseCaptureBytes(benchmark::State& state) {
  const ByteString& capture = Capture();
  std::int64_t stored = 0;
  std::int64_t read = 0;
  for (auto _ : state) {
    const pindaro::CaptureResult r = pindaro::ParseCaptureBytes(capture);
    stored = r.file.Stored();
    read = r.file.framesRead;
    benchmark::DoNotOptimize(r.file.records.TotalBytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(capture.size()));
  state.counters["frames"] = static_cast<double>(read);
  state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK(BM_ParseCaptureBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemchrFend(benchmark::State& state) {
  const ByteString& capture = Capture();
  std::int64_t fends = 0;
  for (auto _ : state) {
    fends = 0;
    const std::uint8_t* p = capture.data();
    const std::uint8_t* const end = p + capture.size();
    while (const void* hit = std::memchr(p, pindaro::kFend, static_cast<std::size_t>(end - p))) {
      ++fends;
      p = static_cast<const std::uint8_t*>(hit) + 1;
    }
    benchmark::DoNotOptimize(fends);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(capture.size()));
  state.counters["fends"] = static_cast<double>(fends);
}
BENCHMARK(BM_MemchrFend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
