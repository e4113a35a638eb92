/*
 * Links a graph list item to its channel's limits and derives what the graph draws from them.
 * GraphItemLimits looks up the Wod limits of the channel id at the item's record position.
 * LimitLines orders the limits that are set, and AnyLimitOnAxis uses them to tell whether any line
 * falls on the axis. OutOfLimitStretches groups the reduced trace's points beyond the limits into
 * runs of one colour.
 */
#include "graph/graph_limits.h"

namespace pindaro {

const ChannelLimits* GraphItemLimits(const SharedState& state, int item) {
  // Item k reads gChannelIds[k + 1], so the item must lie below kMaxChannels.
  if (item < 0 || item >= LoadedData::kMaxChannels) return nullptr;
  return state.calibration.gLimits.Find(LimitSource::Wod, state.loaded.gChannelIds[static_cast<std::size_t>(item) + 1]);
}

std::vector<LimitLine> LimitLines(const ChannelLimits& limits) {
  std::vector<LimitLine> lines;
  if (limits.redLow) lines.push_back({*limits.redLow, true});
  if (limits.yellowLow) lines.push_back({*limits.yellowLow, false});
  if (limits.yellowHigh) lines.push_back({*limits.yellowHigh, false});
  // Limits that are not set are skipped, so this gives zero to four lines.
  if (limits.redHigh) lines.push_back({*limits.redHigh, true});
  return lines;
}

bool AnyLimitOnAxis(const ChannelLimits& limits, const ValueAxis& axis) {
  for (const LimitLine& line : LimitLines(limits))
    if (line.value >= axis.bottom && line.value <= axis.top) return true;
  return false;
}

std::vector<LimitStretch> OutOfLimitStretches(const std::vector<TracePoint>& points, const ChannelLimits& limits) {
  std::vector<LimitStretch> stretches;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const LimitLevel level = limits.Level(points[i].value);
    if (level == LimitLevel::Ok) continue;
    const bool red = IsRed(level);
    // A break in the trace ends a stretch, as it ends the line.
    if (!stretches.empty() && stretches.back().last + 1 == i && stretches.back().red == red && points[i].joined)
      stretches.back().last = i;
    else
      stretches.push_back({i, i, red});
  }
  return stretches;
}

}  // namespace pindaro
