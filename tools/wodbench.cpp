// wodbench: times the WOD load and the comma-delimited export of one file, the
// way the program runs them, for the scale runs in bench/.
//
//   wodbench load FILE
//   wodbench export FILE COEFFS
//   wodbench format FILE COEFFS   (the record lines on one core, kept in memory)
//
// Prints one "name value" pair a line: load_ms, export_ms, records, file_bytes,
// output_bytes, peak_rss_kb; format prints format_ms, text_bytes and text_hash
// (FNV-1a of the lines), which tells two builds' texts apart.

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "calibration/coefficients.h"
#include "wod/wod_csv.h"
#include "wod/wod_reader.h"

namespace {

using namespace pindaro;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

long long FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int Usage() {
  std::fprintf(stderr, "usage: wodbench load FILE | wodbench export|format FILE COEFFS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const std::string file = argv[2];
  if (!((mode == "load" && argc == 3) || ((mode == "export" || mode == "format") && argc == 4))) return Usage();

  SharedState state;
  if (mode != "load") {
    if (auto failure = LoadCoefficients(state.calibration, argv[3])) {
      std::fprintf(stderr, "wodbench: %s: %s\n", argv[3], failure->text.c_str());
      return 1;
    }
  }

  // Progress callbacks as the window installs them, so their cost is counted.
  std::int32_t seen = 0;
  WodReadProgress progress;
  progress.onHeader = [](const WodHeader&) {};
  progress.onRecords = [&seen](std::int32_t k) { seen = k; };

  const auto t0 = Clock::now();
  auto read = ReadWodFile(file, progress);
  if (auto* error = std::get_if<WodError>(&read)) {
    std::fprintf(stderr, "wodbench: %s\n", error->Message().text.c_str());
    return 1;
  }
  CommitWodFile(state.loaded, std::get<WodFile>(std::move(read)), file);
  std::printf("load_ms %.1f\n", MsSince(t0));
  std::printf("records %d\n", state.loaded.gRecordCount());
  std::printf("file_bytes %lld\n", FileBytes(file));

  if (mode == "export") {
    std::int32_t written = 0;
    const auto t1 = Clock::now();
    if (auto failure = WriteWodCsv(state, WodCsvPath(file), [&written](std::int32_t k) { written = k; })) {
      std::fprintf(stderr, "wodbench: %s\n", failure->text.c_str());
      return 1;
    }
    std::printf("export_ms %.1f\n", MsSince(t1));
    std::printf("output_bytes %lld\n", FileBytes(file + ".csv"));
  }

  if (mode == "format") {
    // The record lines as the export writer makes them, a block at a time.
    const ExportContent content = WodCsvContent(state);
    constexpr std::int32_t kBlockRecords = 4096;
    const auto buffer = std::make_unique<char[]>(kBlockRecords * content.maxRecordBytes);
    std::size_t size = 0;
    const auto formatAll = [&](auto&& onBlock) {
      for (std::int32_t k = 0; k < state.loaded.gRecordCount(); k += kBlockRecords) {
        const std::int32_t to = std::min(state.loaded.gRecordCount(), k + kBlockRecords);
        size = static_cast<std::size_t>(content.records(buffer.get(), k, to) - buffer.get());
        onBlock();
      }
    };
    const auto t1 = Clock::now();
    formatAll([] {});
    std::printf("format_ms %.1f\n", MsSince(t1));
    // A second pass for the text's hash, so that format_ms is the lines alone.
    std::uint64_t hash = 14695981039346656037ull;
    long long bytes = 0;
    formatAll([&] {
      for (std::size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
      bytes += static_cast<long long>(size);
    });
    std::printf("text_bytes %lld\n", bytes);
    std::printf("text_hash %016llx\n", static_cast<unsigned long long>(hash));
  }

  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_kb %ld\n", usage.ru_maxrss);
  return seen == state.loaded.gRecordCount() ? 0 : 1;
}
