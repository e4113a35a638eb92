// wodgen: deterministic synthetic WOD files for tests, samples and scale runs.
//
// The same arguments give the same bytes on every machine and library: the
// values come from a xorshift generator and integer arithmetic only.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "generator.h"

namespace {

constexpr const char* kUsage =
    "usage: wodgen OUT --channels 0-34|0,1,28 --records N --interval S --start UNIXSECONDS "
    "--seed K [--trailing B]";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "wodgen: %s\n%s\n", what.c_str(), kUsage);
  std::exit(2);
}

long long ParseInt(const std::string& text, const char* what, long long lo, long long hi) {
  return pindaro::tools::ParseInt(text, what, lo, hi, Fail);
}

// "0-34", "0,1,28" or a mix such as "0-5,28,40-45"; ids are decimal 0..255.
std::vector<std::uint8_t> ParseChannels(const std::string& list) {
  std::vector<std::uint8_t> ids;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    const std::size_t comma = std::min(list.find(',', pos), list.size());
    const std::string item = list.substr(pos, comma - pos);
    const std::size_t dash = item.find('-');
    const long long first = ParseInt(item.substr(0, dash), "channel id", 0, 255);
    const long long last = dash == std::string::npos ? first : ParseInt(item.substr(dash + 1), "channel id", 0, 255);
    if (last < first) Fail("bad channel range '" + item + "'");
    for (long long id = first; id <= last; ++id) ids.push_back(static_cast<std::uint8_t>(id));
    pos = comma + 1;
  }
  if (ids.empty() || ids.size() > 255) Fail("the channel list must hold 1 to 255 ids");
  return ids;
}

using pindaro::tools::XorShift;

// A raw count that wanders slowly inside the 12-bit range with a little noise on
// top, as a real sensor behind a 12-bit converter would read.
struct Channel {
  int level = 0;  // in 1/16 counts, so the drift can be slower than one count
  int drift = 0;  // 1/16 counts per record
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Fail("no OUT given");
  std::string out, channels;
  long long records = -1, interval = -1, start = 0, seed = -1, trailing = 0;
  bool haveStart = false;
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
    if (arg == "--channels") channels = value();
    else if (arg == "--records") records = ParseInt(value(), "record count", 0, 2147483647);
    else if (arg == "--interval") interval = ParseInt(value(), "interval", 0, 255);
    else if (arg == "--start") {
      start = ParseInt(value(), "start time", -2147483648LL, 2147483647);
      haveStart = true;
    } else if (arg == "--seed") seed = ParseInt(value(), "seed", 0, 0x7FFFFFFFFFFFFFFFLL);
    else if (arg == "--trailing") trailing = ParseInt(value(), "trailing byte count", 0, 509);
    else if (!arg.empty() && arg[0] == '-') Fail("unknown option " + arg);
    else if (out.empty()) out = arg;
    else Fail("more than one OUT");
    // clang-format on
  }
  if (out.empty() || channels.empty() || records < 0 || interval < 0 || !haveStart || seed < 0) {
    Fail("OUT, --channels, --records, --interval, --start and --seed are required");
  }
  const std::vector<std::uint8_t> ids = ParseChannels(channels);
  const std::size_t n = ids.size();
  if (trailing >= static_cast<long long>(2 * n)) Fail("--trailing must be below a record's length");

  XorShift rng(static_cast<std::uint64_t>(seed));
  std::vector<std::uint8_t> block;
  // Header: start time LE, four bytes nobody interprets, interval, a zero high
  // byte, the channel count, then the ids.
  const auto t = static_cast<std::uint32_t>(static_cast<std::int32_t>(start));
  for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(t >> (8 * b)));
  for (int b = 0; b < 4; ++b) block.push_back(static_cast<std::uint8_t>(rng.Next()));
  block.push_back(static_cast<std::uint8_t>(interval));
  block.push_back(0);
  block.push_back(static_cast<std::uint8_t>(n));
  block.insert(block.end(), ids.begin(), ids.end());

  std::vector<Channel> state(n);
  for (Channel& c : state) {
    c.level = (200 + rng.Below(3600)) * 16;
    c.drift = rng.Below(33) - 16;
  }

  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "wodgen: %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  constexpr std::size_t kBlock = std::size_t{4} << 20;
  block.reserve(kBlock + 2 * n + 600);
  bool ok = true;
  auto flush = [&] {
    if (!block.empty() && std::fwrite(block.data(), 1, block.size(), f) != block.size()) ok = false;
    block.clear();
  };
  for (long long k = 0; k < records && ok; ++k) {
    for (Channel& c : state) {
      // Now and then the trend turns; the level bounces off the range's ends.
      if (rng.Below(64) == 0) c.drift = rng.Below(33) - 16;
      c.level += c.drift;
      if (c.level < 0) c.level = -c.level, c.drift = -c.drift;
      if (c.level > 4095 * 16) c.level = 2 * 4095 * 16 - c.level, c.drift = -c.drift;
      int raw = c.level / 16 + rng.Below(5) - 2;
      raw = raw < 0 ? 0 : raw > 4095 ? 4095 : raw;
      block.push_back(static_cast<std::uint8_t>(raw & 0xFF));
      block.push_back(static_cast<std::uint8_t>(raw >> 8));
    }
    if (block.size() >= kBlock) flush();
  }
  for (long long b = 0; b < trailing; ++b) block.push_back(static_cast<std::uint8_t>(rng.Next()));
  flush();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "wodgen: %s: write failed: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
