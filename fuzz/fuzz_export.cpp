// The export of a fuzzed WOD file under fuzzed coefficients. The input is split:
// two bytes (low, high) give the length of the coefficient file, its bytes
// follow, and the rest is the WOD file. The file written must be exactly the
// text the windows show as the export, or, where the coefficients give a value
// that is no finite number, not be written at all.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "calibration/coefficients.h"
#include "export/finite_values.h"
#include "fuzz_checks.h"
#include "wod/wod_csv.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;

// The export syncs every file it writes: in memory that costs nothing, on a
// disk it would cost most of each run. Never destroyed, so the exit handler
// that removes the folder can still name it.
const fs::path& ScratchFolder() {
  static const fs::path* const dir = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string name = (base / "pindaro-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) fuzz::Fail(__FILE__, __LINE__, "mkdtemp", name);
    return new fs::path(name);
  }();
  static const bool cleanup = std::atexit([] {
                                std::error_code ignored;
                                fs::remove_all(*dir, ignored);
                              }) == 0;
  (void)cleanup;
  return *dir;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t FirstDifference(std::string_view a, std::string_view b) {
  const auto [ia, ib] = std::ranges::mismatch(a, b);
  return static_cast<std::size_t>(ia - a.begin());
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  const ByteView in(data, size);
  const std::size_t stated = size >= 2 ? (in[0] | std::size_t{in[1]} << 8) : 0;
  const ByteView rest = in.subspan(std::min<std::size_t>(size, 2));
  const ByteView coeffBytes = rest.first(std::min(stated, rest.size()));
  const ByteView wodBytes = rest.subspan(coeffBytes.size());

  SharedState state;
  auto coeffs =
      ParseCoefficients(std::string_view(reinterpret_cast<const char*>(coeffBytes.data()), coeffBytes.size()));
  // A file that fails leaves the tables blank, as the start-up load does.
  if (auto* t = std::get_if<CoefficientTables>(&coeffs)) {
    state.calibration.gCoeff = std::move(t->gCoeff);
    state.calibration.gCoeffAlt = std::move(t->gCoeffAlt);
    state.calibration.gCoeffCount = t->gCoeffCount;
    state.calibration.gCoeffLoaded = true;
  }

  const fs::path& dir = ScratchFolder();
  const std::string input = (dir / "in.wod").string();
  const fs::path output = WodCsvPath(input);
  auto wod = ParseWodBytes(wodBytes);
  if (std::holds_alternative<WodError>(wod)) {
    state.loaded.gInputFileName = input;
    FUZZ_CHECK(WriteWodCsv(state, output.string()).has_value(), "an export without data");
    FUZZ_CHECK(!fs::exists(output), "");
    return 0;
  }
  CommitWodFile(state.loaded, std::get<WodFile>(std::move(wod)), input);

  // A calibration that overflows stops both at the same first value, and
  // the file is not written.
  std::string expected;
  std::optional<NonFiniteValue> nonFinite;
  try {
    expected = WodCsvText(state);
  } catch (const NonFiniteValueError& e) {
    nonFinite = e.where();
  }
  const auto failure = WriteWodCsv(state, output.string());
  if (nonFinite) {
    const std::string message = NonFiniteValueMessage(*nonFinite, kWriteErrorTitle).text;
    FUZZ_CHECK(failure && failure->text == message, failure ? failure->text : "written");
    FUZZ_CHECK(!fs::exists(output), "");
    return 0;
  }
  FUZZ_CHECK(!failure.has_value(), failure ? failure->text : "");
  const std::string written = Slurp(output);
  FUZZ_CHECK(written == expected, "first difference at byte " + std::to_string(FirstDifference(written, expected)) +
                                      " of " + std::to_string(written.size()) + " written, " +
                                      std::to_string(expected.size()) + " expected");
  // The temporary file the export writes through is gone once it succeeds.
  for (const auto& entry : fs::directory_iterator(dir)) FUZZ_CHECK(entry.path() == output, entry.path().string());
  fs::remove(output);
  return 0;
}
