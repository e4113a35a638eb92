// The labels of a horizontal axis of UTC times (seconds since 1970): its
// start, three quarter points and end, as precise as the span shown needs.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// A tick of a time axis at a round time, and its label.
struct TimeTick {
  double at;          // seconds since 1970: a whole number of steps
  std::string label;  // "09:53:30", "09:55", "03-12"
  friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// The ticks between `first` and `last` (the ends themselves left to their own
// labels) at the multiples of the shortest round step that gives no more
// than three: seconds, minutes and hours that divide the next larger unit,
// then days. Each label is the time it stands at, to the step's unit: a
// second for steps under a minute, a minute for steps under a day, else the
// day. None for a span of a second or less, or of more than a few thousand years.
inline std::vector<TimeTick> RoundTimeTicks(double first, double last) {
  static constexpr double kSteps[] = {1,    2,     5,     10,    15,    30,     60,     120,    300,     600,    900,
                                      1800, 3600,  7200,  10800, 21600, 43200,  86400,  172800, 432000,  864000,
                                      1728000, 4320000, 8640000, 17280000, 43200000, 86400000};
  std::vector<TimeTick> ticks;
  if (!(last > first)) return ticks;
  for (const double step : kSteps) {
    const double from = std::floor(first / step) + 1;  // the first multiple after `first`
    const double to = std::ceil(last / step) - 1;      // the last before `last`
    if (to - from + 1 > 3) continue;
    for (double n = from; n <= to; ++n) {
      const double at = n * step;
      const std::string iso = IsoUtcText(static_cast<std::int64_t>(at));  // 2024-03-10T09:53:03Z
      const std::string label = step < 60 ? iso.substr(11, 8) : step < 86400 ? iso.substr(11, 5) : iso.substr(5, 5);
      ticks.push_back({at, label});
    }
    return ticks;
  }
  return ticks;
}

}  // namespace pindaro
