// The graph's feed of a loaded capture: the channels of units A and B, listed
// as the capture's CSV names them (A00 .. A62, then B00 .. B41), each a point
// at the time of every stored frame of its unit that carries it (its last
// triplet, as on the panel). A frame without a time has no place on the axis:
// it is left out and counted. Points join in time order; a gap longer than
// ten times the channel's median spacing breaks the line. While a pass is
// heard, the feed reads the frames added since it last looked.
#pragma once

#include <memory>
#include <vector>

#include "core/graph_feed.h"
#include "core/shared_state.h"

namespace pindaro {

// Reads `state` (which must outlive it) as loaded now.
std::unique_ptr<GraphFeed> MakeRudakGraphFeed(const SharedState& state);

// The series of channel k of that list (A00 is 0, B00 is 63) over the stored
// frames `from` .. the last one loaded.
TimeSeries RudakSeries(const SharedState& state, int channel, std::int64_t from = 0);
// The series of several channels, each frame read once.
std::vector<TimeSeries> RudakSeriesOf(const SharedState& state, const std::vector<int>& channels,
                                      std::int64_t from = 0);

}  // namespace pindaro
