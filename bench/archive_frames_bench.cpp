// Frames into the archive as a live pass brings them: a batch of RUDAK-like
// frames of their own times, each with its receive time, written to a fresh
// archive (new frames), then the same batch again from a second source (all
// kept already: receipts alone). Items per second are frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <variant>
#include <vector>

#include "archive/sqlite_archive.h"

namespace {

using pindaro::ByteString;

std::vector<ByteString> MakeFrames(std::size_t count) {
  std::mt19937 rng(11);
  std::vector<ByteString> frames;
  std::uint32_t time = 1'000'000'000;
  for (std::size_t n = 0; n < count; ++n) {
    ByteString f{0x82, 0xA0, 0xA4, 0xA6, 0x40, 0x40, 0xE0, 0xA4, 0xAA, 0x88, 0x82, 0x96, 0x82, 0x61, 0x03, 0xF0};
    for (int b = 0; b < 4; ++b) f.push_back(static_cast<std::uint8_t>(time >> (8 * b)));
    time += 1;
    for (unsigned k = 10 + rng() % 31; k > 0; --k) f.push_back(static_cast<std::uint8_t>(rng()));
    frames.push_back(std::move(f));
  }
  return frames;
}

void Write(benchmark::State& state, bool again) {
  const auto frames = MakeFrames(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pindaro-archive-frames-bench";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto opened = pindaro::OpenSqliteArchive((dir / "a.sqlite").string());
    auto& store = *std::get<std::unique_ptr<pindaro::ArchiveStore>>(opened);
    const auto write = [&](const char* name) {
      store.Begin();
      const auto source = std::get<std::int64_t>(store.Source(pindaro::ArchiveSourceKind::Live, name, 0));
      // A thousand at a time, as the writer hands them on.
      std::vector<pindaro::ArchiveFrameIn> batch;
      std::vector<pindaro::ArchiveAdded> added;
      std::int64_t ms = 1'000'000'000'000;
      for (const ByteString& f : frames) {
        batch.push_back({f, ms / 1000, ms});
        ++ms;
        if (batch.size() == 1024 || &f == &frames.back()) {
          store.AddFrames(source, batch, added);
          batch.clear();
        }
      }
      store.Commit();
    };
    if (again) write("first");
    state.ResumeTiming();
    write("second");
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void NewFrames(benchmark::State& state) { Write(state, false); }
void KeptFrames(benchmark::State& state) { Write(state, true); }

}  // namespace

BENCHMARK(NewFrames)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(KeptFrames)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
