// The labels of a horizontal axis of UTC times (seconds since 1970): its
// start, three quarter points and end, as precise as the span shown needs.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/text.h"

namespace pindaro {

// Up to two minutes shown, the quarters give seconds (09:53:03); up to two
// days, minutes (09:53); beyond, the day (03-10). The ends give the date and
// the time, to the second up to two days (2024-03-10 09:53:03), else to the
// minute.
inline std::array<std::string, 5> TimeAxisLabels(double first, double last) {
  const double span = last - first;
  std::array<std::string, 5> labels;
  for (int n = 0; n < 5; ++n) {
    const double at = first + span * n / 4;
    const std::string iso = IsoUtcText(static_cast<std::int64_t>(std::llround(at)));  // 2024-03-10T09:53:03Z
    const std::string date = iso.substr(0, 10), time = iso.substr(11, 8);
    if (n == 0 || n == 4)
      labels[static_cast<std::size_t>(n)] = date + " " + (span <= 2 * 86400 ? time : time.substr(0, 5));
    else if (span <= 120)
      labels[static_cast<std::size_t>(n)] = time;
    else if (span <= 2 * 86400)
      labels[static_cast<std::size_t>(n)] = time.substr(0, 5);
    else
      labels[static_cast<std::size_t>(n)] = date.substr(5);
  }
  return labels;
}

}  // namespace pindaro
