// kissgen: deterministic synthetic TLM capture files (KISS byte streams of
// AX.25 frames) for tests, samples and scale runs.
//
// The same arguments give the same bytes on every machine and library: the
// values come from a xorshift generator and integer arithmetic only. Besides
// the RUDAK telemetry frames, the stream holds what a real receiver hands
// over too: other stations and destinations, bodies that are not telemetry,
// short frames, doubled and shared FENDs, noise before the first FEND, and
// escapes wherever a C0 or DB byte falls inside a frame.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generator.h"
#include "tlm/ax25_frame.h"
#include "tlm/kiss_encoder.h"

namespace {

constexpr const char* kUsage =
    "usage: kissgen OUT (--frames N | --bytes B) --seed K [--start UNIXSECONDS] [--interval S]";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "kissgen: %s\n%s\n", what.c_str(), kUsage);
  std::exit(2);
}

long long ParseInt(const std::string& text, const char* what, long long lo, long long hi) {
  return pindaro::tools::ParseInt(text, what, lo, hi, Fail);
}

using pindaro::tools::XorShift;

using pindaro::kFend;
using pindaro::kFesc;
using Bytes = pindaro::ByteString;
// Of the SSID bytes, E0 and E1 add no character to the address text; 60 and
// 61 add a "0".
using pindaro::AppendAx25Address;

// A RUDAK payload: 03 F0, the time little-endian, then triplets of channel
// number, high and low byte of a 12-bit count; now and then one or two bytes
// of a cut-off triplet at the end.
void PutTelemetry(Bytes& out, XorShift& rng, std::uint32_t time, int channels) {
  out.push_back(0x03);
  out.push_back(0xF0);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(time >> (8 * b)));
  const int count = 4 + rng.Below(channels - 3);
  for (int k = 0; k < count; ++k) {
    const int raw = rng.Below(4096);
    out.push_back(static_cast<std::uint8_t>(rng.Below(channels)));
    out.push_back(static_cast<std::uint8_t>(raw >> 8));
    out.push_back(static_cast<std::uint8_t>(raw & 0xFF));
  }
  // Whole bytes that need escaping, so every file shows both escapes.
  if (rng.Below(4) == 0) {
    out.push_back(static_cast<std::uint8_t>(rng.Below(channels)));
    out.push_back(kFend);
    out.push_back(kFesc);
  }
  for (int k = rng.Below(8) == 0 ? 1 + rng.Below(2) : 0; k > 0; --k) out.push_back(rng.Byte());
}

// One frame after its command byte, unescaped: addresses, body.
Bytes MakeFrame(XorShift& rng, std::uint32_t time) {
  static const char* const kOtherSources[] = {"OTHER", "DK1YQ", "W3GEY", "G3RUH"};
  static const char* const kOtherDestinations[] = {"BEACON", "CQ", "ID", "QST"};
  Bytes f;
  const int kind = rng.Below(20);
  if (kind < 14) {
    // Telemetry to TLMI from one of the units; a few with an SSID that adds a
    // character to the source, and one in twenty to TLMI0, which is not kept.
    const bool unitA = rng.Below(2) == 0;
    AppendAx25Address(f, "TLMI", rng.Below(20) == 0 ? 0x60 : 0xE0);
    AppendAx25Address(f, unitA ? "RUDAKA" : "RUDAKB", rng.Below(6) == 0 ? 0x61 : 0xE1);
    PutTelemetry(f, rng, time, unitA ? 63 : 42);
  } else if (kind < 16) {
    // Another station's telemetry to TLMI: kept, never decoded.
    AppendAx25Address(f, "TLMI", 0xE0);
    AppendAx25Address(f, kOtherSources[rng.Below(4)], 0xE1);
    PutTelemetry(f, rng, time, 20);
  } else if (kind < 18) {
    // Plain text to another destination. The SSID byte is drawn before the
    // destination, each in a statement of its own: within one argument list
    // the order of the two draws would be the compiler's choice.
    const std::uint8_t ssid = rng.Below(2) == 0 ? 0xE0 : 0x60;
    AppendAx25Address(f, kOtherDestinations[rng.Below(4)], ssid);
    AppendAx25Address(f, kOtherSources[rng.Below(4)], 0x61);
    f.push_back(0x03);
    f.push_back(0xF0);
    static const char kText[] = "ECHO TELEMETRY BEACON";
    f.insert(f.end(), kText, kText + sizeof kText - 1);
  } else {
    // To TLMI, but not a UI frame without layer 3 (a repeater address first).
    AppendAx25Address(f, "TLMI", 0xE0);
    AppendAx25Address(f, rng.Below(2) == 0 ? "RUDAKA" : "RUDAKB", 0x61);
    AppendAx25Address(f, "RELAY", 0xE1);
    f.push_back(0x03);
    f.push_back(0xF0);
    for (int k = rng.Below(12); k > 0; --k) f.push_back(rng.Byte());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("no OUT given");
  std::string out;
  long long frames = -1, bytes = -1, seed = -1, start = 1'000'000'000, interval = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    }
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    // clang-format off
    if (arg == "--frames") frames = ParseInt(value(), "frame count", 0, 1LL << 40);
    else if (arg == "--bytes") bytes = ParseInt(value(), "byte count", 0, 1LL << 40);
    else if (arg == "--seed") seed = ParseInt(value(), "seed", 0, 0x7FFFFFFFFFFFFFFFLL);
    else if (arg == "--start") start = ParseInt(value(), "start time", -2147483648LL, 2147483647);
    else if (arg == "--interval") interval = ParseInt(value(), "interval", 0, 86400);
    else if (!arg.empty() && arg[0] == '-') Fail("unknown option " + arg);
    else if (out.empty()) out = arg;
    else Fail("more than one OUT");
    // clang-format on
  }
  if (out.empty() || seed < 0 || (frames < 0) == (bytes < 0))
    Fail("OUT, --seed and one of --frames and --bytes are required");

  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "kissgen: %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  XorShift rng(static_cast<std::uint64_t>(seed));
  constexpr std::size_t kBlock = std::size_t{4} << 20;
  Bytes block;
  block.reserve(kBlock + 4096);
  bool ok = true;
  long long written = 0;
  auto flush = [&] {
    if (!block.empty() && std::fwrite(block.data(), 1, block.size(), f) != block.size()) ok = false;
    written += static_cast<long long>(block.size());
    block.clear();
  };
  // Noise before the first FEND, as when the receiver is switched on mid-frame.
  for (int k = 3 + rng.Below(6); k > 0; --k) block.push_back(rng.Byte() & 0x7F);
  block.push_back(kFend);
  auto time = static_cast<std::uint32_t>(static_cast<std::int32_t>(start));
  Bytes frame;
  for (long long k = 0; ok; ++k) {
    if (frames >= 0 ? k >= frames : written + static_cast<long long>(block.size()) >= bytes) break;
    if (rng.Below(25) == 0) {
      // A short frame: a command byte and part of an address.
      frame.clear();
      for (int b = rng.Below(13); b > 0; --b) frame.push_back(static_cast<std::uint8_t>(0x80 + rng.Below(32)));
    } else {
      frame = MakeFrame(rng, time);
      time += static_cast<std::uint32_t>(interval);
    }
    // Most frames share their FEND with the next, as one FEND between two
    // frames is enough; some TNCs send two.
    pindaro::AppendKissFrame(block, frame);
    if (rng.Below(4) == 0) block.push_back(kFend);
    if (block.size() >= kBlock) flush();
  }
  flush();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "kissgen: %s: write failed: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
