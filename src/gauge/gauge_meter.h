// A gauge's meter: the span it shows, the red and yellow zones on it and where
// a value falls, from the channel's limits and the values in the loaded data.
#pragma once

#include <optional>
#include <vector>

#include "core/limits.h"

namespace pindaro {

struct MeterRange {
  double lo = 0;
  double hi = 1;
  friend bool operator==(const MeterRange&, const MeterRange&) = default;
};

// The span of the meter. With limits it runs from the lowest to the highest
// limit, a side without a limit reaching out to the data's value on that
// side, with a tenth of the span as room beyond each end, so that a value
// just past an outer limit still shows where it is. Without limits it runs
// from the lowest to the highest value in the data, exactly. A span of one
// value is widened by a tenth of it (at least 1) each way; without limits or
// data it is 0 to 1.
MeterRange GaugeMeterRange(const ChannelLimits* limits, std::optional<double> dataLo, std::optional<double> dataHi);

// A stretch of the meter beyond a limit: red below red-low and above
// red-high, yellow from there to the yellow limits. Clipped to the range;
// none is empty.
struct MeterZone {
  double from;
  double to;
  bool red;
  friend bool operator==(const MeterZone&, const MeterZone&) = default;
};
std::vector<MeterZone> GaugeMeterZones(const ChannelLimits& limits, const MeterRange& range);

// Where `value` falls on the meter, 0 at lo and 1 at hi, held to the ends.
double MeterFraction(const MeterRange& range, double value);

}  // namespace pindaro
