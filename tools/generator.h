// What the deterministic file generators share: a xorshift generator (the same
// numbers on every machine and library) and strict integer arguments. The
// same numbers make the same file only when they are drawn in the same order:
// each draw in a statement of its own, as the compiler picks the order within
// one argument list, or between the two sides of + or *.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pindaro::tools {

struct XorShift {
  std::uint64_t s;
  explicit XorShift(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (s == 0) s = 1;
  }
  std::uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 24); }
};

// A whole decimal number within lo..hi, or `fail` with what was wrong.
template <class Fail>
long long ParseInt(const std::string& text, const char* what, long long lo, long long hi, Fail&& fail) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    fail(std::string("bad ") + what + " '" + text + "' (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  }
  return v;
}

}  // namespace pindaro::tools
