/*
 * Works out a meter's span from the limits and the data, the red and yellow zones inside it, and
 * where a value sits on it. The zones and the fraction both take the span that GaugeMeterRange
 * produces.
 */
#include "gauge/gauge_meter.h"

#include <algorithm>
#include <cmath>

namespace pindaro {
namespace {

MeterRange Widened(double lo, double hi, double room) {
  // A span of zero or less replaces the given room. For example, lo = hi = 50 gives room 5, so
  // 45..55; lo = hi = 0 gives room 1, so -1..1.
  if (hi - lo <= 0) room = std::max(std::fabs(lo) * 0.1, 1.0);
  return {lo - room, hi + room};
}

}  // namespace

MeterRange GaugeMeterRange(const ChannelLimits* limits, std::optional<double> dataLo, std::optional<double> dataHi) {
  std::optional<double> lo, hi;
  const auto take = [&lo, &hi](const std::optional<double>& v) {
    if (!v) return;
    lo = lo ? std::min(*lo, *v) : *v;
    hi = hi ? std::max(*hi, *v) : *v;
  };
  if (limits != nullptr) {
    for (const auto& limit : {limits->redLow, limits->yellowLow, limits->yellowHigh, limits->redHigh}) take(limit);
  }
  if (!lo) {
    // No limits: the data alone, edge to edge.
    if (!dataLo || !dataHi) return {};
    if (*dataHi > *dataLo) return {*dataLo, *dataHi};
    return Widened(*dataLo, *dataHi, 0);
  }
  // Only a side with no limit at all reaches out to the data. For example, limits 10..20, no low
  // limits and data down to 4 give 4..20, widened by 1.6 to 2.4..21.6.
  if (!limits->redLow && !limits->yellowLow && dataLo) lo = std::min(*lo, *dataLo);
  if (!limits->redHigh && !limits->yellowHigh && dataHi) hi = std::max(*hi, *dataHi);
  return Widened(*lo, *hi, (*hi - *lo) * 0.1);
}

std::vector<MeterZone> GaugeMeterZones(const ChannelLimits& limits, const MeterRange& range) {
  std::vector<MeterZone> zones;
  const auto add = [&zones, &range](double from, double to, bool red) {
    from = std::max(from, range.lo);
    to = std::min(to, range.hi);
    if (to > from) zones.push_back({from, to, red});
  };
  if (limits.redLow) add(range.lo, *limits.redLow, true);
  if (limits.yellowLow) add(limits.redLow.value_or(range.lo), *limits.yellowLow, false);
  if (limits.yellowHigh) add(*limits.yellowHigh, limits.redHigh.value_or(range.hi), false);
  if (limits.redHigh) add(*limits.redHigh, range.hi, true);
  return zones;
}

double MeterFraction(const MeterRange& range, double value) {
  // An empty or inverted span gives 0, and so does NaN. Infinities clamp to the ends.
  if (!(range.hi > range.lo) || std::isnan(value)) return 0;
  return std::clamp((value - range.lo) / (range.hi - range.lo), 0.0, 1.0);
}

}  // namespace pindaro
