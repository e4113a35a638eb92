// What the graph shows of the channel limits: the limit lines of a trace and
// the stretches where it runs beyond them.
#pragma once

#include <cstddef>
#include <vector>

#include "core/limits.h"
#include "core/shared_state.h"
#include "graph/graph_data.h"

namespace pindaro {

// The limits of list item k's channel (the id at record position k + 1, as
// the item's values are converted); nullptr when it has none.
const ChannelLimits* GraphItemLimits(const SharedState& state, int item);

struct LimitLine {
  double value;
  bool red;
  friend bool operator==(const LimitLine&, const LimitLine&) = default;
};
// The limits given, red-low to red-high.
std::vector<LimitLine> LimitLines(const ChannelLimits& limits);

// Whether any of the limits lies on the axis, so that its line can be seen.
bool AnyLimitOnAxis(const ChannelLimits& limits, const ValueAxis& axis);

// A run of consecutive points of a trace beyond the limits, all at red or all
// at yellow, with no break between them: points first .. last, both included.
struct LimitStretch {
  std::size_t first;
  std::size_t last;
  bool red;
  friend bool operator==(const LimitStretch&, const LimitStretch&) = default;
};
// The runs of `points` (a reduced trace, whose kept points hold each column's
// lowest and highest value, so no excursion is lost) beyond `limits`.
std::vector<LimitStretch> OutOfLimitStretches(const std::vector<TracePoint>& points, const ChannelLimits& limits);

}  // namespace pindaro
