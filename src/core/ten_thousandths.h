// The Str form of values held in ten-thousandths: the export writes almost
// all of its values this way, so it is inline, for the export's inner loop.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/text.h"

namespace pindaro {
namespace ten_thousandths {

// Two decimal digits of 0..99.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> t{};
  for (std::size_t i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// 10^13: ten-thousandths of values below 1e9.
inline constexpr std::int64_t kLimit = 10'000'000'000'000;

// Writes u < 10^9 in decimal; returns the end.
inline char* WriteUnsigned(char* p, std::uint32_t u) {
  const int len = u < 10          ? 1
                  : u < 100       ? 2
                  : u < 1000      ? 3
                  : u < 10000     ? 4
                  : u < 100000    ? 5
                  : u < 1000000   ? 6
                  : u < 10000000  ? 7
                  : u < 100000000 ? 8
                                  : 9;
  char* q = p + len;
  while (u >= 100) {
    const std::uint32_t r = u % 100;
    u /= 100;
    q -= 2;
    std::memcpy(q, &kDigitPairs[std::size_t{2} * r], 2);
  }
  if (u >= 10) {
    std::memcpy(q - 2, &kDigitPairs[std::size_t{2} * u], 2);
  } else {
    q[-1] = static_cast<char>('0' + u);
  }
  return p + len;
}

// The Str form of n / 10^4 for |n| < 10^13: the sign (a blank or a minus), the
// integer digits (none below 1), the point and the decimals without trailing
// zeros (neither when there are none).
inline char* Write(char* p, std::int64_t n) {
  *p++ = n < 0 ? '-' : ' ';
  const std::uint64_t u = static_cast<std::uint64_t>(n < 0 ? -n : n);
  const auto ip = static_cast<std::uint32_t>(u / 10000);
  const auto fr = static_cast<std::uint32_t>(u % 10000);
  if (fr == 0) return WriteUnsigned(p, ip);
  if (ip != 0) p = WriteUnsigned(p, ip);
  // All four decimals, then the end put back over the trailing zeros: the
  // two-digit table stays in the fastest cache, where one of ten thousand
  // texts would not.
  p[0] = '.';
  std::memcpy(p + 1, &kDigitPairs[std::size_t{2} * (fr / 100)], 2);
  std::memcpy(p + 3, &kDigitPairs[std::size_t{2} * (fr % 100)], 2);
  const int zeros = (fr % 10 == 0) + (fr % 100 == 0) + (fr % 1000 == 0);
  return p + 5 - zeros;
}

}  // namespace ten_thousandths

// RoundDecimal(value, 4) as a count of ten-thousandths, when its fast path
// settles it (see WriteRoundedStrForm); kNone when the value must go the whole
// way. Branch-free in the common case, so that many can be worked out side by
// side.
inline constexpr std::int64_t kNone = INT64_MIN;
inline std::int64_t RoundedCount(double value) {
  const double a = std::fabs(value);
  if (!(a < 1e9)) return kNone;
  const double t = a * 10000.0;
  const auto f = static_cast<std::int64_t>(t);
  const double off = t - static_cast<double>(f) - 0.5;
  const std::int64_t n = f + (off > 0 ? 1 : 0);
  if (!(std::fabs(off) > HalfMargin(t)) || n >= ten_thousandths::kLimit) return kNone;
  return value < 0 ? -n : n;
}

// The Str form of RoundDecimal(value, 4), byte for byte, in one step.
// RoundDecimal's fast path finds an integer n and gives n / 10^4, and the Str
// form of that double is n's own decimal (see WriteStrForm): so n is written
// at once. Values the fast path leaves go the whole way.
inline char* WriteRoundedStrForm(char* p, double value) {
  const std::int64_t n = RoundedCount(value);
  return n != kNone ? ten_thousandths::Write(p, n) : WriteStrForm(p, RoundDecimal(value, 4));
}

}  // namespace pindaro
